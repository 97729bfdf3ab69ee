#pragma once

#include <cstdint>
#include <optional>

#include "msg/enums.hpp"
#include "msg/waypoint.hpp"

namespace aerovant::msg {

// The mission's record of one waypoint. Times are seconds of simulated time.
struct WaypointProgress {
  Waypoint waypoint;
  double radius_out = 0.0;  // m, 1.1 × acceptance_radius
  double yaw_out = 0.0;     // rad, 1.1 × acceptance_yaw
  WaypointStatus status = WaypointStatus::Pending;
  std::optional<double> time_assigned;
  std::optional<double> first_time_in;
  std::optional<double> time_reached;
  std::optional<double> delta_time;  // time_reached - time_assigned
  std::uint8_t try_count = 0;        // entries into the acceptance zone, wraps after 255
  std::optional<double> overshoot;   // m beyond acceptance_radius since the first entry
  std::optional<double> reserved;    // never set
  std::optional<double> arrival_speed;  // m/s at the first entry

  // Waypoints compare approximately; every other field exactly, optionals by
  // presence and value.
  bool operator==(const WaypointProgress& other) const;
};

}  // namespace aerovant::msg
