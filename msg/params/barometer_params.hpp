#pragma once

namespace aerovant {

// Barometer model constants. No file key holds them: every load sets these values.
struct BarometerParams {
  double sea_level_pressure = 101325.0;  // Pa, reference of the altitude formula
  double pressure_noise_stddev = 2.0;    // Pa, white noise per sample
  double pressure_drift_stddev = 0.01;   // random-walk increment, scaled by √(step in s)
  double resolution = 0.5;               // Pa, quantisation step
  bool low_pass_enabled = true;
  double low_pass_time_constant = 0.5;   // s

  bool operator==(const BarometerParams&) const = default;
};

}  // namespace aerovant
