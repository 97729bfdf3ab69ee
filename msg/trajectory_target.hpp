#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

struct TrajectoryTarget {
  // Producers; each equals the flight-mode value in which that producer is active.
  static constexpr std::uint8_t kSourceWaypointBehaviour = 1;
  static constexpr std::uint8_t kSourceRtlBehaviour = 2;

  Eigen::Vector3d position = Eigen::Vector3d::Zero();  // m, world
  double yaw = 0.0;                                    // rad
  double target_time = 0.0;                            // s the trajectory is to take
  std::uint8_t source = 0;
  std::int64_t stamp = 0;  // µs of simulated time
};

}  // namespace aerovant::msg
