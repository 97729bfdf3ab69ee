#pragma once

// Helpers of the section-reader tests: capture of the default logger's warning lines.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

namespace aerovant::testing {

// Collects the message text of every line logged while alive ("level|text" with withLevel).
class SectionLog {
 public:
  explicit SectionLog(bool withLevel = false) : previous_(spdlog::default_logger()), sink_(std::make_shared<Sink>()) {
    auto logger = std::make_shared<spdlog::logger>("sections-a-capture", sink_);
    logger->set_level(spdlog::level::trace);
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(withLevel ? "%l|%v" : "%v",
                                                                      spdlog::pattern_time_type::local, ""));
    spdlog::set_default_logger(logger);
  }
  ~SectionLog() { spdlog::set_default_logger(previous_); }
  SectionLog(const SectionLog&) = delete;
  SectionLog& operator=(const SectionLog&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(sink_->linesMutex);
    return sink_->lines;
  }
  void clear() {
    std::lock_guard lock(sink_->linesMutex);
    sink_->lines.clear();
  }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    std::mutex linesMutex;
    std::vector<std::string> lines;

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      spdlog::memory_buf_t formatted;
      formatter_->format(msg, formatted);
      std::lock_guard lock(linesMutex);
      lines.emplace_back(formatted.data(), formatted.size());
    }
    void flush_() override {}
  };

  std::shared_ptr<spdlog::logger> previous_;
  std::shared_ptr<Sink> sink_;
};

}  // namespace aerovant::testing
