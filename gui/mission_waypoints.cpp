/*
 * Builds the messages that refuse adding or removing a waypoint, judged with repeatsLastPosition
 * on the list as it would stand after the change. Positions in the messages use the table's east,
 * north, up order, passed through shownNumber to two decimals.
 */
#include "gui/mission_waypoints.hpp"

#include <span>

#include <fmt/format.h>

#include "config/sections/mission_section.hpp"
#include "gui/shown_number.hpp"

namespace aerovant::gui {

namespace {

constexpr const char* kKeptOnce = "a mission keeps only the first of two waypoints in a row at one position";

// East, north, up, as the waypoint table shows a position.
std::string shownPosition(const Eigen::Vector3d& ned) {
  // NED to ENU: y is east, x is north, and up is the negated z.
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", shownNumber(ned.y(), "%.2f"), shownNumber(ned.x(), "%.2f"),
                     shownNumber(-ned.z(), "%.2f"));
}

}  // namespace

std::optional<std::string> waypointAdditionRefusal(const std::vector<msg::Waypoint>& waypoints,
                                                   const Eigen::Vector3d& position) {
  if (!repeatsLastPosition(waypoints, position)) return std::nullopt;
  return fmt::format("Cannot load waypoint: it lies at the position of waypoint {} before it {}, and {}.",
                     waypoints.size() - 1, shownPosition(waypoints.back().position), kKeptOnce);
}

std::optional<std::string> waypointRemovalRefusal(const std::vector<msg::Waypoint>& waypoints, std::size_t index) {
  // Only an inner waypoint is checked, because removing the first or last brings no two waypoints
  // together.
  if (index == 0 || index + 1 >= waypoints.size()) return std::nullopt;
  // For index 2 of four waypoints, the span holds waypoints 0 and 1, so waypoint 3 is compared
  // with waypoint 1, its neighbour once 2 is gone.
  const std::span<const msg::Waypoint> before(waypoints.data(), index);
  if (!repeatsLastPosition(before, waypoints[index + 1].position)) return std::nullopt;
  return fmt::format("Cannot remove waypoint {}: waypoints {} and {} would follow each other at one position {}, "
                     "and {}.",
                     index, index - 1, index + 1, shownPosition(waypoints[index + 1].position), kKeptOnce);
}

}  // namespace aerovant::gui
