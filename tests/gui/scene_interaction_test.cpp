/*
 * Tests two pure scene helpers. clampWaypointCursor bounds a point to the scene box, limiting x
 * and y to ±200 and z to 0..200. pickScene chooses what a ray from the camera hits: the drone, one
 * waypoint, or nothing. Picking cases place objects on or beside a fixed ray and check the winner.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "gui/scene_interaction.hpp"

namespace aerovant::gui {
namespace {

TEST(WaypointCursor, StaysInsideTheScene) {
  struct Case {
    glm::vec3 in;
    glm::vec3 out;
  };
  // For example, {250, -201, 10} is clamped on x and y only and becomes {200, -200, 10}.
  const Case cases[] = {
      {{1.0f, -2.0f, 3.0f}, {1.0f, -2.0f, 3.0f}},
      {{250.0f, -201.0f, 10.0f}, {200.0f, -200.0f, 10.0f}},
      {{-500.0f, 500.0f, 500.0f}, {-200.0f, 200.0f, 200.0f}},
      {{0.0f, 0.0f, 200.0f}, {0.0f, 0.0f, 200.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
      {{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -0.0f}},
  };
  for (const Case& c : cases) {
    const glm::vec3 out = clampWaypointCursor(c.in);
    EXPECT_EQ(out.x, c.out.x);
    EXPECT_EQ(out.y, c.out.y);
    EXPECT_EQ(out.z, c.out.z);
    // Below the floor is negative zero (the dialog shows "-0.000"); the floor itself is not.
    EXPECT_EQ(std::signbit(out.z), c.in.z < 0.0f) << c.in.z;
  }
}

// Looking north along the y axis from the origin, 1 m up.
const gfx::Ray kRay{{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
// The camera sits at the ray's origin, so distances along the ray are distances from the camera.
const glm::vec3 kCamera{0.0f, 0.0f, 1.0f};
constexpr float kArm = 0.25f;

TEST(ScenePicking, NearerObjectWinsAndATieGoesToTheDrone) {
  const glm::vec3 drone{0.0f, 10.0f, 1.0f};
  // This point lies 5 m beside the ray, far outside any pick radius, so placing an object here
  // takes it out of the test.
  const glm::vec3 offRay{5.0f, 5.0f, 1.0f};
  struct Case {
    const char* name;
    glm::vec3 dronePosition;
    std::vector<glm::vec3> waypoints;
    bool drone;
    std::optional<std::size_t> waypoint;
  };
  // The ray runs along y at x = 0. A waypoint at x = 0.09 lies 0.09 m from it, within the 0.1 m
  // radius, while x = 0.11 lies outside.
  const Case cases[] = {
      {"nothing under the cursor", offRay, {offRay}, false, std::nullopt},
      {"drone alone", drone, {offRay}, true, std::nullopt},
      {"waypoint alone", offRay, {{0.0f, 3.0f, 1.0f}}, false, 0},
      {"waypoint in front of the drone", drone, {{0.0f, 9.0f, 1.0f}}, false, 0},
      {"waypoint behind the drone", drone, {{0.0f, 11.0f, 1.0f}}, true, std::nullopt},
      {"same distance", drone, {{0.0f, 10.0f, 1.0f}}, true, std::nullopt},
      // Grazing the waypoint's sphere, within its 0.1 m.
      {"edge of the pick radius", offRay, {{0.09f, 4.0f, 1.0f}}, false, 0},
      {"just outside the pick radius", offRay, {{0.11f, 4.0f, 1.0f}}, false, std::nullopt},
      // The first in list order is taken, unless the drone is nearer than it.
      {"two waypoints, first in list order", offRay, {{0.0f, 8.0f, 1.0f}, {0.0f, 4.0f, 1.0f}}, false, 0},
      {"first behind the drone, second before it", drone, {{0.0f, 12.0f, 1.0f}, {0.0f, 6.0f, 1.0f}}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The final true lets waypoints be tested. The next test passes false.
    const ScenePick pick = pickScene(kRay, kCamera, c.dronePosition, kArm, c.waypoints, true);
    EXPECT_EQ(pick.drone, c.drone);
    EXPECT_EQ(pick.waypoint, c.waypoint);
  }
}

TEST(ScenePicking, WithTheWaypointPopUpOpenOnlyTheDroneIsTested) {
  const std::vector<glm::vec3> waypoints{{0.0f, 3.0f, 1.0f}};
  // The waypoint at y = 3 is nearer than the drone at y = 10, yet the drone is picked because
  // waypoints are skipped.
  const ScenePick pick = pickScene(kRay, kCamera, {0.0f, 10.0f, 1.0f}, kArm, waypoints, false);
  EXPECT_TRUE(pick.drone);
  EXPECT_FALSE(pick.waypoint.has_value());
}

}  // namespace
}  // namespace aerovant::gui
