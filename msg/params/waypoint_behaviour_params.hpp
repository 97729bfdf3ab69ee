#pragma once

#include "msg/enums.hpp"

namespace aerovant {

// Parameters of the waypoint-following behaviour.
struct WaypointBehaviourParams {
  double nominal_speed = 5.0;         // m/s
  double minimum_target_time = 2.0;   // s
  double maximum_target_time = 20.0;  // s
  double clearance_margin = 0.5;
  msg::TrajectoryStrategy mode = msg::TrajectoryStrategy::Polynomial;

  bool operator==(const WaypointBehaviourParams&) const = default;
};

}  // namespace aerovant
