#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

// Payload of the SetPoint topic.
struct Setpoint {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();      // m, world NED
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();      // m/s, feed-forward
  Eigen::Vector3d acceleration = Eigen::Vector3d::Zero();  // m/s², feed-forward
  double yaw = 0.0;                                        // rad
  std::int64_t stamp = 0;                                  // µs of simulated time
};

}  // namespace aerovant::msg
