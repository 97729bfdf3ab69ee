#pragma once

#include <atomic>
#include <cstdint>

#include "core/units.hpp"

namespace aerovant {

// Rate filter of a clock-driven node: which clock ticks step the node. The filter runs on
// the publishing thread and claims the tick there, so a pooled step that has not run yet
// still holds the gate shut: the next tick cannot step the node a second time.
class TickGate {
 public:
  explicit TickGate(std::uint64_t rateHz) : periodS_(ratePeriodS(rateHz)), periodUs_(ratePeriodUs(rateHz)) {}

  TickGate(const TickGate&) = delete;
  TickGate& operator=(const TickGate&) = delete;

  // True when a whole period has passed since the last claimed tick; the tick is then claimed.
  bool tryClaim(std::int64_t simTimeUs) {
    std::int64_t last = lastStepUs_.load(std::memory_order_acquire);
    while (simTimeUs - last >= periodUs_) {
      if (lastStepUs_.compare_exchange_weak(last, simTimeUs, std::memory_order_acq_rel)) {
        return true;
      }
    }
    return false;
  }

  double periodS() const { return periodS_; }
  std::int32_t periodUs() const { return periodUs_; }
  std::int64_t lastStepUs() const { return lastStepUs_.load(std::memory_order_acquire); }

 private:
  const double periodS_;
  const std::int32_t periodUs_;
  std::atomic<std::int64_t> lastStepUs_{kNeverUs};
};

}  // namespace aerovant
