#pragma once

#include <filesystem>
#include <string_view>

namespace aerovant::logging {

inline constexpr std::string_view kRuntimeLoggerName = "multi_sink";
inline constexpr std::string_view kRuntimeLogFile = "runtime.log";
inline constexpr std::string_view kPattern = "[%Y-%m-%d %H:%M:%S.%e %t %^%l%$] %v";
// Critical lines wrap their text in these.
inline constexpr std::string_view kRed = "\x1b[31m";
inline constexpr std::string_view kReset = "\x1b[0m";

// Creates logsPath (that one folder) when missing, opens logsPath/runtime.log truncated,
// and makes the "multi_sink" logger (level error, local-time pattern, flushed every 3 s)
// the default logger. A "multi_sink" left over from an earlier set-up is replaced.
void setupRuntimeLogging(const std::filesystem::path& logsPath);

// Unregisters "multi_sink", which closes runtime.log once the last reference goes.
// The default logger is never left null: a console logger on standard error takes
// its place, so a report made after this point still works.
void dropRuntimeLogging();

}  // namespace aerovant::logging
