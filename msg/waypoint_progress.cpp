/*
 * Field-by-field equality: the waypoint compares approximately, while the doubles and optionals
 * compare exactly, so any tiny drift in a timing field makes records differ.
 */
#include "msg/waypoint_progress.hpp"

namespace aerovant::msg {

bool WaypointProgress::operator==(const WaypointProgress& other) const {
  return waypoint == other.waypoint && radius_out == other.radius_out && yaw_out == other.yaw_out &&
         status == other.status && try_count == other.try_count && time_assigned == other.time_assigned &&
         first_time_in == other.first_time_in && time_reached == other.time_reached &&
         delta_time == other.delta_time && overshoot == other.overshoot && reserved == other.reserved &&
         arrival_speed == other.arrival_speed;
}

}  // namespace aerovant::msg
