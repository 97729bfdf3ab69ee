#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/units.hpp"
#include "sim/motor_model.hpp"

namespace aerovant::sim {
namespace {

struct LagCase {
  double dtS;
  double tauS;
  double gain;
};

class PlantMotorLagGain : public ::testing::TestWithParam<LagCase> {};

TEST_P(PlantMotorLagGain, GainIsTheRatioAndNeverAboveOne) {
  const LagCase& c = GetParam();
  EXPECT_DOUBLE_EQ(motorLagGain(c.dtS, c.tauS), c.gain);
}

INSTANTIATE_TEST_SUITE_P(Rates, PlantMotorLagGain,
                         ::testing::Values(LagCase{0.002, 0.02, 0.1},     // defaults
                                           LagCase{0.001, 0.001, 1.0},    // exactly one
                                           LagCase{0.01, 0.001, 1.0},     // 100 Hz, fastest motor
                                           LagCase{1.0, 0.001, 1.0},      // 1 Hz, fastest motor
                                           LagCase{0.001, 1.0, 0.001}));  // slowest motor

// The step period is the one every clock-driven node takes for its rate; a rate of 0 (never in a
// configuration) is one second, not an infinite step.
TEST(PlantMotorModel, StepPeriodIsTheNodesRatePeriod) {
  const msg::DroneParameters drone;
  for (const std::uint64_t rateHz : {std::uint64_t{500}, std::uint64_t{300}, std::uint64_t{1}, std::uint64_t{0}}) {
    EXPECT_EQ(motorModelConstants(drone, rateHz).dtS, ratePeriodS(rateHz)) << rateHz << " Hz";
  }
  EXPECT_EQ(motorModelConstants(drone, 0).dtS, 1.0);
}

TEST(PlantMotorModel, SpeedCoversATenthOfTheGapPerStepWithTheDefaults) {
  const MotorModelConstants c;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  const Eigen::Vector4d desired = desiredSpeedsFromThrusts(Eigen::Vector4d::Constant(3.67875), c.thrustCoefficient,
                                                           c.maxMotorSpeedRadS);
  EXPECT_NEAR(desired[0], 285.92, 0.01);
  stepMotors(c, states, desired, 12.0, MotorNoise{});
  EXPECT_NEAR(m.speeds[0], 0.1 * desired[0], 1e-9);
  stepMotors(c, states, desired, 12.0, MotorNoise{});
  EXPECT_NEAR(m.speeds[0], desired[0] - 0.81 * desired[0], 1e-9);
}

TEST(PlantMotorModel, SlowRateWithFastMotorReachesTheTargetWithoutOvershoot) {
  MotorModelConstants c;
  c.dtS = 1.0;  // actuator rate 1 Hz
  c.motorTimeConstantS = 0.001;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  const Eigen::Vector4d desired(300.0, 200.0, 100.0, 0.0);
  for (int i = 0; i < 20; ++i) {
    stepMotors(c, states, desired, 12.0, MotorNoise{});
    for (int k = 0; k < 4; ++k) {
      ASSERT_DOUBLE_EQ(m.speeds[k], desired[k]) << "step " << i << " motor " << k;
    }
  }
}

TEST(PlantMotorModel, IdleMotorsDrawTheCompensatedNoLoadCurrent) {
  const MotorModelConstants c;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  stepMotors(c, states, Eigen::Vector4d::Zero(), 12.0, MotorNoise{});
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(m.speeds[k], 0.0);
    EXPECT_NEAR(m.voltages[k], 11.9, 1e-12);
    EXPECT_NEAR(m.currents[k], 0.5 * 11.1 / 11.9, 1e-9);
    EXPECT_FALSE(m.failed[k]);
  }
  // Temperature rises from ambient toward 25 + 8 * 0.1 * I^2 and never passes it.
  for (int i = 0; i < 200000; ++i) stepMotors(c, states, Eigen::Vector4d::Zero(), 12.0, MotorNoise{});
  EXPECT_GT(m.temperatures[0], 25.1);
  EXPECT_LT(m.temperatures[0], 25.0 + 8.0 * 0.1 * 0.47 * 0.47);
}

TEST(PlantMotorModel, LowSupplyCutsTheMotorOffAndItRestartsThroughTheLag) {
  const MotorModelConstants c;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  const Eigen::Vector4d desired = Eigen::Vector4d::Constant(280.0);
  for (int i = 0; i < 50; ++i) stepMotors(c, states, desired, 12.0, MotorNoise{});
  ASSERT_GT(m.speeds[0], 250.0);

  // 9.05 V less the wiring drop of the running current and the ESC drop is below 9 V.
  stepMotors(c, states, desired, 9.05, MotorNoise{});
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(m.failed[k]);
    EXPECT_DOUBLE_EQ(m.speeds[k], 0.0);
    EXPECT_DOUBLE_EQ(m.currents[k], 0.0);
    EXPECT_DOUBLE_EQ(m.voltages[k], 0.0);
  }
  // With no current the supply is 9.15 - 0.1 V, above the cut-off: the motor runs again from rest.
  stepMotors(c, states, desired, 9.15, MotorNoise{});
  EXPECT_FALSE(m.failed[0]);
  EXPECT_NEAR(m.speeds[0], 28.0, 1e-9);
  EXPECT_NEAR(m.voltages[0], 9.05, 1e-12);
}

TEST(PlantMotorModel, TemperatureStopsAtTheEscLimitAndTheMotorKeepsRunning) {
  MotorModelConstants c;
  c.thermalTimeConstantS = 1.0;
  c.motorResistanceOhm = 0.5;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  // Full thrust draws the maximum current: heating far above the ESC limit.
  const Eigen::Vector4d desired = Eigen::Vector4d::Constant(4000.0);
  for (int i = 0; i < 5000; ++i) stepMotors(c, states, desired, 12.0, MotorNoise{});
  EXPECT_DOUBLE_EQ(m.temperatures[0], c.escMaxTemperatureC);
  EXPECT_DOUBLE_EQ(m.currents[0], c.maxCurrentA);
  EXPECT_FALSE(m.failed[0]);
  EXPECT_GT(m.speeds[0], 3000.0);
}

TEST(PlantMotorModel, NoiseIsAddedPerMotorAndCurrentsStayClamped) {
  const MotorModelConstants c;
  MotorStates states = restingMotors(c);
  msg::ActuatorFeedback& m = states.feedback;
  MotorNoise noise;
  noise.temperatureC = Eigen::Vector4d(1.0, 0.0, 0.0, 0.0);
  noise.voltageV = Eigen::Vector4d(0.0, 0.5, 0.0, 0.0);
  noise.currentA = Eigen::Vector4d(0.0, 0.0, -5.0, 50.0);
  stepMotors(c, states, Eigen::Vector4d::Zero(), 12.0, noise);
  EXPECT_NEAR(m.temperatures[0], 26.0, 1e-12);
  EXPECT_DOUBLE_EQ(states.temperaturesC[0], 25.0);
  EXPECT_NEAR(m.voltages[1], 12.4, 1e-12);
  EXPECT_DOUBLE_EQ(m.currents[2], c.minCurrentA);
  EXPECT_DOUBLE_EQ(m.currents[3], c.maxCurrentA);
}

// A lasting offset on the temperature sensor is the worst case for accumulation: after 40 s of
// hover the model is exactly the noiseless one and each reading is off by its offset only.
TEST(PlantMotorModel, TemperatureNoiseStaysInTheReading) {
  const MotorModelConstants c;
  MotorStates noisy = restingMotors(c);
  MotorStates quiet = restingMotors(c);
  MotorNoise noise;
  noise.temperatureC = Eigen::Vector4d(2.0, -2.0, 0.5, 1.0);
  const Eigen::Vector4d hover = desiredSpeedsFromThrusts(Eigen::Vector4d::Constant(3.67875), c.thrustCoefficient,
                                                         c.maxMotorSpeedRadS);
  for (int i = 0; i < 20000; ++i) {
    stepMotors(c, noisy, hover, 12.0, noise);
    stepMotors(c, quiet, hover, 12.0, MotorNoise{});
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(noisy.temperaturesC[k], quiet.temperaturesC[k]) << k;
    EXPECT_NEAR(noisy.feedback.temperatures[k] - quiet.feedback.temperatures[k], noise.temperatureC[k], 1e-12) << k;
    // Hover current heats the motor well above ambient, far from the ESC limit.
    EXPECT_GT(quiet.temperaturesC[k], 30.0);
    EXPECT_LT(quiet.temperaturesC[k], 40.0);
  }
  // A reading below ambient is what the sensor says; only the model is held at ambient or above.
  MotorStates cold = restingMotors(c);
  stepMotors(c, cold, Eigen::Vector4d::Zero(), 12.0, noise);
  EXPECT_LT(cold.feedback.temperatures[1], c.ambientTemperatureC);
  EXPECT_GE(cold.temperaturesC[1], c.ambientTemperatureC);
}

TEST(PlantMotorModel, ThrustsBecomeSpeedsWithinTheMotorLimit) {
  const Eigen::Vector4d speeds = desiredSpeedsFromThrusts(Eigen::Vector4d(-1.0, 0.0, 4.5e-5 * 100.0 * 100.0, 1e6),
                                                          4.5e-5, 8000.0);
  EXPECT_DOUBLE_EQ(speeds[0], 0.0);
  EXPECT_DOUBLE_EQ(speeds[1], 0.0);
  EXPECT_NEAR(speeds[2], 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(speeds[3], 8000.0);
}

}  // namespace
}  // namespace aerovant::sim
