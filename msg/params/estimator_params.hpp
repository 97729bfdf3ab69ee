#pragma once

#include <array>

#include <Eigen/Core>

#include "msg/params/barometer_params.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"

namespace aerovant {

// Settings of the estimator (the "estimator" section), with its own copies of the sensor models.
struct EstimatorParams {
  ImuNoiseParams imu;
  GpsNoiseParams gps;
  MagnetometerParams magnetometer;
  BarometerParams barometer;  // never read from or written to the file
  Eigen::Vector3d initial_position_estimate = Eigen::Vector3d::Zero();  // m, world

  // Standard deviations of the initial error state: position (m), velocity (m/s), attitude (rad),
  // gyroscope bias (rad/s), accelerometer bias (m/s²), three each. Indices 6..11 are degrees in the file.
  static constexpr double kThirtyDegrees = 0.5235987755982988;
  static constexpr double kHalfDegree = 0.008726646259971648;
  std::array<double, 15> initial_uncertainty = {20.0, 20.0, 20.0, 3.0, 3.0, 3.0,
                                                kThirtyDegrees, kThirtyDegrees, kThirtyDegrees,
                                                kHalfDegree, kHalfDegree, kHalfDegree,
                                                0.1, 0.1, 0.1};

  bool operator==(const EstimatorParams&) const = default;
};

}  // namespace aerovant
