#pragma once

// The small enumerations shared by messages, configuration sections, recordings
// and run summaries, with their text forms.
//
// Every enumeration is one unsigned byte, numbered from 0 in the listed order.
//
//   msg::toString(value)      -> std::string_view of the value's text. The view points
//                                at static storage and may be kept forever.
//   msg::fromString<E>(text)  -> the value whose text matches, or throws
//                                exceptions::ConfigurationException with E's own message
//                                ("Invalid string conversion to FlightMode: <text>", ...).
//                                The input is never trimmed.
//
// Two matching rules:
//   - exact (byte for byte): FlightMode, SystemStatus, WaypointStatus, Health, Subsystem,
//     FlightMilestone, SimulationEndStatus — the texts the program writes into recordings
//     and summaries.
//   - case-insensitive (ASCII A-Z folded): PIDMode, PIDLoop, TrajectoryStrategy,
//     WindFieldType, RegionShape and the command selectors (PIDVectorCmdType,
//     PIDDoubleCmdType, SensorID, IMUNoiseTarget, GPSNoiseTarget, MagNoiseTarget, Axis).
//
// MissionStatus has only the conversion to text; ActuatorMode and MissionEventType have
// no text form. Subsystem::Barometer converts to "barometer" for log lines, but no text
// converts back to it (rules cannot name the barometer).
//
// The command records of the simulation-command vocabulary alias the selector
// enumerations, e.g. `struct PIDVectorCmd { using Types = msg::PIDVectorCmdType; ... }`.
//
// fromString<E> is an explicit specialisation, i.e. a plain function: `&msg::fromString<E>`
// and `static_cast<std::string_view (*)(E)>(&msg::toString)` can be handed to the
// configuration readers as function pointers (msg::FromTextFn<E>, msg::ToTextFn<E>).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace aerovant::msg {

// ---- recorded status and mode enumerations (exact conversion) ----

enum class FlightMode : std::uint8_t { Loiter = 0, WaypointFollow = 1, ReturnToHome = 2, Land = 3, Disarm = 4 };

enum class SystemStatus : std::uint8_t {
  Initializing = 0,
  Active = 1,
  Degraded = 2,
  Failsafe = 3,
  Emergency = 4,
  Shutdown = 5
};

// To text only.
enum class MissionStatus : std::uint8_t { Uninitialized = 0, Invalid = 1, InProgress = 2, Failed = 3, Completed = 4 };

enum class WaypointStatus : std::uint8_t { Pending = 0, Active = 1, Reached = 2, Skipped = 3, Timeout = 4 };

enum class Health : std::uint8_t { Ok = 0, Degraded = 1, Failed = 2, Unknown = 3 };

// Also the index of an item of msg::MonitorStatus.
enum class Subsystem : std::uint8_t {
  Gps = 0,
  Imu = 1,
  Mag = 2,
  Barometer = 3,  // no text converts to it
  Battery = 4,
  Actuator1 = 5,
  Actuator2 = 6,
  Actuator3 = 7,
  Actuator4 = 8
};
inline constexpr std::size_t kSubsystemCount = 9;

// Any value outside the six converts to the empty text.
enum class FlightMilestone : std::uint8_t {
  SystemInitialized = 0,
  WaypointsCompleted = 1,
  WaypointTimeout = 2,
  HomeReached = 3,
  HomeTimeout = 4,
  LandReached = 5
};

enum class SimulationEndStatus : std::uint8_t {
  Unknown = 0,
  InternalTerminated = 1,
  UserTerminated = 2,
  AbortedExternally = 3
};

// ---- configuration and command enumerations (case-insensitive conversion) ----

enum class PIDMode : std::uint8_t { P = 0, PD = 1, PI = 2, PID = 3 };

// Loops of the cascaded controller: position, velocity, attitude, angular rate.
enum class PIDLoop : std::uint8_t { Pos = 0, Vel = 1, Att = 2, Rate = 3 };

enum class TrajectoryStrategy : std::uint8_t { Polynomial = 0, Placeholder = 1 };

enum class WindFieldType : std::uint8_t { Constant = 0, Gradient = 1, Gusty = 2, Swirl = 3, Turbulent = 4, Combo = 5 };

enum class RegionShape : std::uint8_t { Box = 0, Sphere = 1, Cylinder = 2 };

// Selectors of the simulation commands (PIDVectorCmd::Types, PIDDoubleCmd::Types,
// EnableOrDisableSensor::SensorID, IMUNoiseCmd::Target, GPSNoiseCmd::Target,
// MagNoiseCmd::Target and Axis alias these).
enum class PIDVectorCmdType : std::uint8_t { P = 0, D = 1, I = 2 };
enum class PIDDoubleCmdType : std::uint8_t { Tau = 0, MaxIntegral = 1 };
enum class SensorID : std::uint8_t { Imu = 0, Gps = 1, Magnetometer = 2, Barometer = 3 };
enum class IMUNoiseTarget : std::uint8_t { Gyro = 0, Accel = 1, GyroWalk = 2, AccelWalk = 3 };
enum class GPSNoiseTarget : std::uint8_t { Xy = 0, Z = 1, Vel = 2 };
enum class MagNoiseTarget : std::uint8_t { Bias = 0, Noise = 1 };
enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

// ---- without text form ----

// Mode of msg::ActuatorCommands.
enum class ActuatorMode : std::uint8_t { MotorSpeed = 0, MotorThrust = 1 };

// Type of msg::MissionEvent.
enum class MissionEventType : std::uint8_t { HomeReached = 0, HomeTimeout = 1, LandReached = 2 };

// ---- conversions to text ----
// Out-of-list values (never passed by callers): FlightMode -> "land", MissionStatus -> "failed",
// WaypointStatus -> "skipped", Health -> "unknown", PIDLoop -> "rate", FlightMilestone -> "",
// SimulationEndStatus -> "aborted_externally", everything else -> "".

std::string_view toString(FlightMode value) noexcept;
std::string_view toString(SystemStatus value) noexcept;
std::string_view toString(MissionStatus value) noexcept;
std::string_view toString(WaypointStatus value) noexcept;
std::string_view toString(Health value) noexcept;
std::string_view toString(Subsystem value) noexcept;
std::string_view toString(FlightMilestone value) noexcept;
std::string_view toString(SimulationEndStatus value) noexcept;
std::string_view toString(PIDMode value) noexcept;
std::string_view toString(PIDLoop value) noexcept;
std::string_view toString(TrajectoryStrategy value) noexcept;
std::string_view toString(WindFieldType value) noexcept;
std::string_view toString(RegionShape value) noexcept;
std::string_view toString(PIDVectorCmdType value) noexcept;
std::string_view toString(PIDDoubleCmdType value) noexcept;
std::string_view toString(SensorID value) noexcept;
std::string_view toString(IMUNoiseTarget value) noexcept;
std::string_view toString(GPSNoiseTarget value) noexcept;
std::string_view toString(MagNoiseTarget value) noexcept;
std::string_view toString(Axis value) noexcept;

// ---- conversions from text ----

// Only the specialisations below exist; any other E does not compile.
template <typename E>
E fromString(std::string_view text) = delete;

template <> FlightMode fromString<FlightMode>(std::string_view text);
template <> SystemStatus fromString<SystemStatus>(std::string_view text);
template <> WaypointStatus fromString<WaypointStatus>(std::string_view text);
template <> Health fromString<Health>(std::string_view text);
template <> Subsystem fromString<Subsystem>(std::string_view text);
template <> FlightMilestone fromString<FlightMilestone>(std::string_view text);
template <> SimulationEndStatus fromString<SimulationEndStatus>(std::string_view text);
template <> PIDMode fromString<PIDMode>(std::string_view text);
template <> PIDLoop fromString<PIDLoop>(std::string_view text);
template <> TrajectoryStrategy fromString<TrajectoryStrategy>(std::string_view text);
template <> WindFieldType fromString<WindFieldType>(std::string_view text);
template <> RegionShape fromString<RegionShape>(std::string_view text);
template <> PIDVectorCmdType fromString<PIDVectorCmdType>(std::string_view text);
template <> PIDDoubleCmdType fromString<PIDDoubleCmdType>(std::string_view text);
template <> SensorID fromString<SensorID>(std::string_view text);
template <> IMUNoiseTarget fromString<IMUNoiseTarget>(std::string_view text);
template <> GPSNoiseTarget fromString<GPSNoiseTarget>(std::string_view text);
template <> MagNoiseTarget fromString<MagNoiseTarget>(std::string_view text);
template <> Axis fromString<Axis>(std::string_view text);

// Function-pointer forms for the configuration readers.
template <typename E>
using FromTextFn = E (*)(std::string_view);
template <typename E>
using ToTextFn = std::string_view (*)(E);

template <typename E>
constexpr ToTextFn<E> toTextFn() noexcept {
  return static_cast<ToTextFn<E>>(&toString);
}

}  // namespace aerovant::msg

namespace aerovant {
// These are named without the msg prefix across the system.
using msg::ActuatorMode;
using msg::Axis;
using msg::MissionEventType;
using msg::PIDLoop;
using msg::SimulationEndStatus;
using msg::WaypointStatus;
}  // namespace aerovant
