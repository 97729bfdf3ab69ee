#pragma once

#include <cstdint>
#include <optional>

#include <Eigen/Core>

namespace aerovant::msg {

// A mission waypoint: element of the configured mission and payload of the Waypoint topic.
struct Waypoint {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();  // m, world (north-east-down)
  double yaw = 0.0;                                    // rad
  double acceptance_radius = 0.0;                      // m
  double acceptance_yaw = 0.0;                         // rad
  std::optional<double> hold_time;                     // s; empty: reached on entry
  std::uint32_t id = 0;                                // numbered by the loader; not in files

  // Approximate: positions within a relative 1e-6, angles, radius and hold time within 1e-6.
  // The id is not compared.
  bool operator==(const Waypoint& other) const;
};

// Relative position test shared by waypoint equality and the mission loader's repeat check:
// |p - q|² <= 1e-12 · min(|p|², |q|²). The origin equals only the origin.
bool samePosition(const Eigen::Vector3d& p, const Eigen::Vector3d& q);

}  // namespace aerovant::msg
