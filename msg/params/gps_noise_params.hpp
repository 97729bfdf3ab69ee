#pragma once

namespace aerovant {

// GPS noise standard deviations (sensors.gps; also the estimator's own copy).
struct GpsNoiseParams {
  double position_noise_stddev_xy = 0.5;  // m
  double position_noise_stddev_z = 0.5;   // m
  double velocity_noise_stddev = 1.0;     // m/s

  bool operator==(const GpsNoiseParams&) const = default;
};

}  // namespace aerovant
