/*
 * Checks the text conversions of every message enumeration: each value's toString text, the
 * fromString round trip where one exists, the exact exception messages for rejected input, which
 * enumerations fold case and which match exactly, the text of out-of-range values, and the
 * function-pointer aliases. allEnums builds one EnumCase per enumeration through makeCase.
 * makeCase always wires toString, but wires fromString only when the HasFromText concept finds it.
 * The table-driven tests can then run over every enumeration and skip those without a parser.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.hpp"
#include "msg/enums.hpp"

namespace aerovant::msg {
namespace {

// Every value of one enumeration with its text, and whether text converts back.
struct EnumCase {
  std::string name;
  // The vector is indexed by numeric value, so its order must follow the enumerators' numeric
  // values.
  std::vector<std::string_view> texts;  // index = numeric value
  // Values go in and out as int, so one std::function type serves every enumeration.
  std::function<std::string_view(int)> toText;
  std::function<int(std::string_view)> fromText;  // empty when there is no conversion from text
  int noBackConversion = -1;                       // value whose text does not convert back
};

// True exactly when fromString<E> is well formed for E. This lets makeCase and
// MissionStatusHasNoConversionFromText find enumerations without a parser at compile time.
template <typename E>
concept HasFromText = requires(std::string_view text) { fromString<E>(text); };

template <typename E>
EnumCase makeCase(std::string name, std::vector<std::string_view> texts, int skip = -1) {
  // skip becomes noBackConversion, and its default of -1 matches no index.
  EnumCase c{std::move(name), std::move(texts), [](int v) { return toString(static_cast<E>(v)); }, nullptr, skip};
  // if constexpr discards the lambda for enumerations without fromString, so the template still
  // compiles for them and fromText stays empty.
  if constexpr (HasFromText<E>) {
    c.fromText = [](std::string_view t) { return static_cast<int>(fromString<E>(t)); };
  }
  return c;
}

// The Subsystem row passes 3 because "barometer", at index 3, is rejected by fromString, as the
// failure-message test shows. "mag" is the accepted text for that sensor.
std::vector<EnumCase> allEnums() {
  return {
      makeCase<FlightMode>("FlightMode", {"loiter", "waypoint_follow", "return_to_home", "land", "disarm"}),
      makeCase<SystemStatus>("SystemStatus",
                             {"initializing", "active", "degraded", "failsafe", "emergency", "shutdown"}),
      makeCase<MissionStatus>("MissionStatus", {"uninitialized", "invalid", "in progress", "failed", "completed"}),
      makeCase<WaypointStatus>("WaypointStatus", {"pending", "active", "reached", "skipped", "timeout"}),
      makeCase<Health>("Health", {"ok", "degraded", "failed", "unknown"}),
      makeCase<Subsystem>("Subsystem",
                          {"gps", "imu", "mag", "barometer", "battery", "actuator_1", "actuator_2", "actuator_3",
                           "actuator_4"},
                          3),
      makeCase<FlightMilestone>("FlightMilestone", {"System Initialized", "Waypoints Completed", "Waypoint Timeout",
                                                    "Home Reached", "Home Timeout", "Land Reached"}),
      makeCase<SimulationEndStatus>("SimulationEndStatus",
                                    {"unknown", "internal_terminated", "user_terminated", "aborted_externally"}),
      makeCase<PIDMode>("PIDMode", {"p", "pd", "pi", "pid"}),
      makeCase<PIDLoop>("PIDLoop", {"pos", "vel", "att", "rate"}),
      makeCase<TrajectoryStrategy>("TrajectoryStrategy", {"polynomial", "placeholder"}),
      makeCase<WindFieldType>("WindFieldType", {"constant", "gradient", "gusty", "swirl", "turbulent", "combo"}),
      makeCase<RegionShape>("RegionShape", {"box", "sphere", "cylinder"}),
      makeCase<PIDVectorCmdType>("PIDVectorCmdType", {"p", "d", "i"}),
      makeCase<PIDDoubleCmdType>("PIDDoubleCmdType", {"tau", "max_integral"}),
      makeCase<SensorID>("SensorID", {"imu", "gps", "magnetometer", "barometer"}),
      makeCase<IMUNoiseTarget>("IMUNoiseTarget", {"gyro", "accel", "gyro_walk", "accel_walk"}),
      makeCase<GPSNoiseTarget>("GPSNoiseTarget", {"xy", "z", "vel"}),
      makeCase<MagNoiseTarget>("MagNoiseTarget", {"bias", "noise"}),
      makeCase<Axis>("Axis", {"x", "y", "z"}),
  };
}

// Returns what() of any std::exception the call throws. If nothing is thrown it returns a marker,
// so a missing throw shows up as a mismatched message.
std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(EnumTexts, EveryValueHasItsTextAndConvertsBack) {
  for (const auto& c : allEnums()) {
    for (std::size_t v = 0; v < c.texts.size(); ++v) {
      SCOPED_TRACE(c.name + " " + std::to_string(v));
      EXPECT_EQ(c.toText(static_cast<int>(v)), c.texts[v]);
      // Skips enumerations without a parser and the one value whose text is known not to parse
      // back.
      if (!c.fromText || static_cast<int>(v) == c.noBackConversion) continue;
      EXPECT_EQ(c.fromText(c.texts[v]), static_cast<int>(v));
    }
  }
}

TEST(EnumTexts, EmptyAndPaddedTextsFailForEveryEnumeration) {
  for (const auto& c : allEnums()) {
    if (!c.fromText) continue;
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.fromText(""), exceptions::ConfigurationException);
    // Padding only the first text is enough to show that leading and trailing spaces are both
    // rejected, so the parsers do not trim.
    EXPECT_THROW(c.fromText(std::string(" ") + std::string(c.texts[0])), exceptions::ConfigurationException);
    EXPECT_THROW(c.fromText(std::string(c.texts[0]) + " "), exceptions::ConfigurationException);
  }
}

struct FailureCase {
  std::function<void()> call;
  std::string message;
};

// Messages come in two shapes, chosen by enumeration. One is "Invalid string conversion to <name>:
// <input>". The other is "<description> configuration parameter <input> not recognized", and the
// trajectory one ends in a period. Input is quoted unchanged, so " ok" gives two spaces after the
// colon and "" leaves nothing after it.
TEST(EnumTexts, FailureMessagesQuoteTheInputUnchanged) {
  const std::vector<FailureCase> cases = {
      {[] { fromString<FlightMode>("Loiter"); }, "Configuration error: Invalid string conversion to FlightMode: Loiter"},
      {[] { fromString<FlightMode>(""); }, "Configuration error: Invalid string conversion to FlightMode: "},
      {[] { fromString<SystemStatus>("ACTIVE"); },
       "Configuration error: Invalid string conversion to SystemStatus: ACTIVE"},
      {[] { fromString<WaypointStatus>("done"); },
       "Configuration error: Invalid string conversion to WaypointStatus: done"},
      {[] { fromString<Health>(" ok"); }, "Configuration error: Invalid string conversion to Health:  ok"},
      {[] { fromString<Health>(""); }, "Configuration error: Invalid string conversion to Health: "},
      {[] { fromString<Subsystem>("magnetometer"); },
       "Configuration error: Invalid string conversion to Subsystem: magnetometer"},
      {[] { fromString<Subsystem>("barometer"); },
       "Configuration error: Invalid string conversion to Subsystem: barometer"},
      {[] { fromString<FlightMilestone>("waypoint timeout"); },
       "Configuration error: Invalid string conversion to FlightMilestone: waypoint timeout"},
      {[] { fromString<FlightMilestone>(""); }, "Configuration error: Invalid string conversion to FlightMilestone: "},
      {[] { fromString<SimulationEndStatus>("Unknown"); },
       "Configuration error: Invalid string conversion to SimulationEndStatus: Unknown"},
      {[] { fromString<PIDMode>(" pid"); }, "Configuration error: PID mode configuration parameter  pid not recognized"},
      {[] { fromString<PIDMode>("PDI"); }, "Configuration error: PID mode configuration parameter PDI not recognized"},
      {[] { fromString<PIDLoop>("Position"); },
       "Configuration error: PID loop configuration parameter Position not recognized"},
      {[] { fromString<TrajectoryStrategy>("Spline"); },
       "Configuration error: Trajectory Strategy configuration parameter Spline not recognized."},
      {[] { fromString<WindFieldType>("Breeze"); },
       "Configuration error: Wind field type configuration parameter Breeze not recognized"},
      {[] { fromString<RegionShape>("Cone"); },
       "Configuration error: Region shape configuration parameter Cone not recognized"},
      {[] { fromString<PIDVectorCmdType>("kp"); },
       "Configuration error: Invalid string conversion to PIDVectorCmd::Types: kp"},
      {[] { fromString<PIDDoubleCmdType>("TAU2"); },
       "Configuration error: Invalid string conversion to PIDDoubleCmd::Types: TAU2"},
      {[] { fromString<SensorID>("Baro"); },
       "Configuration error: Invalid string conversion to EnableOrDisableSensor::SensorID: Baro"},
      {[] { fromString<IMUNoiseTarget>("gyro walk"); },
       "Configuration error: Invalid string conversion to IMUNoiseCmd::Target: gyro walk"},
      {[] { fromString<GPSNoiseTarget>("XYZ"); },
       "Configuration error: Invalid string conversion to GPSNoiseCmd::Target: XYZ"},
      {[] { fromString<MagNoiseTarget>("offset"); },
       "Configuration error: Invalid string conversion to MagNoiseCmd::Target: offset"},
      {[] { fromString<Axis>("w"); }, "Configuration error: Invalid string conversion to Axis: w"},
      // Braces in the input are quoted, not taken as a format.
      {[] { fromString<Axis>("{}{"); }, "Configuration error: Invalid string conversion to Axis: {}{"},
  };
  for (const auto& c : cases) {
    // Comparing the full strings pins both the prefix and the quoted input, not just the exception
    // type.
    EXPECT_EQ(errorOf(c.call), c.message);
  }
}

// Configuration and command enumerations parse after ASCII case folding, so mixed case such as
// "TurBulent" or "pD" is accepted.
TEST(EnumTexts, ConfigurationAndCommandEnumerationsIgnoreCase) {
  EXPECT_EQ(fromString<PIDMode>("PID"), PIDMode::PID);
  EXPECT_EQ(fromString<PIDMode>("Pid"), PIDMode::PID);
  EXPECT_EQ(fromString<PIDMode>("pD"), PIDMode::PD);
  EXPECT_EQ(fromString<RegionShape>("Sphere"), RegionShape::Sphere);
  EXPECT_EQ(fromString<SensorID>("BAROMETER"), SensorID::Barometer);
  EXPECT_EQ(fromString<SensorID>("magnetometer"), SensorID::Magnetometer);
  EXPECT_EQ(fromString<PIDLoop>("RATE"), PIDLoop::Rate);
  EXPECT_EQ(fromString<WindFieldType>("TurBulent"), WindFieldType::Turbulent);
  EXPECT_EQ(fromString<TrajectoryStrategy>("POLYNOMIAL"), TrajectoryStrategy::Polynomial);
  EXPECT_EQ(fromString<PIDDoubleCmdType>("Max_Integral"), PIDDoubleCmdType::MaxIntegral);
  EXPECT_EQ(fromString<IMUNoiseTarget>("ACCEL_WALK"), IMUNoiseTarget::AccelWalk);
  EXPECT_EQ(fromString<GPSNoiseTarget>("Vel"), GPSNoiseTarget::Vel);
  EXPECT_EQ(fromString<MagNoiseTarget>("NOISE"), MagNoiseTarget::Noise);
  EXPECT_EQ(fromString<Axis>("Z"), Axis::Z);
  // Only ASCII capitals fold: a byte above 127 stays and does not match.
  EXPECT_THROW(fromString<Axis>("\xC3\x97"), exceptions::ConfigurationException);
}

// These enumerations need the exact text, case and spaces included. "Waypoint Timeout" parses but
// "waypoint timeout" and "Loiter" do not. Subsystem is exact too, accepting "mag" and "actuator_4"
// as listed.
TEST(EnumTexts, RecordedEnumerationsMatchExactly) {
  EXPECT_EQ(fromString<FlightMilestone>("Waypoint Timeout"), FlightMilestone::WaypointTimeout);
  EXPECT_THROW(fromString<FlightMilestone>("waypoint timeout"), exceptions::ConfigurationException);
  EXPECT_THROW(fromString<FlightMode>("Loiter"), exceptions::ConfigurationException);
  EXPECT_THROW(fromString<Health>("OK"), exceptions::ConfigurationException);
  EXPECT_THROW(fromString<WaypointStatus>("Reached"), exceptions::ConfigurationException);
  EXPECT_EQ(fromString<Subsystem>("mag"), Subsystem::Mag);
  EXPECT_EQ(fromString<Subsystem>("actuator_4"), Subsystem::Actuator4);
}

// Out-of-range values do not throw. FlightMilestone gives an empty string, while the others here
// give a fixed listed text, which is not always the last one: FlightMode 9 yields "land" rather
// than "disarm", and MissionStatus 9 yields "failed" rather than "completed".
TEST(EnumTexts, ValuesOutsideTheListGiveTheirFallbackText) {
  EXPECT_EQ(toString(static_cast<FlightMilestone>(6)), "");
  EXPECT_EQ(toString(static_cast<FlightMilestone>(7)), "");
  EXPECT_EQ(toString(static_cast<FlightMilestone>(255)), "");
  EXPECT_EQ(toString(static_cast<FlightMode>(9)), "land");
  EXPECT_EQ(toString(static_cast<MissionStatus>(9)), "failed");
  EXPECT_EQ(toString(static_cast<WaypointStatus>(9)), "skipped");
  EXPECT_EQ(toString(static_cast<Health>(4)), "unknown");
  EXPECT_EQ(toString(static_cast<PIDLoop>(4)), "rate");
  // A summary must never carry an empty end status.
  EXPECT_EQ(toString(static_cast<SimulationEndStatus>(4)), "aborted_externally");
  // 255 also maps to the last listed text, so the fallback covers the whole byte range tried.
  EXPECT_EQ(toString(static_cast<SimulationEndStatus>(255)), "aborted_externally");
  EXPECT_EQ(toString(MissionStatus::InProgress), "in progress");
}

// The concept is evaluated as a constant: MissionStatus has toString but no fromString, and Health
// has both.
TEST(EnumTexts, MissionStatusHasNoConversionFromText) {
  EXPECT_FALSE(HasFromText<MissionStatus>);
  EXPECT_TRUE(HasFromText<Health>);
}

TEST(EnumTexts, FunctionPointerFormsWork) {
  // The fromString template must fit FromTextFn directly. "CYLINDER" parses case-insensitively and
  // comes back as "cylinder".
  FromTextFn<RegionShape> from = &fromString<RegionShape>;
  ToTextFn<RegionShape> to = toTextFn<RegionShape>();
  EXPECT_EQ(to(from("CYLINDER")), "cylinder");
  // The size checks pin FlightMode and Subsystem to one byte, and the last check pins
  // ActuatorMode::MotorThrust to the numeric value 1.
  EXPECT_EQ(sizeof(FlightMode), 1u);
  EXPECT_EQ(sizeof(Subsystem), 1u);
  EXPECT_EQ(static_cast<int>(ActuatorMode::MotorThrust), 1);
}

}  // namespace
}  // namespace aerovant::msg
