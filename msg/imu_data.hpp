#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

struct ImuData {
  Eigen::Vector3d accel = Eigen::Vector3d::Zero();      // m/s², body: specific force + bias + noise
  Eigen::Vector3d gyro = Eigen::Vector3d::Zero();       // rad/s, body: rate + bias + noise
  Eigen::Vector3d accelBias = Eigen::Vector3d::Zero();  // simulated truth contained in this sample
  Eigen::Vector3d gyroBias = Eigen::Vector3d::Zero();
  std::int64_t stamp = 0;  // µs of simulated time
  bool valid = false;      // the IMU sets it on every sample
};

}  // namespace aerovant::msg
