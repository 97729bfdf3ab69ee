/*
 * Checks the waypoint dialog's clamp helpers against typed values at and beyond each field's
 * limits. It also checks that placedWaypoint turns a scene point, a yaw in degrees and the
 * dialog's values into a north-east-down waypoint with its angles in radians.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gui/panels/mouse_event_panel.hpp"

namespace aerovant::gui {
namespace {

// Each row pairs a clamp helper with a typed value and the value it must keep. An in-range value
// such as 45.5 degrees passes through unchanged, and an out-of-range one lands on the nearer
// bound, so 400 degrees of yaw becomes 360.
TEST(WaypointDialog, EditedFieldsAreKeptWithinTheirLimits) {
  struct Case {
    const char* field;
    std::function<double(double)> clamp;
    double typed;
    double kept;
  };
  const Case cases[] = {
      {"Yaw [Deg]", clampWaypointYawDeg, 400.0, 360.0},
      {"Yaw [Deg]", clampWaypointYawDeg, -361.0, -360.0},
      {"Yaw [Deg]", clampWaypointYawDeg, 45.5, 45.5},
      {"Tolerance Radius [m]", clampToleranceRadiusM, 0.0, 0.00001},
      {"Tolerance Radius [m]", clampToleranceRadiusM, 7.0, 5.0},
      // The lower end of the yaw tolerance is below zero.
      {"Yaw tolerance [deg]", clampYawToleranceDeg, -1.0, -0.01},
      {"Yaw tolerance [deg]", clampYawToleranceDeg, 91.0, 90.0},
      {"Time [s]", clampHoldTimeS, 100.0, 60.0},
      {"Time [s]", clampHoldTimeS, 0.0, 0.1},
  };
  for (const Case& c : cases) {
    // Exact equality works because a clamp returns either its input or a bound.
    EXPECT_EQ(c.clamp(c.typed), c.kept) << c.field << " " << c.typed;
  }
}

TEST(WaypointDialog, SentWaypointIsTheScenePointInTheWorldFrame) {
  WaypointDialogValues values;
  values.toleranceRadiusM = 0.5;
  values.yawToleranceDeg = 10.0;
  values.holdEnabled = true;
  values.holdTimeS = 2.5;
  // East 1, north 2, up 3 is north 2, east 1, down -3.
  const msg::Waypoint held = placedWaypoint({1.0f, 2.0f, 3.0f}, 90.0, values);
  EXPECT_EQ(held.position.x(), 2.0);
  EXPECT_EQ(held.position.y(), 1.0);
  EXPECT_EQ(held.position.z(), -3.0);
  // 90 degrees becomes pi/2 radians, and the double comparison allows for the rounding in that
  // conversion.
  EXPECT_DOUBLE_EQ(held.yaw, M_PI / 2.0);
  EXPECT_EQ(held.acceptance_radius, 0.5);
  EXPECT_DOUBLE_EQ(held.acceptance_yaw, 10.0 * M_PI / 180.0);
  ASSERT_TRUE(held.hold_time.has_value());
  EXPECT_EQ(*held.hold_time, 2.5);
  EXPECT_EQ(held.id, 0u);

  values.holdEnabled = false;
  // The -0.0 up input exercises the sign flip on a zero, but == treats -0.0 and 0.0 as equal, so
  // only the value is checked.
  const msg::Waypoint passed = placedWaypoint({0.0f, 0.0f, -0.0f}, 0.0, values);
  EXPECT_FALSE(passed.hold_time.has_value());
  EXPECT_EQ(passed.position.z(), 0.0);
}

}  // namespace
}  // namespace aerovant::gui
