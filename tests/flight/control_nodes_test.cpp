/*
 * Drives the flight nodes through a PlantHarness, publishing on topics, advancing the clock with
 * tick or runClock, and capturing outputs with Recorders. The Mixer node turns each
 * ControlCommands into one ActuatorCommands. The PIDController runs an outer position/velocity
 * pair and an inner attitude/rate pair, each at its own rate, and publishes only once it holds
 * both a state and a set point. The loiter behaviour captures a position and yaw and repeats them
 * as set points. The tests pin log order, clamping, choice of state source and loiter capture.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "msg/actuator_commands.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using test::PlantHarness;
using test::Recorder;

TEST(ControlMixerNode, OneActuatorCommandPerControlCommand) {
  PlantHarness h;
  // 14.715 N split four ways gives 3.67875 N and about 285.92 rad/s per motor, and the stamp
  // passes through unchanged.
  Mixer mixer(h.context, msg::DroneParameters{});
  Recorder<msg::ActuatorCommands> out(h, TopicKey::ActuatorCommands);
  msg::ControlCommands hover;
  hover.thrust = 14.715;
  hover.stamp = 3335;
  h.publish(TopicKey::ControlCommands, hover);
  ASSERT_EQ(out.size(), 1u);
  const msg::ActuatorCommands a = out.last();
  EXPECT_EQ(a.mode, msg::ActuatorMode::MotorThrust);
  EXPECT_EQ(a.stamp, 3335);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(a.motorThrusts[k], 3.67875, 1e-12);
    EXPECT_NEAR(a.motorSpeeds[k], 285.92, 0.01);
  }
}

// Sets only kp, the same on every axis, in proportional-only mode.
PIDGains proportional(double kp) {
  PIDGains g;
  g.kp = Eigen::Vector3d::Constant(kp);
  g.mode = msg::PIDMode::P;
  return g;
}

// Unit proportional gains on all four loops, reading the true DroneState rather than an estimate.
PIDController::Settings trueStateController() {
  PIDController::Settings s;
  s.controller.position = proportional(1.0);
  s.controller.velocity = proportional(1.0);
  s.controller.attitude = proportional(1.0);
  s.controller.ang_vel = proportional(1.0);
  s.useRealState = true;
  return s;
}

TEST(ControlPidControllerNode, StaysSilentUntilItHasBothStateAndSetPoint) {
  PlantHarness h;
  PIDController controller(h.context, trueStateController());
  Recorder<msg::PIDLog> logs(h, TopicKey::PIDLog);
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  h.publish(TopicKey::DroneState, msg::DroneState{});
  // A state alone, over 100 ms of clock, yields neither logs nor commands.
  h.runClock(0, 100000);
  EXPECT_EQ(logs.size(), 0u);
  EXPECT_EQ(commands.size(), 0u);
}

TEST(ControlPidControllerNode, OuterPairFirstThenInnerPairWithTheCommand) {
  PlantHarness h;
  PIDController controller(h.context, trueStateController());
  Recorder<msg::PIDLog> logs(h, TopicKey::PIDLog);
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  h.publish(TopicKey::DroneState, msg::DroneState{});
  h.publish(TopicKey::SetPoint, msg::Setpoint{});
  h.tick(0);
  // Both pairs are due at 0: position pair (subscribed first) then attitude pair.
  auto records = logs.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].loop, msg::PIDLoop::Pos);
  EXPECT_EQ(records[1].loop, msg::PIDLoop::Vel);
  EXPECT_EQ(records[2].loop, msg::PIDLoop::Att);
  EXPECT_EQ(records[3].loop, msg::PIDLoop::Rate);
  ASSERT_EQ(commands.size(), 1u);

  logs.clear();
  h.runClock(667, 10 * 667 + 1);  // attitude pair at 3335, position pair at 6670
  records = logs.records();
  // At 3335 the attitude and rate loops log. At 6670 position and velocity log before attitude and
  // rate, giving six logs and two more commands, one per inner-pair run.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].stamp, 3335);
  EXPECT_EQ(records[2].loop, msg::PIDLoop::Pos);
  EXPECT_EQ(records[2].stamp, 6670);
  EXPECT_EQ(commands.size(), 3u);
}

TEST(ControlPidControllerNode, HoverAtTheSetPointCommandsTheWeightAndNoTorque) {
  PlantHarness h;
  PIDController controller(h.context, trueStateController());
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  msg::DroneState state;
  state.position = Eigen::Vector3d(1, 2, -3);
  msg::Setpoint setpoint;
  setpoint.position = state.position;
  h.publish(TopicKey::DroneState, state);
  h.publish(TopicKey::SetPoint, setpoint);
  h.tick(0);
  ASSERT_EQ(commands.size(), 1u);
  // Zero position error under P-only gains leaves only weight compensation: thrust 1.5 * 9.81 N
  // and no torque.
  EXPECT_NEAR(commands.last().thrust, 1.5 * 9.81, 1e-12);
  EXPECT_TRUE(commands.last().torque.isZero(1e-15));
  EXPECT_EQ(commands.last().stamp, 0);
}

TEST(ControlPidControllerNode, ThrustAndTorqueStayWithinTheirLimits) {
  PlantHarness h;
  PIDController::Settings s = trueStateController();
  s.controller.position = proportional(100.0);
  s.controller.velocity = proportional(100.0);
  s.controller.ang_vel = proportional(100.0);
  PIDController controller(h.context, s);
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  msg::DroneState state;
  state.angularVelocity = Eigen::Vector3d(0.0, 0.0, 3.0);
  msg::Setpoint setpoint;
  setpoint.position = Eigen::Vector3d(0, 0, -100);  // far above
  h.publish(TopicKey::DroneState, state);
  h.publish(TopicKey::SetPoint, setpoint);
  h.tick(0);
  ASSERT_EQ(commands.size(), 1u);
  // A 100 m climb demand under gain 100 saturates thrust at 30 N, and the 3 rad/s yaw rate under
  // rate gain 100 drives the z torque to its -5 limit while x stays 0.
  EXPECT_DOUBLE_EQ(commands.last().thrust, 30.0);
  EXPECT_DOUBLE_EQ(commands.last().torque.z(), -5.0);  // clamped on z only
  EXPECT_DOUBLE_EQ(commands.last().torque.x(), 0.0);
}

TEST(ControlPidControllerNode, RateLoopIntegralStaysZeroInPidMode) {
  PlantHarness h;
  PIDController::Settings s = trueStateController();
  s.controller.ang_vel.mode = msg::PIDMode::PID;
  s.controller.ang_vel.ki = Eigen::Vector3d::Constant(5.0);
  s.controller.ang_vel.kd = Eigen::Vector3d::Constant(0.01);
  PIDController controller(h.context, s);
  Recorder<msg::PIDLog> logs(h, TopicKey::PIDLog);
  msg::DroneState state;
  state.angularVelocity = Eigen::Vector3d(0.2, -0.1, 0.3);
  h.publish(TopicKey::DroneState, state);
  h.publish(TopicKey::SetPoint, msg::Setpoint{});
  // Twenty milliseconds of clock with a constant rate error: the rate loop's integral term stays
  // zero in every log despite ki = 5, and the derivative term is zero because the error never
  // changes.
  h.runClock(0, 20000);
  bool sawDerivative = false;
  for (const msg::PIDLog& log : logs.records()) {
    if (log.loop != msg::PIDLoop::Rate) continue;
    EXPECT_TRUE(log.iTerm.isZero());
    sawDerivative = sawDerivative || !log.dTerm.isZero();
  }
  EXPECT_FALSE(sawDerivative);  // constant error: the raw derivative is zero every call
}

TEST(ControlPidControllerNode, WithTheEstimateItIgnoresTheTrueState) {
  PlantHarness h;
  PIDController::Settings s = trueStateController();
  s.useRealState = false;
  PIDController controller(h.context, s);
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  h.publish(TopicKey::DroneState, msg::DroneState{});
  h.publish(TopicKey::SetPoint, msg::Setpoint{});
  h.runClock(0, 10000);
  // With useRealState false, DroneState is not used as a state source, so no command appears until
  // a StateEstimate arrives.
  EXPECT_EQ(commands.size(), 0u);
  h.publish(TopicKey::StateEstimate, msg::StateEstimate{});
  h.runClock(10000, 20000);
  EXPECT_GT(commands.size(), 0u);
}

TEST(ControlPidControllerNode, PidCommandsAreTakenAndChangeNothing) {
  PlantHarness h;
  PIDController controller(h.context, trueStateController());
  Recorder<msg::PIDLog> logs(h, TopicKey::PIDLog);
  msg::DroneState state;
  state.position = Eigen::Vector3d(1, 0, 0);
  h.publish(TopicKey::DroneState, state);
  h.publish(TopicKey::SetPoint, msg::Setpoint{});
  msg::SimulationCommand retune;
  // Asks to set the position loop's P gain to 9 on all axes.
  retune.command = msg::PIDCmd{msg::PIDVectorCmd{msg::PIDLoop::Pos, msg::PIDVectorCmdType::P, {9.0, 9.0, 9.0}}};
  h.publish(TopicKey::SimCmd, retune);
  h.tick(0);
  // A position error of 0 - 1 = -1 under the original kp of 1 gives -1, so the retune is accepted
  // but the gains in use stay as constructed.
  EXPECT_DOUBLE_EQ(logs.records()[0].pTerm.x(), -1.0);
}


struct ControlLoiterNode : ::testing::Test {
  PlantHarness h;
  // With the first setting of 10 the node steps once per 100000 µs: on the 667 µs clock it claims
  // ticks 0, 150 * 667 = 100050 and 200100. With no FlightStatus published it already emits set
  // points.
  LoiterBehaviour loiter{h.context, LoiterBehaviour::Settings{10, true}};
  Recorder<msg::Setpoint> setpoints{h, TopicKey::SetPoint};

  void stateAt(const Eigen::Vector3d& position, double yawRad) {
    msg::DroneState s;
    s.position = position;
    // A nonzero velocity that the set point must not copy.
    s.velocity = Eigen::Vector3d(2, 0, 0);
    s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(yawRad, Eigen::Vector3d::UnitZ()));
    h.publish(TopicKey::DroneState, s);
  }
  void mode(msg::FlightMode m) {
    msg::FlightStatus status;
    status.mode = m;
    h.publish(TopicKey::FlightStatus, status);
  }
};

TEST_F(ControlLoiterNode, CapturesTheFirstPositionAndHoldsItWhileInLoiter) {
  stateAt({3, 4, -5}, 0.5);
  h.tick(0);
  stateAt({13, 4, -5}, 1.0);  // drifting does not move the target
  // From 667 up to 300000 the node steps at 100050 and 200100, adding two set points that all hold
  // the first captured position and yaw.
  h.runClock(667, 300000);
  const auto records = setpoints.records();
  ASSERT_EQ(records.size(), 3u);
  for (const msg::Setpoint& sp : records) {
    EXPECT_EQ(sp.position, Eigen::Vector3d(3, 4, -5));
    EXPECT_TRUE(sp.velocity.isZero());
    EXPECT_TRUE(sp.acceleration.isZero());
    EXPECT_NEAR(sp.yaw, 0.5, 1e-12);
  }
  EXPECT_EQ(records[1].stamp, 150 * 667);
}

TEST_F(ControlLoiterNode, SilentInOtherModesAndRecapturesOnReturn) {
  h.tick(0);  // no state yet: the origin with yaw 0
  ASSERT_EQ(setpoints.size(), 1u);
  EXPECT_TRUE(setpoints.last().position.isZero());
  for (msg::FlightMode m : {msg::FlightMode::WaypointFollow, msg::FlightMode::ReturnToHome, msg::FlightMode::Land,
                            msg::FlightMode::Disarm}) {
    mode(m);
    // In each non-loiter mode, ticks from 100000 toward 300000 in 100000 µs steps publish nothing.
    h.runClock(100000, 300000, 100000);
  }
  EXPECT_EQ(setpoints.size(), 1u);
  stateAt({-1, 2, -3}, -2.0);
  mode(msg::FlightMode::Loiter);
  // Back in loiter, the node captures the latest state again rather than keeping the old origin
  // target.
  h.tick(400000);
  ASSERT_EQ(setpoints.size(), 2u);
  EXPECT_EQ(setpoints.last().position, Eigen::Vector3d(-1, 2, -3));
  EXPECT_NEAR(setpoints.last().yaw, -2.0, 1e-12);
}

}  // namespace
}  // namespace aerovant::sim
