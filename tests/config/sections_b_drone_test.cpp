/*
 * Checks readDrone and writeDrone, which map the JSON "drone" object and its nested "actuator"
 * object onto msg::DroneParameters. Tests start from a document written from the defaults, change
 * one key, read it back, and compare the field with the exact warning lines collected by
 * testing::SectionLog. A parameterised suite walks every scalar number key with its range, default
 * and field accessor. Separate tests cover inertia, body dimensions, the degree-valued tilt angle,
 * the boolean drag flag and write/read round trips. A scalar key that is out of range or of the
 * wrong type falls back to its default rather than to the nearest bound.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/sections/drone_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Degrees-to-radians factor (pi/180). The document holds max_tilt_angle in degrees, while the
// struct holds it in radians.
constexpr double kDegToRadTest = 0.017453292519943295;

// A complete, valid drone document with every key at its default.
json defaultDroneDocument() {
  // Writing a default struct into an empty object leaves every key present and valid, so reading
  // this document back logs nothing.
  json doc = json::object();
  writeDrone(doc, msg::DroneParameters{});
  return doc;
}

TEST(SectionsBDrone, MissingSectionGivesDefaultsWithOnlyTheDroneWarning) {
  // Five documents without a "drone" key: an empty object, an array, a number, null, and an object
  // whose key differs only by case. The last shows that the key match is case-sensitive.
  for (const json& doc : {json::parse("{}"), json::parse("[]"), json(5), json(nullptr), json::parse(R"({"Drone": {}})")}) {
    SCOPED_TRACE(doc.dump());
    testing::SectionLog log;
    EXPECT_EQ(readDrone(doc), msg::DroneParameters{});
    EXPECT_EQ(log.lines(), Lines{"[Config] Missing 'drone' field. Loading default struct"});
  }
}

TEST(SectionsBDrone, DefaultsMatchTheTable) {
  const msg::DroneParameters d;
  EXPECT_EQ(d.mass, 1.5);
  EXPECT_EQ(d.arm_length, 0.225);
  EXPECT_EQ(d.prop_diameter, 0.254);
  EXPECT_EQ(d.thrust_coefficient, 4.5e-05);
  EXPECT_EQ(d.torque_coefficient, 3e-07);
  EXPECT_EQ(d.motor_time_constant, 0.02);
  EXPECT_EQ(d.max_motor_speed, 8000.0);
  EXPECT_EQ(d.max_thrust, 30.0);
  EXPECT_EQ(d.max_torque, 5.0);
  EXPECT_EQ(d.max_tilt_angle, 0.7853981633974483);
  EXPECT_EQ(d.max_tilt_angle, 45.0 * kDegToRadTest);
  Eigen::Matrix3d inertia = Eigen::Matrix3d::Zero();
  inertia.diagonal() << 0.03, 0.03, 0.05;
  EXPECT_EQ(d.inertia, inertia);
  EXPECT_EQ(d.body_dimensions, Eigen::Vector3d(0.3, 0.2, 0.1));
  EXPECT_TRUE(d.use_quadratic_drag);
  EXPECT_EQ(d.drag_coefficient, 1.0);
  EXPECT_EQ(d.air_density, 1.225);
  EXPECT_EQ(d.frontal_area, 0.03);
}

TEST(SectionsBDrone, DroneWithoutActuatorKeepsItsKeysAndWarnsOnce) {
  json doc = defaultDroneDocument();
  // Without "actuator", the rest of the drone object is still read, so the edited mass comes
  // through and only the actuator falls back.
  doc["drone"].erase("actuator");
  doc["drone"]["mass"] = 2.5;
  testing::SectionLog log;
  const msg::DroneParameters d = readDrone(doc);
  EXPECT_EQ(d.mass, 2.5);
  EXPECT_EQ(d.actuator, ActuatorParams{});
  EXPECT_EQ(log.lines(), Lines{"[Config] Missing 'actuator' field. Loading default struct"});
}

TEST(SectionsBDrone, NonObjectDroneCountsEveryKeyMissing) {
  testing::SectionLog log;
  // An array in place of the drone object is read as an object with no keys, so each scalar key
  // warns. The actuator still logs one line, not one line per key.
  const msg::DroneParameters d = readDrone(json::parse(R"({"drone": [1, 2, 3]})"));
  EXPECT_EQ(d, msg::DroneParameters{});
  const Lines lines = log.lines();
  // 15 keys with their own warnings (inertia falls back silently), then the actuator.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines.front(), "Config key 'mass' missing. Using default: 1.5");
  // Index 9 is max_tilt_angle, the tenth scalar key read; its default prints in degrees, as 45.
  EXPECT_EQ(lines[9], "Config key 'max_tilt_angle' missing. Using default: 45");
  EXPECT_EQ(lines[10], "Config key 'body_dimensions' missing. Using default");
  EXPECT_EQ(lines[11], "Config key 'use_quadratic_drag' missing. Using default: true");
  EXPECT_EQ(lines.back(), "[Config] Missing 'actuator' field. Loading default struct");
}

// One floating key of the drone or its actuator: where it sits, its range, and the field it fills.
struct NumberKey {
  std::string key;
  // True when the key lives in the nested "actuator" object rather than directly in "drone".
  bool inActuator;
  // Default and inclusive bounds, in document units (degrees for max_tilt_angle).
  double def, min, max;
  std::string shown;  // "min..max" as the warning prints it
  // Pulls the read value back out in document units, which is why the tilt lambda converts radians
  // to degrees.
  std::function<double(const msg::DroneParameters&)> field;
};

// All 32 scalar keys: 13 directly in the drone object and 19 in the actuator, matching the
// actuator size the writer test expects.
std::vector<NumberKey> numberKeys() {
  using D = msg::DroneParameters;
  return {
      {"mass", false, 1.5, 0, 200, "0..200", [](const D& d) { return d.mass; }},
      {"arm_length", false, 0.225, 0.01, 2, "0.01..2", [](const D& d) { return d.arm_length; }},
      {"prop_diameter", false, 0.254, 0.001, 2, "0.001..2", [](const D& d) { return d.prop_diameter; }},
      {"thrust_coefficient", false, 4.5e-05, 1e-07, 1, "1e-07..1", [](const D& d) { return d.thrust_coefficient; }},
      {"torque_coefficient", false, 3e-07, 1e-09, 0.1, "1e-09..0.1", [](const D& d) { return d.torque_coefficient; }},
      {"motor_time_constant", false, 0.02, 0.001, 1, "0.001..1", [](const D& d) { return d.motor_time_constant; }},
      {"max_motor_speed", false, 8000, 10, 50000, "10..50000", [](const D& d) { return d.max_motor_speed; }},
      {"max_thrust", false, 30, 1, 1000, "1..1000", [](const D& d) { return d.max_thrust; }},
      {"max_torque", false, 5, 0.1, 100, "0.1..100", [](const D& d) { return d.max_torque; }},
      {"max_tilt_angle", false, 45, 0, 180.9, "0..180.9",
       [](const D& d) { return d.max_tilt_angle / kDegToRadTest; }},
      {"drag_coefficient", false, 1, 0.01, 10, "0.01..10", [](const D& d) { return d.drag_coefficient; }},
      {"air_density", false, 1.225, 0.01, 100, "0.01..100", [](const D& d) { return d.air_density; }},
      {"frontal_area", false, 0.03, 0.001, 1, "0.001..1", [](const D& d) { return d.frontal_area; }},
      {"motor_no_load_current_a", true, 0.5, 0, 2, "0..2", [](const D& d) { return d.actuator.motor_no_load_current_a; }},
      {"motor_thrust_current_coeff", true, 0.8, 0, 5, "0..5",
       [](const D& d) { return d.actuator.motor_thrust_current_coeff; }},
      {"motor_speed_current_coeff", true, 1e-07, 0, 1e-06, "0..1e-06",
       [](const D& d) { return d.actuator.motor_speed_current_coeff; }},
      {"motor_resistance", true, 0.1, 0.01, 0.5, "0.01..0.5", [](const D& d) { return d.actuator.motor_resistance; }},
      {"ambient_temperature_c", true, 25, -40, 60, "-40..60", [](const D& d) { return d.actuator.ambient_temperature_c; }},
      {"motor_thermal_time_constant", true, 30, 1, 300, "1..300",
       [](const D& d) { return d.actuator.motor_thermal_time_constant; }},
      {"motor_thermal_resistance", true, 8, 1, 20, "1..20",
       [](const D& d) { return d.actuator.motor_thermal_resistance; }},
      {"mechanical_loss_coeff", true, 1e-05, 0, 0.0001, "0..0.0001",
       [](const D& d) { return d.actuator.mechanical_loss_coeff; }},
      {"wiring_resistance", true, 0.02, 0, 0.1, "0..0.1", [](const D& d) { return d.actuator.wiring_resistance; }},
      {"esc_internal_voltage_drop", true, 0.1, 0, 1, "0..1",
       [](const D& d) { return d.actuator.esc_internal_voltage_drop; }},
      {"esc_low_voltage_cutoff", true, 9, 6, 12, "6..12", [](const D& d) { return d.actuator.esc_low_voltage_cutoff; }},
      {"esc_thermal_throttle_temp", true, 90, 60, 120, "60..120",
       [](const D& d) { return d.actuator.esc_thermal_throttle_temp; }},
      {"esc_max_temp", true, 120, 80, 150, "80..150", [](const D& d) { return d.actuator.esc_max_temp; }},
      {"current_sensor_noise", true, 0.02, 0, 0.1, "0..0.1", [](const D& d) { return d.actuator.current_sensor_noise; }},
      {"temperature_sensor_noise", true, 0.5, 0, 2, "0..2",
       [](const D& d) { return d.actuator.temperature_sensor_noise; }},
      {"voltage_sensor_noise", true, 0.01, 0, 0.1, "0..0.1", [](const D& d) { return d.actuator.voltage_sensor_noise; }},
      {"max_motor_current", true, 20, 1, 40, "1..40", [](const D& d) { return d.actuator.max_motor_current; }},
      {"min_motor_current", true, 0.1, 0, 1, "0..1", [](const D& d) { return d.actuator.min_motor_current; }},
      {"max_voltage_compensation", true, 2, 0, 5, "0..5",
       [](const D& d) { return d.actuator.max_voltage_compensation; }},
  };
}

class SectionsBDroneKey : public ::testing::TestWithParam<NumberKey> {
 protected:
  // Reads the default document with the key set to `value` (or removed when `value` is discarded).
  msg::DroneParameters readWith(const json& value, bool remove = false) {
    json doc = defaultDroneDocument();
    // Takes a reference into the local document, so the edit lands in the copy that readDrone then
    // sees.
    json& holder = GetParam().inActuator ? doc["drone"]["actuator"] : doc["drone"];
    if (remove) {
      // On removal the passed value is ignored.
      holder.erase(GetParam().key);
    } else {
      holder[GetParam().key] = value;
    }
    return readDrone(doc);
  }
  // Formats the default the way the warning prints it, for example 1.5 or 45.
  std::string defShown() const { return fmt::format("{}", GetParam().def); }
};

TEST_P(SectionsBDroneKey, BoundsAreInclusive) {
  const NumberKey& k = GetParam();
  for (const double v : {k.min, k.max}) {
    testing::SectionLog log;
    // Both bounds are accepted as they stand, with no warning.
    EXPECT_DOUBLE_EQ(k.field(readWith(v)), v);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_P(SectionsBDroneKey, OutOfRangeGivesTheDefaultNotTheBound) {
  const NumberKey& k = GetParam();
  // Steps 0.1% of the range outside each bound. For mass (0..200) that gives -0.2 (less a further
  // 1e-12) and 200.2.
  const double below = k.min - (k.max - k.min) * 0.001 - 1e-12;
  const double above = k.max + (k.max - k.min) * 0.001;
  for (const double v : {below, above}) {
    SCOPED_TRACE(v);
    testing::SectionLog log;
    // The fallback is the default, not the bound that was crossed.
    EXPECT_DOUBLE_EQ(k.field(readWith(v)), k.def);
    // The offending value is printed in fmt's shortest form, so the expected text is built with
    // fmt too.
    EXPECT_EQ(log.lines(), Lines{fmt::format("Config key '{}' out of range ({}). Got: {}. Using default: {}", k.key,
                                             k.shown, v, defShown())});
  }
}

TEST_P(SectionsBDroneKey, MissingOrWrongTypeGivesTheDefault) {
  const NumberKey& k = GetParam();
  {
    testing::SectionLog log;
    // Passing true removes the key; json() is only a placeholder argument.
    EXPECT_DOUBLE_EQ(k.field(readWith(json(), true)), k.def);
    EXPECT_EQ(log.lines(), Lines{fmt::format("Config key '{}' missing. Using default: {}", k.key, defShown())});
  }
  // Each non-number type triggers nlohmann's type_error 302, whose message names the type found.
  // That message is embedded in the warning.
  for (const auto& [value, typeName] : std::vector<std::pair<json, std::string>>{
           {json("1"), "string"}, {json(true), "boolean"}, {json(nullptr), "null"}, {json::array({1}), "array"}}) {
    testing::SectionLog log;
    EXPECT_DOUBLE_EQ(k.field(readWith(value)), k.def);
    EXPECT_EQ(log.lines(),
              Lines{fmt::format("Config key '{}' wrong type. [json.exception.type_error.302] type must be number, but "
                                "is {} Using default: {}",
                                k.key, typeName, defShown())});
  }
}

// gtest names each instance after its key, which works because every key is made of letters and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllKeys, SectionsBDroneKey, ::testing::ValuesIn(numberKeys()),
                         [](const auto& info) { return info.param.key; });

TEST(SectionsBDrone, Inertia) {
  struct Case {
    const char* inertia;  // JSON text, or nullptr for no member
    Eigen::Vector3d diagonal;
    Lines warnings;
  };
  // A missing, wrong-length or non-array inertia keeps the default diagonal without any warning.
  // With exactly three elements, each one is checked against 0.0001..10 on its own, and a bad one
  // takes that index's default and warns with its index.
  const std::vector<Case> cases = {
      {nullptr, {0.03, 0.03, 0.05}, {}},
      {"[0.02, 0.02]", {0.03, 0.03, 0.05}, {}},
      {"[0.02, 0.02, 0.04, 0.1]", {0.03, 0.03, 0.05}, {}},
      {"\"0.02\"", {0.03, 0.03, 0.05}, {}},
      {"{\"x\": 0.02}", {0.03, 0.03, 0.05}, {}},
      {"[0.02, 0.025, 0.04]", {0.02, 0.025, 0.04}, {}},
      {"[0.0001, 10, 10]", {0.0001, 10, 10}, {}},
      {"[0.02, \"x\", 0.04]",
       {0.02, 0.03, 0.04},
       {"Config array index '1' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default: 0.03"}},
      {"[0.02, 20, 0.04]",
       {0.02, 0.03, 0.04},
       {"Config array index '1' out of range (0.0001..10). Got: 20. Using default: 0.03"}},
      {"[0, 0.02, 11]",
       {0.03, 0.02, 0.05},
       {"Config array index '0' out of range (0.0001..10). Got: 0. Using default: 0.03",
        "Config array index '2' out of range (0.0001..10). Got: 11. Using default: 0.05"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inertia ? c.inertia : "(none)");
    json doc = defaultDroneDocument();
    if (c.inertia) {
      doc["drone"]["inertia"] = json::parse(c.inertia);
    } else {
      doc["drone"].erase("inertia");
    }
    testing::SectionLog log;
    const Eigen::Matrix3d inertia = readDrone(doc).inertia;
    EXPECT_EQ(inertia.diagonal(), c.diagonal);
    EXPECT_EQ((inertia - Eigen::Matrix3d(c.diagonal.asDiagonal())).norm(), 0.0);  // off-diagonal stays zero
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(SectionsBDrone, BodyDimensionsAreClampedPerAxis) {
  struct Case {
    json value;
    Eigen::Vector3d expected;
    Lines warnings;
  };
  // Out-of-range axes are clamped silently: x and y into 0.01..1, z up to at least 0.05. A wrong
  // length or a non-number element replaces the whole vector with (0.3, 0.2, 0.1) and warns.
  const std::vector<Case> cases = {
      {json::parse("[2, 0.001, 0.5]"), {1, 0.01, 0.5}, {}},
      {json::parse("[0, 5, 0.01]"), {0.01, 1, 0.05}, {}},
      {json::parse("[0.5, 0.4, 0.3]"), {0.5, 0.4, 0.3}, {}},
      {json::parse("[1, 2]"), {0.3, 0.2, 0.1}, {"Config key 'body_dimensions' not array of size 3. Using default"}},
      {json::parse("[0.5, true, 0.3]"),
       {0.3, 0.2, 0.1},
       {"Config key 'body_dimensions' wrong type. [json.exception.type_error.302] type must be number, but is boolean "
        "Using default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    json doc = defaultDroneDocument();
    doc["drone"]["body_dimensions"] = c.value;
    testing::SectionLog log;
    EXPECT_EQ(readDrone(doc).body_dimensions, c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(SectionsBDrone, TiltAngleIsDegreesInTheFile) {
  json doc = defaultDroneDocument();
  // 90 degrees reads as pi/2 radians and writes back as exactly 90.
  doc["drone"]["max_tilt_angle"] = 90;
  const msg::DroneParameters d = readDrone(doc);
  EXPECT_EQ(d.max_tilt_angle, 1.5707963267948966);
  json out;
  writeDrone(out, d);
  EXPECT_EQ(out["drone"]["max_tilt_angle"].get<double>(), 90.0);

  // 181 is above the 180.9 bound, so the default of 45 degrees, pi/4 radians, is used.
  doc["drone"]["max_tilt_angle"] = 181;
  testing::SectionLog log;
  EXPECT_EQ(readDrone(doc).max_tilt_angle, 0.7853981633974483);
  EXPECT_EQ(log.lines(), Lines{"Config key 'max_tilt_angle' out of range (0..180.9). Got: 181. Using default: 45"});
}

TEST(SectionsBDrone, UseQuadraticDragIsABoolean) {
  json doc = defaultDroneDocument();
  doc["drone"]["use_quadratic_drag"] = false;
  EXPECT_FALSE(readDrone(doc).use_quadratic_drag);
  // Integer 0 is not taken as false; the boolean type check rejects numbers and the default true
  // is kept.
  doc["drone"]["use_quadratic_drag"] = 0;
  testing::SectionLog log;
  EXPECT_TRUE(readDrone(doc).use_quadratic_drag);
  EXPECT_EQ(log.lines(), Lines{"Config key 'use_quadratic_drag' wrong type. [json.exception.type_error.302] type must "
                               "be boolean, but is number Using default: true"});
}

TEST(SectionsBDrone, WriterPutsEveryKeyAsAFloatingNumber) {
  // A non-object "drone" value is replaced by the full object, while the unrelated top-level key
  // stays.
  json doc = json::parse(R"({"drone": 7, "other": 1})");
  writeDrone(doc, msg::DroneParameters{});
  EXPECT_EQ(doc["other"], 1);
  const json& d = doc["drone"];
  // Listed alphabetically, because nlohmann's default object sorts its keys.
  const std::vector<std::string> keys = {"actuator", "air_density", "arm_length", "body_dimensions",
                                         "drag_coefficient", "frontal_area", "inertia", "mass", "max_motor_speed",
                                         "max_thrust", "max_tilt_angle", "max_torque", "motor_time_constant",
                                         "prop_diameter", "thrust_coefficient", "torque_coefficient",
                                         "use_quadratic_drag"};
  std::vector<std::string> written;
  for (const auto& [key, value] : d.items()) written.push_back(key);
  EXPECT_EQ(written, keys);
  // The default 8000 is written as a floating number, not an integer.
  EXPECT_TRUE(d["max_motor_speed"].is_number_float());
  EXPECT_EQ(d["inertia"], json::parse("[0.03, 0.03, 0.05]"));
  EXPECT_EQ(d["body_dimensions"], json::parse("[0.3, 0.2, 0.1]"));
  // The tilt angle is written in degrees.
  EXPECT_EQ(d["max_tilt_angle"].get<double>(), 45.0);
  EXPECT_TRUE(d["use_quadratic_drag"].is_boolean());
  EXPECT_EQ(d["actuator"].size(), 19u);
  for (const auto& [key, value] : d["actuator"].items()) EXPECT_TRUE(value.is_number_float()) << key;
}

TEST(SectionsBDrone, WriteThenReadGivesTheSameRecord) {
  msg::DroneParameters edited;
  edited.mass = 2.75;
  edited.inertia.diagonal() << 0.011, 0.0123, 0.0456;
  edited.arm_length = 0.31;
  edited.max_tilt_angle = 0.6;  // not a whole number of degrees
  edited.body_dimensions = {0.45, 0.45, 0.12};
  edited.use_quadratic_drag = false;
  edited.actuator.ambient_temperature_c = -12.5;
  edited.actuator.esc_max_temp = 101.3;
  for (const msg::DroneParameters& original : {msg::DroneParameters{}, edited}) {
    json doc;
    writeDrone(doc, original);
    testing::SectionLog log;
    // Both the default and the edited record must survive printing as indented text and parsing,
    // with no warnings. That includes a tilt of 0.6 rad, converted to degrees and back.
    const msg::DroneParameters back = readDrone(json::parse(doc.dump(4)));
    EXPECT_EQ(back, original);
    EXPECT_TRUE(log.lines().empty());
  }
}

// Every tilt angle a user can enter in degrees, or that a file gives, comes back exactly after a save.
TEST(SectionsBDrone, TiltAnglesFromDegreesSurviveWriteAndRead) {
  // A fixed seed makes the 5000 samples the same on every run.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> degrees(0.0, 180.9);
  for (int i = 0; i < 5000; ++i) {
    msg::DroneParameters d;
    // Produces radians the way a degree entry would. The round trip divides by the factor and
    // multiplies again, and must land on the same double.
    d.max_tilt_angle = degrees(rng) * kDegToRadTest;
    json doc;
    writeDrone(doc, d);
    const double back = readDrone(json::parse(doc.dump())).max_tilt_angle;
    // ASSERT stops at the first mismatch and reports the degree value that was written.
    ASSERT_EQ(back, d.max_tilt_angle) << "degrees written: " << doc["drone"]["max_tilt_angle"].get<double>();
  }
}

// A mass of 0 is inside the range and is accepted as it stands.
TEST(SectionsBDrone, ZeroMassIsAccepted) {
  json doc = defaultDroneDocument();
  doc["drone"]["mass"] = 0;
  testing::SectionLog log;
  EXPECT_EQ(readDrone(doc).mass, 0.0);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace aerovant
