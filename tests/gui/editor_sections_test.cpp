#include <gtest/gtest.h>

#include <string>

#include "gui/editor_test_support.hpp"
#include "gui/panels/editor/editor_rules.hpp"

namespace aerovant::gui {
namespace {

using editortest::EditorFixture;

TEST(EditorSections, MarginOutsideItsRangeIsRefusedWithTheRangeShownForTwoSeconds) {
  EditorFixture f;
  f.useLiveSession();
  f.guiContext.editorSection = 2;
  f.frames();
  ASSERT_TRUE(f.clickText("Waypoint Behaviour Config"));
  ASSERT_TRUE(f.typeInto("Clearance tolerance margin [%]", "150"));
  EXPECT_EQ(f.config().mission().waypoint_behaviour.clearance_margin, 1.5);

  ASSERT_TRUE(f.typeInto("Clearance tolerance margin [%]", "-1"));
  EXPECT_EQ(f.config().mission().waypoint_behaviour.clearance_margin, 1.5);
  const auto error = f.editorText("Margin must be within [0, 10000]%");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->colour, IM_COL32(255, 0, 0, 255));
  f.frames(130);
  EXPECT_FALSE(f.editorText("Margin must be within [0, 10000]%").has_value());
}

TEST(EditorSections, ReturnHomeSwitchMovesTheStartAndLocksTheStartField) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  config.drone().body_dimensions.z() = 0.1;
  config.mission().rtl_behaviour.home_position.reset();
  config.initialState().position = Eigen::Vector3d(4.0, 3.0, -0.05);
  config.updateModified();
  f.guiContext.editorSection = 2;
  f.frames();
  ASSERT_TRUE(f.clickText("RTL Behaviour Configuration"));
  ASSERT_TRUE(f.clickText("RTL Enabled"));
  ASSERT_TRUE(config.mission().rtl_behaviour.home_position.has_value());
  EXPECT_EQ(*config.mission().rtl_behaviour.home_position, editor::homeSwitchedOn());
  EXPECT_NEAR(config.initialState().position.z(), -0.08, 1e-8);
  EXPECT_EQ(config.initialState().position.x(), 0.0);
  EXPECT_NEAR(f.session->getSnapshot().truePosition[2], 0.08f, 1e-6f);
  // The home's typed height is ignored.
  ASSERT_TRUE(f.typeInto("Home Position (XYZ Enu) [m]", "3"));
  EXPECT_EQ(config.mission().rtl_behaviour.home_position->z(), static_cast<double>(-0.03f));

  // While a home is set the start position follows it and cannot be typed.
  f.guiContext.editorSection = 5;
  f.frames();
  const auto start = f.editorText("Initial Position");
  ASSERT_TRUE(start.has_value());
  EXPECT_LT(start->alpha(), 0.9f);
  const Eigen::Vector3d before = config.initialState().position;
  ASSERT_TRUE(f.typeInto("Initial Position", "9"));
  EXPECT_EQ(config.initialState().position, before);

  f.guiContext.editorSection = 2;
  f.frames();
  ASSERT_TRUE(f.clickText("RTL Enabled"));
  EXPECT_FALSE(config.mission().rtl_behaviour.home_position.has_value());
  EXPECT_EQ(config.initialState().position.z(), -0.05);
}

TEST(EditorSections, SensorSwitchesExceptTheImuAreEditsAndTheEstimatorChoiceIsNot) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  f.guiContext.editorSection = 10;
  f.frames();
  ASSERT_TRUE(f.clickText("IMU Parameters"));
  ASSERT_TRUE(f.clickText("IMU Activated"));
  EXPECT_TRUE(config.sensorsEnabled().imu);
  EXPECT_FALSE(config.isModified());
  ASSERT_TRUE(f.clickText("IMU Parameters"));
  ASSERT_TRUE(f.clickText("GPS Parameters"));
  ASSERT_TRUE(f.clickText("GPS Activated"));
  EXPECT_FALSE(config.sensorsEnabled().gps);
  EXPECT_TRUE(config.isModified());
  ASSERT_TRUE(f.clickText("GPS Activated"));
  EXPECT_FALSE(config.isModified()) << "switched back: no difference left";

  // The estimator's magnetometer has no bias row and its barometer only the noise row.
  f.guiContext.editorSection = 11;
  f.frames();
  ASSERT_TRUE(f.clickText("Magnetometer - Measurement noise covariance"));
  // (Long labels run past the window's edge: their start is enough.)
  EXPECT_TRUE(f.editorShows("Noise Standard deviation (Local NED"));
  EXPECT_FALSE(f.editorShows("Constant Bias"));
  ASSERT_TRUE(f.clickText("Magnetometer - Measurement noise covariance"));
  ASSERT_TRUE(f.clickText("Barometer - Measurement noise covariance"));
  EXPECT_TRUE(f.editorText("Noise Standard deviation [Pa]").has_value());
  EXPECT_FALSE(f.editorText("Resolution [m]").has_value());
  EXPECT_FALSE(config.isModified());
}

TEST(EditorSections, WaypointLoadedFromTheFormIsListedInTheTable) {
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  config.mission().waypoints.clear();
  config.updateModified();
  editor::WaypointForm& form = editorProgramState().newWaypoint;
  form.positionEnu = {10.0, 20.0, 5.0};
  form.yawDeg = 90.0;
  f.guiContext.editorSection = 4;
  f.frames();
  ASSERT_TRUE(f.clickText("Load Waypoint"));
  ASSERT_EQ(config.mission().waypoints.size(), 1u);
  EXPECT_EQ(config.mission().waypoints[0].position, Eigen::Vector3d(20.0, 10.0, -5.0));
  for (const char* cell : {"(10.00, 20.00, 5.00)", "90.0", "0.20", "5.00", "1.00"}) {
    EXPECT_TRUE(f.editorText(cell).has_value()) << cell;
  }
  ASSERT_TRUE(f.clickText("Remove"));
  EXPECT_TRUE(config.mission().waypoints.empty());
}

}  // namespace
}  // namespace aerovant::gui
