/*
 * Records call stacks as raw return addresses and resolves symbols only when rendered. These
 * traces serve a terminate handler that writes the active exception and a trace to standard error
 * before aborting. They also serve guardedCall, which runs a body and hands any escaping exception
 * to a report callback. Both prefer the trace the system's own exceptions store at their throw
 * point, found through throwTraceOf, over one taken where the exception is caught.
 */
#include "core/stacktrace.hpp"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>
#include <fmt/format.h>

#include "core/exceptions.hpp"

namespace aerovant::stacktrace {

namespace {
// Caps the recorded frames, so a deep recursion yields at most 128 entries.
constexpr std::size_t kMaxDepth = 128;

std::string currentExceptionType() {
  // Asks the C++ ABI for the type, which also works for thrown values that are not std::exception.
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? boost::core::demangle(type->name()) : std::string("<unknown>");
}

[[noreturn]] void onTerminate() noexcept {
  try {
    std::string report;
    if (std::exception_ptr active = std::current_exception()) {
      const std::string type = currentExceptionType();
      try {
        // Rethrowing is the way to reach the exception object, to read what() and its throw trace.
        std::rethrow_exception(active);
      } catch (const std::exception& e) {
        const Trace* thrown = throwTraceOf(e);
        const Trace trace = thrown != nullptr ? *thrown : Trace::capture();
        report = fmt::format("Terminate called after throwing an instance of '{}'\n  what(): {}\nStack trace:\n{}",
                             type, e.what(), trace.toString());
      } catch (...) {
        report = fmt::format("Terminate called after throwing an instance of '{}'\nStack trace:\n{}", type,
                             Trace::capture().toString());
      }
    } else {
      report = fmt::format("Terminate called without an active exception\nStack trace:\n{}",
                           Trace::capture().toString());
    }
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Reached when building or writing the report throws, e.g. on allocation failure.
    std::fputs("Terminate called; the stack trace could not be rendered\n", stderr);
  }
  // A terminate handler must not return.
  std::abort();
}
}  // namespace

Trace Trace::capture(std::size_t skip) noexcept {
  Trace trace;
  try {
    // skip + 1 leaves out capture itself, so skip 0 starts at its caller.
    const boost::stacktrace::stacktrace stack(skip + 1, kMaxDepth);
    trace.frames_.reserve(stack.size());
    for (const auto& frame : stack) {
      trace.frames_.push_back(const_cast<void*>(reinterpret_cast<const void*>(frame.address())));
    }
  } catch (...) {
    // Any failure yields an empty trace rather than an exception, keeping capture noexcept.
    trace.frames_.clear();
  }
  return trace;
}

std::string Trace::toString() const {
  std::string text;
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    const boost::stacktrace::frame frame(reinterpret_cast<boost::stacktrace::frame::native_frame_ptr_t>(frames_[i]));
    // Frame indexes are right-aligned to two places, e.g. frame 3 begins " 3# ".
    text += fmt::format("{:>2}# {}\n", i, boost::stacktrace::to_string(frame));
  }
  return text;
}

const Trace* throwTraceOf(const std::exception& exception) noexcept {
  if (const auto* own = dynamic_cast<const exceptions::Exception*>(&exception)) {
    return &own->trace();
  }
  return nullptr;
}

void installTerminateHandler() { std::set_terminate(&onTerminate); }

bool guardedCall(const std::function<void()>& body, const ExceptionReport& onException,
                 const UnknownReport& onUnknown) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    const Trace* thrown = throwTraceOf(e);
    // An empty throw trace falls back to a capture taken here, after unwinding, which shows
    // guardedCall's callers rather than the throw point.
    onException(thrown != nullptr && !thrown->empty() ? *thrown : Trace::capture(), e);
  } catch (...) {
    onUnknown(Trace::capture());
  }
  return false;
}

}  // namespace aerovant::stacktrace
