/*
 * Checks the pure rule functions behind the simulation panels and the minimap: which run controls
 * are enabled, speed steps and labels, status words and colours, sensor switch commands, actuator
 * thresholds, mission results and minimap marker groups. Most tests walk a table of inputs and
 * expected outputs, and SCOPED_TRACE names the row so that a failure points at its case. Nothing
 * is drawn here.
 */
#include "gui/panels/sim/sim_panel_rules.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <variant>

#include "gui/panels/plots/minimap_rules.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;

// In every row, a pending request disables everything but Results, and Edit is on whenever no
// request is pending. Stop and Reset follow the present state: Stop is on only while Running or
// Paused, and Reset in any state but Idle. Results is on only once the present state is Stopped.
TEST(RunControlRules, EnableTablePerRunStateAndPendingRequest) {
  using enum SessionRunState;
  using enum FirstRunAction;
  // state is the session's present state; shown is the copy the panel took.
  const struct {
    const char* name;
    SessionRunState state;
    SessionRunState shown;
    bool pending;
    FirstRunAction first;
    bool firstEnabled, stop, reset, edit, results;
  } cases[] = {
      {"idle", Idle, Idle, false, Start, true, false, false, true, false},
      {"running", Running, Running, false, Pause, true, true, true, true, false},
      {"paused", Paused, Paused, false, Resume, true, true, true, true, false},
      {"stopped", Stopped, Stopped, false, Resume, false, false, true, true, true},
      {"idle with a request", Idle, Idle, true, Start, false, false, false, false, false},
      {"running with a request", Running, Running, true, Pause, false, false, false, false, false},
      {"stopped with a request", Stopped, Stopped, true, Resume, false, false, false, false, true},
      // The run ended between the panel's copy and now: the label keeps the copy, Stop the present.
      {"ended during the frame", Stopped, Running, false, Pause, true, false, true, true, true},
      // Started during the frame: the copy still says idle.
      {"started during the frame", Running, Idle, false, Resume, false, true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LiveRunActionRules r = liveRunActionRules(c.state, c.shown, c.pending);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.firstEnabled, c.firstEnabled);
    EXPECT_EQ(r.stopEnabled, c.stop);
    EXPECT_EQ(r.resetEnabled, c.reset);
    EXPECT_EQ(r.editEnabled, c.edit);
    EXPECT_EQ(r.resultsEnabled, c.results);
  }
}

// Labels round to one decimal, so 0.15 reads 0.2x and 1.95 reads 2.0x. Yet 0.15 still cannot slow
// down and 1.95 cannot speed up: the limits go by the value, not by its label.
TEST(RunControlRules, SpeedRowLimitsAndLabel) {
  const struct {
    float speed;
    const char* label;
    bool slower;
    bool faster;
  } cases[] = {
      {0.1f, "Speed: 0.1x", false, true},   {0.15f, "Speed: 0.2x", false, true}, {0.2f, "Speed: 0.2x", true, true},
      {1.0f, "Speed: 1.0x", true, true},    {1.9f, "Speed: 1.9x", true, true},   {1.95f, "Speed: 2.0x", true, false},
      {2.0f, "Speed: 2.0x", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(speedRowLabel(c.speed), c.label);
    EXPECT_EQ(canSlowDown(c.speed), c.slower);
    EXPECT_EQ(canSpeedUp(c.speed), c.faster);
  }
  // Not snapped: one tenth off or on in single precision; 0.2 asks for 0.1, which a live session takes.
  EXPECT_EQ(slowerSpeed(0.2f), 0.2f - 0.1f);
  // 0.099999 and 2.0 are the bounds that ScriptedSession::setSpeed accepts, so the stepped speeds
  // stay inside them.
  EXPECT_GE(slowerSpeed(0.2f), 0.099999f);
  EXPECT_EQ(fasterSpeed(1.9f), 1.9f + 0.1f);
  EXPECT_LE(fasterSpeed(1.9f), 2.0f);
}

// With the replay flag, Running reads Replay and Stopped is light blue. Without it, Idle reads
// Uninitialized and Stopped reads Terminated.
TEST(RunControlRules, StatusWordPerSessionKindAndState) {
  EXPECT_STREQ(statusWord(false, SessionRunState::Idle).text, "Uninitialized");
  EXPECT_EQ(statusWord(false, SessionRunState::Idle).colour, kGrey);
  EXPECT_STREQ(statusWord(false, SessionRunState::Paused).text, "Paused");
  EXPECT_EQ(statusWord(false, SessionRunState::Paused).colour, kYellow);
  EXPECT_STREQ(statusWord(false, SessionRunState::Running).text, "Running");
  EXPECT_EQ(statusWord(false, SessionRunState::Running).colour, kGreen);
  EXPECT_STREQ(statusWord(false, SessionRunState::Stopped).text, "Terminated");
  EXPECT_EQ(statusWord(false, SessionRunState::Stopped).colour, kRed);
  EXPECT_STREQ(statusWord(true, SessionRunState::Running).text, "Replay");
  EXPECT_EQ(statusWord(true, SessionRunState::Stopped).colour, kLightBlue);
}

TEST(SensorStatusRules, ColoursOfHealthsStatusesAndModes) {
  const Rgba orange{1.0f, 0.65f, 0.0f, 1.0f};
  EXPECT_EQ(healthColour(msg::Health::Ok), kGreen);
  EXPECT_EQ(healthColour(msg::Health::Degraded), orange);
  EXPECT_EQ(healthColour(msg::Health::Failed), kRed);
  EXPECT_EQ(healthColour(msg::Health::Unknown), kGrey);
  // A value outside the enum falls to grey and "unknown", as Health::Unknown does.
  EXPECT_EQ(healthColour(static_cast<msg::Health>(9)), kGrey);
  EXPECT_EQ(healthName(msg::Health::Degraded), "degraded");
  EXPECT_EQ(healthName(static_cast<msg::Health>(9)), "unknown");

  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Initializing), kLightBlue);
  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Active), kGreen);
  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Degraded), orange);
  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Failsafe), kYellow);
  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Emergency), (Rgba{0.55f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(systemStatusColour(msg::SystemStatus::Shutdown), kRed);
  EXPECT_EQ(flightModeColour(msg::FlightMode::Loiter), kLightBlue);
  EXPECT_EQ(flightModeColour(msg::FlightMode::WaypointFollow), kGreen);
  EXPECT_EQ(flightModeColour(msg::FlightMode::ReturnToHome), kYellow);
  EXPECT_EQ(flightModeColour(msg::FlightMode::Land), kYellow);
  EXPECT_EQ(flightModeColour(msg::FlightMode::Disarm), kGrey);

  EXPECT_EQ(upperAscii(msg::toString(msg::FlightMode::ReturnToHome)), "RETURN_TO_HOME");
  EXPECT_EQ(upperAscii("degraded"), "DEGRADED");
  // Only ASCII letters change: the º is left as it is, while the c after it becomes C.
  EXPECT_EQ(upperAscii("a-z 09 ºc"), "A-Z 09 ºC");
}

TEST(SensorStatusRules, SwitchCommandWindowAndWhenSwitchesAct) {
  const msg::SimulationCommand off = sensorSwitchCommand(msg::SensorID::Gps, false, 12.5f);
  // 12.5 s becomes 12'500'000 µs. The variant indices below pin the command to a sensor command
  // that enables or disables one sensor.
  EXPECT_EQ(off.stamp, 12'500'000);
  EXPECT_EQ(off.eventType, 0u);
  ASSERT_EQ(off.command.index(), 1u);
  const auto& sensorCommand = std::get<msg::SensorCmd>(off.command);
  ASSERT_EQ(sensorCommand.index(), 0u);
  const auto& toggle = std::get<msg::EnableOrDisableSensor>(sensorCommand);
  EXPECT_EQ(static_cast<int>(toggle.sensor), 1);
  EXPECT_FALSE(toggle.enabled);
  // Truncated to whole microseconds.
  EXPECT_EQ(sensorSwitchCommand(msg::SensorID::Barometer, true, 0.0000019f).stamp, 1);

  using enum SessionRunState;
  // Switches act while Running or Paused with both flags false. Either flag, or a Stopped run,
  // disables them.
  EXPECT_FALSE(sensorSwitchesDisabled(false, Running, false));
  EXPECT_FALSE(sensorSwitchesDisabled(false, Paused, false));
  EXPECT_TRUE(sensorSwitchesDisabled(false, Stopped, false));
  EXPECT_TRUE(sensorSwitchesDisabled(false, Running, true));
  EXPECT_TRUE(sensorSwitchesDisabled(true, Running, false));
}

// The cut-off itself counts as Beyond on both sides. Volts at or below 10.5 are Beyond, 11.0 and
// 11.05 are Near, and 11.1 is Plain. Temperatures of 80 or more are Beyond, 76 is Near and 75.9 is
// Plain.
TEST(StateHistoryRules, ActuatorColoursAtTheCutOffs) {
  const struct {
    float value;
    ThresholdLevel level;
  } volts[] = {{10.5f, ThresholdLevel::Beyond},
               {10.0f, ThresholdLevel::Beyond},
               {11.0f, ThresholdLevel::Near},
               {11.05f, ThresholdLevel::Near},
               {11.1f, ThresholdLevel::Plain}},
    temperatures[] = {{80.0f, ThresholdLevel::Beyond},
                      {95.0f, ThresholdLevel::Beyond},
                      {76.0f, ThresholdLevel::Near},
                      {75.9f, ThresholdLevel::Plain}};
  for (const auto& c : volts) EXPECT_EQ(escVoltageLevel(c.value, 10.5f), c.level) << c.value;
  for (const auto& c : temperatures) EXPECT_EQ(escTemperatureLevel(c.value, 80.0f), c.level) << c.value;
}

TEST(MissionResultRules, OutcomeBatteryAndTally) {
  char text[32];
  // 87.46 left means 100 - 87.46 = 12.54 used. Printing it to one decimal tests this without
  // comparing floats exactly.
  std::snprintf(text, sizeof text, "%.1f %%", batteryUsedPercent(87.46));
  EXPECT_STREQ(text, "12.5 %");
  EXPECT_DOUBLE_EQ(batteryUsedPercent(100.0), 0.0);

  EXPECT_STREQ(missionOutcome(msg::MissionStatus::Completed).text, "Mission Status: SUCCESS");
  EXPECT_EQ(missionOutcome(msg::MissionStatus::Completed).colour, kGreen);
  EXPECT_STREQ(missionOutcome(msg::MissionStatus::Failed).text, "Mission Status: Failed");
  EXPECT_EQ(missionOutcome(msg::MissionStatus::Failed).colour, kRed);
  EXPECT_STREQ(missionOutcome(msg::MissionStatus::InProgress).text, "Mission Status: Ended while in progress");
  EXPECT_EQ(missionOutcome(msg::MissionStatus::InProgress).colour, (Rgba{1.0f, 0.69f, 0.16f, 1.0f}));
  EXPECT_STREQ(missionOutcome(msg::MissionStatus::Invalid).text, "Invalid Mission");
  EXPECT_STREQ(missionOutcome(msg::MissionStatus::Uninitialized).text, "Unknown Mission Status");
  // A status value outside the enum falls to grey.
  EXPECT_EQ(missionOutcome(static_cast<msg::MissionStatus>(7)).colour, kGrey);

  // Not processed is the total minus reached minus timed out: 5 - 3 - 1 = 1.
  const WaypointTally five = waypointTally(5, 3, 1);
  EXPECT_EQ(five.reached, 3u);
  EXPECT_EQ(five.timedOut, 1u);
  EXPECT_EQ(five.notProcessed, 1u);
  EXPECT_EQ(waypointTally(2, 2, 1).notProcessed, 0u);  // never wraps below zero
}

TEST(MissionResultRules, ElapsedCellsOfTheLiveAndReplayTables) {
  using Kind = ElapsedCell::Kind;
  msg::WaypointProgress assigned;
  assigned.time_assigned = 4.0;
  msg::WaypointProgress reached;
  reached.status = msg::WaypointStatus::Reached;
  reached.delta_time = 3.25;
  msg::WaypointProgress timedOut;
  timedOut.status = msg::WaypointStatus::Timeout;
  timedOut.delta_time = 9.0;
  const msg::WaypointProgress fresh;

  const struct {
    const char* name;
    std::size_t row;
    const msg::WaypointProgress* record;
    Kind kind;
    double value;
  } cases[] = {
      {"current, assigned", 1, &assigned, Kind::Value, 10.5 - 4.0},
      {"current, not assigned yet", 1, &fresh, Kind::NotAvailable, 0.0},
      {"before, reached", 0, &reached, Kind::Value, 3.25},
      {"before, timed out", 0, &timedOut, Kind::NotAvailable, 0.0},
      {"after the current one", 2, &reached, Kind::Empty, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Row 1 is the current one at time 10.5. Assigned at 4.0, it shows 6.5; not yet assigned, it
    // shows NotAvailable. Rows before it show delta_time when reached and NotAvailable on timeout.
    // Rows after it are Empty.
    const ElapsedCell cell = liveElapsedCell(c.row, 1, *c.record, 10.5);
    EXPECT_EQ(cell.kind, c.kind);
    EXPECT_DOUBLE_EQ(cell.value, c.value);
  }
  // Replay shows a timed-out waypoint's time as a value, where the live table gives NotAvailable.
  EXPECT_EQ(replayElapsedCell(timedOut).kind, Kind::Value);
  EXPECT_EQ(replayElapsedCell(fresh).kind, Kind::NotAvailable);
}

TEST(MinimapRules, SquareAroundTheDroneAndWaypointMarkers) {
  // A square of side 42 centred on the drone: x is 5 ± 21, giving -16 to 26, and y is -3 ± 21,
  // giving -24 to 18.
  const MinimapLimits limits = minimapLimits(5.0f, -3.0f);
  EXPECT_DOUBLE_EQ(limits.xMin, -16.0);
  EXPECT_DOUBLE_EQ(limits.xMax, 26.0);
  EXPECT_DOUBLE_EQ(limits.yMin, -24.0);
  EXPECT_DOUBLE_EQ(limits.yMax, 18.0);

  struct Group {
    std::string label;
    std::size_t first, count;
    float size;
    bool operator==(const Group&) const = default;
  };
  // Copies the first count groups into comparable structs so whole lists can be checked with ==.
  // Colours are checked separately below.
  const auto groups = [](bool run, std::size_t n, std::size_t current) {
    const WaypointMarkerGroups g = minimapWaypointMarkers(run, n, current);
    std::vector<Group> out;
    for (std::size_t i = 0; i < g.count; ++i) {
      out.push_back({g.groups[i].label, g.groups[i].first, g.groups[i].count, g.groups[i].size});
    }
    return out;
  };
  using G = std::vector<Group>;
  // In a run, waypoints before the current index are Past (size 4), the current one is Cur. (size
  // 8) and the rest are Planned (size 6). A group with no waypoints is left out, as at indices 4
  // and 5 of 5.
  EXPECT_EQ(groups(true, 5, 2), (G{{"Past Wp.", 0, 2, 4}, {"Cur.Wp.", 2, 1, 8}, {"Planned Wp.", 3, 2, 6}}));
  EXPECT_EQ(groups(true, 5, 4), (G{{"Past Wp.", 0, 4, 4}, {"Cur.Wp.", 4, 1, 8}}));
  EXPECT_EQ(groups(true, 5, 5), (G{{"Past Wp.", 0, 5, 4}}));
  EXPECT_EQ(groups(true, 5, 0), (G{{"Cur.Wp.", 0, 1, 8}, {"Planned Wp.", 1, 4, 6}}));
  EXPECT_EQ(groups(true, 3, 9), (G{{"Past Wp.", 0, 3, 4}}));  // an index past the end marks all passed
  EXPECT_EQ(groups(true, 0, 0), G{});
  // Outside a run, these cases mark the first waypoint Cur. and the rest Wp whatever the index:
  // with 3 waypoints at index 2, waypoint 0 is still the current one.
  EXPECT_EQ(groups(false, 1, 0), (G{{"Cur.Wp.", 0, 1, 8}}));
  EXPECT_EQ(groups(false, 3, 2), (G{{"Cur.Wp.", 0, 1, 8}, {"Wp", 1, 2, 6}}));
  EXPECT_EQ(groups(false, 0, 0), G{});
  const WaypointMarkerGroups coloured = minimapWaypointMarkers(true, 5, 2);
  // Past markers are grey and the current marker is red; planned markers take the third group's
  // colour.
  EXPECT_EQ(coloured.groups[0].colour, (std::array<float, 4>{0.7f, 0.7f, 0.7f, 1.0f}));
  EXPECT_EQ(coloured.groups[1].colour, (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(coloured.groups[2].colour, (std::array<float, 4>{0.54f, 0.17f, 0.89f, 1.0f}));
}

}  // namespace
}  // namespace aerovant::gui
