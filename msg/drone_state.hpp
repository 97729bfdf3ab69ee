#pragma once

#include <array>
#include <cstdint>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace aerovant::msg {

// True vehicle state as the dynamics integrates it (world NED, body FRD).
// Also the type of the configuration's initial state.
struct DroneState {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();      // m, world
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();      // m/s, world
  Eigen::Vector3d acceleration = Eigen::Vector3d::Zero();  // m/s², world, total force over mass
  Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();  // body to world
  Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();        // rad/s, body
  // Kept for file compatibility; nothing writes or reads them.
  std::array<Eigen::Vector3d, 4> reserved = {Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(),
                                             Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero()};
  std::int64_t stamp = 0;  // µs of simulated time
};

}  // namespace aerovant::msg
