#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/exceptions.hpp"
#include "core/log_capture.hpp"
#include "core/sim_report.hpp"
#include "msg/node_request.hpp"
#include "msg/actuator_commands.hpp"
#include "sim/actuator.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/plant_harness.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::sim {
namespace {

using test::PlantHarness;
using test::Recorder;

DynamicSimulator::Settings hoveringAt(double altitudeM) {
  DynamicSimulator::Settings s;
  s.initialState.position = Eigen::Vector3d(0.0, 0.0, -altitudeM);
  return s;
}

msg::ActuatorFeedback allMotorsAt(double speed) {
  msg::ActuatorFeedback f;
  f.speeds = Eigen::Vector4d::Constant(speed);
  return f;
}

// This is the rotor speed at which four rotors, each giving 4.5e-5 times speed squared, together
// carry 1.5 * 9.81. That is 14.715 / 4 = 3.67875 per rotor, then 3.67875 / 4.5e-5 = 81750, whose
// root is about 285.92.
const double kHoverSpeed = std::sqrt(1.5 * 9.81 / (4.0 * 4.5e-5));

TEST(PlantDynamicSimulatorNode, StepsAtItsRateOnTheClockAndIntegratesItsNominalPeriod) {
  PlantHarness h;
  DynamicSimulator::Settings s;
  // With drag off and no feedback yet, the body falls freely, so the velocity is exactly g times
  // the integrated time.
  s.drone.use_quadratic_drag = false;
  s.initialState.position = Eigen::Vector3d(0, 0, -100);
  DynamicSimulator dynamics(h.context, nullptr, s);
  Recorder<msg::DroneState> states(h, TopicKey::DroneState);
  h.runClock(0, 10 * 667);
  const auto records = states.records();
  // Ticks fall at 0, 667, ..., 6003. At 500 Hz a step runs on the first tick at or past each 2 ms
  // period, so only every third tick publishes.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].stamp, 0);
  EXPECT_EQ(records[1].stamp, 2001);
  EXPECT_EQ(records[2].stamp, 4002);
  EXPECT_EQ(records[3].stamp, 6003);
  // Four steps of 2 ms each, whatever the clock gaps.
  EXPECT_NEAR(records[3].velocity.z(), 9.81 * 0.008, 1e-12);
  EXPECT_NEAR(records[3].acceleration.z(), 9.81, 1e-12);
}

TEST(PlantDynamicSimulatorNode, TakesRotorSpeedsFromTheLatestFeedback) {
  PlantHarness h;
  DynamicSimulator dynamics(h.context, nullptr, hoveringAt(10.0));
  Recorder<msg::DroneState> states(h, TopicKey::DroneState);
  // The feedback arrives before the first tick, so every step already uses hover speeds and the 2
  // s run should leave the altitude unchanged and the acceleration at zero.
  h.publish(TopicKey::ActuatorFeedback, allMotorsAt(kHoverSpeed));
  h.runClock(0, 2000000);
  const msg::DroneState last = states.last();
  EXPECT_NEAR(last.position.z(), -10.0, 1e-6);
  EXPECT_NEAR(last.acceleration.norm(), 0.0, 1e-9);
}

TEST(PlantDynamicSimulatorNode, ARefusedMassLeavesNoNodeBehind) {
  PlantHarness h;
  DynamicSimulator::Settings s;
  s.drone.mass = 0.0;
  EXPECT_THROW(DynamicSimulator(h.context, nullptr, s), exceptions::ConfigurationException);
  Recorder<msg::DroneState> states(h, TopicKey::DroneState);
  // The failed constructor must not leave a subscription on the clock: no state appears on any of
  // these ticks.
  h.runClock(0, 10000);
  EXPECT_EQ(states.size(), 0u);
}

// A body far lighter than the step can integrate is refused when the node is built, with the
// minimum and its reason; the configuration's range alone (above 0) lets 1e-300 kg through.
TEST(PlantDynamicSimulatorNode, AMassTooSmallForTheStepIsRefusedWithItsMinimum) {
  PlantHarness h;
  DynamicSimulator::Settings s;
  s.drone.mass = 1e-300;
  try {
    DynamicSimulator dynamics(h.context, nullptr, s);
    FAIL() << "a mass of 1e-300 kg was accepted";
  } catch (const exceptions::ConfigurationException& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("mass"), std::string::npos) << text;
    EXPECT_NE(text.find("500 Hz"), std::string::npos) << text;
    EXPECT_NE(text.find("drag"), std::string::npos) << text;
  }
}

// Rotor speeds that are not numbers make the integrated state non-finite: the node publishes
// no such state, says so once at error level, asks the simulator to stop, and steps no more.
TEST(PlantDynamicSimulatorNode, ANonFiniteStateStopsTheRunInsteadOfBeingPublished) {
  PlantHarness h;
  DynamicSimulator dynamics(h.context, nullptr, hoveringAt(10.0));
  Recorder<msg::DroneState> states(h, TopicKey::DroneState);
  Recorder<NodeRequest> requests(h, TopicKey::NodeRequest);
  aerovant::testing::LogCapture capture(spdlog::level::err);
  h.publish(TopicKey::ActuatorFeedback, allMotorsAt(kHoverSpeed));
  // Ticks below 6003 reach the steps at 0, 2001 and 4002, giving three finite states and no stop
  // request yet.
  h.runClock(0, 3 * 2001);
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(requests.records().empty());
  EXPECT_FALSE(dynamics.stateDiverged());

  h.publish(TopicKey::ActuatorFeedback, allMotorsAt(std::numeric_limits<double>::quiet_NaN()));
  // The NaN speeds reach the step at 6003, the time quoted in the log line; the later ticks bring
  // no further step, state, request or log line.
  h.runClock(3 * 2001, 10 * 2001);
  EXPECT_EQ(states.size(), 3u);
  for (const msg::DroneState& state : states.records()) {
    EXPECT_TRUE(state.position.allFinite() && state.velocity.allFinite() && state.acceleration.allFinite());
  }
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.last(), NodeRequest::Stop);
  EXPECT_TRUE(dynamics.stateDiverged());
  EXPECT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.count("error|[DynamicSimulator] The vehicle state is no longer finite at 6003 us; stopping the run, "
                          "which has no valid results."),
            1u);
}

TEST(PlantDynamicSimulatorNode, WindRegionPushesAlongTheWindInsideAndNotOutside) {
  std::vector<WindRegion> regions(1);
  regions[0].type = msg::WindFieldType::Constant;
  regions[0].shape = msg::RegionShape::Box;
  // The box is centred at depth 10 with size 20, so the start at its centre is inside and the
  // start 50 along x is outside.
  regions[0].position = Eigen::Vector3d(0, 0, -10);
  regions[0].size = Eigen::Vector3d(20, 20, 20);
  regions[0].constant_wind = Eigen::Vector3d(0, 5, 0);  // eastward
  const WindField field(regions);

  struct Case {
    Eigen::Vector3d start;
    bool pushed;
  };
  for (const Case& c : {Case{{0, 0, -10}, true}, Case{{50, 0, -10}, false}}) {
    PlantHarness h;
    DynamicSimulator::Settings s;
    s.initialState.position = c.start;
    DynamicSimulator dynamics(h.context, &field, s);
    Recorder<msg::DroneState> states(h, TopicKey::DroneState);
    h.publish(TopicKey::ActuatorFeedback, allMotorsAt(kHoverSpeed));
    h.runClock(0, 1000000);
    // The first state, taken from rest before any lateral speed builds up, shows the wind force
    // alone; times 1.5 it must match 0.459375.
    const msg::DroneState first = states.records().front();
    const msg::DroneState last = states.last();
    if (c.pushed) {
      EXPECT_NEAR(first.acceleration.y() * 1.5, 0.459375, 1e-3);
      EXPECT_GT(last.velocity.y(), 0.1);
      EXPECT_NEAR(last.velocity.x(), 0.0, 1e-12);
    } else {
      // Outside the region the hover balance leaves no lateral force, so the y speed and position
      // stay exactly at their start.
      EXPECT_DOUBLE_EQ(last.velocity.y(), 0.0);
      EXPECT_DOUBLE_EQ(last.position.y(), c.start.y());
    }
  }
}

Actuator::Settings quietActuator() {
  Actuator::Settings s;
  s.drone.actuator.current_sensor_noise = 0.0;
  s.drone.actuator.temperature_sensor_noise = 0.0;
  s.drone.actuator.voltage_sensor_noise = 0.0;
  return s;
}

TEST(PlantActuatorNode, WithoutCommandOrBatteryItIdlesOnTwelveVolts) {
  PlantHarness h;
  Actuator actuator(h.context, quietActuator());
  Recorder<msg::ActuatorFeedback> feedback(h, TopicKey::ActuatorFeedback);
  h.runClock(0, 5 * 667);
  const auto records = feedback.records();
  // Five ticks (0 to 2668) give steps at 0 and 2001 only. With no battery status the supply is 12
  // V, and 11.9 V and the idle current 0.5 * 11.1 / 11.9 are what the motor model gives at rest.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].stamp, 2001);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(records[0].speeds[k], 0.0);
    EXPECT_NEAR(records[0].voltages[k], 11.9, 1e-12);
    EXPECT_NEAR(records[0].currents[k], 0.5 * 11.1 / 11.9, 1e-9);
    EXPECT_DOUBLE_EQ(records[0].temperatures[k], 25.0);
  }
}

TEST(PlantActuatorNode, FollowsThrustAndSpeedCommandsAndSkipsAnUnknownMode) {
  PlantHarness h;
  Actuator actuator(h.context, quietActuator());
  Recorder<msg::ActuatorFeedback> feedback(h, TopicKey::ActuatorFeedback);

  msg::ActuatorCommands thrust;
  thrust.mode = msg::ActuatorMode::MotorThrust;
  thrust.motorThrusts = Eigen::Vector4d::Constant(3.67875);
  h.publish(TopicKey::ActuatorCommands, thrust);
  h.tick(0);
  // A thrust of 3.67875 per motor maps to a target near 285.92, and the default lag gain of 0.1
  // covers a tenth of the gap from rest, about 28.592.
  EXPECT_NEAR(feedback.last().speeds[0], 28.592, 1e-3);

  msg::ActuatorCommands speed;
  speed.mode = msg::ActuatorMode::MotorSpeed;
  speed.motorSpeeds = Eigen::Vector4d(-100.0, 9000.0, 0.0, 0.0);  // followed unclamped
  h.publish(TopicKey::ActuatorCommands, speed);
  h.tick(2001);
  // Speed commands reach the lag unclamped, so the second step moves a tenth of the way from
  // 28.592 toward -100 and toward 9000.
  EXPECT_NEAR(feedback.last().speeds[0], 28.592 + 0.1 * (-100.0 - 28.592), 1e-3);
  EXPECT_NEAR(feedback.last().speeds[1], 28.592 + 0.1 * (9000.0 - 28.592), 1e-3);

  msg::ActuatorCommands unknown;
  unknown.mode = static_cast<msg::ActuatorMode>(2);
  h.publish(TopicKey::ActuatorCommands, unknown);
  // An unknown mode makes the node skip its step, so the tick at 4002, which would otherwise
  // publish, adds no feedback.
  const std::size_t before = feedback.size();
  h.tick(4002);
  EXPECT_EQ(feedback.size(), before);
}

TEST(PlantActuatorNode, BatteryVoltageBelowTheCutoffStopsTheMotors) {
  PlantHarness h;
  Actuator actuator(h.context, quietActuator());
  Recorder<msg::ActuatorFeedback> feedback(h, TopicKey::ActuatorFeedback);
  msg::BatteryData low;
  // 8.5 V is below the supply cut-off the motor model checks, so every motor reports failed with
  // zero voltage on the first step.
  low.voltage = 8.5;
  h.publish(TopicKey::BatteryStatus, low);
  h.tick(0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(feedback.last().failed[k]);
    EXPECT_DOUBLE_EQ(feedback.last().voltages[k], 0.0);
  }
}

struct Spread {
  double mean = 0.0;
  double stddev = 0.0;
};

// Computes the sample mean and the standard deviation with the n - 1 divisor, which needs at least
// two values; the caller's size assertion runs before either call.
Spread spreadOf(const std::vector<double>& values) {
  Spread s;
  for (double v : values) s.mean += v;
  s.mean /= static_cast<double>(values.size());
  for (double v : values) s.stddev += (v - s.mean) * (v - s.mean);
  s.stddev = std::sqrt(s.stddev / static_cast<double>(values.size() - 1));
  return s;
}

// Idle motors on 12 V with the default sensor noise and a 1 s thermal time constant, so the
// model settles within the run: the reported values scatter around the model's own by the
// configured deviations, and the temperature noise does not accumulate in the model.
TEST(PlantActuatorNode, SensorNoiseScattersTheReportsAroundTheModel) {
  PlantHarness h;
  Actuator::Settings s;  // default deviations: 0.5 °C, 0.01 V, 0.02 A
  s.drone.actuator.motor_thermal_time_constant = 1.0;
  Actuator actuator(h.context, s);
  std::vector<double> temperatures, voltages, currents;
  Subscriber<msg::ActuatorFeedback> in(h.context, &h.owner, TopicKey::ActuatorFeedback);
  in.subscribeSync([&](const Message<msg::ActuatorFeedback>& m) {
    // Samples are kept only after 5 s, five of the 1 s thermal time constants. At 500 Hz the
    // remaining 7 s give about 3500 records, or 14000 values per quantity, above the asserted
    // 10000.
    if (m.get().stamp < 5'000'000) return;  // five thermal time constants to settle
    for (int k = 0; k < 4; ++k) {
      temperatures.push_back(m.get().temperatures[k]);
      voltages.push_back(m.get().voltages[k]);
      currents.push_back(m.get().currents[k]);
    }
  });
  h.runClock(0, 12'000'000);
  in.unsubscribe();
  ASSERT_GT(temperatures.size(), 10000u);

  // Settled model: 25 + R_th * R_m * E[I^2], the idle current 0.5 * 11.1 / 11.9 A with 0.02 A noise.
  const double idleA = 0.5 * 11.1 / 11.9;
  // The mean heating uses E[I^2] = mean^2 + variance, so the current noise adds 0.02^2: 25 + 0.8 *
  // (0.2175 + 0.0004), about 25.174.
  const double modelC = 25.0 + 8.0 * 0.1 * (idleA * idleA + 0.02 * 0.02);
  const Spread t = spreadOf(temperatures);
  EXPECT_NEAR(t.mean, modelC, 0.05);
  EXPECT_NEAR(t.stddev, 0.5, 0.05);
  const Spread v = spreadOf(voltages);
  // The voltage sits below 12 by the idle current times 0.02 and by a further 0.1, about 11.8907
  // in all.
  EXPECT_NEAR(v.mean, 12.0 - idleA * 0.02 - 0.1, 0.002);
  EXPECT_NEAR(v.stddev, 0.01, 0.001);
  const Spread i = spreadOf(currents);
  EXPECT_NEAR(i.mean, idleA, 0.002);
  EXPECT_NEAR(i.stddev, 0.02, 0.002);
}

TEST(PlantBatterySystemNode, DrainsWithTheMotorCurrentsAndReportsAtTheEnd) {
  PlantHarness h;
  BatterySystem battery(h.context, BatterySystem::Settings{});
  Recorder<msg::BatteryData> status(h, TopicKey::BatteryStatus);
  Recorder<SimReportCmd> reports(h, TopicKey::SimReport);

  h.tick(0);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_DOUBLE_EQ(status.last().voltage, 11.1);
  EXPECT_DOUBLE_EQ(status.last().soc, 100.0);

  msg::ActuatorFeedback feedback;
  feedback.currents = Eigen::Vector4d::Constant(5.0);
  h.publish(TopicKey::ActuatorFeedback, feedback);
  // At 20 Hz the next step is due 50000 us after the first. The first tick at or past it is 75 *
  // 667 = 50025, and the four 5 A motor currents sum to 20 A.
  h.runClock(667, 75 * 667 + 1);  // the next 20 Hz step falls at 75 ticks
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status.last().stamp, 50025);
  EXPECT_DOUBLE_EQ(status.last().current, 20.0);

  h.publish(TopicKey::SimReport, SimReportCmd{});
  std::vector<SimReportCmd> answers;
  // The recorder also sees the request the harness itself published, so only answers of the report
  // kind are kept.
  for (const SimReportCmd& r : reports.records()) {
    if (r.kind == SimReportCmd::kReport) answers.push_back(r);
  }
  ASSERT_EQ(answers.size(), 1u);
  const SimReportCmd& answer = answers[0];
  EXPECT_EQ(answer.nodeType, NodeType::BatteryManager);
  const nlohmann::json& doc = answer.report->document;
  EXPECT_EQ(doc["module"], "BatteryManager");
  EXPECT_DOUBLE_EQ(doc["initial_battery_mAh"].get<double>(), 5000.0);
  // 20 A drawn over the 0.050025 s between the two steps is 1.0005 A s, which divided by 3.6 is
  // about 0.2779 mAh taken off the 5000.
  EXPECT_NEAR(doc["remaining_battery_mAh"].get<double>(), 5000.0 - 0.050025 * 20.0 / 3.6, 1e-9);
  EXPECT_DOUBLE_EQ(doc["voltage_max_V"].get<double>(), 11.1);
  EXPECT_LT(doc["voltage_min_V"].get<double>(), 11.1);
  EXPECT_GT(doc["total_energy_Wh"].get<double>(), 0.0);
  EXPECT_NEAR(doc["soc_used"].get<double>() + doc["remaining_soc"].get<double>(), 100.0, 1e-12);
  for (const char* key : {"initial_battery_mAh", "remaining_battery_mAh", "remaining_soc", "soc_used",
                          "total_energy_Wh", "voltage_min_V", "voltage_max_V"}) {
    EXPECT_TRUE(doc[key].is_number_float()) << key;
  }
}

}  // namespace
}  // namespace aerovant::sim
