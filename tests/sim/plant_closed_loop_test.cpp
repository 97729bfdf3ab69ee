#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "msg/frames.hpp"
#include "sim/actuator.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/plant_harness.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::sim {
namespace {

using test::PlantHarness;
using test::Recorder;

// The plant and control nodes of a run flying on the true state, built in the simulator's order,
// clocked straight from the test without pacing.
struct ClosedLoop {
  ClosedLoop(const Eigen::Vector3d& start, bool withLoiter, const WindField* wind = nullptr) {
    const ConfigParameters params = builtInParameters();
    DynamicSimulator::Settings dynamics;
    dynamics.drone = params.drone;
    dynamics.initialState.position = start;
    dynamics.rateHz = params.rate.dynamics;
    plant = std::make_unique<DynamicSimulator>(h.context, wind, dynamics);
    battery = std::make_unique<BatterySystem>(h.context, BatterySystem::Settings{params.battery, params.rate.battery});
    PIDController::Settings control;
    control.controller = params.controller;
    control.drone = params.drone;
    control.useRealState = true;
    control.positionRateHz = params.rate.pos_controller;
    control.attitudeRateHz = params.rate.att_controller;
    controller = std::make_unique<PIDController>(h.context, control);
    mixer = std::make_unique<Mixer>(h.context, params.drone);
    actuator = std::make_unique<Actuator>(h.context, Actuator::Settings{params.drone, params.rate.actuator});
    if (withLoiter) {
      loiter = std::make_unique<LoiterBehaviour>(h.context,
                                                 LoiterBehaviour::Settings{params.rate.loiter_behaviour, true});
    }
  }

  // Runs the clock for durationS; returns the largest distance from the reference seen on the way.
  double fly(double durationS, const Eigen::Vector3d& reference) {
    double worst = 0.0;
    const long long end = clockUs + static_cast<long long>(durationS * 1e6);
    for (; clockUs < end; clockUs += 667) {
      h.tick(clockUs);
      if (states.size() > 0) worst = std::max(worst, (states.last().position - reference).norm());
    }
    return worst;
  }

  PlantHarness h;
  Recorder<msg::DroneState> states{h, TopicKey::DroneState};
  std::unique_ptr<DynamicSimulator> plant;
  std::unique_ptr<BatterySystem> battery;
  std::unique_ptr<PIDController> controller;
  std::unique_ptr<Mixer> mixer;
  std::unique_ptr<Actuator> actuator;
  std::unique_ptr<LoiterBehaviour> loiter;
  long long clockUs = 0;
};

double tiltOf(const Eigen::Quaterniond& q) { return std::acos(std::clamp((q * Eigen::Vector3d::UnitZ()).z(), -1.0, 1.0)); }

TEST(PlantClosedLoop, OnTheGroundInLoiterTheVehicleHoldsItsPosition) {
  ClosedLoop loop(Eigen::Vector3d(2.0, -3.0, 0.0), true);
  const double worst = loop.fly(10.0, Eigen::Vector3d(2.0, -3.0, -0.05));
  const msg::DroneState last = loop.states.last();
  EXPECT_LT(worst, 0.05);
  EXPECT_NEAR(last.position.z(), -0.05, 0.02);
  EXPECT_LT(last.velocity.norm(), 0.01);
  EXPECT_LT(tiltOf(last.orientation), 0.01);
}

TEST(PlantClosedLoop, LoiterInASteadyWindHoldsWithASmallDownwindOffset) {
  std::vector<WindRegion> regions(1);
  regions[0].type = msg::WindFieldType::Constant;
  regions[0].shape = msg::RegionShape::Sphere;
  regions[0].position = Eigen::Vector3d(0, 0, -4);
  regions[0].size = Eigen::Vector3d(40, 0, 0);
  regions[0].constant_wind = Eigen::Vector3d(0, 3, 0);  // 3 m/s toward east
  const WindField field(regions);
  ClosedLoop loop(Eigen::Vector3d(0, 0, -4), true, &field);
  loop.fly(20.0, Eigen::Vector3d(0, 0, -4));
  const msg::DroneState last = loop.states.last();
  // Proportional loops leave drag / (m kp kv) of offset: about 4 cm downwind.
  EXPECT_GT(last.position.y(), 0.01);
  EXPECT_LT(last.position.y(), 0.1);
  EXPECT_NEAR(last.position.x(), 0.0, 0.01);
  EXPECT_LT(last.velocity.norm(), 0.01);
  // Leaning into the wind: thrust (along body -z) pushes west, so body z leans east.
  EXPECT_GT(tiltOf(last.orientation), 0.005);
  EXPECT_GT((last.orientation * Eigen::Vector3d::UnitZ()).y(), 0.0);
}

struct SettleCase {
  const char* name;
  Eigen::Vector3d start;
  Eigen::Vector3d target;
  double yawRad;
  double excursionM;  // how far beyond the start distance the path may stray
};

class PlantClosedLoopSettle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(PlantClosedLoopSettle, ReachesASetPointAFewMetresAwayAndStaysThere) {
  const SettleCase& c = GetParam();
  ClosedLoop loop(c.start, false);
  msg::Setpoint setpoint;
  setpoint.position = c.target;
  setpoint.yaw = c.yawRad;
  loop.h.publish(TopicKey::SetPoint, setpoint);

  const double distance = (c.target - c.start).norm();
  const double worst = loop.fly(15.0, c.target);
  double maxTilt = 0.0;
  double maxSpeed = 0.0;
  for (const msg::DroneState& s : loop.states.records()) {
    ASSERT_TRUE(s.position.allFinite() && s.orientation.coeffs().allFinite());
    maxTilt = std::max(maxTilt, tiltOf(s.orientation));
    maxSpeed = std::max(maxSpeed, s.velocity.norm());
  }
  const msg::DroneState last = loop.states.last();
  // Settled: within 5 cm, nearly still, level, on heading; never further out than where it began.
  EXPECT_LT((last.position - c.target).norm(), 0.05);
  EXPECT_LT(last.velocity.norm(), 0.05);
  EXPECT_LT(tiltOf(last.orientation), 0.02);
  const double yawError = std::remainder(yawOf(last.orientation) - c.yawRad, 2.0 * M_PI);
  EXPECT_LT(std::abs(yawError), 0.02);
  EXPECT_LE(worst, distance + c.excursionM);
  // The tilt cap bounds the desired attitude; the vehicle overshoots it a little but never nears flipping.
  EXPECT_LT(maxTilt, 1.22);
  EXPECT_LT(maxSpeed, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PlantClosedLoopSettle,
    ::testing::Values(SettleCase{"TakeOffToThreeMetres", {0, 0, 0}, {0, 0, -3}, 0.0, 0.05},
                      SettleCase{"SideStepNorthEast", {0, 0, -5}, {3, 2, -5}, 0.0, 0.05},
                      SettleCase{"ClimbAndTurn", {1, 1, -2}, {-2, 3, -6}, 1.2, 0.05},
                      SettleCase{"DescendToLowHover", {0, 0, -6}, {1, -1, -1}, -0.6, 0.05},
                      // A large heading step saturates the motors for a while: the vehicle sags, then recovers.
                      SettleCase{"TurnAroundInPlace", {0, 0, -6}, {0, 0, -6}, -2.5, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant::sim
