/*
 * Tests the stacktrace helpers: capturing and rendering a trace, and the throw-point trace that
 * the project's own exceptions carry and throwTraceOf returns. They also cover guardedCall, which
 * runs a body and passes any escaping exception, with a trace, to one of two handlers, and the
 * installed terminate handler's output. Functions whose names are searched for in traces are
 * marked noinline so that their frames appear.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/exceptions.hpp"
#include "core/stacktrace.hpp"

namespace aerovant {
namespace {

// Throws the project exception from a frame of its own, so the recorded throw point names this
// function.
[[gnu::noinline]] void raiseConfigurationFailureHere() {
  throw exceptions::ConfigurationException("deep failure");
}

[[gnu::noinline]] stacktrace::Trace captureInNamedFunction() { return stacktrace::Trace::capture(); }

TEST(StackTrace, CaptureRendersFramesWithFunctionNames) {
  const auto trace = captureInNamedFunction();
  ASSERT_FALSE(trace.empty());
  const std::string text = trace.toString();
  // The rendered text must begin with frame zero in the form " 0# ".
  EXPECT_EQ(text.rfind(" 0# ", 0), 0u) << text;
  EXPECT_NE(text.find("captureInNamedFunction"), std::string::npos) << text;
  EXPECT_EQ(text.find("\x1b["), std::string::npos);  // no colours
}

TEST(StackTrace, OwnExceptionsCarryTheirThrowPoint) {
  try {
    raiseConfigurationFailureHere();
    FAIL();
  } catch (const std::exception& e) {
    const stacktrace::Trace* trace = stacktrace::throwTraceOf(e);
    ASSERT_NE(trace, nullptr);
    EXPECT_NE(trace->toString().find("raiseConfigurationFailureHere"), std::string::npos) << trace->toString();
  }
  // A standard library exception carries no throw trace, so the lookup gives null.
  EXPECT_EQ(stacktrace::throwTraceOf(std::runtime_error("other")), nullptr);
}

TEST(StackTrace, GuardedCallReportsWhatEscapes) {
  struct Case {
    const char* name;
    std::function<void()> body;
    bool completes;
    std::string what;  // empty: unknown exception
    const char* frame;
  };
  const Case cases[] = {
      {"completes", [] {}, true, "", nullptr},
      {"own exception", &raiseConfigurationFailureHere, false, "Configuration error: deep failure",
       "raiseConfigurationFailureHere"},
      {"standard exception", [] { throw std::out_of_range("index"); }, false, "index", nullptr},
      {"anything else", [] { throw 7; }, false, "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reported = "<none>";
    std::string traceText;
    bool unknown = false;
    // guardedCall returns true when the body returns normally. Otherwise the first handler
    // receives the trace and the std::exception, and the second handler receives the trace for any
    // other thrown value.
    const bool completed = stacktrace::guardedCall(
        c.body,
        [&](const stacktrace::Trace& trace, const std::exception& e) {
          reported = e.what();
          traceText = trace.toString();
        },
        [&](const stacktrace::Trace& trace) {
          unknown = true;
          traceText = trace.toString();
        });
    EXPECT_EQ(completed, c.completes);
    if (c.completes) {
      EXPECT_EQ(reported, "<none>");
      EXPECT_FALSE(unknown);
      continue;
    }
    // An empty expected text marks a thrown value that is not a std::exception; such a value must
    // reach the unknown-exception handler.
    if (c.what.empty()) {
      EXPECT_TRUE(unknown);
    } else {
      EXPECT_EQ(reported, c.what);
    }
    EXPECT_FALSE(traceText.empty());
    if (c.frame != nullptr) {
      EXPECT_NE(traceText.find(c.frame), std::string::npos) << traceText;
    }
  }
}

TEST(StackTraceDeathTest, TerminateHandlerPrintsTypeTextAndTrace) {
  // The threadsafe style runs the death statement in a freshly started copy of the test binary, so
  // the handler is installed inside the statement itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        stacktrace::installTerminateHandler();
        try {
          raiseConfigurationFailureHere();
        } catch (...) {
          // terminate is called inside the catch while the exception is still active, so the
          // handler can print its type, what() text and trace to stderr for the pattern to match.
          std::terminate();
        }
      },
      "instance of 'aerovant::exceptions::ConfigurationException'.*what\\(\\): Configuration error: deep "
      "failure.*Stack trace:.*raiseConfigurationFailureHere");
  EXPECT_DEATH(
      {
        stacktrace::installTerminateHandler();
        try {
          // For a thrown int only the type and the trace are expected, since there is no what()
          // text.
          throw 5;
        } catch (...) {
          std::terminate();
        }
      },
      "instance of 'int'.*Stack trace:");
}

}  // namespace
}  // namespace aerovant
