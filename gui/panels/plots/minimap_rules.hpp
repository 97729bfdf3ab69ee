#pragma once

// What the minimap shows, apart from drawing it: the square of the world around the drone and
// which waypoints get which marker.

#include <array>
#include <cstddef>

namespace aerovant::gui {

inline constexpr double kMinimapHalfSpanM = 21.0;

struct MinimapLimits {
  double xMin, xMax;  // east, m
  double yMin, yMax;  // north, m
};
// The 42 m square centred on the drone's true east/north position.
MinimapLimits minimapLimits(float east, float north);

// One marker item over consecutive waypoints [first, first + count).
struct WaypointMarkerGroup {
  const char* label = "";
  std::array<float, 4> colour{};
  float size = 0.0f;  // marker radius, px
  std::size_t first = 0;
  std::size_t count = 0;
};

// Up to three groups, in drawing order; groups without waypoints are left out (count says how
// many are used). During a run: the waypoints passed, the current one and those planned after it;
// before it: the first configured waypoint as current and the others.
struct WaypointMarkerGroups {
  std::array<WaypointMarkerGroup, 3> groups{};
  std::size_t count = 0;
};
WaypointMarkerGroups minimapWaypointMarkers(bool runUnderWay, std::size_t waypointCount, std::size_t currentIndex);

}  // namespace aerovant::gui
