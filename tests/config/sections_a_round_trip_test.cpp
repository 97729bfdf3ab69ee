#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "config/config.hpp"
#include "config/config_document.hpp"
#include "config/config_parameters.hpp"
#include "config/sections/estimator_section.hpp"
#include "config/sections/flight_manager_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

// Write as a file would hold it (text, 4-space indent), then read.
ConfigParameters throughFile(const ConfigParameters& parameters) {
  const std::string text = buildConfigDocument(MissionMetadata{}, parameters).dump(4);
  return parseConfigParameters(json::parse(text));
}

TEST(ConfigRoundTrip, BuiltInConfigurationReadsBackEqual) {
  testing::SectionLog log;
  const ConfigParameters builtIn = builtInParameters();
  ConfigParameters value = builtIn;
  for (int cycle = 0; cycle < 3; ++cycle) {
    value = throughFile(value);
    EXPECT_TRUE(value == builtIn) << "cycle " << cycle;
  }
  // Beyond what operator== looks at: the return-to-launch behaviour comes back too.
  EXPECT_EQ(value.mission.rtl_behaviour, builtIn.mission.rtl_behaviour);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(ConfigRoundTrip, EditedValuesOfEverySectionReadBackEqual) {
  ConfigParameters p = builtInParameters();
  p.general.central_thread_number = 3;
  p.general.sim_time = 123'456'789;
  p.general.sensor_seed = 999;
  p.general.gui_enabled = false;
  p.rate.imu = 250;
  p.rate.flight_manager = 100;
  p.sensorsEnabled.gps = false;
  p.monitor.max_imu_tolerance = 7'000;
  p.monitor.max_actuator_tolerance = 100'001;
  p.monitor.battery_failsafe_soc = 33.3;
  p.battery.internal_resistance = 0.07;
  p.imu.accel_random_walk_noise_stddev = 3e-7;
  p.gps.position_noise_stddev_z = 2.5;
  p.magnetometer.earth_magnetic_field = Eigen::Vector3d(-20.5, 3.25, -44.0);
  p.magnetometer.bias = Eigen::Vector3d(-0.5, 0.0, -1.0);
  p.estimator.initial_position_estimate = Eigen::Vector3d(5.0, -6.0, kGroundOffsetZ);
  p.estimator.initial_uncertainty[6] = 0.3;
  p.estimator.initial_uncertainty[11] = 1e-4;
  p.estimator.magnetometer.bias.z() = -0.25;
  WindRegion region;
  region.type = msg::WindFieldType::Turbulent;
  region.shape = msg::RegionShape::Cylinder;
  region.position = Eigen::Vector3d(12.0, -40.0, -3.0);
  region.gusty_direction = Eigen::Vector3d(0.0, 0.6, 0.8);
  region.constant_wind = Eigen::Vector3d(4.0, 0.0, 1.5);
  p.windRegions = {region, region};
  p.windRegions[1].type = msg::WindFieldType::Gusty;
  testing::SectionLog log;
  const ConfigParameters back = throughFile(p);
  EXPECT_TRUE(back == p);
  EXPECT_EQ(back.general, p.general);
  EXPECT_EQ(back.monitor, p.monitor);
  EXPECT_EQ(back.magnetometer, p.magnetometer);
  EXPECT_EQ(back.estimator, p.estimator);
  EXPECT_EQ(back.windRegions, p.windRegions);
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// The member-default block (what a Config holds before any load) through a file. These sections
// read back exactly; the pinned exceptions are listed in the second test.
TEST(ConfigRoundTrip, MemberDefaultSectionsReadBackEqual) {
  const ConfigParameters defaults;
  const ConfigParameters back = throughFile(defaults);
  EXPECT_EQ(back.general, defaults.general);  // a time limit of 0 stays 0
  EXPECT_EQ(back.rate, defaults.rate);
  EXPECT_EQ(back.sensorsEnabled, defaults.sensorsEnabled);
  EXPECT_EQ(back.monitor, defaults.monitor);  // 50 000 µs and 100 000 µs survive
  EXPECT_EQ(back.battery, defaults.battery);
  EXPECT_EQ(back.imu, defaults.imu);
  EXPECT_EQ(back.gps, defaults.gps);
  EXPECT_EQ(back.magnetometer, defaults.magnetometer);  // negative z of field and bias kept
  EXPECT_EQ(back.barometer, defaults.barometer);
  EXPECT_EQ(back.windRegions, defaults.windRegions);
  EXPECT_EQ(back.drone, defaults.drone);
  EXPECT_TRUE(back.controller == defaults.controller);
  EXPECT_EQ(back.estimator.initial_uncertainty, defaults.estimator.initial_uncertainty);
  EXPECT_EQ(back.estimator.imu, defaults.estimator.imu);
  EXPECT_EQ(back.estimator.magnetometer, defaults.estimator.magnetometer);
}

TEST(ConfigRoundTrip, MemberDefaultsPinnedByTheReaders) {
  const ConfigParameters defaults;
  const ConfigParameters back = throughFile(defaults);
  // Heights are derived on reading, never taken from the file.
  EXPECT_EQ(back.estimator.initial_position_estimate, Eigen::Vector3d(0.0, 0.0, kGroundOffsetZ));
  EXPECT_EQ(back.initialState.position, Eigen::Vector3d(0.0, 0.0, -0.05));
  // A mission always has waypoints: an empty list reads back as the built-in mission.
  EXPECT_EQ(back.mission.waypoints.size(), 3u);
  // Reading starts from the built-in rules: empty lists come back as the built-in policy rules
  // and the locked built-in event rules.
  EXPECT_EQ(back.flightManager.rules, builtInPolicyRules());
  ASSERT_FALSE(back.flightManager.event_rules.empty());
  for (const EventRule& rule : back.flightManager.event_rules) EXPECT_TRUE(rule.locked);
  // Everything else equal once those are taken as read.
  ConfigParameters expected = defaults;
  expected.estimator.initial_position_estimate = back.estimator.initial_position_estimate;
  expected.initialState.position = back.initialState.position;
  expected.mission.waypoints = back.mission.waypoints;
  expected.flightManager = back.flightManager;
  EXPECT_TRUE(back == expected);
  // From then on the block is stable.
  EXPECT_TRUE(throughFile(back) == back);
}

}  // namespace
}  // namespace aerovant
