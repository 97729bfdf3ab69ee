#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/json_file.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/panels/editor/editor_rules.hpp"
#include "session/live_session.hpp"
#include "session/session_test_support.hpp"

namespace aerovant::gui {
namespace {

using editortest::EditorFixture;

// Every three-value field of a place or a vector in the world says the axes it is shown in, as
// the wind regions' do, whole: the start position, the estimate's start position and the waypoint
// form's position are shown east, north, up (what is typed into them is stored north, east, down:
// EditorTyping.TransformedFieldsStoreTheSameWhateverTheFramesTheyStayActive), and the
// magnetometer's noise and bias in the sensor's own axes, in the order the file holds them. The
// first three had no axes in their labels.
TEST(EditorSections, EveryVectorSaysTheAxesItIsShownIn) {
  struct Case {
    std::uint8_t section;
    const char* header;  // clicked open first, when not empty (it stays open for the cases after)
    const char* label;
  };
  const Case cases[] = {
      {5, "", "Initial Position (XYZ Enu) [m]"},
      {11, "", "Initial Position Estimate (XYZ Enu) [m]"},
      {4, "", "Position (XYZ Enu) [m]"},
      {2, "RTL Behaviour Configuration", "Home Position (XYZ Enu) [m]"},
      {10, "Magnetometer Parameters", "Earth Magnetic Field (ENU) [µT]"},
      {10, "", "Noise Standard deviation (Local NED) [µT]"},
      {10, "", "Constant Bias (Local NED) [µT]"},
  };
  for (const ImVec2 screen : {ImVec2(1600.0f, 900.0f), ImVec2(1280.0f, 720.0f), ImVec2(1024.0f, 576.0f)}) {
    EditorFixture f;
    ImGui::GetIO().DisplaySize = screen;
    f.useLiveSession();
    f.config().mission().rtl_behaviour.home_position = editor::homeSwitchedOn();
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.label << " at " << screen.x << " x " << screen.y);
      f.guiContext.editorSection = c.section;
      f.frames();
      f.scrollToEnd("TabEdit", 0.0f);
      if (c.header[0] != '\0') {
        EXPECT_TRUE(f.clickText(c.header));
      }
      // A narrow field's numbers may read as one text with its label, and on a small screen the
      // label may wrap beside its field; the row may be below the section's fold, at its end.
      const auto shownWhole = [&] { return testing::showsWholeOverLines(f.editorTexts(), c.label); };
      if (!shownWhole()) f.scrollToEnd("TabEdit");
      EXPECT_TRUE(shownWhole());
    }
  }
}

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
  const auto start = f.editorText("Initial Position (XYZ Enu) [m]");
  ASSERT_TRUE(start.has_value());
  EXPECT_LT(start->alpha(), 0.9f);
  const Eigen::Vector3d before = config.initialState().position;
  ASSERT_TRUE(f.typeInto("Initial Position (XYZ Enu) [m]", "9"));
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

// The magnetometer's rows, in the sensor section and in the estimator's (the same block): an edit of
// one component of the field or of the bias leaves the others as they were, the default field's
// down -45 and bias's z -0.01 among them, and a negative component typed is kept, in the
// configuration and in the config_used.json the run writes into its folder as it starts. The editor
// held the field to 0..100 and the bias to 0..1 per stored axis where the file admits -100..100 and
// -1..1: typing 12 into the field's east showed (12, 21, 0) and the run flew the field (21, 12, 0)
// while the filter kept (21, 0, -45); nothing below 0 could be typed.
TEST(EditorSections, MagnetometerEditsKeepTheOtherComponentsAndANegativeOneReachesTheRun) {
  using Vector = Eigen::Vector3d;
  constexpr const char* kField = "Earth Magnetic Field (ENU) [µT]";
  constexpr const char* kBias = "Constant Bias (Local NED) [µT]";
  EditorFixture f;
  f.useLiveSession();
  Config& config = f.config();
  ASSERT_EQ(config.magnetometer().earth_magnetic_field, Vector(21.0, 0.0, -45.0));  // shown (0, 21, 45)
  ASSERT_EQ(config.magnetometer().bias, Vector(0.01, 0.02, -0.01));
  const MagnetometerParams filterBefore = config.estimator().magnetometer;
  ASSERT_EQ(filterBefore.earth_magnetic_field, Vector(21.0, 0.0, -45.0));
  // One box typed into (an empty text leaves its box alone), the edit ended by a click elsewhere.
  const auto edit = [&](const char* label, const std::vector<std::string>& typed) {
    return f.typeIntoBoxes(label, typed, EditorFixture::NextBox::Click, 1, EditorFixture::EndEdit::ClickAway);
  };

  f.guiContext.editorSection = 10;
  f.frames();
  ASSERT_TRUE(f.clickText("Magnetometer Parameters"));
  ASSERT_TRUE(edit(kField, {"12", "", ""}));  // east, north, up
  EXPECT_EQ(config.magnetometer().earth_magnetic_field, Vector(21.0, 12.0, -45.0));
  EXPECT_TRUE(f.editorText("45.000").has_value()) << "the up box reads 45 still";
  ASSERT_TRUE(edit(kField, {"-7", "", ""}));
  EXPECT_EQ(config.magnetometer().earth_magnetic_field, Vector(21.0, -7.0, -45.0));
  ASSERT_TRUE(edit(kBias, {"-0.5", "", ""}));  // stored order: x, y, z
  EXPECT_EQ(config.magnetometer().bias, Vector(-0.5, 0.02, -0.01));
  ASSERT_TRUE(edit(kBias, {"", "0.3", ""}));
  EXPECT_EQ(config.magnetometer().bias, Vector(-0.5, 0.3, -0.01));
  EXPECT_EQ(config.estimator().magnetometer, filterBefore) << "the sensor's edits are not the filter's";

  // The estimator's copy, through the same block.
  f.guiContext.editorSection = 11;
  f.frames();
  ASSERT_TRUE(f.clickText("Magnetometer - Measurement noise covariance"));
  ASSERT_TRUE(edit(kField, {"", "-3", ""}));
  EXPECT_EQ(config.estimator().magnetometer.earth_magnetic_field, Vector(-3.0, 0.0, -45.0));
  ASSERT_TRUE(edit(kField, {"", "", "40"}));
  EXPECT_EQ(config.estimator().magnetometer.earth_magnetic_field, Vector(-3.0, 0.0, -40.0));

  // The run starts as the window starts it and writes the configuration it flies into its folder.
  auto& live = dynamic_cast<session::LiveSession&>(*f.session);
  ASSERT_TRUE(live.start());
  const auto written = readJsonFile(live.getRunMetadata().path / "config_used.json");
  live.stop(0);
  ASSERT_TRUE(sessiontest::waitFor([&] {
    live.update();
    return live.getRunState() == session::SessionRunState::Stopped;
  }));
  live.join();
  ASSERT_TRUE(written.ok()) << written.error();
  const nlohmann::json& document = written.value();
  const nlohmann::json& sensor = document.at("sensors").at("magnetometer");
  EXPECT_EQ(sensor.at("earth_magnetic_field"), nlohmann::json::array({21.0, -7.0, -45.0}));
  EXPECT_EQ(sensor.at("bias"), nlohmann::json::array({-0.5, 0.3, -0.01}));
  const nlohmann::json& filter = document.at("estimator").at("sensors").at("magnetometer");
  EXPECT_EQ(filter.at("earth_magnetic_field"), nlohmann::json::array({-3.0, 0.0, -40.0}));
  // And they read back so, as the simulator's magnetometer and the filter take them.
  EXPECT_EQ(readMagnetometer(document), config.magnetometer());
  EXPECT_EQ(readMagnetometer(document.at("estimator")), config.estimator().magnetometer);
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
