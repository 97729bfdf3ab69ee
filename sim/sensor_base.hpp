#pragma once

#include <atomic>
#include <cstdint>

namespace aerovant {

// Sampling period of a sensor: (1 / rate) × 1e6 truncated toward zero.
std::int32_t sensorPeriodUs(std::uint64_t rateHz);

// Interval since the previous measurement, with the fallback for an abnormal one.
struct SampleInterval {
  double dt = 0.0;      // s, the interval the measurement uses
  double sqrtDt = 0.0;  // √dt
  double measuredDt = 0.0;
  bool abnormal = false;  // measured interval outside (0, 1] s, fallback used
};

SampleInterval sampleInterval(std::int64_t nowUs, std::int64_t previousStampUs);

// Rate filter on the simulated clock. The filter runs on the publishing thread and the step
// records the tick on whatever thread runs it, so the last step time is atomic.
class RateGate {
 public:
  static constexpr std::int64_t kInitialUs = -1000000;

  explicit RateGate(std::int32_t periodUs) : periodUs_(periodUs) {}

  bool passes(std::int64_t nowUs) const {
    return nowUs - lastUs_.load(std::memory_order_acquire) >= periodUs_;
  }
  void mark(std::int64_t nowUs) { lastUs_.store(nowUs, std::memory_order_release); }

  std::int32_t periodUs() const { return periodUs_; }
  std::int64_t lastUs() const { return lastUs_.load(std::memory_order_acquire); }

 private:
  std::int32_t periodUs_;
  std::atomic<std::int64_t> lastUs_{kInitialUs};
};

}  // namespace aerovant
