#pragma once

// Simulation commands: changes the user makes to a running simulation (sensor switches, sensor
// noise, PID settings). Published on SimCmd, written to the command log events.csv, parsed back
// for replay and shown as event labels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant::msg {

// ---- PID commands: one loop of the cascaded controller ----

struct PIDModeCmd {
  PIDLoop loop = PIDLoop::Pos;
  PIDMode mode = PIDMode::P;
  bool operator==(const PIDModeCmd&) const = default;
};

struct PIDDoubleCmd {
  using Types = PIDDoubleCmdType;
  PIDLoop loop = PIDLoop::Pos;
  Types type = Types::Tau;  // which scalar: tau or max_integral
  double value = 0.0;
  bool operator==(const PIDDoubleCmd&) const = default;
};

struct PIDVectorCmd {
  using Types = PIDVectorCmdType;
  PIDLoop loop = PIDLoop::Pos;
  Types type = Types::P;                             // which gain vector: p, d or i
  Eigen::Vector3d values = Eigen::Vector3d::Zero();  // x, y, z
  bool operator==(const PIDVectorCmd& o) const { return loop == o.loop && type == o.type && values == o.values; }
};

// Alternatives 0 mode, 1 scalar, 2 gains.
using PIDCmd = std::variant<PIDModeCmd, PIDDoubleCmd, PIDVectorCmd>;

// ---- sensor commands ----

struct EnableOrDisableSensor {
  using SensorID = msg::SensorID;
  SensorID sensor = SensorID::Imu;
  bool enabled = false;  // true switches the sensor on
  bool operator==(const EnableOrDisableSensor&) const = default;
};

struct IMUNoiseCmd {
  using Target = IMUNoiseTarget;
  Target target = Target::Gyro;
  double value = 0.0;  // new value of that noise parameter
  bool operator==(const IMUNoiseCmd&) const = default;
};

struct GPSNoiseCmd {
  using Target = GPSNoiseTarget;
  Target target = Target::Xy;
  double value = 0.0;
  bool operator==(const GPSNoiseCmd&) const = default;
};

struct MagNoiseCmd {
  using Target = MagNoiseTarget;
  Target target = Target::Bias;
  msg::Axis axis = msg::Axis::X;
  double value = 0.0;
  bool operator==(const MagNoiseCmd&) const = default;
};

// Alternatives 0 toggle, 1 imu, 2 gps, 3 magnetometer.
using SensorCmd = std::variant<EnableOrDisableSensor, IMUNoiseCmd, GPSNoiseCmd, MagNoiseCmd>;

// The SimCmd payload.
struct SimulationCommand {
  std::int64_t stamp = 0;                   // simulated time of issue, µs
  std::variant<PIDCmd, SensorCmd> command;  // 0 PID, 1 sensor
  std::uint64_t eventType = 0;              // carried unchanged; the GUI issues 0
  bool operator==(const SimulationCommand&) const = default;
};

// ---- command-log texts: fields separated by ", " ----
std::string toCsv(const PIDModeCmd& cmd);     // mode, pos, pid
std::string toCsv(const PIDDoubleCmd& cmd);   // scalar, att, tau, 0.020000
std::string toCsv(const PIDVectorCmd& cmd);   // gains, vel, p, 1.500, 1.500, 2.000
std::string toCsv(const PIDCmd& cmd);         // pid, <text of the alternative>
std::string toCsv(const EnableOrDisableSensor& cmd);  // toggle, barometer, false
std::string toCsv(const IMUNoiseCmd& cmd);    // imu, gyro_walk, 0.000100
std::string toCsv(const GPSNoiseCmd& cmd);    // gps, xy, 1.500000
std::string toCsv(const MagNoiseCmd& cmd);    // magnetometer, bias, z, 0.500000

// One whole command-log line without its line feed: stamp, event type, then "pid, ..." or
// "sensor, <text of the sensor alternative>". Header of the log: kEventLogHeader.
std::string toEventLogLine(const SimulationCommand& cmd);
inline constexpr std::string_view kEventLogHeader = "Stamp, EventType, Value";

// ---- display labels ----
std::string toLabel(const PIDModeCmd& cmd);    // PID pos Mode: pd
std::string toLabel(const PIDDoubleCmd& cmd);  // PID att max_integral: 2.000000
std::string toLabel(const PIDVectorCmd& cmd);  // PID vel i Gains: [0.100, 0.100, 0.200]
std::string toLabel(const PIDCmd& cmd);
std::string toLabel(const EnableOrDisableSensor& cmd);  // gps OFF
std::string toLabel(const IMUNoiseCmd& cmd);   // IMU accel = 0.050000
std::string toLabel(const GPSNoiseCmd& cmd);   // GPS xy = 1.500000
std::string toLabel(const MagNoiseCmd& cmd);   // Mag noise x = 0.200000

// ---- parsing ----

// Copy without leading and trailing spaces and tabs (nothing else is removed).
std::string trim(std::string_view text);

// One command-log line (without its line end). Never throws: a line that holds no command gives
// nothing; a field that cannot be converted also logs one error line quoting the line.
std::optional<SimulationCommand> parseSimulationCommand(std::string_view line);

// The fields after the category word; they throw when a present field cannot be converted.
std::optional<PIDCmd> parsePidCmd(std::string_view rest);
std::optional<SensorCmd> parseSensorCmd(std::string_view rest);

}  // namespace aerovant::msg

namespace aerovant {
using msg::EnableOrDisableSensor;
using msg::GPSNoiseCmd;
using msg::IMUNoiseCmd;
using msg::MagNoiseCmd;
using msg::PIDCmd;
using msg::PIDDoubleCmd;
using msg::PIDModeCmd;
using msg::PIDVectorCmd;
using msg::SensorCmd;
}  // namespace aerovant
