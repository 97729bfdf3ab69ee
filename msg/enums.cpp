/*
 * Converts message and configuration enums to text and back through one table of texts per enum,
 * where each text sits at the index equal to its enumerator's number. Each toString casts the
 * value to an index and returns that table entry, or a per-enum fallback text when the index is
 * past the table's end; none of them throws. Each fromString searches a table and casts the
 * matching index back to the enum. The status, health, subsystem, milestone and end-status parsers
 * compare texts exactly, while the PID, trajectory, wind, region, sensor, noise and axis parsers
 * lower-case ASCII letters first. A text with no match throws a ConfigurationException built from
 * the parser's message pattern and the input.
 */
#include "msg/enums.hpp"

#include <array>
#include <string>

#include <fmt/format.h>

#include "core/exceptions.hpp"

namespace aerovant::msg {
namespace {

// Texts in value order; the index is the enumerator's number.
constexpr std::array<std::string_view, 5> kFlightMode = {"loiter", "waypoint_follow", "return_to_home", "land",
                                                         "disarm"};
// Reordering or inserting texts in any of these tables changes which enumerator each text maps to
// in both directions, so the order must follow the enum's numbering.
constexpr std::array<std::string_view, 6> kSystemStatus = {"initializing", "active",    "degraded",
                                                           "failsafe",     "emergency", "shutdown"};
constexpr std::array<std::string_view, 5> kMissionStatus = {"uninitialized", "invalid", "in progress", "failed",
                                                            "completed"};
constexpr std::array<std::string_view, 5> kWaypointStatus = {"pending", "active", "reached", "skipped", "timeout"};
constexpr std::array<std::string_view, 4> kHealth = {"ok", "degraded", "failed", "unknown"};
// Entry 3 (barometer) is the text for log lines only; it never matches on the way back.
constexpr std::array<std::string_view, 9> kSubsystem = {"gps",        "imu",        "mag",        "barometer", "battery",
                                                        "actuator_1", "actuator_2", "actuator_3", "actuator_4"};
// Passed as `skip` to matchExact, so fromString<Subsystem>("barometer") finds no other entry and
// throws, while toString still prints "barometer" for enumerator 3.
constexpr std::size_t kSubsystemNoText = 3;
constexpr std::array<std::string_view, 6> kFlightMilestone = {"System Initialized", "Waypoints Completed",
                                                              "Waypoint Timeout",   "Home Reached",
                                                              "Home Timeout",       "Land Reached"};
constexpr std::array<std::string_view, 4> kSimulationEndStatus = {"unknown", "internal_terminated", "user_terminated",
                                                                  "aborted_externally"};
constexpr std::array<std::string_view, 4> kPIDMode = {"p", "pd", "pi", "pid"};
constexpr std::array<std::string_view, 4> kPIDLoop = {"pos", "vel", "att", "rate"};
constexpr std::array<std::string_view, 2> kTrajectoryStrategy = {"polynomial", "placeholder"};
constexpr std::array<std::string_view, 6> kWindFieldType = {"constant", "gradient",  "gusty",
                                                            "swirl",    "turbulent", "combo"};
constexpr std::array<std::string_view, 3> kRegionShape = {"box", "sphere", "cylinder"};
constexpr std::array<std::string_view, 3> kPIDVectorCmdType = {"p", "d", "i"};
constexpr std::array<std::string_view, 2> kPIDDoubleCmdType = {"tau", "max_integral"};
constexpr std::array<std::string_view, 4> kSensorID = {"imu", "gps", "magnetometer", "barometer"};
constexpr std::array<std::string_view, 4> kIMUNoiseTarget = {"gyro", "accel", "gyro_walk", "accel_walk"};
constexpr std::array<std::string_view, 3> kGPSNoiseTarget = {"xy", "z", "vel"};
constexpr std::array<std::string_view, 2> kMagNoiseTarget = {"bias", "noise"};
constexpr std::array<std::string_view, 3> kAxis = {"x", "y", "z"};

// The index is the enumerator's underlying number, e.g. FlightMode 2 gives index 2,
// "return_to_home"; a value cast from an out-of-range number such as 7 fails `7 < 5` and yields
// the fallback instead of reading past the array.
template <typename E, std::size_t N>
std::string_view textOf(const std::array<std::string_view, N>& texts, E value, std::string_view fallback) noexcept {
  const auto index = static_cast<std::size_t>(value);
  return index < N ? texts[index] : fallback;
}

// The pattern is a runtime string_view, so it is wrapped in fmt::runtime; its single {} receives
// the input text. Being noreturn lets the matchers end without a return statement.
[[noreturn]] void fail(std::string_view pattern, std::string_view text) {
  throw exceptions::ConfigurationException(fmt::format(fmt::runtime(pattern), text));
}

// Exact match; `skip` names an index that takes no part (N for none).
template <typename E, std::size_t N>
E matchExact(const std::array<std::string_view, N>& texts, std::string_view text, std::string_view pattern,
             std::size_t skip = N) {
  // The first equal entry wins, and the comparison is case-sensitive, so "Loiter" does not parse
  // as FlightMode even though "loiter" does.
  for (std::size_t i = 0; i < N; ++i) {
    if (i != skip && texts[i] == text) return static_cast<E>(i);
  }
  fail(pattern, text);
}

// ASCII case folding only; other bytes stay as they are.
std::string foldLower(std::string_view text) {
  // Works on a copy, so the caller's text is untouched and can still be quoted in the error
  // message.
  std::string folded(text);
  for (char& c : folded) {
    // Only the 26 letters 'A' to 'Z' are shifted; digits, punctuation and bytes of multi-byte
    // UTF-8 sequences pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Matching is case-insensitive only because every table handed to this function holds lower-case
// texts; an entry containing an upper-case letter could never match. For example, "PID" folds to
// "pid" and returns PIDMode index 3.
template <typename E, std::size_t N>
E matchFolded(const std::array<std::string_view, N>& texts, std::string_view text, std::string_view pattern) {
  const std::string folded = foldLower(text);
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == folded) return static_cast<E>(i);
  }
  fail(pattern, text);  // quotes the input unchanged, not the folded copy
}

}  // namespace

// Out-of-range values print a fallback that differs per enum: flight mode "land", mission status
// "failed", waypoint status "skipped", health "unknown". Enums with "" as the fallback print an
// empty view.
std::string_view toString(FlightMode value) noexcept { return textOf(kFlightMode, value, "land"); }
std::string_view toString(SystemStatus value) noexcept { return textOf(kSystemStatus, value, ""); }
std::string_view toString(MissionStatus value) noexcept { return textOf(kMissionStatus, value, "failed"); }
std::string_view toString(WaypointStatus value) noexcept { return textOf(kWaypointStatus, value, "skipped"); }
std::string_view toString(Health value) noexcept { return textOf(kHealth, value, "unknown"); }
std::string_view toString(Subsystem value) noexcept { return textOf(kSubsystem, value, ""); }
std::string_view toString(FlightMilestone value) noexcept { return textOf(kFlightMilestone, value, ""); }
// Here an out-of-range end status prints as "aborted_externally", the table's last entry, rather
// than "unknown" at index 0.
std::string_view toString(SimulationEndStatus value) noexcept {
  return textOf(kSimulationEndStatus, value, "aborted_externally");
}
std::string_view toString(PIDMode value) noexcept { return textOf(kPIDMode, value, ""); }
// An out-of-range PID loop prints "rate", the last entry, so such a value is indistinguishable in
// text from the real rate loop.
std::string_view toString(PIDLoop value) noexcept { return textOf(kPIDLoop, value, "rate"); }
std::string_view toString(TrajectoryStrategy value) noexcept { return textOf(kTrajectoryStrategy, value, ""); }
std::string_view toString(WindFieldType value) noexcept { return textOf(kWindFieldType, value, ""); }
std::string_view toString(RegionShape value) noexcept { return textOf(kRegionShape, value, ""); }
std::string_view toString(PIDVectorCmdType value) noexcept { return textOf(kPIDVectorCmdType, value, ""); }
std::string_view toString(PIDDoubleCmdType value) noexcept { return textOf(kPIDDoubleCmdType, value, ""); }
std::string_view toString(SensorID value) noexcept { return textOf(kSensorID, value, ""); }
std::string_view toString(IMUNoiseTarget value) noexcept { return textOf(kIMUNoiseTarget, value, ""); }
std::string_view toString(GPSNoiseTarget value) noexcept { return textOf(kGPSNoiseTarget, value, ""); }
std::string_view toString(MagNoiseTarget value) noexcept { return textOf(kMagNoiseTarget, value, ""); }
std::string_view toString(Axis value) noexcept { return textOf(kAxis, value, ""); }

// Parsers from here through SimulationEndStatus use exact matching and reject any difference in
// case or spacing.
template <>
FlightMode fromString<FlightMode>(std::string_view text) {
  // A text such as "land" parses back to the same enumerator it prints from; the fallback texts
  // that toString returns for out-of-range values also parse, to the in-range enumerator holding
  // that text.
  return matchExact<FlightMode>(kFlightMode, text, "Invalid string conversion to FlightMode: {}");
}
template <>
SystemStatus fromString<SystemStatus>(std::string_view text) {
  return matchExact<SystemStatus>(kSystemStatus, text, "Invalid string conversion to SystemStatus: {}");
}
template <>
WaypointStatus fromString<WaypointStatus>(std::string_view text) {
  return matchExact<WaypointStatus>(kWaypointStatus, text, "Invalid string conversion to WaypointStatus: {}");
}
template <>
Health fromString<Health>(std::string_view text) {
  return matchExact<Health>(kHealth, text, "Invalid string conversion to Health: {}");
}
template <>
Subsystem fromString<Subsystem>(std::string_view text) {
  // The only parser that excludes a table entry; see kSubsystemNoText.
  return matchExact<Subsystem>(kSubsystem, text, "Invalid string conversion to Subsystem: {}", kSubsystemNoText);
}
template <>
FlightMilestone fromString<FlightMilestone>(std::string_view text) {
  return matchExact<FlightMilestone>(kFlightMilestone, text, "Invalid string conversion to FlightMilestone: {}");
}
template <>
SimulationEndStatus fromString<SimulationEndStatus>(std::string_view text) {
  // "unknown" is an accepted input here and maps to enumerator 0.
  return matchExact<SimulationEndStatus>(kSimulationEndStatus, text,
                                         "Invalid string conversion to SimulationEndStatus: {}");
}
// Parsers from here to the end fold ASCII case first, so "PD", "Pd" and "pd" all give the same
// mode.
template <>
PIDMode fromString<PIDMode>(std::string_view text) {
  return matchFolded<PIDMode>(kPIDMode, text, "PID mode configuration parameter {} not recognized");
}
template <>
PIDLoop fromString<PIDLoop>(std::string_view text) {
  return matchFolded<PIDLoop>(kPIDLoop, text, "PID loop configuration parameter {} not recognized");
}
template <>
TrajectoryStrategy fromString<TrajectoryStrategy>(std::string_view text) {
  return matchFolded<TrajectoryStrategy>(kTrajectoryStrategy, text,
                                         "Trajectory Strategy configuration parameter {} not recognized.");
}
template <>
WindFieldType fromString<WindFieldType>(std::string_view text) {
  // Accepts mixed case such as "Turbulent"; an unknown type throws with the input quoted as given.
  return matchFolded<WindFieldType>(kWindFieldType, text, "Wind field type configuration parameter {} not recognized");
}
template <>
RegionShape fromString<RegionShape>(std::string_view text) {
  return matchFolded<RegionShape>(kRegionShape, text, "Region shape configuration parameter {} not recognized");
}
template <>
PIDVectorCmdType fromString<PIDVectorCmdType>(std::string_view text) {
  // The tables for vector and double command types are separate, so "p" is valid here but throws
  // for PIDDoubleCmdType.
  return matchFolded<PIDVectorCmdType>(kPIDVectorCmdType, text, "Invalid string conversion to PIDVectorCmd::Types: {}");
}
template <>
PIDDoubleCmdType fromString<PIDDoubleCmdType>(std::string_view text) {
  return matchFolded<PIDDoubleCmdType>(kPIDDoubleCmdType, text, "Invalid string conversion to PIDDoubleCmd::Types: {}");
}
template <>
SensorID fromString<SensorID>(std::string_view text) {
  // Sensor texts differ from the subsystem ones: "magnetometer" parses here, whereas "mag" does
  // not.
  return matchFolded<SensorID>(kSensorID, text, "Invalid string conversion to EnableOrDisableSensor::SensorID: {}");
}
template <>
IMUNoiseTarget fromString<IMUNoiseTarget>(std::string_view text) {
  return matchFolded<IMUNoiseTarget>(kIMUNoiseTarget, text, "Invalid string conversion to IMUNoiseCmd::Target: {}");
}
template <>
GPSNoiseTarget fromString<GPSNoiseTarget>(std::string_view text) {
  return matchFolded<GPSNoiseTarget>(kGPSNoiseTarget, text, "Invalid string conversion to GPSNoiseCmd::Target: {}");
}
template <>
MagNoiseTarget fromString<MagNoiseTarget>(std::string_view text) {
  return matchFolded<MagNoiseTarget>(kMagNoiseTarget, text, "Invalid string conversion to MagNoiseCmd::Target: {}");
}
template <>
Axis fromString<Axis>(std::string_view text) {
  // Only single-letter axis names parse; "X" folds to "x" and gives index 0.
  return matchFolded<Axis>(kAxis, text, "Invalid string conversion to Axis: {}");
}

}  // namespace aerovant::msg
