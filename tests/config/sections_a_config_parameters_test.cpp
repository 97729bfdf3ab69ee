/*
 * Checks equality and copying of ConfigParameters, the block holding every section's settings. A
 * default block equals another default block, and each listed field change must make the two
 * differ in both operand orders. Loop run-time state, the return-to-launch behaviour and waypoint
 * ids are left out of the comparison, and waypoint positions match within a relative tolerance.
 * Lists compare by length and order and doubles by ==, so NaN makes a block unequal even to
 * itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "config/config_parameters.hpp"

namespace aerovant {
namespace {

// Fixes the acceptance radius, so tests vary only position and id.
msg::Waypoint waypointAt(double x, double y, double z, std::uint32_t id = 0) {
  msg::Waypoint w;
  w.position = Eigen::Vector3d(x, y, z);
  w.acceptance_radius = 0.2;
  w.id = id;
  return w;
}

TEST(ConfigParametersBlock, MemberDefaults) {
  const ConfigParameters p;
  EXPECT_TRUE(p.flightManager.rules.empty());
  EXPECT_TRUE(p.flightManager.event_rules.empty());
  EXPECT_TRUE(p.mission.waypoints.empty());
  EXPECT_TRUE(p.windRegions.empty());
  EXPECT_EQ(p.barometer, BarometerParams{});
  // The estimator's barometer settings start out equal to the sensor's own.
  EXPECT_EQ(p.estimator.barometer, p.barometer);
  EXPECT_EQ(p.barometer.sea_level_pressure, 101325.0);
  EXPECT_EQ(p.initialState.position, Eigen::Vector3d::Zero());
  EXPECT_EQ(p.initialState.orientation.w(), 1.0);
  EXPECT_EQ(p.magnetometer.earth_magnetic_field.z(), -45.0);
  EXPECT_EQ(p.general.sensor_seed, 42u);
  EXPECT_EQ(p, ConfigParameters{});
}

// One change per section (and per kind of field); each must make the blocks differ.
TEST(ConfigParametersBlock, EveryComparedFieldTakesPart) {
  // Each change moves one field off its default, so a field the operator skips leaves the pair
  // equal and fails the named case.
  const std::vector<std::pair<std::string, std::function<void(ConfigParameters&)>>> changes = {
      {"policy rule", [](ConfigParameters& p) { p.flightManager.rules.emplace_back(); }},
      {"event rule", [](ConfigParameters& p) { p.flightManager.event_rules.emplace_back(); }},
      {"gps required", [](ConfigParameters& p) { p.flightManager.gps_required = true; }},
      {"monitor", [](ConfigParameters& p) { p.monitor.max_imu_tolerance += 1; }},
      {"drone", [](ConfigParameters& p) { p.drone.mass = 1.6; }},
      {"actuator", [](ConfigParameters& p) { p.drone.actuator.esc_max_temp = 121.0; }},
      {"controller gain", [](ConfigParameters& p) { p.controller.attitude.kd.y() = 0.5; }},
      {"controller tau", [](ConfigParameters& p) { p.controller.ang_vel.tau = 0.2; }},
      {"controller mode", [](ConfigParameters& p) { p.controller.position.mode = msg::PIDMode::PID; }},
      {"waypoint added", [](ConfigParameters& p) { p.mission.waypoints.push_back(waypointAt(1, 2, -3)); }},
      {"waypoint behaviour", [](ConfigParameters& p) { p.mission.waypoint_behaviour.clearance_margin = 0.6; }},
      {"initial position", [](ConfigParameters& p) { p.initialState.position.z() = -0.05; }},
      {"initial stamp", [](ConfigParameters& p) { p.initialState.stamp = 1; }},
      {"initial orientation", [](ConfigParameters& p) { p.initialState.orientation.x() = 0.1; }},
      {"imu", [](ConfigParameters& p) { p.imu.gyro_noise_stddev = 0.002; }},
      {"gps", [](ConfigParameters& p) { p.gps.velocity_noise_stddev = 2.0; }},
      {"magnetometer", [](ConfigParameters& p) { p.magnetometer.bias.z() = 0.0; }},
      {"barometer", [](ConfigParameters& p) { p.barometer.low_pass_enabled = false; }},
      {"battery", [](ConfigParameters& p) { p.battery.capacity = 4000.0; }},
      {"estimator uncertainty", [](ConfigParameters& p) { p.estimator.initial_uncertainty[14] = 0.2; }},
      {"estimator barometer", [](ConfigParameters& p) { p.estimator.barometer.resolution = 1.0; }},
      {"estimator mag", [](ConfigParameters& p) { p.estimator.magnetometer.noise_stddev.x() = 0.0; }},
      {"rate", [](ConfigParameters& p) { p.rate.land_behaviour = 11; }},
      {"barometer rate", [](ConfigParameters& p) { p.rate.barometer = 11; }},
      {"sensor switch", [](ConfigParameters& p) { p.sensorsEnabled.barometer = false; }},
      {"wind region", [](ConfigParameters& p) { p.windRegions.emplace_back(); }},
      {"general", [](ConfigParameters& p) { p.general.sim_time = 1; }},
  };
  for (const auto& [name, change] : changes) {
    ConfigParameters changed;
    change(changed);
    EXPECT_FALSE(changed == ConfigParameters{}) << name;
    // Both operand orders are checked, so an operator that is not symmetric is caught.
    EXPECT_FALSE(ConfigParameters{} == changed) << name;
  }
}

TEST(ConfigParametersBlock, WhatIsNotCompared) {
  ConfigParameters a;
  a.mission.waypoints = {waypointAt(100, 0, 0, 3)};
  ConfigParameters b = a;
  // Run-time state of a loop.
  b.controller.velocity.integral = Eigen::Vector3d(1, 2, 3);
  b.controller.velocity.initialized = true;
  // The return-to-launch behaviour.
  b.mission.rtl_behaviour.home_position = Eigen::Vector3d(1, 2, 3);
  b.mission.rtl_behaviour.nominal_speed = 9.0;
  b.mission.rtl_behaviour.mode = msg::TrajectoryStrategy::Placeholder;
  // Waypoint ids, and positions within the relative tolerance.
  b.mission.waypoints[0].id = 7;
  // 100.00005 differs from 100 by 5e-7 of its value, inside the relative tolerance, so the blocks
  // still compare equal.
  b.mission.waypoints[0].position.x() = 100.00005;
  EXPECT_TRUE(a == b);
}

TEST(ConfigParametersBlock, WaypointAndListRules) {
  ConfigParameters a;
  ConfigParameters b;
  a.mission.waypoints = {waypointAt(0, 0, 0)};
  // Even 1e-9 counts here, because a tolerance relative to a zero position leaves no room.
  b.mission.waypoints = {waypointAt(0, 0, 1e-9)};
  EXPECT_FALSE(a == b);
  b.mission.waypoints = {waypointAt(0, 0, 0), waypointAt(1, 0, 0)};
  EXPECT_FALSE(a == b);

  WindRegion first;
  WindRegion second;
  second.type = msg::WindFieldType::Swirl;
  a.windRegions = {first, second};
  b = a;
  EXPECT_TRUE(a == b);
  // The same regions in swapped order differ, so wind regions compare position by position.
  b.windRegions = {second, first};
  EXPECT_FALSE(a == b);
}

TEST(ConfigParametersBlock, FloatingPointIsComparedExactly) {
  ConfigParameters a;
  ConfigParameters b;
  a.battery.internal_resistance = 0.0;
  b.battery.internal_resistance = -0.0;
  // 0.0 and -0.0 are equal under ==, while NaN equals nothing, itself included, as a == a shows
  // for the whole block.
  EXPECT_TRUE(a == b);
  a.battery.internal_resistance = std::numeric_limits<double>::quiet_NaN();
  b.battery.internal_resistance = a.battery.internal_resistance;
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(a == a);
}

TEST(ConfigParametersBlock, CopiesOwnTheirSequences) {
  auto source = std::make_unique<ConfigParameters>();
  source->flightManager.rules.resize(2);
  source->flightManager.event_rules.resize(3);
  source->mission.waypoints = {waypointAt(1, 1, -1), waypointAt(2, 2, -2)};
  source->windRegions.resize(4);
  const ConfigParameters copy = *source;
  ConfigParameters assigned;
  assigned = *source;
  // Destroying the source before the checks shows that both the copy and the assigned block hold
  // their own elements.
  source.reset();
  for (const ConfigParameters* p : std::vector<const ConfigParameters*>{&copy, &assigned}) {
    EXPECT_EQ(p->flightManager.rules.size(), 2u);
    EXPECT_EQ(p->flightManager.event_rules.size(), 3u);
    EXPECT_EQ(p->mission.waypoints.size(), 2u);
    EXPECT_EQ(p->windRegions.size(), 4u);
  }
  ConfigParameters self = copy;
  const ConfigParameters& alias = self;
  // Self-assignment through a reference must leave the block equal to what it was.
  self = alias;
  EXPECT_TRUE(self == copy);
}

}  // namespace
}  // namespace aerovant
