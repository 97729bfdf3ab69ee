#include "core/logging.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace aerovant::logging {

namespace {
std::atomic<bool> runtimeLogFailed{false};
}  // namespace

void setupRuntimeLogging(const std::filesystem::path& logsPath) {
  if (!std::filesystem::exists(logsPath)) {
    std::filesystem::create_directory(logsPath);
  }
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((logsPath / kRuntimeLogFile).string(), true);
  sink->set_level(spdlog::level::err);
  auto logger = std::make_shared<spdlog::logger>(std::string(kRuntimeLoggerName), std::move(sink));
  logger->set_level(spdlog::level::err);
  logger->flush_on(spdlog::level::off);
  runtimeLogFailed.store(false);
  logger->set_error_handler([](const std::string&) { runtimeLogFailed.store(true); });
  spdlog::drop(std::string(kRuntimeLoggerName));
  spdlog::register_logger(logger);
  spdlog::set_default_logger(logger);
  spdlog::set_pattern(std::string(kPattern), spdlog::pattern_time_type::local);
  spdlog::flush_every(std::chrono::seconds(3));
}

bool runtimeLogWritten() {
  if (const auto logger = spdlog::get(std::string(kRuntimeLoggerName))) {
    logger->flush();
  }
  return !runtimeLogFailed.load();
}

namespace {
void installErrorConsole() {
  auto console = std::make_shared<spdlog::logger>("console", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  console->set_pattern(std::string(kPattern), spdlog::pattern_time_type::local);
  spdlog::set_default_logger(std::move(console));
}
}  // namespace

void dropRuntimeLogging() {
  spdlog::drop(std::string(kRuntimeLoggerName));
  if (spdlog::default_logger_raw() == nullptr) {
    installErrorConsole();
  }
}

void useStandardErrorUnlessLogging() {
  // The library's built-in default logger is the one without a name.
  const spdlog::logger* current = spdlog::default_logger_raw();
  if (current == nullptr || current->name().empty()) {
    installErrorConsole();
  }
}

}  // namespace aerovant::logging
