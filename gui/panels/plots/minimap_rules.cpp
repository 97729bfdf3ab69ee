/*
 * Turns the drone's position and the mission's progress into minimap data without drawing
 * anything. It yields a square of world around a point and up to three marker groups, each a run
 * of consecutive waypoints with its own label, colour and size.
 */
#include "gui/panels/plots/minimap_rules.hpp"

#include <algorithm>

namespace aerovant::gui {

namespace {

constexpr std::array<float, 4> kPastWaypoint{0.7f, 0.7f, 0.7f, 1.0f};
constexpr std::array<float, 4> kCurrentWaypoint{1.0f, 0.0f, 0.0f, 1.0f};
constexpr std::array<float, 4> kPlannedWaypoint{0.54f, 0.17f, 0.89f, 1.0f};

// Empty groups are skipped, so the legend lists no item without points. No path below adds more
// than three groups, which is the size of the array.
void addGroup(WaypointMarkerGroups& out, const WaypointMarkerGroup& group) {
  if (group.count > 0) out.groups[out.count++] = group;
}

}  // namespace

MinimapLimits minimapLimits(float east, float north) {
  const double e = east;
  const double n = north;
  return {e - kMinimapHalfSpanM, e + kMinimapHalfSpanM, n - kMinimapHalfSpanM, n + kMinimapHalfSpanM};
}

WaypointMarkerGroups minimapWaypointMarkers(bool runUnderWay, std::size_t waypointCount, std::size_t currentIndex) {
  WaypointMarkerGroups out;
  const std::size_t n = waypointCount;
  if (n == 0) return out;
  if (!runUnderWay) {
    addGroup(out, {"Cur.Wp.", kCurrentWaypoint, 8.0f, 0, 1});
    addGroup(out, {"Wp", kPlannedWaypoint, 6.0f, 1, n - 1});
    return out;
  }
  // Clamped so that an index past the end marks every waypoint as passed. With n = 5 and index 2
  // the groups are past 0–1, current 2 and planned 3–4. With index 7 all five are past and there
  // is no current or planned group.
  const std::size_t c = std::min(currentIndex, n);
  addGroup(out, {"Past Wp.", kPastWaypoint, 4.0f, 0, c});
  if (c < n) addGroup(out, {"Cur.Wp.", kCurrentWaypoint, 8.0f, c, 1});
  if (c + 1 < n) addGroup(out, {"Planned Wp.", kPlannedWaypoint, 6.0f, c + 1, n - c - 1});
  return out;
}

}  // namespace aerovant::gui
