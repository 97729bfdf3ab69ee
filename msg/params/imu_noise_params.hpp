#pragma once

namespace aerovant {

// IMU noise spectral densities (sensors.imu; also the estimator's own copy).
struct ImuNoiseParams {
  double gyro_noise_stddev = 0.001;                // rad/s/√Hz
  double accel_noise_stddev = 0.001;               // m/s²/√Hz
  double gyro_random_walk_noise_stddev = 1e-05;    // rad/s²/√Hz
  double accel_random_walk_noise_stddev = 1e-05;   // m/s³/√Hz

  bool operator==(const ImuNoiseParams&) const = default;
};

}  // namespace aerovant
