#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/units.hpp"

namespace aerovant::sim {

// Rate filter of a clock-driven node. The filter runs on the publishing
// thread; it claims the step there, so that with a pool a tick arriving before
// the previous step's task has run cannot let a second step through.
class StepGate {
 public:
  explicit StepGate(std::uint64_t rateHz)
      : periodS_(ratePeriodS(rateHz)), periodUs_(ratePeriodUs(rateHz)) {}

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
  double periodS_;
  std::int32_t periodUs_;
  std::atomic<std::int64_t> lastStepUs_{kNeverUs};
};

}  // namespace aerovant::sim
