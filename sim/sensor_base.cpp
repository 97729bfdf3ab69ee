/*
 * Derives a sensor's sampling interval from two microsecond stamps, for example 5000 and 3000 give
 * 0.002 s, and replaces any interval outside (0, 1] s with 1 ms.
 */
#include "sim/sensor_base.hpp"

#include <cmath>

namespace aerovant {

SampleInterval sampleInterval(std::int64_t nowUs, std::int64_t previousStampUs) {
  SampleInterval interval;
  interval.measuredDt = static_cast<double>(nowUs - previousStampUs) * 1e-6;
  if (interval.measuredDt <= 0.0 || interval.measuredDt > 1.0) {
    interval.abnormal = true;
    interval.dt = 0.001;
    // √0.001, kept paired with the fallback dt.
    interval.sqrtDt = 0.03162277660168379;
  } else {
    interval.dt = interval.measuredDt;
    interval.sqrtDt = std::sqrt(interval.measuredDt);
  }
  return interval;
}

}  // namespace aerovant
