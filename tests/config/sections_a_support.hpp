#pragma once

// Helpers of the section-reader tests: capture of the default logger's warning lines.

#include "core/log_capture.hpp"

namespace aerovant::testing {

// Collects the message text of every line logged while alive ("level|text" with withLevel).
class SectionLog : public LogCapture {
 public:
  explicit SectionLog(bool withLevel = false) : LogCapture(spdlog::level::trace, withLevel ? "%l|%v" : "%v") {}
};

}  // namespace aerovant::testing
