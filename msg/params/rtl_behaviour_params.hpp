#pragma once

#include <optional>

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant {

// Parameters of the return-to-launch behaviour.
struct RtlBehaviourParams {
  std::optional<Eigen::Vector3d> home_position;  // m, world; empty: none configured
  // Added to the home position to give the target actually flown to (half a metre above home).
  Eigen::Vector3d safe_target_offset = Eigen::Vector3d(0.0, 0.0, -0.5);
  msg::TrajectoryStrategy mode = msg::TrajectoryStrategy::Polynomial;
  double nominal_speed = 3.0;                  // m/s
  double minimum_target_time = 5.0;            // s
  double maximum_target_time = 30.0;           // s
  double acceptance_radius = 0.1;              // m
  double acceptance_yaw = 0.03490658503988659; // rad (2°)
  double hold_time = 3.0;                      // s
  double clearance_margin = 2.0;               // allows (1 + margin) times the computed time

  // Exact comparison of every field.
  bool operator==(const RtlBehaviourParams&) const = default;
};

}  // namespace aerovant
