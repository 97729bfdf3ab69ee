#include "core/logging.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace aerovant::logging {

namespace {

std::atomic<bool> runtimeLogFailed{false};

// The source named by the innermost echo scope open on this thread; null when none is.
thread_local const std::string* echoSource = nullptr;

// Lines echoed so far, so that reading one file twice shows its warnings once.
constexpr std::size_t kMaxRememberedLines = 4096;
std::mutex shownMutex;
std::set<std::string> shownLines;

// The runtime logger's level is lowered to warn while any echo scope is open.
std::mutex scopesMutex;
int openScopes = 0;
std::shared_ptr<spdlog::logger> loweredLogger;
spdlog::level::level_enum loweredFrom = spdlog::level::err;

// Writes the lines logged inside an echo scope of the logging thread to standard error.
class EchoSink final : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (echoSource == nullptr) return;
    std::string text = *echoSource + ": " + std::string(msg.payload.data(), msg.payload.size());
    {
      const std::lock_guard lock(shownMutex);
      if (shownLines.count(text) != 0) return;
      if (shownLines.size() < kMaxRememberedLines) shownLines.insert(text);
    }
    spdlog::details::log_msg line(msg);
    line.payload = text;
    spdlog::memory_buf_t formatted;
    formatter_->format(line, formatted);
    std::fwrite(formatted.data(), 1, formatted.size(), stderr);
    std::fflush(stderr);
  }
  void flush_() override { std::fflush(stderr); }
};

}  // namespace

StandardErrorEcho::StandardErrorEcho(std::string source) : source_(std::move(source)), outer_(echoSource) {
  echoSource = &source_;
  const std::lock_guard lock(scopesMutex);
  if (openScopes++ == 0) {
    auto logger = spdlog::get(std::string(kRuntimeLoggerName));
    if (logger && logger->level() > spdlog::level::warn) {
      loweredFrom = logger->level();
      logger->set_level(spdlog::level::warn);  // the file sink still keeps to error and above
      loweredLogger = std::move(logger);
    }
  }
}

StandardErrorEcho::~StandardErrorEcho() {
  echoSource = outer_;
  const std::lock_guard lock(scopesMutex);
  if (--openScopes == 0 && loweredLogger) {
    loweredLogger->set_level(loweredFrom);
    loweredLogger.reset();
  }
}

void setupRuntimeLogging(const std::filesystem::path& logsPath) {
  if (!std::filesystem::exists(logsPath)) {
    std::filesystem::create_directory(logsPath);
  }
  auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((logsPath / kRuntimeLogFile).string(), true);
  sink->set_level(spdlog::level::err);
  auto echo = std::make_shared<EchoSink>();
  echo->set_level(spdlog::level::warn);
  auto logger = std::make_shared<spdlog::logger>(std::string(kRuntimeLoggerName),
                                                 spdlog::sinks_init_list{std::move(sink), std::move(echo)});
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
