#pragma once

// The decisions of the simulation panels apart from drawing them: which run controls act now,
// speed limits and labels, colours of statuses and healths, the sensor switch's command,
// thresholds of the telemetry table and the figures of the mission results.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "msg/enums.hpp"
#include "msg/simulation_command.hpp"
#include "msg/waypoint_progress.hpp"
#include "session/session_run_state.hpp"

namespace aerovant::gui {

using Rgba = std::array<float, 4>;

inline constexpr Rgba kYellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Rgba kGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Rgba kGrey{0.7f, 0.7f, 0.7f, 1.0f};
inline constexpr Rgba kLightBlue{0.5f, 0.8f, 1.0f, 1.0f};
inline constexpr Rgba kAmber{1.0f, 0.8f, 0.2f, 1.0f};

// The live run actions. `state` is the run state read from the session now, `shownState` the one
// the panel copied at the start of its draw (it decides Pause or Resume).
enum class FirstRunAction : std::uint8_t { Start, Pause, Resume };
struct LiveRunActionRules {
  FirstRunAction first = FirstRunAction::Start;
  bool firstEnabled = false;
  bool stopEnabled = false;
  bool resetEnabled = false;
  bool editEnabled = false;
  bool resultsEnabled = false;
  // "Plots" and "Telemetry" are always enabled.
};
LiveRunActionRules liveRunActionRules(session::SessionRunState state, session::SessionRunState shownState,
                                      bool requestPending);

// "Speed: {:.1f}x".
std::string speedRowLabel(float speed);
// Slower is offered from 0.2 (above 0.199999), Faster up to 1.9 (below 1.900001).
bool canSlowDown(float speed);
bool canSpeedUp(float speed);
float slowerSpeed(float speed);  // speed − 0.1, in single precision
float fasterSpeed(float speed);  // speed + 0.1

// Status line of a session: the state's word and its colour.
struct StatusWord {
  const char* text;
  Rgba colour;
};
StatusWord statusWord(bool replay, session::SessionRunState state);

// Colours (alpha 1) of the sensor status panel and the telemetry table.
Rgba healthColour(msg::Health health);
Rgba systemStatusColour(msg::SystemStatus status);
Rgba flightModeColour(msg::FlightMode mode);
// "ok", "degraded", "failed", or "unknown" for any other value.
std::string_view healthName(msg::Health health);
// ASCII letters to upper case, others unchanged.
std::string upperAscii(std::string_view text);

// The sensor switches act only on a live run that is going and has no request pending.
bool sensorSwitchesDisabled(bool replay, session::SessionRunState state, bool requestPending);
// The command a sensor switch publishes: stamp = time in µs (truncated), the sensor and its new flag.
msg::SimulationCommand sensorSwitchCommand(msg::SensorID sensor, bool enabled, float timeS);

// Colouring of an actuator value against its configured limit.
enum class ThresholdLevel : std::uint8_t { Plain, Near, Beyond };  // plain, yellow, red
ThresholdLevel escVoltageLevel(float volts, float cutoffVolts);
ThresholdLevel escTemperatureLevel(float celsius, float maxCelsius);

// The percentage of the battery used: 100 − final state of charge.
double batteryUsedPercent(double finalStateOfCharge);

// First line of the results window.
StatusWord missionOutcome(msg::MissionStatus status);

// Waypoints reached, timed out or skipped, and not processed.
struct WaypointTally {
  std::size_t reached = 0;
  std::size_t timedOut = 0;
  std::size_t notProcessed = 0;
};
WaypointTally waypointTally(std::size_t waypointCount, std::uint64_t reached, std::uint64_t timedOut);

// The "Elapsed [s]" cell of a live row: a value, "N/A", or empty for rows not reached yet.
struct ElapsedCell {
  enum class Kind : std::uint8_t { Value, NotAvailable, Empty } kind = Kind::NotAvailable;
  double value = 0.0;
};
ElapsedCell liveElapsedCell(std::size_t row, std::size_t currentIndex, const msg::WaypointProgress& record,
                            double currentTimeS);
ElapsedCell replayElapsedCell(const msg::WaypointProgress& record);

}  // namespace aerovant::gui
