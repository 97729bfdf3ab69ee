#pragma once

#include <cstdint>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace aerovant::msg {

// Estimator output. Covariance rows/columns: position 0-2, velocity 3-5,
// attitude error 6-8, gyroscope bias 9-11, accelerometer bias 12-14.
struct StateEstimate {
  using Covariance = Eigen::Matrix<double, 15, 15>;

  Eigen::Vector3d position = Eigen::Vector3d::Zero();  // m, world NED
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();  // m/s, world
  Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();  // body to world
  Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();        // rad/s, body, bias removed
  Eigen::Vector3d gyroBias = Eigen::Vector3d::Zero();               // rad/s, body
  Eigen::Vector3d accelBias = Eigen::Vector3d::Zero();              // m/s², body
  Covariance covariance = Covariance::Zero();
  std::int64_t stamp = 0;  // stamp of the sensor record that last changed the estimate
};

}  // namespace aerovant::msg
