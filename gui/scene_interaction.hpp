#pragma once

// The scene's pointer rules apart from the window: where the waypoint cursor may go and what the
// mouse points at.

#include <cstddef>
#include <optional>
#include <span>

#include <glm/vec3.hpp>

#include "gfx/picking.hpp"

namespace aerovant::gui {

// The cursor travels 5 m along the ray through the mouse.
inline constexpr float kWaypointCursorDistanceM = 5.0f;
// Waypoints are tested as spheres of this radius.
inline constexpr float kWaypointPickRadiusM = 0.1f;

// Keeps a placed waypoint inside the scene: x and y within ±200 m, z within 0 .. 200 m. A height
// below the floor becomes negative zero.
glm::vec3 clampWaypointCursor(glm::vec3 point);

// What the ray hits: the drone (a sphere of `droneRadius` around it) and the first waypoint in list
// order that is hit and, while the drone is hit too, strictly nearer the camera than the drone.
// A picked waypoint takes the place of the drone.
struct ScenePick {
  bool drone = false;
  std::optional<std::size_t> waypoint;
};

ScenePick pickScene(const gfx::Ray& ray, const glm::vec3& cameraPosition, const glm::vec3& dronePosition,
                    float droneRadius, std::span<const glm::vec3> waypoints, bool testWaypoints);

}  // namespace aerovant::gui
