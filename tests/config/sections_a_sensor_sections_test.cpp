/*
 * Checks the sensor noise, estimator and initial-state readers and writers against parsed JSON.
 * Each test reads a small document, compares the result field by field or whole, and checks the
 * exact warning lines. A section that is absent gives its member (section) defaults silently. A
 * section that is present but lacks keys gives per-key defaults, with one warning per key in read
 * order. The writer tests write into a json, dump it to text and read it back. This shows that the
 * written forms, including degree and sign conventions, survive a round trip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/estimator_section.hpp"
#include "config/sections/initial_state_section.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// The height the estimator reader pins onto a present initial_position_estimate, whatever z the
// file holds.
constexpr double kZ0 = -0.029999999329447746;

TEST(SensorNoiseSections, SectionDefaultsDifferFromKeyDefaults) {
  testing::SectionLog log;
  // A document with no sensors section gives the IMU member defaults and no warnings.
  const ImuNoiseParams absent = readImuNoise(json::object());
  EXPECT_EQ(absent.accel_noise_stddev, 0.001);
  EXPECT_EQ(absent.accel_random_walk_noise_stddev, 1e-05);
  EXPECT_TRUE(log.lines().empty());

  // Only the gyro keys are present. The two accel keys fall back to their key defaults, 0.01 and
  // 0.0005, rather than the member values 0.001 and 1e-05.
  const ImuNoiseParams partial = readImuNoise(json::parse(R"({"sensors": {"imu": {"gyro_noise_stddev": 0.5,
      "gyro_random_walk_noise_stddev": 1e-10}}})"));
  EXPECT_EQ(partial.gyro_noise_stddev, 0.5);
  EXPECT_EQ(partial.gyro_random_walk_noise_stddev, 1e-10);
  EXPECT_EQ(partial.accel_noise_stddev, 0.01);
  EXPECT_EQ(partial.accel_random_walk_noise_stddev, 0.0005);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'accel_noise_stddev' missing. Using default: 0.01",
                                "Config key 'accel_random_walk_noise_stddev' missing. Using default: 0.0005"}));
}

TEST(SensorNoiseSections, ImuNotAnObjectMakesEveryKeyMissingInReadOrder) {
  testing::SectionLog log;
  // An imu array counts as an object with no keys, so all four keys warn, in the order the reader
  // reads them.
  const ImuNoiseParams imu = readImuNoise(json::parse(R"({"sensors": {"imu": [1, 2]}})"));
  EXPECT_EQ(imu.gyro_noise_stddev, 0.001);
  EXPECT_EQ(imu.accel_noise_stddev, 0.01);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'gyro_noise_stddev' missing. Using default: 0.001",
                                "Config key 'gyro_random_walk_noise_stddev' missing. Using default: 1e-05",
                                "Config key 'accel_noise_stddev' missing. Using default: 0.01",
                                "Config key 'accel_random_walk_noise_stddev' missing. Using default: 0.0005"}));
}

TEST(SensorNoiseSections, GpsRangesAndDefaults) {
  testing::SectionLog log;
  // A sensors value that is not an object gives the GPS member defaults.
  EXPECT_EQ(readGpsNoise(json::parse(R"({"sensors": 1})")), GpsNoiseParams{});
  const GpsNoiseParams gps = readGpsNoise(
      json::parse(R"({"sensors": {"gps": {"position_noise_stddev_xy": 0, "position_noise_stddev_z": 10001,
          "velocity_noise_stddev": 10000}}})"));
  EXPECT_EQ(gps.position_noise_stddev_xy, 0.0);
  EXPECT_EQ(gps.position_noise_stddev_z, 0.5);
  EXPECT_EQ(gps.velocity_noise_stddev, 10000.0);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'position_noise_stddev_z' out of range (0..10000). Got: 10001. Using "
                                "default: 0.5"}));
}

// The second case's document holds exactly the member defaults, including negative z components,
// and must read back equal to MagnetometerParams{}.
TEST(SensorNoiseSections, MagnetometerVectorsAreClampedPerAxisAndAcceptNegativeComponents) {
  struct Case {
    const char* magnetometer;
    MagnetometerParams expected;
  };
  // Each expected value is listed as field, noise, bias, the reverse of the key order in the JSON.
  const std::vector<Case> cases = {
      {R"({"earth_magnetic_field": [25, -5, 40], "bias": [0.5, -0.5, 0], "noise_stddev": [0.1, 0.2, 0.3]})",
       {{25.0, -5.0, 40.0}, {0.1, 0.2, 0.3}, {0.5, -0.5, 0.0}}},
      {R"({"earth_magnetic_field": [21, 0, -45], "bias": [0.01, 0.02, -0.01], "noise_stddev": [0.05, 0.08, 0.12]})",
       MagnetometerParams{}},
      // Beyond the bounds each axis is clamped without a warning.
      {R"({"earth_magnetic_field": [150, -150, 0], "bias": [2, -2, 1], "noise_stddev": [-1, 5, 1]})",
       {{100.0, -100.0, 0.0}, {0.0, 1.0, 1.0}, {1.0, -1.0, 1.0}}},
  };
  // Every case must read with no warnings, including the out-of-bounds one: clamping each axis to
  // ±100 field, 0..1 noise and ±1 bias is silent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magnetometer);
    testing::SectionLog log;
    const json doc = json::parse(std::string(R"({"sensors": {"magnetometer": )") + c.magnetometer + "}}");
    EXPECT_EQ(readMagnetometer(doc), c.expected);
    EXPECT_TRUE(log.lines().empty());
  }
  testing::SectionLog log;
  // An empty magnetometer object gives key defaults that differ from the member ones, for example
  // a z of +45 rather than -45. Each missing vector warns with no value in the message.
  const MagnetometerParams keyDefaults = readMagnetometer(json::parse(R"({"sensors": {"magnetometer": {}}})"));
  EXPECT_EQ(keyDefaults.earth_magnetic_field, Eigen::Vector3d(21.0, 0.0, 45.0));
  EXPECT_EQ(keyDefaults.bias, Eigen::Vector3d(0.001, 0.001, 0.001));
  EXPECT_EQ(keyDefaults.noise_stddev, Eigen::Vector3d(0.03, 0.03, 0.03));
  EXPECT_EQ(log.lines(), (Lines{"Config key 'earth_magnetic_field' missing. Using default",
                                "Config key 'bias' missing. Using default",
                                "Config key 'noise_stddev' missing. Using default"}));
}

TEST(SensorNoiseSections, WritersRoundTripTheMemberDefaultsIncludingNegativeComponents) {
  // The start document has a gps object holding only its switch and an imu holding a plain number.
  // This tests whether the writers merge keys or replace the value.
  json doc = json::parse(R"({"sensors": {"gps": {"enabled": false}, "imu": 7}})");
  writeImuNoise(doc, ImuNoiseParams{});
  writeGpsNoise(doc, GpsNoiseParams{});
  writeMagnetometer(doc, MagnetometerParams{});
  // The writer adds noise keys to the existing gps object rather than replacing it.
  EXPECT_EQ(doc["sensors"]["gps"]["enabled"], false);  // kept beside the noise keys
  EXPECT_EQ(doc["sensors"]["magnetometer"]["earth_magnetic_field"], json::parse("[21.0, 0.0, -45.0]"));
  // Reading from the dumped text means the values must survive serialisation, not just stay in
  // memory.
  const json reread = json::parse(doc.dump());
  testing::SectionLog log;
  EXPECT_EQ(readImuNoise(reread), ImuNoiseParams{});
  EXPECT_EQ(readGpsNoise(reread), GpsNoiseParams{});
  EXPECT_EQ(readMagnetometer(reread), MagnetometerParams{});
  EXPECT_TRUE(log.lines().empty());
}

TEST(EstimatorSection, AbsentGivesSectionDefaultsSilently) {
  testing::SectionLog log;
  const EstimatorParams e = readEstimator(json::object());
  EXPECT_EQ(e, EstimatorParams{});
  EXPECT_EQ(e.initial_position_estimate, Eigen::Vector3d::Zero());
  // Entries 6 and 9 are stored in radians: 0.5235987755982988 is 30° and 0.008726646259971648 is
  // 0.5°.
  EXPECT_EQ(e.initial_uncertainty[6], 0.5235987755982988);
  EXPECT_EQ(e.initial_uncertainty[9], 0.008726646259971648);
  EXPECT_EQ(e.barometer, BarometerParams{});
  EXPECT_TRUE(log.lines().empty());
}

TEST(EstimatorSection, PresentSectionPinsTheEstimateHeight) {
  testing::SectionLog log;
  // The file's z of 3 is ignored and replaced by kZ0. x and y are taken as written.
  const EstimatorParams e = readEstimator(json::parse(R"({"estimator": {"initial_position_estimate": [1, 2, 3]}})"));
  EXPECT_EQ(e.initial_position_estimate, Eigen::Vector3d(1.0, 2.0, kZ0));
  // Its own sensors object is absent: the noise section defaults, silently.
  EXPECT_EQ(e.imu, ImuNoiseParams{});
  EXPECT_TRUE(log.lines().empty());

  // An estimator that is not an object makes the position key missing, but z is still pinned to
  // kZ0.
  const EstimatorParams missing = readEstimator(json::parse(R"({"estimator": 5})"));
  EXPECT_EQ(missing.initial_position_estimate, Eigen::Vector3d(0.0, 0.0, kZ0));
  EXPECT_EQ(log.lines(), (Lines{"Config key 'initial_position_estimate' missing. Using default"}));
}

TEST(EstimatorSection, ReadsItsOwnSensorCopies) {
  testing::SectionLog log;
  // The top-level imu gyro value 0.9 must not leak in, because the estimator reads only its nested
  // sensors object.
  const EstimatorParams e = readEstimator(json::parse(
      R"({"sensors": {"imu": {"gyro_noise_stddev": 0.9}},
          "estimator": {"initial_position_estimate": [0, 0, 0],
                        "sensors": {"imu": {"gyro_noise_stddev": 0.2}, "gps": {"velocity_noise_stddev": 3}}}})"));
  EXPECT_EQ(e.imu.gyro_noise_stddev, 0.2);
  EXPECT_EQ(e.gps.velocity_noise_stddev, 3.0);
  EXPECT_EQ(e.magnetometer, MagnetometerParams{});
  // The imu object lacks three keys and the gps object two. The absent magnetometer falls back to
  // its section defaults silently.
  EXPECT_EQ(log.lines().size(), 5u);  // the five keys its imu and gps objects lack
}

TEST(EstimatorSection, InitialUncertaintyTakesNumbersOnlyAndNeverWarns) {
  struct Case {
    const char* uncertainty;
    std::vector<std::pair<std::size_t, double>> changed;  // index, value in memory
  };
  // Only the first 15 entries are used, and entries 6–11 are converted from degrees to radians.
  // For example, 90 becomes 1.5707963267948966 and 1 becomes 0.017453292519943295. Non-numbers
  // keep the default, the trailing 99s are dropped, and an object or a number leaves all 15
  // defaults in place.
  const std::vector<Case> cases = {
      {"[1, 2]", {{0, 1.0}, {1, 2.0}}},
      {R"([1, "x", null, 4])", {{0, 1.0}, {3, 4.0}}},
      {"[0,0,0,0,0,0, 90]", {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}, {6, 1.5707963267948966}}},
      {"[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1, 99, 99]",
       {{0, 1.0}, {1, 1.0}, {2, 1.0}, {3, 1.0}, {4, 1.0}, {5, 1.0}, {6, 0.017453292519943295},
        {7, 0.017453292519943295}, {8, 0.017453292519943295}, {9, 0.017453292519943295},
        {10, 0.017453292519943295}, {11, 0.017453292519943295}, {12, 1.0}, {13, 1.0}, {14, 1.0}}},
      {R"({"a": 1})", {}},
      {"-5", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uncertainty);
    testing::SectionLog log;
    const json doc = json::parse(std::string(R"({"estimator": {"initial_position_estimate": [0, 0, 0],
        "initial_uncertainty": )") + c.uncertainty + "}}");
    // Starts from the member defaults and overwrites only the listed indices, so unlisted entries
    // must stay at their defaults.
    std::array<double, 15> expected = EstimatorParams{}.initial_uncertainty;
    for (const auto& [index, value] : c.changed) expected[index] = value;
    EXPECT_EQ(readEstimator(doc).initial_uncertainty, expected);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(EstimatorSection, WriterUsesDegreesAndReadsBack) {
  json doc;
  EstimatorParams e;
  e.initial_position_estimate = Eigen::Vector3d(3.0, -4.0, kZ0);
  // Index 7 is set to π/2 radians, which must be written as 90 degrees.
  e.initial_uncertainty[7] = 1.5707963267948966;
  writeEstimator(doc, e);
  // Degrees in the file (30° may be written as 30 or 29.999999999999996: both read back exactly).
  const json& written = doc["estimator"]["initial_uncertainty"];
  ASSERT_EQ(written.size(), 15u);
  EXPECT_EQ(written[7], 90.0);
  EXPECT_NEAR(written[6].get<double>(), 30.0, 1e-12);
  EXPECT_EQ(written[9], 0.5);
  // Entries outside 6–11 are written unconverted, for example 20 at index 0 and 0.1 at index 14.
  EXPECT_EQ(written[0], 20.0);
  EXPECT_EQ(written[14], 0.1);
  // The barometer parameters are not written, and the reader falls back to their defaults, so the
  // comparison below still holds.
  EXPECT_FALSE(doc["estimator"].contains("barometer"));
  EXPECT_TRUE(doc["estimator"]["sensors"]["magnetometer"].is_object());
  testing::SectionLog log;
  // e already carries kZ0 as its z, so the pinned height read back matches the written one
  // exactly.
  EXPECT_EQ(readEstimator(json::parse(doc.dump())), e);
  EXPECT_TRUE(log.lines().empty());
}

TEST(InitialStateSection, HeightComesFromTheBodyAndXYFromHomeWhenSet) {
  msg::DroneParameters drone;  // body height 0.1
  struct Case {
    const char* doc;
    std::optional<Eigen::Vector3d> home;
    Eigen::Vector3d expected;
    Lines warnings;
  };
  // Without a home position, x and y are clamped to ±200 and z is minus half the body height. With
  // a home position, x and y come from home and z gets kZ0 added, so -0.05 + -0.03 ≈ -0.08.
  const std::vector<Case> cases = {
      {R"({"initial_state": [5, 6, 7]})", std::nullopt, {5.0, 6.0, -0.05}, {}},
      {R"({"initial_state": [500, -600, 0]})", std::nullopt, {200.0, -200.0, -0.05}, {}},
      {R"({"initial_state": [5, 6, 7]})", Eigen::Vector3d(10.0, 20.0, 0.0), {10.0, 20.0, -0.07999999932944775}, {}},
      {"{}", std::nullopt, {0.0, 0.0, -0.05}, {"Config key 'initial_state' missing. Using default"}},
      {R"({"initial_state": [1, 2]})",
       std::nullopt,
       {0.0, 0.0, -0.05},
       {"Config key 'initial_state' not array of size 3. Using default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    testing::SectionLog log;
    const msg::DroneState state = readInitialState(json::parse(c.doc), drone, c.home);
    EXPECT_EQ(state.position, c.expected);
    // Only the position is read. Velocity, orientation and stamp always start at zero, identity
    // and 0.
    EXPECT_EQ(state.velocity, Eigen::Vector3d::Zero());
    EXPECT_EQ(state.orientation.coeffs(), Eigen::Quaterniond::Identity().coeffs());
    EXPECT_EQ(state.stamp, 0);
    EXPECT_EQ(log.lines(), c.warnings);
  }
  drone.body_dimensions = Eigen::Vector3d(1.0, 0.01, 0.5);
  // The z body dimension of 0.5 gives -0.25. The x and y dimensions play no part in the height.
  EXPECT_EQ(readInitialState(json::parse(R"({"initial_state": [0, 0, 0]})"), drone, std::nullopt).position.z(), -0.25);
}

TEST(InitialStateSection, WrittenPositionReadsBack) {
  msg::DroneState state;
  state.position = Eigen::Vector3d(12.5, -3.0, -0.05);
  json doc;
  writeInitialState(doc, state);
  // The writer stores the position exactly as held, with its negative z. Reading it back with the
  // default drone derives the same -0.05.
  EXPECT_EQ(doc["initial_state"], json::parse("[12.5, -3.0, -0.05]"));
  EXPECT_EQ(readInitialState(json::parse(doc.dump()), msg::DroneParameters{}, std::nullopt).position,
            state.position);
}

}  // namespace
}  // namespace aerovant
