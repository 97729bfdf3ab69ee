/*
 * Checks the text forms of SimulationCommand. toCsv and toLabel must render each command
 * alternative, and toEventLogLine must prefix a stamp, eventType and category to the CSV. trim
 * must strip only spaces and tabs, and parseSimulationCommand must read event log lines back into
 * commands. CommandLogCapture replaces spdlog's default logger with one that writes into a string,
 * so each test can assert exactly which error line, if any, parsing logged. The round-trip tests
 * write every kind out and parse it back, and the parameterized table fixes, for many malformed
 * lines, whether the parser returns nothing and whether it logs.
 */
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "msg/simulation_command.hpp"

namespace aerovant::msg {
namespace {

// Captures the default logger's output as "level text" lines for the duration of a test.
class CommandLogCapture {
 public:
  // The previous default logger is kept so the destructor can reinstall it. The sink holds a
  // reference to stream_, so this capture must stay alive while anything logs through it.
  CommandLogCapture() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_);
    // "%l %v" gives the level name, a space and the message, which is the "error ..." form the
    // parse cases compare against.
    sink->set_pattern("%l %v");
    auto logger = std::make_shared<spdlog::logger>("command_test_capture", sink);
    // Trace is the lowest level, so no message is filtered out before the capture sees it.
    logger->set_level(spdlog::level::trace);
    spdlog::set_default_logger(logger);
  }
  ~CommandLogCapture() { spdlog::set_default_logger(previous_); }
  std::string text() const { return stream_.str(); }

 private:
  std::ostringstream stream_;
  std::shared_ptr<spdlog::logger> previous_;
};

// Builds a command in the sensor category. eventType defaults to 0, the value most expected lines
// carry.
SimulationCommand sensorCommand(std::int64_t stamp, SensorCmd cmd, std::uint64_t eventType = 0) {
  SimulationCommand c;
  c.stamp = stamp;
  c.command = std::move(cmd);
  c.eventType = eventType;
  return c;
}

// Builds a command in the pid category, in the same way as sensorCommand.
SimulationCommand pidCommand(std::int64_t stamp, PIDCmd cmd, std::uint64_t eventType = 0) {
  SimulationCommand c;
  c.stamp = stamp;
  c.command = std::move(cmd);
  c.eventType = eventType;
  return c;
}

// Builds a three-axis PID command for one loop and one gain type.
PIDVectorCmd gains(PIDLoop loop, PIDVectorCmd::Types type, double x, double y, double z) {
  PIDVectorCmd cmd;
  cmd.loop = loop;
  cmd.type = type;
  cmd.values = {x, y, z};
  return cmd;
}

TEST(SimulationCommandText, CsvAndLabelOfEveryAlternative) {
  struct Row {
    std::string csv;
    std::string label;
  };
  // Each row pairs toCsv of one value and toLabel of another with the expected strings. CSV uses
  // lowercase names, six decimals for scalars and three for gains, while labels use a readable
  // form such as "imu ON".
  const std::vector<std::pair<Row, Row>> rows = {
      {{toCsv(PIDModeCmd{PIDLoop::Pos, PIDMode::PID}), toLabel(PIDModeCmd{PIDLoop::Pos, PIDMode::PD})},
       {"mode, pos, pid", "PID pos Mode: pd"}},
      {{toCsv(PIDDoubleCmd{PIDLoop::Att, PIDDoubleCmd::Types::Tau, 0.02}),
        toLabel(PIDDoubleCmd{PIDLoop::Att, PIDDoubleCmd::Types::MaxIntegral, 2.0})},
       {"scalar, att, tau, 0.020000", "PID att max_integral: 2.000000"}},
      {{toCsv(gains(PIDLoop::Vel, PIDVectorCmd::Types::P, 1.5, 1.5, 2.0)),
        toLabel(gains(PIDLoop::Vel, PIDVectorCmd::Types::I, 0.1, 0.1, 0.2))},
       {"gains, vel, p, 1.500, 1.500, 2.000", "PID vel i Gains: [0.100, 0.100, 0.200]"}},
      {{toCsv(EnableOrDisableSensor{SensorID::Barometer, false}), toLabel(EnableOrDisableSensor{SensorID::Gps, false})},
       {"toggle, barometer, false", "gps OFF"}},
      {{toCsv(EnableOrDisableSensor{SensorID::Imu, true}), toLabel(EnableOrDisableSensor{SensorID::Imu, true})},
       {"toggle, imu, true", "imu ON"}},
      {{toCsv(IMUNoiseCmd{IMUNoiseTarget::GyroWalk, 0.0001}), toLabel(IMUNoiseCmd{IMUNoiseTarget::Accel, 0.05})},
       {"imu, gyro_walk, 0.000100", "IMU accel = 0.050000"}},
      {{toCsv(GPSNoiseCmd{GPSNoiseTarget::Xy, 1.5}), toLabel(GPSNoiseCmd{GPSNoiseTarget::Xy, 1.5})},
       {"gps, xy, 1.500000", "GPS xy = 1.500000"}},
      {{toCsv(MagNoiseCmd{MagNoiseTarget::Bias, Axis::Z, 0.5}), toLabel(MagNoiseCmd{MagNoiseTarget::Noise, Axis::X, 0.2})},
       {"magnetometer, bias, z, 0.500000", "Mag noise x = 0.200000"}},
  };
  // got holds the produced texts and want the expected ones.
  for (const auto& [got, want] : rows) {
    EXPECT_EQ(got.csv, want.csv);
    EXPECT_EQ(got.label, want.label);
  }
  // On the PIDCmd variant, toCsv adds the "pid" category in front, while toLabel gives the same
  // text as for the inner alternative.
  EXPECT_EQ(toCsv(PIDCmd{PIDModeCmd{PIDLoop::Rate, PIDMode::PI}}), "pid, mode, rate, pi");
  EXPECT_EQ(toLabel(PIDCmd{PIDModeCmd{PIDLoop::Rate, PIDMode::PI}}), "PID rate Mode: pi");
}

// Event log lines are the stamp, eventType, category and then the alternative's CSV.
TEST(SimulationCommandText, EventLogLines) {
  EXPECT_EQ(toEventLogLine(sensorCommand(667, EnableOrDisableSensor{SensorID::Gps, false})),
            "667, 0, sensor, toggle, gps, false");
  EXPECT_EQ(toEventLogLine(pidCommand(800, gains(PIDLoop::Att, PIDVectorCmd::Types::D, 0.1, 0.1, 0.05))),
            "800, 0, pid, gains, att, d, 0.100, 0.100, 0.050");
  // 18446744073709551615 is the largest uint64_t, and it must print in full as unsigned. The
  // negative stamp keeps its sign.
  EXPECT_EQ(toEventLogLine(sensorCommand(-5, GPSNoiseCmd{GPSNoiseTarget::Vel, -0.25}, 18446744073709551615ull)),
            "-5, 18446744073709551615, sensor, gps, vel, -0.250000");
}

// Only spaces and tabs are stripped, from both ends. A carriage return or newline stays, so a CRLF
// ending remains part of the last field.
TEST(SimulationCommandTrim, RemovesOnlySpacesAndTabs) {
  EXPECT_EQ(trim("  \tpid \t"), "pid");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim(" pid\r"), "pid\r");
  EXPECT_EQ(trim("\na b\n"), "\na b\n");
}

// Every kind, with values that survive the decimals of the text, written and parsed back.
TEST(SimulationCommandRoundTrip, EveryKindParsesBackEqual) {
  // Values are chosen to be exact in the decimals the text keeps, such as 0.125 with three
  // decimals and 0.0625 with six, so the parsed command compares equal. The last entry covers the
  // smallest stamp and the largest eventType.
  const std::vector<SimulationCommand> commands = {
      pidCommand(0, PIDModeCmd{PIDLoop::Pos, PIDMode::P}),
      pidCommand(1, PIDModeCmd{PIDLoop::Rate, PIDMode::PID}, 7),
      pidCommand(2, PIDDoubleCmd{PIDLoop::Vel, PIDDoubleCmd::Types::Tau, 0.125}),
      pidCommand(3, PIDDoubleCmd{PIDLoop::Att, PIDDoubleCmd::Types::MaxIntegral, -2.5}),
      pidCommand(4, gains(PIDLoop::Att, PIDVectorCmd::Types::P, 6, 6, 3)),
      pidCommand(5, gains(PIDLoop::Rate, PIDVectorCmd::Types::D, 0.125, -0.5, 0)),
      pidCommand(6, gains(PIDLoop::Pos, PIDVectorCmd::Types::I, 0.5, 0.5, 1)),
      sensorCommand(7, EnableOrDisableSensor{SensorID::Imu, true}),
      sensorCommand(8, EnableOrDisableSensor{SensorID::Gps, false}),
      sensorCommand(9, EnableOrDisableSensor{SensorID::Magnetometer, true}),
      sensorCommand(10, EnableOrDisableSensor{SensorID::Barometer, false}),
      sensorCommand(11, IMUNoiseCmd{IMUNoiseTarget::Gyro, 0.001}),
      sensorCommand(12, IMUNoiseCmd{IMUNoiseTarget::AccelWalk, 0.5}),
      sensorCommand(13, GPSNoiseCmd{GPSNoiseTarget::Z, 2.25}),
      sensorCommand(14, GPSNoiseCmd{GPSNoiseTarget::Vel, 1.0}),
      sensorCommand(15, MagNoiseCmd{MagNoiseTarget::Noise, Axis::Y, 0.0625}),
      sensorCommand(std::numeric_limits<std::int64_t>::min(), MagNoiseCmd{MagNoiseTarget::Bias, Axis::X, -45.0},
                    std::numeric_limits<std::uint64_t>::max()),
  };
  // Captured so that the end of the test can require that no line logged anything.
  CommandLogCapture log;
  for (const auto& cmd : commands) {
    const std::string line = toEventLogLine(cmd);
    const auto parsed = parseSimulationCommand(line);
    ASSERT_TRUE(parsed.has_value()) << line;
    EXPECT_EQ(*parsed, cmd) << line;
    // Writing the parsed command again must reproduce the line byte for byte.
    EXPECT_EQ(toEventLogLine(*parsed), line);
  }
  EXPECT_EQ(log.text(), "");
}

// Gains are written with three decimals, so 1.23456 comes back as 1.235, 0.0004 is written "0.000"
// and reads as 0.0, and 2.0 survives.
TEST(SimulationCommandRoundTrip, NumbersKeepOnlyTheDecimalsOfTheText) {
  const auto parsed = parseSimulationCommand(toEventLogLine(pidCommand(1, gains(PIDLoop::Vel, PIDVectorCmd::Types::P,
                                                                                   1.23456, 0.0004, 2.0))));
  ASSERT_TRUE(parsed.has_value());
  // std::get throws if the parsed command is not the PIDCmd alternative holding a PIDVectorCmd.
  const auto& v = std::get<PIDVectorCmd>(std::get<PIDCmd>(parsed->command)).values;
  EXPECT_DOUBLE_EQ(v.x(), 1.235);
  EXPECT_DOUBLE_EQ(v.y(), 0.0);
  EXPECT_DOUBLE_EQ(v.z(), 2.0);
}

// expected is nullopt when the line must be rejected. logsError says whether that rejection must
// also log the error line.
struct ParseCase {
  const char* name;
  const char* line;
  std::optional<SimulationCommand> expected;
  bool logsError;
};

class SimulationCommandParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SimulationCommandParse, GivesCommandOrNothing) {
  const ParseCase& c = GetParam();
  CommandLogCapture log;
  std::optional<SimulationCommand> result;
  // A rejected line must come back as an empty optional; no exception may escape.
  ASSERT_NO_THROW(result = parseSimulationCommand(c.line));
  EXPECT_EQ(result, c.expected);
  // The only log output allowed is this exact error message followed by the raw line.
  const std::string errorLine =
      std::string("error An error was encountered while deserializing into simulation command. Line: ") + c.line + "\n";
  EXPECT_EQ(log.text(), c.logsError ? errorLine : "");
}

// The enabled flag is true only for "true" or "1" exactly; other text or a blank gives false, but
// nothing after the last comma rejects the line. Enum names ignore case, categories do not, extra
// fields are ignored, and numbers keep a leading numeric prefix such as "12abc". Structural
// rejections, such as an unknown category or kind or too few fields, log nothing. Failed or
// out-of-range numbers and unknown enum text log the error.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimulationCommandParse,
    ::testing::Values(
        ParseCase{"ToggleBarometer", "500, 0, sensor, toggle, barometer, true",
                  sensorCommand(500, EnableOrDisableSensor{SensorID::Barometer, true}), false},
        ParseCase{"EnabledOne", "500, 0, sensor, toggle, imu, 1", sensorCommand(500, EnableOrDisableSensor{SensorID::Imu, true}),
                  false},
        ParseCase{"EnabledUpperTrue", "500, 0, sensor, toggle, imu, TRUE",
                  sensorCommand(500, EnableOrDisableSensor{SensorID::Imu, false}), false},
        ParseCase{"EnabledYes", "500, 0, sensor, toggle, imu, yes", sensorCommand(500, EnableOrDisableSensor{SensorID::Imu, false}),
                  false},
        ParseCase{"EnabledZero", "500, 0, sensor, toggle, imu, 0", sensorCommand(500, EnableOrDisableSensor{SensorID::Imu, false}),
                  false},
        ParseCase{"EnabledBlank", "500, 0, sensor, toggle, gps, ", sensorCommand(500, EnableOrDisableSensor{SensorID::Gps, false}),
                  false},
        ParseCase{"EnabledMissingAfterComma", "500, 0, sensor, toggle, gps,", std::nullopt, false},
        ParseCase{"NoBlanksUpperEnums", "500,0,pid,mode,POS,PID", pidCommand(500, PIDModeCmd{PIDLoop::Pos, PIDMode::PID}), false},
        ParseCase{"CategoryIsCaseSensitive", "500, 0, PID, mode, pos, pid", std::nullopt, false},
        ParseCase{"ModeMissing", "500, 0, pid, mode, pos", std::nullopt, false},
        ParseCase{"ExtraFieldIgnored", "500, 0, pid, mode, pos, pid, extra",
                  pidCommand(500, PIDModeCmd{PIDLoop::Pos, PIDMode::PID}), false},
        ParseCase{"StampNotNumber", "abc, 0, sensor, toggle, imu, true", std::nullopt, true},
        ParseCase{"ImuTargetBad", "500, 0, sensor, imu, gyro, abc", std::nullopt, true},
        ParseCase{"GpsTargetBad", "500, 0, sensor, gps, xyz, 1.0", std::nullopt, true},
        ParseCase{"Magnetometer", "500, 0, sensor, magnetometer, bias, z, 0.5",
                  sensorCommand(500, MagNoiseCmd{MagNoiseTarget::Bias, Axis::Z, 0.5}), false},
        ParseCase{"GainsMissingZ", "500, 0, pid, gains, att, d, 1, 2", std::nullopt, false},
        ParseCase{"OnlyStamp", "500", std::nullopt, false},
        ParseCase{"Empty", "", std::nullopt, false},
        ParseCase{"Header", "Stamp, EventType, Value", std::nullopt, true},
        ParseCase{"UnknownCategory", "500, 0, camera, toggle, imu, 1", std::nullopt, false},
        ParseCase{"UnknownKind", "500, 0, sensor, lidar, x, 1", std::nullopt, false},
        ParseCase{"BlankKind", "500, 0, pid,  , pos, pid", std::nullopt, false},
        ParseCase{"NoKind", "500, 0, pid", std::nullopt, false},
        ParseCase{"StampTrailingText", "12abc, 3, sensor, gps, vel, 2.5xyz",
                  sensorCommand(12, GPSNoiseCmd{GPSNoiseTarget::Vel, 2.5}, 3), false},
        ParseCase{"StampOutOfRange", "99999999999999999999, 0, sensor, toggle, imu, 1", std::nullopt, true},
        ParseCase{"NegativeEventType", "5, -1, sensor, toggle, imu, 1", std::nullopt, true},
        ParseCase{"EventTypeMissing", "5,", std::nullopt, false},
        ParseCase{"ValueNotNumber", "5, 0, pid, scalar, att, tau, fast", std::nullopt, true},
        ParseCase{"ValueOverflow", "5, 0, pid, scalar, att, tau, 1e999", std::nullopt, true},
        ParseCase{"EmptyEnumField", "5, 0, pid, mode, , pid", std::nullopt, true},
        ParseCase{"CarriageReturnStaysInLastField", "5, 0, pid, mode, pos, pid\r", std::nullopt, true},
        ParseCase{"TabsAroundFields", "5,\t0,\tsensor,\tgps,\tZ,\t-1.5",
                  sensorCommand(5, GPSNoiseCmd{GPSNoiseTarget::Z, -1.5}), false},
        ParseCase{"Utf8Garbage", "5, 0, sensor, toggle, \xff\xfe, 1", std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant::msg
