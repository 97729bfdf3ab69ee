#pragma once

// Changes the window makes to a mission's waypoint list, refused where the mission reader would
// not read the list back as it is: a waypoint at the position of the waypoint before it is dropped
// on reading, so none is added, and none is removed from between two such waypoints.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "msg/waypoint.hpp"

namespace aerovant::gui {

// Why a waypoint at `position` (north-east-down) cannot be appended to `waypoints`, or nothing.
std::optional<std::string> waypointAdditionRefusal(const std::vector<msg::Waypoint>& waypoints,
                                                   const Eigen::Vector3d& position);

// Why waypoint `index` cannot be removed from `waypoints`, or nothing.
std::optional<std::string> waypointRemovalRefusal(const std::vector<msg::Waypoint>& waypoints, std::size_t index);

}  // namespace aerovant::gui
