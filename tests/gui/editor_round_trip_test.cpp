/*
 * Drives the mission editor through an EditorFixture as a user would: it picks sections by index,
 * clicks labelled widgets and types into their boxes, then checks the values that land in the
 * fixture's configuration. Each test then saves that configuration with saveMissionConfiguration
 * into the fixture's missions folder and reads the file back with a fresh Config. The fixture's
 * config() is the state that the widgets write and the save reads. frames() advances the GUI so
 * that clicks and typed text take effect. The order in every test is: edit through widgets, check
 * in memory, save as a new mission, load, compare.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/mission_save.hpp"
#include "gui/panels/editor/editor_rules.hpp"

namespace aerovant::gui {
namespace {

using editortest::EditorFixture;

// Opens the section at `index` of the list.
void selectSection(EditorFixture& f, std::uint8_t index) {
  // Sets the section index directly instead of clicking the section list. Two frames then run so
  // the chosen section is drawn before the caller looks up its widgets by their text.
  f.guiContext.editorSection = index;
  f.frames(2);
}

// Every section edited through its widgets, saved as a new mission and read back: the same
// parameters. Only fields that have a key in the file are edited (the derivative filter's time
// constant and the barometer's constants have none).
TEST(EditorRoundTrip, EverySectionEditedSavedAndLoadedReadsBackTheSame) {
  EditorFixture f;
  f.useLiveSession();
  // Copied before any edit, so the checks can test that toggles flipped (EXPECT_NE) and lists grew
  // by one, without assuming the live session's starting values.
  const ConfigParameters before = f.config().current;
  f.frames();

  selectSection(f, 0);
  ASSERT_TRUE(f.clickText("Use Real State"));
  ASSERT_TRUE(f.typeInto("Seed", "7"));

  selectSection(f, 1);
  ASSERT_TRUE(f.clickText("Gps Required for initialization"));
  // The header is opened to reach Add New Rule and clicked again afterwards to close it, the same
  // way every header below is closed after its field.
  ASSERT_TRUE(f.clickText("Policy Rules"));
  ASSERT_TRUE(f.clickText("Add New Rule"));
  ASSERT_TRUE(f.clickText("Policy Rules"));

  selectSection(f, 3);
  // Typed in seconds and stored in whole microseconds, so 2.5 s becomes 2'500'000 in
  // max_gps_tolerance.
  ASSERT_TRUE(f.typeInto("Gps downtime tolerance [s]", "2.5"));

  selectSection(f, 5);
  ASSERT_TRUE(f.clickText("Geometry"));
  ASSERT_TRUE(f.typeInto("Body Dimensions", "0.12"));
  ASSERT_TRUE(f.clickText("Geometry"));
  ASSERT_TRUE(f.clickText("Aerodynamics"));
  ASSERT_TRUE(f.clickText("Use Quadratic Drag"));
  ASSERT_TRUE(f.typeInto("Drag Coefficient (Cd)", "1.5"));
  ASSERT_TRUE(f.clickText("Aerodynamics"));

  selectSection(f, 6);
  ASSERT_TRUE(f.clickText("Motor Thermal Parameters"));
  ASSERT_TRUE(f.typeInto("Ambient Temperature [°C]", "30"));

  selectSection(f, 7);
  ASSERT_TRUE(f.typeInto("Capacity [mAh]", "6000"));

  selectSection(f, 8);
  ASSERT_TRUE(f.typeInto("Kp [X,Y,Z]", "2.5"));

  selectSection(f, 9);
  ASSERT_TRUE(f.typeInto("Monitor", "150", 80.0f));

  selectSection(f, 10);
  ASSERT_TRUE(f.clickText("GPS Parameters"));
  ASSERT_TRUE(f.clickText("GPS Activated"));
  ASSERT_TRUE(f.typeInto("Velocity Noise Standard deviation [m/s]", "0.3"));
  ASSERT_TRUE(f.clickText("GPS Parameters"));
  ASSERT_TRUE(f.clickText("Magnetometer Parameters"));
  // Typed as the east-north-up "up" component; the stored down component is its negation, so -40
  // is stored as +40.
  ASSERT_TRUE(f.typeInto("Earth Magnetic Field (ENU) [µT]", "-40"));

  selectSection(f, 11);
  ASSERT_TRUE(f.clickText("Initial Uncertainty (standard deviation)"));
  // Typed in degrees and stored in radians in initial_uncertainty; the checks below find it at
  // index 8.
  ASSERT_TRUE(f.typeInto("Angle [deg]", "10"));

  selectSection(f, 12);
  ASSERT_TRUE(f.clickText("Add Wind Region"));
  ASSERT_TRUE(f.clickText("Region 0"));
  ASSERT_TRUE(f.typeInto("Size (XYZ Enu) [m]", "20"));

  selectSection(f, 4);
  ASSERT_TRUE(f.typeInto("Yaw [Deg]", "90"));
  // Appends a waypoint built from the form, carrying the 90° yaw typed just above.
  ASSERT_TRUE(f.clickText("Load Waypoint"));

  selectSection(f, 2);
  ASSERT_TRUE(f.clickText("Waypoint Behaviour Config"));
  ASSERT_TRUE(f.typeInto("Clearance tolerance margin [%]", "150"));
  ASSERT_TRUE(f.clickText("Waypoint Behaviour Config"));
  ASSERT_TRUE(f.clickText("RTL Behaviour Configuration"));
  // Flips whether rtl_behaviour.home_position is set, which also moves the start position's down
  // value (see standingDown below).
  ASSERT_TRUE(f.clickText("RTL Enabled"));

  // A reference into the live configuration, so every check below sees the edits made above.
  const ConfigParameters& after = f.config().current;
  ASSERT_TRUE(f.config().isModified());
  // Each section was really changed by its widgets.
  EXPECT_EQ(after.general.sensor_seed, 7u);
  EXPECT_NE(after.general.use_real_state, before.general.use_real_state);
  EXPECT_EQ(after.flightManager.rules.size(), before.flightManager.rules.size() + 1);
  EXPECT_NE(after.flightManager.gps_required, before.flightManager.gps_required);
  // 2.5 s × 1e6 = 2'500'000 µs.
  EXPECT_EQ(after.monitor.max_gps_tolerance, 2'500'000);
  EXPECT_EQ(after.drone.body_dimensions.z(), 0.12);
  // Switching the return home on or off moves the start onto the home pad or the ground.
  EXPECT_NE(after.mission.rtl_behaviour.home_position.has_value(), before.mission.rtl_behaviour.home_position.has_value());
  EXPECT_EQ(after.initialState.position.z(), editor::standingDown(0.12, after.mission.rtl_behaviour.home_position));
  EXPECT_EQ(after.drone.drag_coefficient, 1.5);
  EXPECT_NE(after.drone.use_quadratic_drag, before.drone.use_quadratic_drag);
  EXPECT_EQ(after.drone.actuator.ambient_temperature_c, 30.0);
  EXPECT_EQ(after.battery.capacity, 6000.0);
  EXPECT_EQ(after.controller.position.kp.z(), 2.5);
  // 150 Hz lies under the monitor's limit of 200, so it is stored unchanged.
  EXPECT_EQ(after.rate.monitor, 150u);
  EXPECT_NE(after.sensorsEnabled.gps, before.sensorsEnabled.gps);
  EXPECT_EQ(after.gps.velocity_noise_stddev, 0.3);
  EXPECT_EQ(after.magnetometer.earth_magnetic_field.z(), 40.0);
  // 10° × π/180. The tolerance allows for rounding in the degree-to-radian step.
  EXPECT_NEAR(after.estimator.initial_uncertainty[8], 10.0 * 0.017453292519943295, 1e-15);
  ASSERT_EQ(after.windRegions.size(), before.windRegions.size() + 1);
  EXPECT_EQ(after.windRegions.back().size.z(), 20.0);
  ASSERT_EQ(after.mission.waypoints.size(), before.mission.waypoints.size() + 1);
  // The 90° typed as yaw, stored as π/2 radians.
  EXPECT_NEAR(after.mission.waypoints.back().yaw, 1.5707963267948966, 1e-15);
  // The 150 % typed as the clearance margin, stored as the fraction 1.5.
  EXPECT_EQ(after.mission.waypoint_behaviour.clearance_margin, 1.5);

  // Saved as a new mission, as the save dialog's callback does, then read from its file.
  auto saved = saveMissionConfiguration(f.context, f.config(), {f.guiContext.missions, f.guiContext.loadedMissionIndex},
                                        "Edited", "every section", "edited", false);
  // The save result's error text is streamed so that a failed save shows its reason. Judging by
  // the checks below, the third argument becomes the listed mission_name and the fifth becomes the
  // file stem ("edited.json"); a successful save also clears the modified flag.
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_FALSE(f.config().isModified());
  const auto path = f.root.path() / "missions" / "edited.json";
  ASSERT_TRUE(std::filesystem::exists(path));
  // The flag is ORed across every mission read from the folder, so it ends true if any of them
  // carries the new name.
  bool listed = false;
  for (const MissionMetadata& mission : Context::loadMissions(f.root.path() / "missions")) {
    listed |= mission.mission_name == "Edited";
  }
  EXPECT_TRUE(listed);

  Config loaded;
  ASSERT_TRUE(loaded.loadFromFile(path).ok());
  const ConfigParameters& edited = f.config().current;
  // Sections are compared one by one before the whole structure, so a failure names the section
  // that differs rather than just reporting that the configurations are unequal.
  EXPECT_TRUE(loaded.current.flightManager == edited.flightManager);
  EXPECT_TRUE(loaded.current.monitor == edited.monitor);
  EXPECT_TRUE(loaded.current.drone == edited.drone);
  EXPECT_TRUE(loaded.current.controller == edited.controller);
  EXPECT_TRUE(loaded.current.mission == edited.mission);
  EXPECT_TRUE(loaded.current.imu == edited.imu);
  EXPECT_TRUE(loaded.current.gps == edited.gps);
  EXPECT_TRUE(loaded.current.magnetometer == edited.magnetometer);
  EXPECT_TRUE(loaded.current.battery == edited.battery);
  EXPECT_TRUE(loaded.current.estimator == edited.estimator);
  EXPECT_TRUE(loaded.current.rate == edited.rate);
  EXPECT_TRUE(loaded.current.sensorsEnabled == edited.sensorsEnabled);
  EXPECT_TRUE(loaded.current.windRegions == edited.windRegions);
  EXPECT_TRUE(loaded.current.general == edited.general);
  EXPECT_TRUE(loaded.current == edited);
  // Return-home settings and the start position are checked by name because toggling RTL changes
  // both of them together.
  EXPECT_TRUE(loaded.current.mission.rtl_behaviour == f.config().current.mission.rtl_behaviour);
  EXPECT_TRUE(loaded.current.initialState.position == f.config().current.initialState.position);
}


// The waypoints the editor lets a person build are the waypoints the mission file gives back: the
// reader keeps only the first of two waypoints in a row at one position (within a relative 1e-6),
// so the editor neither loads such a waypoint nor removes the one between two such waypoints.
TEST(EditorRoundTrip, WaypointsTheEditorBuildsReadBackAsBuilt) {
  EditorFixture f;
  f.useLiveSession();
  selectSection(f, 4);
  std::vector<msg::Waypoint>& waypoints = f.config().mission().waypoints;
  // The live session starts with three waypoints, the last at north-east-down (0, 0, -5), which is
  // east-north-up (0, 0, 5).
  ASSERT_EQ(waypoints.size(), 3u);
  ASSERT_EQ(waypoints.back().position, Eigen::Vector3d(0.0, 0.0, -5.0));
  // Types the three east-north-up components, moving between boxes with Tab and ending with Enter,
  // then presses Load Waypoint. A refused load adds a notification instead of a waypoint.
  const auto load = [&](const std::vector<std::string>& enu) {
    EXPECT_TRUE(f.typeIntoBoxes("Position (XYZ Enu) [m]", enu, EditorFixture::NextBox::Tab, 1, EditorFixture::EndEdit::Enter));
    EXPECT_TRUE(f.clickText("Load Waypoint"));
  };
  const std::string refusedAtFive =
      "Cannot load waypoint: it lies at the position of waypoint 2 before it (0.00, 0.00, 5.00), and a mission "
      "keeps only the first of two waypoints in a row at one position.";
  // (0, 0, 5) repeats waypoint 2 and is refused. (0, 0, 5.000001) differs by a relative 2e-7,
  // under 1e-6, so it is refused as well.
  load({"0", "0", "5"});
  load({"0", "0", "5.000001"});
  EXPECT_EQ(waypoints.size(), 3u);
  // (1, 2, 5) is accepted as waypoint 3, stored north-east-down (2, 1, -5). The repeat is refused.
  // (0, 0, 5) now follows (1, 2, 5), so it is accepted as waypoint 4.
  load({"1", "2", "5"});
  load({"1", "2", "5"});
  load({"0", "0", "5"});
  ASSERT_EQ(waypoints.size(), 5u);
  EXPECT_EQ(waypoints[3].position, Eigen::Vector3d(2.0, 1.0, -5.0));
  EXPECT_EQ(waypoints[4].position, Eigen::Vector3d(0.0, 0.0, -5.0));

  // Waypoint 3 lies between two at (0, 0, 5): its Remove is refused; waypoint 0's is not.
  const auto clickRemove = [&](std::size_t row) {
    std::vector<testing::DrawnText> removes;
    for (const testing::DrawnText& text : EditorFixture::editorTexts()) {
      if (text.text == "Remove") removes.push_back(text);
    }
    ASSERT_GT(removes.size(), row);
    testing::click(f.gui.imgui, removes[row].centre(), f.drawer());
    f.frames(1);
  };
  // Removing row 3 would leave rows 2 and 4 next to each other at (0, 0, 5), so the removal is
  // refused and the count stays 5.
  clickRemove(3);
  EXPECT_EQ(waypoints.size(), 5u);
  // Row 0 has no such neighbours, so it is removed and the list drops to 4.
  clickRemove(0);
  ASSERT_EQ(waypoints.size(), 4u);
  // Notifications in the order they arose: two load refusals at (0, 0, 5), the repeated (1, 2, 5),
  // then the refused removal.
  EXPECT_EQ(f.notificationTexts(),
            (std::vector<std::string>{
                refusedAtFive, refusedAtFive,
                "Cannot load waypoint: it lies at the position of waypoint 3 before it (1.00, 2.00, 5.00), and a "
                "mission keeps only the first of two waypoints in a row at one position.",
                "Cannot remove waypoint 3: waypoints 2 and 4 would follow each other at one position (0.00, 0.00, "
                "5.00), and a mission keeps only the first of two waypoints in a row at one position."}));

  // Saved as a new mission, as the save dialog's callback does, and read from its file.
  auto saved = saveMissionConfiguration(f.context, f.config(), {f.guiContext.missions, f.guiContext.loadedMissionIndex},
                                        "Waypoints", "as built", "waypoints", false);
  ASSERT_TRUE(saved.ok()) << saved.error();
  Config loaded;
  ASSERT_TRUE(loaded.loadFromFile(f.root.path() / "missions" / "waypoints.json").ok());
  // The whole list is compared first, then position by position, so a mismatch reports its index.
  EXPECT_EQ(loaded.current.mission.waypoints, waypoints);
  ASSERT_EQ(loaded.current.mission.waypoints.size(), 4u);
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    EXPECT_EQ(loaded.current.mission.waypoints[i].position, waypoints[i].position) << i;
  }
}

// Every duration the editor stores, typed at both ends of its range (beyond them, so the field's
// limit applies), saved as the program saves a mission and read back by the configuration reader:
// the same value, in the unit it is kept in.
TEST(EditorRoundTrip, DurationsAtTheEndsOfTheirRangesReadBackAsStored) {
  // One table row per duration field: the section and optional header that reach it, whether it is
  // a slider, how to read its stored value, and the values expected after typing 0 (atMin) and
  // 100000 (atMax).
  struct Duration {
    const char* label;
    std::uint8_t section;
    const char* header;  // opened for the field and closed after it; none when null
    bool slider;
    std::function<double(const ConfigParameters&)> stored;
    double atMin;
    double atMax;
  };
  // Builds a reader for one int64 microsecond member of MonitorParams, so the four tolerance rows
  // share one lambda and compare as doubles.
  const auto tolerance = [](std::int64_t MonitorParams::*member) {
    return [member](const ConfigParameters& p) { return static_cast<double>(p.monitor.*member); };
  };
  // Typing 0 lies below every minimum and 100000 above every maximum, so each row expects its
  // clamped end. For example, Imu downtime tolerance reads 5e3 µs after 0 s and 120e6 µs after
  // 100000 s, and Hold Time reads 0.5 s and 60 s.
  const Duration durations[] = {
      {"Imu downtime tolerance [s]", 3, nullptr, false, tolerance(&MonitorParams::max_imu_tolerance), 5e3, 120e6},
      {"Gps downtime tolerance [s]", 3, nullptr, false, tolerance(&MonitorParams::max_gps_tolerance), 1e5, 120e6},
      {"Magnetometer downtime tolerance [s]", 3, nullptr, false, tolerance(&MonitorParams::max_mag_tolerance), 1e4,
       120e6},
      {"Actuators downtime tolerance [s]", 3, nullptr, false, tolerance(&MonitorParams::max_actuator_tolerance), 5e3,
       120e6},
      {"Minimum Reference Time [s]", 2, "Waypoint Behaviour Config", false,
       [](const ConfigParameters& p) { return p.mission.waypoint_behaviour.minimum_target_time; }, 1.0, 120.0},
      {"Maximum Reference Time [s]", 2, "Waypoint Behaviour Config", false,
       [](const ConfigParameters& p) { return p.mission.waypoint_behaviour.maximum_target_time; }, 1.0, 120.0},
      {"Minimum Reference Time [s]", 2, "RTL Behaviour Configuration", false,
       [](const ConfigParameters& p) { return p.mission.rtl_behaviour.minimum_target_time; }, 1.0, 120.0},
      {"Maximum Reference Time [s]", 2, "RTL Behaviour Configuration", false,
       [](const ConfigParameters& p) { return p.mission.rtl_behaviour.maximum_target_time; }, 1.0, 120.0},
      {"Hold Time [s]", 2, "RTL Behaviour Configuration", false,
       [](const ConfigParameters& p) { return p.mission.rtl_behaviour.hold_time; }, 0.5, 60.0},
      {"Motor Time Constant [s]", 5, "Motor / Propeller coefficients", true,
       [](const ConfigParameters& p) { return p.drone.motor_time_constant; }, 0.001, 1.0},
      {"Thermal Time Constant [s]", 6, "Motor Thermal Parameters", true,
       [](const ConfigParameters& p) { return p.drone.actuator.motor_thermal_time_constant; }, 1.0, 300.0},
      // The waypoint form's hold time reaches the configuration with the waypoint it loads.
      {"Time [s]", 4, nullptr, false,
       [](const ConfigParameters& p) { return p.mission.waypoints.back().hold_time.value_or(-1.0); }, 0.1, 60.0},
  };
  // Each end of the range gets a fresh fixture, so values typed in the minimum pass never carry
  // into the maximum pass.
  for (const bool atMin : {true, false}) {
    SCOPED_TRACE(atMin ? "at the minimum" : "at the maximum");
    EditorFixture f;
    f.useLiveSession();
    // Written straight into the configuration, not through a widget, so updateModified is called
    // to bring the modified state up to date.
    f.config().mission().rtl_behaviour.home_position = editor::homeSwitchedOn();
    f.config().updateModified();
    // Wide enough for the return behaviour's row of three fields.
    f.frames();
    f.placeEditor(ImVec2(20.0f, 20.0f), ImVec2(1560.0f, 860.0f));
    for (const Duration& d : durations) {
      SCOPED_TRACE(d.label);
      selectSection(f, d.section);
      if (d.header != nullptr) {
        ASSERT_TRUE(f.clickText(d.header));
      }
      const std::string typed = atMin ? "0" : "100000";
      // Sliders take text through typeIntoSlider; every other field is a single box that is
      // clicked, typed into and ended with Enter.
      if (d.slider) {
        ASSERT_TRUE(f.typeIntoSlider(d.label, typed));
      } else {
        ASSERT_TRUE(f.typeIntoBoxes(d.label, {typed}, EditorFixture::NextBox::Click, 1, EditorFixture::EndEdit::Enter));
      }
      // The waypoint form's value reaches the configuration only with a loaded waypoint, so the
      // check reads the newly appended last waypoint.
      if (d.section == 4) {
        ASSERT_TRUE(f.clickText("Load Waypoint"));
      }
      if (d.header != nullptr) {
        ASSERT_TRUE(f.clickText(d.header));
      }
      // Exact equality: the clamp must yield the end of the range itself.
      EXPECT_EQ(d.stored(f.config().current), atMin ? d.atMin : d.atMax);
    }

    const std::string fileName = atMin ? "durations_min" : "durations_max";
    auto saved = saveMissionConfiguration(f.context, f.config(), {f.guiContext.missions, f.guiContext.loadedMissionIndex},
                                          fileName, "durations", fileName, false);
    ASSERT_TRUE(saved.ok()) << saved.error();
    Config loaded;
    ASSERT_TRUE(loaded.loadFromFile(f.root.path() / "missions" / (fileName + ".json")).ok());
    // Field by field first, so a failure carries the label, then the whole configuration.
    for (const Duration& d : durations) {
      EXPECT_EQ(d.stored(loaded.current), d.stored(f.config().current)) << d.label;
    }
    EXPECT_TRUE(loaded.current == f.config().current);
  }
}

// The wind regions as typed into the editor, beyond the ends of what a file may hold and with a
// gust blowing upwards, saved and read back: the same regions.
TEST(EditorRoundTrip, WindRegionsAsTypedReadBackAsStored) {
  using Type = msg::WindFieldType;
  struct Field {
    const char* label;
    std::vector<std::string> typed;
  };
  struct Region {
    Type type;
    std::vector<Field> fields;
  };
  // Each region is edited through fields of its own type. The typed values lie outside what a file
  // may hold, and the checks below show them limited: base speed 5000 becomes 1000, amplitude 1e9
  // becomes 1000, time scale 2000000 becomes 1e6. The gust direction (3, 0, 4) is scaled to unit
  // length and stored north-east-down as (0, 0.6, -0.8).
  const Region regions[] = {
      {Type::Gradient, {{"Base Speed", {"5000"}}, {"Slope", {"-2000"}}}},
      {Type::Gusty,
       {{"Base Speed", {"-5000"}},
        {"Amplitude", {"1e9"}},
        {"Frequency", {"-1"}},
        {"Direction (XYZ Enu)", {"3", "0", "4"}}}},
      {Type::Swirl, {{"Swirl Strength", {"-2000"}}, {"Swirl Decay", {"2000"}}}},
      {Type::Turbulent, {{"Scale X", {"-1"}}, {"Time Scale Z", {"2000000"}}}},
      {Type::Combo, {{"Swirl Decay", {"-3"}}, {"Turbulence Factor", {"5000"}}, {"Swirl Factor", {"-5000"}}}},
  };
  EditorFixture f;
  f.useLiveSession();
  // The regions are replaced directly, one default region per table entry with its type set, so
  // "Region 0" to "Region 4" follow the table's order.
  f.config().windRegions().clear();
  for (const Region& r : regions) {
    WindRegion region = editor::newWindRegion();
    region.type = r.type;
    f.config().windRegions().push_back(region);
  }
  f.config().updateModified();
  selectSection(f, 12);
  f.placeEditor(ImVec2(20.0f, 20.0f), ImVec2(1560.0f, 860.0f));
  for (std::size_t i = 0; i < std::size(regions); ++i) {
    // Labels such as Base Speed and Swirl Decay appear in more than one region type, so each
    // region's node is closed after its fields before the next node is opened.
    const std::string node = "Region " + std::to_string(i);
    SCOPED_TRACE(node);
    ASSERT_TRUE(f.clickText(node));
    for (const Field& field : regions[i].fields) {
      ASSERT_TRUE(f.typeIntoBoxes(field.label, field.typed, EditorFixture::NextBox::Click, 1,
                                  EditorFixture::EndEdit::Enter))
          << field.label;
    }
    ASSERT_TRUE(f.clickText(node));
  }
  const std::vector<WindRegion>& typed = f.config().windRegions();
  EXPECT_EQ(typed[0].gradient_base_speed, 1000.0);
  EXPECT_EQ(typed[1].gusty_amplitude, 1000.0);
  EXPECT_EQ(typed[1].gusty_direction, Eigen::Vector3d(0.0, 0.6, -0.8));
  EXPECT_EQ(typed[3].turbulent_time_scale_z, 1e6);

  auto saved = saveMissionConfiguration(f.context, f.config(), {f.guiContext.missions, f.guiContext.loadedMissionIndex},
                                        "Winds", "typed winds", "winds", false);
  ASSERT_TRUE(saved.ok()) << saved.error();
  Config loaded;
  ASSERT_TRUE(loaded.loadFromFile(f.root.path() / "missions" / "winds.json").ok());
  // Asserted so that indexing loaded and typed regions together below stays in range.
  ASSERT_EQ(loaded.current.windRegions.size(), typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(i);
    const WindRegion& back = loaded.current.windRegions[i];
    // Every edited field is compared on its own before the whole list, so a failure names the
    // field.
    EXPECT_EQ(back.gradient_base_speed, typed[i].gradient_base_speed);
    EXPECT_EQ(back.gradient_slope, typed[i].gradient_slope);
    EXPECT_EQ(back.gusty_base_speed, typed[i].gusty_base_speed);
    EXPECT_EQ(back.gusty_amplitude, typed[i].gusty_amplitude);
    EXPECT_EQ(back.gusty_frequency, typed[i].gusty_frequency);
    EXPECT_EQ(back.gusty_direction, typed[i].gusty_direction);
    EXPECT_EQ(back.swirl_strength, typed[i].swirl_strength);
    EXPECT_EQ(back.swirl_decay, typed[i].swirl_decay);
    EXPECT_EQ(back.turbulent_scale_x, typed[i].turbulent_scale_x);
    EXPECT_EQ(back.turbulent_time_scale_z, typed[i].turbulent_time_scale_z);
    EXPECT_EQ(back.combo_turbulence_factor, typed[i].combo_turbulence_factor);
    EXPECT_EQ(back.combo_swirl_factor, typed[i].combo_swirl_factor);
  }
  EXPECT_TRUE(loaded.current.windRegions == typed);
}

}  // namespace
}  // namespace aerovant::gui
