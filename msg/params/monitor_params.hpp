#pragma once

#include <cstdint>

namespace aerovant {

// Health monitor thresholds (the "monitor" section). Tolerances are seconds in the file.
struct MonitorParams {
  double battery_failsafe_soc = 20.0;             // %
  double battery_emergency_soc = 10.0;            // %
  std::int64_t max_gps_tolerance = 5'000'000;     // µs, largest age of the latest GPS data
  std::int64_t max_imu_tolerance = 50'000;        // µs
  std::int64_t max_mag_tolerance = 5'000'000;     // µs
  std::int64_t max_baro_tolerance = 5'000'000;    // µs, not in the file; always 5 s
  std::int64_t max_actuator_tolerance = 100'000;  // µs

  bool operator==(const MonitorParams&) const = default;
};

}  // namespace aerovant
