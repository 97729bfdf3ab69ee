/*
 * Builds the simulation and flight nodes from a Context rooted in a temporary directory, editing
 * its configuration before any node exists and checking what the nodes take from it. The fixture
 * creates that directory before each test and removes it after. One edited configuration drives
 * the environment's wind, the dynamics and the other nodes. A single synchronous clock tick shows
 * the configured wind reaching the published state, and a zero mass makes building the dynamics
 * throw.
 */
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "core/publisher.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "sim/actuator.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"

namespace aerovant::sim {
namespace {

// A fresh working root per test, removed afterwards.
class PlantContext : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name depends only on the run's random seed, so the tests of one pass share a directory;
    // removing it in TearDown keeps each test's files from reaching the next.
    std::mt19937 engine(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()) + 17u);
    root_ = std::filesystem::temp_directory_path() / ("aerovant-plant-" + std::to_string(engine()));
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_F(PlantContext, NodesTakeTheirSectionsFromTheConfiguration) {
  Context context(root_);
  WindRegion north;
  north.type = msg::WindFieldType::Constant;
  north.shape = msg::RegionShape::Sphere;
  north.position = Eigen::Vector3d(0, 0, -5);
  north.size = Eigen::Vector3d(20, 0, 0);
  north.constant_wind = Eigen::Vector3d(5, 0, 0);
  // These edits come before any node is built, because the nodes below are given only the context
  // and take their sections from context.config.
  context.config.windRegions() = {north};
  context.config.initialState().position = Eigen::Vector3d(0, 0, -5);
  context.config.drone().use_quadratic_drag = true;

  Environment environment(context, context.config);
  EXPECT_EQ(environment.name(), "Environment");
  EXPECT_EQ(environment.getWindField().getWind(Eigen::Vector3d(0, 0, -5), 0.0), Eigen::Vector3d(5, 0, 0));

  DynamicSimulator dynamics(context, &environment);
  BatterySystem battery(context);
  PIDController controller(context);
  Mixer mixer(context);
  Actuator actuator(context);
  LoiterBehaviour loiter(context);
  EXPECT_EQ(dynamics.name(), "DynamicSimulator");
  EXPECT_EQ(battery.name(), "BatteryManager");
  EXPECT_EQ(controller.name(), "Controller");
  EXPECT_EQ(mixer.name(), "Mixer");
  EXPECT_EQ(actuator.name(), "Actuator");
  EXPECT_EQ(loiter.name(), "LoiterBehaviour");

  msg::DroneState last;
  Subscriber<msg::DroneState> states(context, &environment, TopicKey::DroneState);
  states.subscribeSync([&last](const Message<msg::DroneState>& m) { last = m.get(); });
  Publisher<long long> clock(context, &environment, TopicKey::SimTime);
  // The subscription is synchronous, so when publish returns the dynamics has stepped once and
  // last holds its state stamped 0, already pushed by the wind.
  clock.publish(Message<long long>(0));
  // Falling from rest inside the region, the wind blows it north.
  EXPECT_NEAR(last.acceleration.x(), 0.459375 / 1.5, 1e-3);
  EXPECT_EQ(last.stamp, 0);
}

TEST_F(PlantContext, AZeroMassIsRefusedWhenTheDynamicsIsBuilt) {
  Context context(root_);
  context.config.drone().mass = 0.0;
  EXPECT_THROW(DynamicSimulator(context, nullptr), exceptions::ConfigurationException);
}

}  // namespace
}  // namespace aerovant::sim
