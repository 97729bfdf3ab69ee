/*
 * Clamps the waypoint cursor into the scene's box and turns a mouse ray into a pick of the drone
 * or one waypoint. Both are tested as spheres with gfx::rayIntersectsSphere, and distances to the
 * camera are compared squared.
 */
#include "gui/scene_interaction.hpp"

#include <algorithm>

#include <glm/geometric.hpp>

namespace aerovant::gui {

namespace {
constexpr float kHorizontalLimitM = 200.0f;
constexpr float kCeilingM = 200.0f;

// Squared distances order the same as distances, so no square root is needed.
float squaredDistance(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}
}  // namespace

glm::vec3 clampWaypointCursor(glm::vec3 point) {
  point.x = std::clamp(point.x, -kHorizontalLimitM, kHorizontalLimitM);
  point.y = std::clamp(point.y, -kHorizontalLimitM, kHorizontalLimitM);
  // Any negative height becomes -0.0f, not 0.0f. Heights above the ceiling become the ceiling.
  point.z = point.z < 0.0f ? -0.0f : std::min(point.z, kCeilingM);
  return point;
}

ScenePick pickScene(const gfx::Ray& ray, const glm::vec3& cameraPosition, const glm::vec3& dronePosition,
                    float droneRadius, std::span<const glm::vec3> waypoints, bool testWaypoints) {
  ScenePick pick;
  pick.drone = gfx::rayIntersectsSphere(ray, dronePosition, droneRadius);
  // With waypoint testing off, only the drone result is returned.
  if (!testWaypoints) {
    return pick;
  }
  const float droneDistance = squaredDistance(dronePosition, cameraPosition);
  // The first waypoint in list order that qualifies wins and ends the loop, even if a later one is
  // nearer. When the drone is not hit, every hit waypoint qualifies.
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    if (!gfx::rayIntersectsSphere(ray, waypoints[i], kWaypointPickRadiusM)) {
      continue;
    }
    // At the same distance the drone keeps the pick.
    if (pick.drone && !(squaredDistance(waypoints[i], cameraPosition) < droneDistance)) {
      continue;
    }
    pick.drone = false;
    pick.waypoint = i;
    break;
  }
  return pick;
}

}  // namespace aerovant::gui
