#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace aerovant::stacktrace {

// Return addresses of one call stack; symbols are resolved only when rendered.
class Trace {
 public:
  Trace() = default;
  // The calling thread's stack, without this function and the `skip` frames above it.
  static Trace capture(std::size_t skip = 0) noexcept;

  // One frame per line ("<n># <function> at <file>:<line>"), without colours.
  std::string toString() const;
  bool empty() const noexcept { return frames_.empty(); }
  const std::vector<void*>& frames() const noexcept { return frames_; }

 private:
  std::vector<void*> frames_;
};

// Trace recorded where the exception was raised, for the system's own exception classes;
// null for any other exception.
const Trace* throwTraceOf(const std::exception& exception) noexcept;

// On std::terminate: writes the active exception's type, its what() text and a stack
// trace (its throw point when known) to standard error, then aborts.
void installTerminateHandler();

using ExceptionReport = std::function<void(const Trace& trace, const std::exception& exception)>;
using UnknownReport = std::function<void(const Trace& trace)>;

// Runs body. An exception that escapes is reported with its throw-point trace when
// known, else the trace at the catch site. Returns true when body completed.
bool guardedCall(const std::function<void()>& body, const ExceptionReport& onException,
                 const UnknownReport& onUnknown);

}  // namespace aerovant::stacktrace
