/*
 * Maps run state, telemetry enums and numbers to what the simulation panels show and enable,
 * without drawing: which run buttons act, speed limits and labels, status and health colours and
 * words, the sensor switch command, ESC threshold levels and the mission result figures. Each
 * function depends only on its arguments, so a panel can call them freely every frame.
 */
#include "gui/panels/sim/sim_panel_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace aerovant::gui {

using session::SessionRunState;

// Idle offers only Start. Otherwise Pause or Resume follows shownState and is disabled when
// shownState is idle or stopped. A pending request disables every action but results, which only a
// stopped run enables.
LiveRunActionRules liveRunActionRules(SessionRunState state, SessionRunState shownState, bool requestPending) {
  LiveRunActionRules r;
  const bool idle = state == SessionRunState::Idle;
  if (idle) {
    r.first = FirstRunAction::Start;
    r.firstEnabled = !requestPending;
  } else {
    r.first = shownState == SessionRunState::Running ? FirstRunAction::Pause : FirstRunAction::Resume;
    r.firstEnabled =
        !requestPending && shownState != SessionRunState::Idle && shownState != SessionRunState::Stopped;
  }
  r.stopEnabled = !idle && !requestPending && state != SessionRunState::Stopped;
  r.resetEnabled = !idle && !requestPending;
  r.editEnabled = !requestPending;
  r.resultsEnabled = state == SessionRunState::Stopped;
  return r;
}

std::string speedRowLabel(float speed) { return fmt::format("Speed: {:.1f}x", speed); }

// The thresholds sit just off 0.2 and 1.9 so a speed reached by repeated 0.1 float steps, a hair
// above or below, still counts: 0.2f passes and 0.1f does not; 1.9f passes and 2.0f does not.
bool canSlowDown(float speed) { return !(static_cast<double>(speed) < 0.199999); }
bool canSpeedUp(float speed) { return !(static_cast<double>(speed) > 1.900001); }
float slowerSpeed(float speed) { return speed - 0.1f; }
float fasterSpeed(float speed) { return speed + 0.1f; }

StatusWord statusWord(bool replay, SessionRunState state) {
  // A replay reads Replay whatever its state; a value outside the four states falls through to
  // Uninitialized.
  if (replay) return {"Replay", kLightBlue};
  switch (state) {
    case SessionRunState::Idle: return {"Uninitialized", kGrey};
    case SessionRunState::Paused: return {"Paused", kYellow};
    case SessionRunState::Running: return {"Running", kGreen};
    case SessionRunState::Stopped: return {"Terminated", kRed};
  }
  return {"Uninitialized", kGrey};
}

Rgba healthColour(msg::Health health) {
  switch (health) {
    case msg::Health::Ok: return {0.0f, 1.0f, 0.0f, 1.0f};
    case msg::Health::Degraded: return {1.0f, 0.65f, 0.0f, 1.0f};
    case msg::Health::Failed: return {1.0f, 0.0f, 0.0f, 1.0f};
    // Any other Health value is shown grey.
    default: return {0.7f, 0.7f, 0.7f, 1.0f};
  }
}

Rgba systemStatusColour(msg::SystemStatus status) {
  switch (status) {
    case msg::SystemStatus::Initializing: return {0.5f, 0.8f, 1.0f, 1.0f};
    case msg::SystemStatus::Active: return {0.0f, 1.0f, 0.0f, 1.0f};
    case msg::SystemStatus::Degraded: return {1.0f, 0.65f, 0.0f, 1.0f};
    case msg::SystemStatus::Failsafe: return {1.0f, 1.0f, 0.0f, 1.0f};
    case msg::SystemStatus::Emergency: return {0.55f, 0.0f, 0.0f, 1.0f};
    case msg::SystemStatus::Shutdown: return {1.0f, 0.0f, 0.0f, 1.0f};
  }
  return {0.7f, 0.7f, 0.7f, 1.0f};
}

Rgba flightModeColour(msg::FlightMode mode) {
  switch (mode) {
    case msg::FlightMode::Loiter: return {0.5f, 0.8f, 1.0f, 1.0f};
    case msg::FlightMode::WaypointFollow: return {0.0f, 1.0f, 0.0f, 1.0f};
    case msg::FlightMode::ReturnToHome: return {1.0f, 1.0f, 0.0f, 1.0f};
    case msg::FlightMode::Land: return {1.0f, 1.0f, 0.0f, 1.0f};
    case msg::FlightMode::Disarm: return {0.7f, 0.7f, 0.7f, 1.0f};
  }
  return {0.7f, 0.7f, 0.7f, 1.0f};
}

std::string_view healthName(msg::Health health) {
  switch (health) {
    case msg::Health::Ok: return "ok";
    case msg::Health::Degraded: return "degraded";
    case msg::Health::Failed: return "failed";
    default: return "unknown";
  }
}

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only bytes a to z change, so other bytes, including those of multi-byte UTF-8 characters,
    // are copied unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool sensorSwitchesDisabled(bool replay, SessionRunState state, bool requestPending) {
  // An idle, paused or running live run with no pending request keeps the switches enabled.
  return replay || state == SessionRunState::Stopped || requestPending;
}

msg::SimulationCommand sensorSwitchCommand(msg::SensorID sensor, bool enabled, float timeS) {
  msg::SimulationCommand command;
  // Seconds to whole microseconds in double precision, truncated toward zero: 2.5 s gives 2500000.
  command.stamp = static_cast<std::int64_t>(static_cast<double>(timeS) * 1e6);
  command.command = msg::SensorCmd(msg::EnableOrDisableSensor{sensor, enabled});
  command.eventType = 0;
  return command;
}

ThresholdLevel escVoltageLevel(float volts, float cutoffVolts) {
  if (volts <= cutoffVolts) return ThresholdLevel::Beyond;
  // Near when the voltage is within about 5.3 % above the cutoff: with a 14 V cutoff, 14.5 V is
  // Near (0.95 × 14.5 = 13.775) and 15 V is Plain.
  if (0.95f * volts <= cutoffVolts) return ThresholdLevel::Near;
  return ThresholdLevel::Plain;
}

ThresholdLevel escTemperatureLevel(float celsius, float maxCelsius) {
  if (celsius >= maxCelsius) return ThresholdLevel::Beyond;
  // With a limit of 80 °C, Near starts at 76 °C and Beyond at 80 °C.
  if (celsius >= 0.95f * maxCelsius) return ThresholdLevel::Near;
  return ThresholdLevel::Plain;
}

// A final state of charge of 37.5 gives 62.5 % used.
double batteryUsedPercent(double finalStateOfCharge) { return 100.0 - finalStateOfCharge; }

StatusWord missionOutcome(msg::MissionStatus status) {
  switch (status) {
    case msg::MissionStatus::Invalid: return {"Invalid Mission", kRed};
    case msg::MissionStatus::InProgress: return {"Mission Status: Ended while in progress", {1.0f, 0.69f, 0.16f, 1.0f}};
    case msg::MissionStatus::Failed: return {"Mission Status: Failed", kRed};
    case msg::MissionStatus::Completed: return {"Mission Status: SUCCESS", kGreen};
    // Values outside the listed statuses read as unknown, in grey.
    default: return {"Unknown Mission Status", kGrey};
  }
}

WaypointTally waypointTally(std::size_t waypointCount, std::uint64_t reached, std::uint64_t timedOut) {
  WaypointTally t;
  t.reached = static_cast<std::size_t>(reached);
  t.timedOut = static_cast<std::size_t>(timedOut);
  // Counts beyond the list (never sent by the flight manager) leave nothing unprocessed instead of wrapping.
  const std::uint64_t processed = reached + timedOut;
  // 10 waypoints with 4 reached and 3 timed out leave 3; 8 and 5 sum to 13, past the list, and
  // leave 0.
  t.notProcessed = processed < waypointCount ? waypointCount - static_cast<std::size_t>(processed) : 0;
  return t;
}

ElapsedCell liveElapsedCell(std::size_t row, std::size_t currentIndex, const msg::WaypointProgress& record,
                            double currentTimeS) {
  using Kind = ElapsedCell::Kind;
  if (row == currentIndex) {
    // The current row counts from its assignment: at 42.0 s with assignment at 30.5 s it shows
    // 11.5; without an assignment time it is N/A.
    if (record.time_assigned) return {Kind::Value, currentTimeS - *record.time_assigned};
    return {Kind::NotAvailable, 0.0};
  }
  if (row < currentIndex) {
    // Earlier rows show their recorded duration only when reached; timed-out or unrecorded ones
    // show N/A.
    if (record.status == msg::WaypointStatus::Reached && record.delta_time) return {Kind::Value, *record.delta_time};
    return {Kind::NotAvailable, 0.0};
  }
  return {Kind::Empty, 0.0};
}

ElapsedCell replayElapsedCell(const msg::WaypointProgress& record) {
  // A replay shows each row's recorded duration regardless of its status or position.
  if (record.delta_time) return {ElapsedCell::Kind::Value, *record.delta_time};
  return {ElapsedCell::Kind::NotAvailable, 0.0};
}

}  // namespace aerovant::gui
