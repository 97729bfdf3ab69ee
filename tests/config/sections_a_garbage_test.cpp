/*
 * Exercises every section reader with documents where each key holds unusable data, or where the
 * sections or the whole document are not objects. documentOf builds a document that puts one value
 * under every key the readers look for. expectKeyDefaults then states what each reader must give
 * in that case. For the key-level readers, that means falling back to per-key defaults, which
 * differ from the member defaults. Each test creates a testing::SectionLog before reading, so it
 * can count or compare the warning lines the readers emit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/battery_section.hpp"
#include "config/sections/estimator_section.hpp"
#include "config/sections/general_section.hpp"
#include "config/sections/initial_state_section.hpp"
#include "config/sections/monitor_section.hpp"
#include "config/sections/rate_section.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "config/sections/sensors_enabled_section.hpp"
#include "config/sections/wind_regions_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

// Every key of every section holds `value`.
json documentOf(const json& value) {
  // Builds an object in which each listed key holds the captured value, so one call fills a whole
  // section with the same garbage.
  auto object = [&](std::initializer_list<const char*> keys) {
    json o = json::object();
    for (const char* k : keys) o[k] = value;
    return o;
  };
  json imu = object({"enabled", "gyro_noise_stddev", "gyro_random_walk_noise_stddev", "accel_noise_stddev",
                     "accel_random_walk_noise_stddev"});
  json gps = object({"enabled", "position_noise_stddev_xy", "position_noise_stddev_z", "velocity_noise_stddev"});
  json mag = object({"enabled", "earth_magnetic_field", "bias", "noise_stddev"});
  // The same sensors object is used at top level and inside the estimator, so the estimator's own
  // sensor copies get the garbage as well.
  json sensors = {{"imu", imu}, {"gps", gps}, {"magnetometer", mag}};
  json estimator = object({"initial_position_estimate", "initial_uncertainty"});
  estimator["sensors"] = sensors;
  // Region-level keys and the nested params object are all filled, so every wind field falls back
  // to its key default.
  json region = object({"type", "shape", "position", "size"});
  region["params"] = object({"constant_wind", "gradient_base_speed", "gradient_slope", "gusty_base_speed",
                             "gusty_amplitude", "gusty_frequency", "gusty_direction", "swirl_strength", "swirl_decay",
                             "turbulent_scale_x", "turbulent_scale_y", "turbulent_scale_z", "turbulent_time_scale_x",
                             "turbulent_time_scale_y", "turbulent_time_scale_z", "combo_turbulence_factor",
                             "combo_swirl_factor"});
  // initial_state holds the value directly rather than an object, because its reader expects a
  // three-element array at that key.
  return {
      {"general", object({"central_thread_number", "gui_enabled", "sim_time_based", "sim_time", "use_real_state",
                          "monitor", "sensor_seed"})},
      {"rate", object({"dynamics", "pos_controller", "att_controller", "actuator", "gps", "imu", "magnetometer",
                       "battery", "monitor", "trajectory", "waypoint_behaviour", "loiter_behaviour", "rtl_behaviour",
                       "land_behaviour", "flight_manager"})},
      {"monitor", object({"battery_failsafe_soc", "battery_emergency_soc", "max_gps_tolerance", "max_imu_tolerance",
                          "max_mag_tolerance", "max_actuator_tolerance"})},
      {"battery", object({"capacity", "nominal_voltage", "internal_resistance"})},
      {"sensors", sensors},
      {"estimator", estimator},
      {"initial_state", value},
      {"wind_regions", json::array({region})},
  };
}

// What each reader gives when every key of a present section is unusable.
void expectKeyDefaults(const json& doc) {
  // General key defaults are not the member defaults: a missing sim_time becomes 60 s, stored as
  // 60'000'000 µs, and use_real_state becomes false.
  GeneralParams general;
  general.sim_time = 60'000'000;
  general.use_real_state = false;
  EXPECT_EQ(readGeneral(doc), general);
  EXPECT_EQ(readRate(doc), RateParams{});
  EXPECT_EQ(readSensorsEnabled(doc), SensorsEnabled{});
  MonitorParams monitor;
  // Three tolerances fall back to 0.5 s, which is 500'000 µs. The others are left at their member
  // values.
  monitor.max_gps_tolerance = 500'000;
  monitor.max_mag_tolerance = 500'000;
  monitor.max_actuator_tolerance = 500'000;
  EXPECT_EQ(readMonitor(doc), monitor);
  EXPECT_EQ(readBattery(doc), BatteryParams{});
  const ImuNoiseParams imu{0.001, 0.01, 1e-05, 0.0005};
  const GpsNoiseParams gps{};
  const MagnetometerParams mag{{21.0, 0.0, 45.0}, {0.03, 0.03, 0.03}, {0.001, 0.001, 0.001}};
  EXPECT_EQ(readImuNoise(doc), imu);
  EXPECT_EQ(readGpsNoise(doc), gps);
  EXPECT_EQ(readMagnetometer(doc), mag);
  EstimatorParams estimator;
  estimator.imu = imu;
  estimator.gps = gps;
  estimator.magnetometer = mag;
  // The estimate's z is pinned to kGroundOffsetZ even though its key holds garbage. Only x and y
  // fall back to zero.
  estimator.initial_position_estimate = Eigen::Vector3d(0.0, 0.0, kGroundOffsetZ);
  EXPECT_EQ(readEstimator(doc), estimator);
  // With the default drone, the start height is -0.05, half the 0.1 body height below zero.
  EXPECT_EQ(readInitialState(doc, msg::DroneParameters{}, std::nullopt).position, Eigen::Vector3d(0.0, 0.0, -0.05));
  const auto regions = readWindRegions(doc);
  // The document holds one region, so exactly one must come back. ASSERT stops the test before
  // regions[0] is read out of bounds.
  ASSERT_EQ(regions.size(), 1u);
  WindRegion region;
  // Only constant_wind and gusty_direction have non-zero key defaults. Every other wind parameter
  // is expected to be zero.
  region.constant_wind = Eigen::Vector3d(1.0, 1.0, 1.0);
  region.gusty_direction = Eigen::Vector3d(1.0, 0.0, 0.0);
  region.gradient_base_speed = region.gradient_slope = region.gusty_base_speed = region.gusty_amplitude = 0.0;
  region.gusty_frequency = region.swirl_strength = region.swirl_decay = 0.0;
  region.turbulent_scale_x = region.turbulent_scale_y = region.turbulent_scale_z = 0.0;
  region.turbulent_time_scale_x = region.turbulent_time_scale_y = region.turbulent_time_scale_z = 0.0;
  region.combo_turbulence_factor = region.combo_swirl_factor = 0.0;
  EXPECT_EQ(regions[0], region);
}

TEST(SectionsGarbage, EveryKeyOfTheWrongTypeLoadsAsKeyDefaultsWithWarnings) {
  // The four-element array is also the wrong size for the three-vector keys and for initial_state,
  // so it takes the same fallback path as the scalars.
  for (const json& value : {json("text"), json(nullptr), json::array({"a", "b", "c", "d"}), json::object({{"a", 1}}),
                            json::array()}) {
    SCOPED_TRACE(value.dump());
    testing::SectionLog log;
    // The readers must absorb type errors themselves. A throw out of any reader would fail this
    // line.
    EXPECT_NO_THROW(expectKeyDefaults(documentOf(value)));
    // Every one of these values must produce at least one warning.
    EXPECT_FALSE(log.lines().empty());
  }
}

TEST(SectionsGarbage, SectionsThatAreNotObjectsCountEveryKeyMissing) {
  // general is the exception: not an object gives its section defaults silently.
  testing::SectionLog log;
  // Each section here is a non-object of a different kind. The log is shared, so the counts below
  // accumulate across the reads.
  const json doc = json::parse(R"({"general": [1], "rate": [1], "monitor": "x", "battery": 3, "sensors": []})");
  EXPECT_EQ(readGeneral(doc), GeneralParams{});
  EXPECT_EQ(log.lines().size(), 0u);
  EXPECT_EQ(readRate(doc), RateParams{});
  // All 15 rate keys warn as missing.
  EXPECT_EQ(log.lines().size(), 15u);
  readMonitor(doc);
  // Six monitor keys add 6, giving 21.
  EXPECT_EQ(log.lines().size(), 21u);
  readBattery(doc);
  // Three battery keys add 3, giving 24.
  EXPECT_EQ(log.lines().size(), 24u);
  EXPECT_EQ(readSensorsEnabled(doc), SensorsEnabled{});
  EXPECT_EQ(readImuNoise(doc), ImuNoiseParams{});
  // A sensors array adds no lines: both the switch reader and the IMU noise reader fall back
  // silently.
  EXPECT_EQ(log.lines().size(), 24u);
}

TEST(SectionsGarbage, NonObjectDocumentsGiveSectionDefaults) {
  // Each text parses to a valid JSON value that is not an object, so no section can be looked up
  // in it.
  for (const char* text : {"null", "[]", "\"config\"", "12", "false"}) {
    SCOPED_TRACE(text);
    const json doc = json::parse(text);
    testing::SectionLog log;
    EXPECT_EQ(readGeneral(doc), GeneralParams{});
    EXPECT_EQ(readRate(doc), RateParams{});
    EXPECT_EQ(readMonitor(doc), MonitorParams{});
    EXPECT_EQ(readBattery(doc), BatteryParams{});
    EXPECT_EQ(readSensorsEnabled(doc), SensorsEnabled{});
    EXPECT_EQ(readImuNoise(doc), ImuNoiseParams{});
    EXPECT_EQ(readGpsNoise(doc), GpsNoiseParams{});
    EXPECT_EQ(readMagnetometer(doc), MagnetometerParams{});
    EXPECT_EQ(readEstimator(doc), EstimatorParams{});
    EXPECT_TRUE(readWindRegions(doc).empty());
    // Only the sensors, wind-region and initial-state readers warn about an absent section.
    readInitialState(doc, msg::DroneParameters{}, std::nullopt);
    // Three lines in total, one from each of those three readers.
    EXPECT_EQ(log.lines().size(), 3u);
  }
}

}  // namespace
}  // namespace aerovant
