#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "core/stacktrace.hpp"

namespace aerovant::exceptions {

// Base of every failure the system raises: one finished message text, plus the
// call stack where it was raised, for the reports of escaping exceptions.
class Exception : public std::exception {
 public:
  ~Exception() override = default;
  const char* what() const noexcept override { return message_.c_str(); }
  const stacktrace::Trace& trace() const noexcept { return trace_; }

 protected:
  Exception(std::string_view prefix, std::string_view text) : message_(prefix), trace_(stacktrace::Trace::capture(1)) {
    message_.append(text);
  }

 private:
  std::string message_;
  stacktrace::Trace trace_;
};

class LogicError : public Exception {
 public:
  explicit LogicError(std::string_view text) : Exception("Logic error: ", text) {}
  ~LogicError() override = default;
};

class ConfigurationException : public Exception {
 public:
  explicit ConfigurationException(std::string_view text) : Exception("Configuration error: ", text) {}
  ~ConfigurationException() override = default;
};

class InitializationException : public Exception {
 public:
  explicit InitializationException(std::string_view text) : Exception("Initialization error: ", text) {}
  ~InitializationException() override = default;
};

}  // namespace aerovant::exceptions
