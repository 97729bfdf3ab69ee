#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <spdlog/details/registry.h>
#include <spdlog/logger.h>

namespace aerovant::logging {

inline constexpr std::string_view kRuntimeLoggerName = "multi_sink";
inline constexpr std::string_view kRuntimeLogFile = "runtime.log";
inline constexpr std::string_view kPattern = "[%Y-%m-%d %H:%M:%S.%e %t %^%l%$] %v";
// Critical lines wrap their text in these.
inline constexpr std::string_view kRed = "\x1b[31m";
inline constexpr std::string_view kReset = "\x1b[0m";

// Creates logsPath (that one folder) when missing, opens logsPath/runtime.log truncated,
// and makes the "multi_sink" logger (level error, local-time pattern, flushed every 3 s)
// the default logger. A "multi_sink" left over from an earlier set-up is replaced. Besides the
// file, the logger feeds standard error with the lines of StandardErrorEcho scopes.
void setupRuntimeLogging(const std::filesystem::path& logsPath);

// Flushes the runtime log and tells whether every line given to it so far reached the
// file; false once one could not be written (a full disk). Such failures are only
// counted, not printed: the caller says which file it lost. True when no runtime log is
// set up.
bool runtimeLogWritten();

// While one lives on a thread, the warning (and worse) lines that this thread sends to the runtime log
// are also written to standard error, each prefixed with `source` (the file being read) and each
// shown once per process, so a person sees what a configuration read replaced by defaults. The
// runtime log itself still takes error and critical lines only. Scopes may nest; the innermost
// source names the lines. Without a set-up runtime log it does nothing.
class StandardErrorEcho {
 public:
  explicit StandardErrorEcho(std::string source);
  ~StandardErrorEcho();
  StandardErrorEcho(const StandardErrorEcho&) = delete;
  StandardErrorEcho& operator=(const StandardErrorEcho&) = delete;

 private:
  std::string source_;
  const std::string* outer_;
};

// Unregisters "multi_sink", which closes runtime.log once the last reference goes.
// The default logger is never left null: a console logger on standard error takes
// its place, so a report made after this point still works.
void dropRuntimeLogging();

// Makes a console logger on standard error the default when the default is the
// logging library's own (standard output) or null, that is when the runtime log was
// never set up or has been dropped. A set-up runtime log stays the default.
void useStandardErrorUnlessLogging();

// Whether a trace line would pass the default logger's level. Exact (it reads the
// current default logger, whoever installed it) and inline but for one plain call
// into the logging library, so the message path pays a few instructions per trace
// line while trace is off instead of spdlog::trace's own round of calls. Like
// spdlog::trace it must not race with a replacement of the default logger.
inline bool traceEnabled() noexcept {
  static spdlog::details::registry& registry = spdlog::details::registry::instance();
  const spdlog::logger* logger = registry.get_default_raw();
  return logger != nullptr && logger->should_log(spdlog::level::trace);
}

}  // namespace aerovant::logging
