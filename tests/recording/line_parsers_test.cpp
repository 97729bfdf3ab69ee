#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include <fmt/format.h>
#include <string>
#include <vector>

#include "core/log_capture.hpp"
#include "core/units.hpp"
#include "recording/field_conversion.hpp"
#include "recording/mission_parsers.hpp"
#include "recording/state_reader.hpp"
#include "recording/telemetry_parsers.hpp"

namespace aerovant::sim {
namespace {

using session::ReplayData;
using testing::LogCapture;

// Builds a ReplayData whose rings hold the given number of slots. The other constructor arguments
// are the same for every test.
ReplayData replay(std::uint64_t slots = 4) { return ReplayData(1000000, slots, true, 50.0f); }

// ---- field conversions ----

struct FloatCase {
  // Whether toFloat must accept the text, and the value it must return when it does.
  const char* text;
  bool ok;
  float value;
};

// Non-finite spellings read as the standard conversion reads them (the recorder writes them
// for values that went non-finite); a finite number beyond float does not.
TEST(FieldConversion, FloatFollowsTheStandardConversion) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Accepted: leading spaces, a sign, trailing junk, hex, a dangling exponent, underflow to zero,
  // and every NaN or infinity spelling. Refused: no digits, a doubled sign, a space after the
  // sign, and finite values beyond float range such as 1e39.
  const FloatCase cases[] = {
      {"1.5", true, 1.5f},        {"  -2", true, -2.0f},     {"+3", true, 3.0f},
      {"1.5abc", true, 1.5f},     {".5", true, 0.5f},        {"1e-07", true, 1e-7f},
      {"1e-50", true, 0.0f},      {"0x10", true, 16.0f},     {"1e", true, 1.0f},
      {"", false, 0},             {"abc", false, 0},         {"+-1", false, 0},
      {"1e39", false, 0},         {"-1e39", false, 0},       {"nan", true, kNan},
      {"-nan", true, kNan},       {" NaN,1", true, kNan},    {"inf", true, kInf},
      {"-inf", true, -kInf},      {"-infinity", true, -kInf}, {"+INF", true, kInf},
      {"in", false, 0},           {"na", false, 0},          {"- 1", false, 0},
  };
  for (const auto& c : cases) {
    if (c.ok && std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(toFloat(c.text))) << c.text;
      EXPECT_TRUE(std::isnan(toDouble(c.text))) << c.text;
    } else if (c.ok) {
      EXPECT_FLOAT_EQ(toFloat(c.text), c.value) << c.text;
    } else {
      // A refusal must throw with the message exactly "stof", which later reaches users as
      // "Invalid line format: stof".
      try {
        toFloat(c.text);
        ADD_FAILURE() << "accepted " << c.text;
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "stof") << c.text;
      }
    }
  }
}

TEST(FieldConversion, ShortDecimalsRoundLikeTheFullConversion) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-14, 14);
  std::uniform_int_distribution<int> precision(1, 12);
  for (int i = 0; i < 200000; ++i) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    // "{:.{}g}" prints v with the drawn number of significant digits; for example, 3.14159 at
    // precision 3 gives "3.14".
    const std::string text = fmt::format("{:.{}g}", v, precision(rng));
    const float expectedF = std::strtof(text.c_str(), nullptr);
    const double expectedD = std::strtod(text.c_str(), nullptr);
    ASSERT_EQ(toFloat(text), expectedF) << text;
    ASSERT_EQ(toDouble(text), expectedD) << text;
  }
}

// The same numbers read where the reader meets them: inside a line, followed by more fields.
TEST(FieldConversion, FieldsInsideALineReadLikeTheFullConversion) {
  std::mt19937_64 rng(6104);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  std::uniform_int_distribution<int> precision(1, 19);
  std::uniform_int_distribution<int> fieldCount(1, 20);
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> fields;
    const int n = fieldCount(rng);
    // The line starts with the stamp field "0", and each number adds one comma, so it holds
    // exactly n commas.
    std::string line = "0";
    for (int f = 0; f < n; ++f) {
      fields.push_back(fmt::format("{:.{}g}", mantissa(rng) * std::pow(10.0, exponent(rng)), precision(rng)));
      line += "," + fields.back();
    }
    ASSERT_EQ(commaCount(line), static_cast<std::size_t>(n)) << line;
    FieldCursor cursor(line);
    // skip(1) passes over the stamp. Each nextFloat must then read the following field exactly as
    // strtof reads it alone.
    cursor.skip(1);
    for (const auto& field : fields) ASSERT_EQ(cursor.nextFloat(), std::strtof(field.c_str(), nullptr)) << line;
  }
}

TEST(FieldConversion, CommaCountOnAnyText) {
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 100);
  for (int i = 0; i < 20000; ++i) {
    std::string text(static_cast<std::size_t>(length(rng)), '\0');
    // Mostly commas and digits, so that runs of commas and their neighbours are common.
    for (char& c : text) {
      const int b = byte(rng);
      // Byte values below 96 become commas and those from 96 to 191 become digits, so about three
      // eighths of the text is commas. The rest stay arbitrary bytes, high values included.
      c = b < 96 ? ',' : b < 192 ? static_cast<char>('0' + b % 10) : static_cast<char>(b);
    }
    // commaCount must agree with a plain std::count on any byte string of length 0 to 100.
    ASSERT_EQ(commaCount(text), static_cast<std::size_t>(std::count(text.begin(), text.end(), ','))) << i;
  }
}

TEST(FieldConversion, IntegersAndStamps) {
  // Integers follow the standard conversions: leading spaces and trailing junk are accepted,
  // overflow throws out_of_range, and text with no digits throws invalid_argument.
  EXPECT_EQ(toInt64(" -42x"), -42);
  EXPECT_EQ(toInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_THROW(toInt64("9223372036854775808"), std::out_of_range);
  EXPECT_THROW(toInt64("x1"), std::invalid_argument);
  EXPECT_EQ(toInt("255"), 255);
  EXPECT_THROW(toInt("2147483648"), std::out_of_range);
  EXPECT_EQ(toUint32("4294967295"), 4294967295u);
  EXPECT_THROW(toUint32("4294967296"), std::out_of_range);
  EXPECT_THROW(toUint32("-1"), std::out_of_range);  // wraps to 2^64 - 1, which does not fit
  // Negated zero is still zero, so "-0" fits.
  EXPECT_EQ(toUint32("-0"), 0u);
  // 1e-320 is subnormal in double and is kept rather than refused, while 1e400 overflows and
  // throws.
  EXPECT_EQ(toDouble("1e-320"), 1e-320);
  EXPECT_THROW(toDouble("1e400"), std::out_of_range);
  EXPECT_EQ(toFiniteDouble("-2.5"), -2.5);
  // toFiniteDouble refuses NaN and infinities with the same out_of_range that overflow gives.
  for (const char* text : {"nan", "-inf", "1e400"}) {
    EXPECT_THROW(toFiniteDouble(text), std::out_of_range) << text;
  }

  // parseStamp reads the first field as a 64-bit integer. It returns an empty result, not an
  // exception, when the field has no digits or does not fit.
  EXPECT_EQ(parseStamp("5000,1,2"), 5000);
  EXPECT_EQ(parseStamp(" -7,x"), -7);
  EXPECT_EQ(parseStamp("12abc,x"), 12);
  EXPECT_FALSE(parseStamp("abc,1"));
  EXPECT_FALSE(parseStamp(",1"));
  EXPECT_FALSE(parseStamp("99999999999999999999,1"));
}

// ---- telemetry parsers ----

TEST(TelemetryParsers, StateLineIsStoredEastNorthUpWithDegrees) {
  ReplayData data = replay();
  // The line's vectors are stored with the first two components swapped and the third negated.
  // Position 1, 2, 3 becomes 2, 1, -3, velocity z of -1 becomes 1, and acceleration 4, 5, 6
  // becomes 5, 4, -6. The body rate 0.1 becomes about 5.729578 after multiplying by 180/π.
  const auto r = parseStateLine("0,1,2,3,0,0,-1,4,5,6,0.7071068,0,0,0.7071068,0.1,0,0", data, 0, 1, 2);
  ASSERT_TRUE(r) << r.error();
  const auto& h = data.history;
  EXPECT_FLOAT_EQ(h.truePosition[0].slot(2), 2.0f);
  EXPECT_FLOAT_EQ(h.truePosition[1].slot(2), 1.0f);
  EXPECT_FLOAT_EQ(h.truePosition[2].slot(2), -3.0f);
  EXPECT_FLOAT_EQ(h.trueVelocity[2].slot(2), 1.0f);
  EXPECT_FLOAT_EQ(h.trueAcceleration[0].slot(2), 5.0f);
  EXPECT_FLOAT_EQ(h.trueAcceleration[1].slot(2), 4.0f);
  EXPECT_FLOAT_EQ(h.trueAcceleration[2].slot(2), -6.0f);
  const session::Quat4f q = h.trueOrientation.slot(2);
  EXPECT_FLOAT_EQ(q[2], 0.7071068f);
  EXPECT_FLOAT_EQ(q[3], 0.7071068f);
  // Euler angles are stored in degrees; this orientation gives 90 for the first angle and 0 for
  // the other two.
  EXPECT_NEAR(h.trueEuler[0].slot(2), 90.0f, 1e-3);
  EXPECT_NEAR(h.trueEuler[1].slot(2), 0.0f, 1e-3);
  EXPECT_NEAR(h.trueEuler[2].slot(2), 0.0f, 1e-3);
  // Body rates are kept in deg/s, like the live history.
  EXPECT_NEAR(h.trueAngularVelocity[0].slot(2), 5.729578f, 1e-5);
  // Other slots untouched.
  EXPECT_FLOAT_EQ(h.truePosition[0].slot(1), 0.0f);
}

TEST(TelemetryParsers, QuaternionAngles) {
  struct Case {
    double yawDeg, pitchDeg, rollDeg;
  } cases[] = {{0, 0, 0}, {30, 20, -10}, {-120, 5, 170}, {30, 90, 0}};
  for (const auto& c : cases) {
    // The angles are built into a quaternion with components ordered x, y, z, w. quaternionToEuler
    // must return yaw, pitch and roll in that order, each within 0.05 degrees after
    // kEulerRadToDeg.
    const double y = c.yawDeg * M_PI / 180, p = c.pitchDeg * M_PI / 180, r = c.rollDeg * M_PI / 180;
    // Z-Y-X composition.
    const double cy = std::cos(y / 2), sy = std::sin(y / 2), cp = std::cos(p / 2), sp = std::sin(p / 2),
                 cr = std::cos(r / 2), sr = std::sin(r / 2);
    // At a pitch of 90 degrees, the expected result puts all the rotation into yaw, 30, and leaves
    // roll at 0.
    const session::Quat4f q{static_cast<float>(sr * cp * cy - cr * sp * sy), static_cast<float>(cr * sp * cy + sr * cp * sy),
                            static_cast<float>(cr * cp * sy - sr * sp * cy), static_cast<float>(cr * cp * cy + sr * sp * sy)};
    const auto a = StateReader::quaternionToEuler(q);
    EXPECT_NEAR(a[0] * kEulerRadToDeg, c.yawDeg, 0.05) << c.yawDeg;
    EXPECT_NEAR(a[1] * kEulerRadToDeg, c.pitchDeg, 0.05) << c.yawDeg;
    EXPECT_NEAR(a[2] * kEulerRadToDeg, c.rollDeg, 0.05) << c.yawDeg;
  }
  // A zero quaternion describes no rotation. It must give three exact zeros rather than NaN.
  const auto zero = StateReader::quaternionToEuler({0, 0, 0, 0});
  for (float v : zero) EXPECT_EQ(v, 0.0f);
}

struct ShortLineCase {
  const char* name;
  LineReader parser;
  // Each parser's good line holds exactly the fields it requires, so dropping the last one must
  // fail.
  const char* goodLine;  // exactly the required commas
};

class EveryTelemetryParser : public ::testing::TestWithParam<ShortLineCase> {};

// The parser must accept its good line and the same line with extra fields added.
TEST_P(EveryTelemetryParser, NeedsItsCommasAndAcceptsMore) {
  const std::string good = GetParam().goodLine;
  const LineReader parser = GetParam().parser;
  ReplayData data = replay();
  const auto ok = parser(good, data, 0, 1, 0);
  EXPECT_TRUE(ok) << good << ": " << (ok ? "" : ok.error());
  EXPECT_TRUE(parser(good + ",extra,9", data, 0, 1, 0)) << good;
  LogCapture log;
  // Cutting at the last comma leaves one field too few. The parser must refuse with "Insufficient
  // number of fields" and log a trace line naming the stamp and line number it was given.
  const std::string shortLine = good.substr(0, good.rfind(','));
  const auto bad = parser(shortLine, data, 77, 5, 0);
  ASSERT_FALSE(bad) << shortLine;
  EXPECT_EQ(bad.error(), "Insufficient number of fields");
  EXPECT_TRUE(log.has("trace|Skipping line with insufficient fields (Stamp 77, Line 5)")) << shortLine;
}

INSTANTIATE_TEST_SUITE_P(
    TelemetryParsers, EveryTelemetryParser,
    ::testing::Values(ShortLineCase{"State", &parseStateLine, "0,1,2,3,4,5,6,7,8,9,1,0,0,0,1,2,3"},
                      ShortLineCase{"Estimate", &parseEstimateLine, "0,1,2,3,4,5,6,1,0,0,0,1,2,3,4,5,6,7,8,9"},
                      ShortLineCase{"Setpoint", &parseSetpointLine, "0,1,2,3,4,5,6,7,8,9,10"},
                      ShortLineCase{"Control", &parseControlLine, "0,1,2,3,4"},
                      ShortLineCase{"Pid", &parsePidLine, "0,att,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
                      ShortLineCase{"Mixer", &parseMixerLine, "0,1,2,3,4,5,6,7,8"},
                      ShortLineCase{"Actuator", &parseActuatorLine, "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,0,0,1,0"},
                      ShortLineCase{"Imu", &parseImuLine, "0,1,2,3,4,5,6,7,8,9,10,11,12"},
                      ShortLineCase{"Gps", &parseGpsLine, "0,1,2,3"},
                      ShortLineCase{"Magnetometer", &parseMagnetometerLine, "0,1,2,3"},
                      ShortLineCase{"Barometer", &parseBarometerLine, "0,101325"},
                      ShortLineCase{"Battery", &parseBatteryLine, "0,12,3,90,25,36"},
                      ShortLineCase{"Monitor", &parseMonitorLine, "0,90,ok,1,ok,2,ok,3,ok,4,ok,5,ok,6,ok,7,ok,8"},
                      ShortLineCase{"FlightStatus", &parseFlightStatusLine, "0,loiter,active"}),
    [](const ::testing::TestParamInfo<ShortLineCase>& info) { return std::string(info.param.name); });

TEST(TelemetryParsers, ActuatorLineWithoutFailureFlagsIsSkipped) {
  ReplayData data = replay();
  // Without the four failure flags the line is refused and nothing is stored. With them, fields 1
  // to 16 fill speed, current, temperature and voltage for four motors each.
  EXPECT_FALSE(parseActuatorLine("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", data, 0, 1, 0));
  EXPECT_FLOAT_EQ(data.history.motorSpeed[0].slot(0), 0.0f);
  ASSERT_TRUE(parseActuatorLine("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,0,0,1,0", data, 0, 1, 0));
  EXPECT_FLOAT_EQ(data.history.motorSpeed[3].slot(0), 4.0f);
  EXPECT_FLOAT_EQ(data.history.motorCurrent[0].slot(0), 5.0f);
  EXPECT_FLOAT_EQ(data.history.motorTemperature[1].slot(0), 10.0f);
  EXPECT_FLOAT_EQ(data.history.motorVoltage[3].slot(0), 16.0f);
}

TEST(TelemetryParsers, PidLineFillsItsLoopGroupByAxisAndTerm) {
  ReplayData data = replay();
  ASSERT_TRUE(parsePidLine("0,att,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", data, 0, 1, 1));
  // PID groups are indexed by the PIDLoop enumerator.
  const auto& att = data.history.pid[static_cast<int>(msg::PIDLoop::Att)];
  // Field order: err xyz (1..3), P xyz (4..6), I, D, out; channel 5 × axis + term.
  EXPECT_FLOAT_EQ(att[0].slot(1), 1.0f);   // x error
  EXPECT_FLOAT_EQ(att[5].slot(1), 2.0f);   // y error
  EXPECT_FLOAT_EQ(att[10].slot(1), 3.0f);  // z error
  EXPECT_FLOAT_EQ(att[1].slot(1), 4.0f);   // x P
  EXPECT_FLOAT_EQ(att[4].slot(1), 13.0f);  // x output
  EXPECT_FLOAT_EQ(att[14].slot(1), 15.0f);  // z output
  // Only the named loop's group is written; in slot 1, every ring of the other three loops stays
  // at zero.
  for (auto loop : {msg::PIDLoop::Pos, msg::PIDLoop::Vel, msg::PIDLoop::Rate}) {
    for (const auto& ring : data.history.pid[static_cast<int>(loop)]) EXPECT_FLOAT_EQ(ring.slot(1), 0.0f);
  }

  ReplayData other = replay();
  // "yaw" is not a PID loop name. Through parseGuarded the error must begin with "Invalid line
  // format: Configuration error: ", and no group may be touched.
  const auto bad = StateReader::parseGuarded({&parsePidLine, other, 0, TopicKey::PIDLog},
                                             "0,yaw,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 0, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("Invalid line format: Configuration error: ", 0), 0u) << bad.error();
  for (const auto& group : other.history.pid) {
    for (const auto& ring : group) EXPECT_FLOAT_EQ(ring.slot(0), 0.0f);
  }
}

TEST(TelemetryParsers, EnumerationsAndMonitorItems) {
  ReplayData data = replay();
  // After the stamp and the 80, each pair is a health name and a lastUpdate, written into the item
  // of its Subsystem. The first pair goes to Gps.
  ASSERT_TRUE(parseMonitorLine("5,80,degraded,10,ok,20,failed,30,unknown,40,ok,-1000000,ok,6,ok,7,ok,8", data, 0, 1, 0));
  const auto& m = data.history.monitor.slot(0);
  using S = msg::Subsystem;
  EXPECT_EQ(m[static_cast<int>(S::Gps)].health, msg::Health::Degraded);
  EXPECT_EQ(m[static_cast<int>(S::Gps)].lastUpdate, 10);
  EXPECT_EQ(m[static_cast<int>(S::Mag)].health, msg::Health::Failed);
  EXPECT_EQ(m[static_cast<int>(S::Battery)].health, msg::Health::Unknown);
  EXPECT_EQ(m[static_cast<int>(S::Actuator1)].lastUpdate, -1000000);
  EXPECT_EQ(m[static_cast<int>(S::Actuator4)].lastUpdate, 8);
  // The barometer is never recorded: it keeps the history's initial entry.
  EXPECT_EQ(m[static_cast<int>(S::Barometer)].health, msg::Health::Unknown);
  EXPECT_EQ(m[static_cast<int>(S::Barometer)].lastUpdate, -1000000);

  ASSERT_TRUE(parseFlightStatusLine("0,return_to_home,degraded", data, 0, 1, 1));
  // Mode and status are stored as their enumerators' values, cast to uint8_t.
  EXPECT_EQ(data.history.flightMode.slot(1), static_cast<std::uint8_t>(msg::FlightMode::ReturnToHome));
  EXPECT_EQ(data.history.systemStatus.slot(1), static_cast<std::uint8_t>(msg::SystemStatus::Degraded));
  // An unknown mode stores nothing, not even the status.
  EXPECT_THROW(parseFlightStatusLine("0,hover,active", data, 0, 1, 2), std::exception);
  // The status slot written by this line stays at 0.
  EXPECT_EQ(data.history.systemStatus.slot(2), 0);
}

TEST(TelemetryParsers, FailedFieldKeepsEarlierFieldsAndReportsStof) {
  ReplayData data = replay();
  // A value is preset in channel 2 to show what a failed line leaves behind.
  data.history.battery[2].slot(0) = 55.0f;
  const auto r = StateReader::parseGuarded({&parseBatteryLine, data, 3, TopicKey::BatteryStatus},
                                           "0,12.5,abc,90,25,36", 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Invalid line format: stof");
  // A failing field stops the line at that point. Earlier fields, here 12.5, are already stored,
  // while the fields after it keep their old values, such as the preset 55.0.
  EXPECT_FLOAT_EQ(data.history.battery[0].slot(0), 12.5f);
  EXPECT_FLOAT_EQ(data.history.battery[2].slot(0), 55.0f);

  // Finite values beyond float range are refused in either sign, and the pressure slot stays at 0.
  for (const char* line : {"0,1e40", "0,-1e39"}) {
    const auto bad = StateReader::parseGuarded({&parseBarometerLine, data, 3, TopicKey::BarometerData}, line, 0, 0);
    ASSERT_FALSE(bad) << line;
    EXPECT_EQ(bad.error(), "Invalid line format: stof") << line;
  }
  EXPECT_FLOAT_EQ(data.history.pressure.slot(0), 0.0f);

  // A rate that fits a float in rad/s but not in deg/s is refused, not stored as infinity.
  const auto rate = StateReader::parseGuarded({&parseImuLine, data, 3, TopicKey::ImuData},
                                              "0,1,3e38,1,1,1,1,1,1,1,1,1,1", 0, 0);
  // 3e38 rad/s times about 57.3 is roughly 1.7e40, past float's maximum near 3.4e38, so the field
  // is refused and the stored rate stays finite.
  ASSERT_FALSE(rate);
  EXPECT_EQ(rate.error(), "Invalid line format: stof");
  EXPECT_TRUE(std::isfinite(data.history.imuAngularRate[1].slot(0)));
  // A rate recorded as infinite is no such overflow: it stays infinite.
  ASSERT_TRUE(StateReader::parseGuarded({&parseImuLine, data, 3, TopicKey::ImuData},
                                        "0,1,-inf,nan,1,1,1,1,1,1,1,1,1", 0, 0));
  // -inf stays -inf after the degree scaling, and the following nan is stored as nan.
  EXPECT_EQ(data.history.imuAngularRate[1].slot(0), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(data.history.imuAngularRate[2].slot(0)));
}

TEST(TelemetryParsers, HistoryWithoutStorageIsRefusedNotWritten) {
  // With no storage, the write must be refused under the "Invalid line format: " prefix rather
  // than done.
  ReplayData data(0, 0, true, 50.0f);
  const auto r = StateReader::parseGuarded({&parseBarometerLine, data, 1, TopicKey::BarometerData}, "0,5", 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Invalid line format: ", 0), 0u);
}

TEST(TelemetryParsers, SlotsWrapOnTheRingAndHonourTheTail) {
  ReplayData data = replay(3);
  data.history.pressure.tail = 1;
  // The index written is (slot + tail) modulo the slot count. Slot 0 with tail 1 lands at index 1,
  // and slot 5 lands at (5 + 1) mod 3 = 0.
  ASSERT_TRUE(parseBarometerLine("0,7", data, 0, 1, 0));
  EXPECT_FLOAT_EQ(data.history.pressure.values[1], 7.0f);
  ASSERT_TRUE(parseBarometerLine("0,8", data, 0, 1, 5));  // (5 + 1) mod 3
  EXPECT_FLOAT_EQ(data.history.pressure.values[0], 8.0f);
}

// ---- waypoint and event parsers ----

std::string waypointLine(unsigned id, double x, const char* status, const char* assigned, const char* reached,
                         int tries = 0, const char* hold = "0.5") {
  // Line fields: stamp 1000, a status text, id, position x, 2, -5, then 0.1, radius 0.2, yaw
  // tolerance 0.087, and a factor 1.1 that scales both into radius_out and yaw_out. Then come hold
  // time, status, assigned and reached times, three -1 fields, the try count and a final -1. A -1
  // marks an absent time.
  return fmt::format("1000,in progress,{},{},2,-5,0.1,0.2,0.087,1.1,{},{},{},{},-1,-1,-1,{},-1", id, x, hold, status,
                     assigned, reached, tries);
}

// Lines with the same id update one record in place, and a higher id appends a new record. The
// first waypoint ends reached at 4.5 with two tries, and activeIndex stays 0.
TEST(WaypointParser, RecordsKeepTheLastProgressOfEachWaypoint) {
  ReplayData data = replay();
  ASSERT_TRUE(parseWaypointLine(waypointLine(1, 10, "active", "0", "-1"), data, 0, 1, 0));
  ASSERT_TRUE(parseWaypointLine(waypointLine(1, 10, "reached", "0", "4.5", 2), data, 0, 2, 0));
  ASSERT_TRUE(parseWaypointLine(waypointLine(2, 20, "active", "4.5", "-1"), data, 0, 3, 0));
  ASSERT_TRUE(parseWaypointLine(waypointLine(2, 20, "reached", "4.5", "9"), data, 0, 4, 0));
  const auto& w = data.missionProgress.waypoints;
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].waypoint.id, 1u);
  EXPECT_EQ(w[0].status, msg::WaypointStatus::Reached);
  EXPECT_EQ(w[0].time_reached, 4.5);
  EXPECT_EQ(w[0].try_count, 2);
  EXPECT_DOUBLE_EQ(w[0].radius_out, 0.2 * 1.1);
  EXPECT_DOUBLE_EQ(w[0].yaw_out, 0.087 * 1.1);
  EXPECT_EQ(w[0].waypoint.hold_time, 0.5);
  EXPECT_FALSE(w[0].delta_time);
  EXPECT_EQ(w[1].waypoint.position, Eigen::Vector3d(20, 2, -5));
  EXPECT_EQ(w[1].time_assigned, 4.5);
  EXPECT_EQ(w[1].time_reached, 9.0);
  EXPECT_EQ(data.missionProgress.activeIndex, 0u);
}

struct WaypointRejectCase {
  const char* name;
  std::string second;  // the line after one that stored waypoint 3 as reached
  std::string error;
};

class WaypointLineRejected : public ::testing::TestWithParam<WaypointRejectCase> {};

// A rejected line must leave the list as it was: one record, still reached at 2.
TEST_P(WaypointLineRejected, AndTheListStaysAsItWas) {
  ReplayData data = replay();
  ASSERT_TRUE(parseWaypointLine(waypointLine(3, 10, "reached", "1", "2"), data, 0, 1, 0));
  const auto r = parseWaypointLine(GetParam().second, data, 0, 2, 0);
  ASSERT_FALSE(r) << GetParam().second;
  EXPECT_EQ(r.error(), GetParam().error);
  ASSERT_EQ(data.missionProgress.waypoints.size(), 1u);
  EXPECT_EQ(data.missionProgress.waypoints[0].time_reached, 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    WaypointParser, WaypointLineRejected,
    ::testing::Values(
        WaypointRejectCase{"IdNotAboveTheLast", waypointLine(2, 30, "active", "1", "-1"),
                           "Parsed id 2 <= latest added Id 3"},
        WaypointRejectCase{"SameDataUnderANewId", waypointLine(4, 10, "active", "1", "-1"),
                           "Parsed new waypoint id 4 with same data as id 3"},
        WaypointRejectCase{"ReachedTimeDropped", waypointLine(3, 10, "active", "1", "-1"),
                           "Parsed waypoint (id 3) with no reached time, though it was already stored"},
        WaypointRejectCase{"TryCount256", waypointLine(4, 30, "active", "1", "-1", 256),
                           "Expected try count between [0, 255], parsed 256"},
        WaypointRejectCase{"TryCountMinusOne", waypointLine(4, 30, "active", "1", "-1", -1),
                           "Expected try count between [0, 255], parsed -1"},
        WaypointRejectCase{"TooFewFields", "1000,in progress,4,1,2,3", "Insufficient fields"}),
    [](const ::testing::TestParamInfo<WaypointRejectCase>& info) { return std::string(info.param.name); });

TEST(WaypointParser, RejectedUpdateStillTakesTheStatus) {
  ReplayData data = replay();
  ASSERT_TRUE(parseWaypointLine(waypointLine(3, 10, "reached", "1", "2"), data, 0, 1, 0));
  // Even though this update is refused for dropping the reached time, the stored record takes its
  // new timeout status.
  ASSERT_FALSE(parseWaypointLine(waypointLine(3, 10, "timeout", "1", "-1"), data, 0, 2, 0));
  EXPECT_EQ(data.missionProgress.waypoints[0].status, msg::WaypointStatus::Timeout);
}

TEST(WaypointParser, AbsentValuesTryCountAndPositionSameness) {
  ReplayData data = replay();
  // A hold time of -1.0000005 lies within 5e-7 of -1 and counts as absent, while -0.999 is kept.
  // 255 is the largest try count accepted.
  ASSERT_TRUE(parseWaypointLine(waypointLine(1, 10, "active", "0", "-1", 255, "-1.0000005"), data, 0, 1, 0));
  EXPECT_FALSE(data.missionProgress.waypoints[0].waypoint.hold_time);
  EXPECT_EQ(data.missionProgress.waypoints[0].try_count, 255);
  ASSERT_TRUE(parseWaypointLine(waypointLine(2, 10, "active", "0", "-1", 0, "-0.999"), data, 0, 2, 0));
  EXPECT_EQ(data.missionProgress.waypoints[1].waypoint.hold_time, -0.999);

  ReplayData zero = replay();
  // At the origin, an x shift of 1e-6 counts as a new position, so the second id is accepted.
  ASSERT_TRUE(parseWaypointLine("0,x,1,0,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1", zero, 0, 1, 0));
  ASSERT_TRUE(parseWaypointLine("0,x,2,0.000001,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1", zero, 0, 2, 0));
  EXPECT_EQ(zero.missionProgress.waypoints.size(), 2u);
  ReplayData far = replay();
  ASSERT_TRUE(parseWaypointLine("0,x,1,1000,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1", far, 0, 1, 0));
  // At x = 1000, an x shift of 1e-7 counts as the same position, so the new id is refused as a
  // repeat.
  EXPECT_FALSE(parseWaypointLine("0,x,2,1000.0000001,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1", far, 0, 2, 0));

  // A NaN coordinate, an unknown status and a negative id each fail. parseGuarded reports them
  // with the "Invalid line format: " prefix, and nothing is stored.
  for (const char* bad : {"0,x,1,nan,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1",
                          "0,x,1,0,0,0,0,0.2,0.1,1.1,-1,flying,-1,-1,-1,-1,-1,0,-1",
                          "0,x,-1,0,0,0,0,0.2,0.1,1.1,-1,active,-1,-1,-1,-1,-1,0,-1"}) {
    ReplayData d = replay();
    const auto r = StateReader::parseGuarded({&parseWaypointLine, d, 1, TopicKey::MissionProgress}, bad, 0, 0);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().rfind("Invalid line format: ", 0), 0u) << r.error();
    EXPECT_TRUE(d.missionProgress.waypoints.empty());
  }
}

TEST(EventParser, CommandsAreAppendedInFileOrder) {
  ReplayData data = replay();
  ASSERT_TRUE(parseEventLine("5000000, 0, sensor, toggle, gps, false", data, 0, 1, 0));
  // An unknown category is refused with "Invalid command format" and appends nothing. Lines that
  // parse are appended in file order, whatever their stamps.
  const auto bad = parseEventLine("6000000, 0, warp, 9", data, 0, 2, 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid command format");
  ASSERT_TRUE(parseEventLine("7000000, 0, sensor, toggle, imu, true", data, 0, 3, 0));
  ASSERT_EQ(data.commands.size(), 2u);
  EXPECT_EQ(data.commands[0].stamp, 5000000);
  EXPECT_EQ(data.commands[1].stamp, 7000000);
}

}  // namespace
}  // namespace aerovant::sim
