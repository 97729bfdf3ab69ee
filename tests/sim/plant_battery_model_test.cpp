/*
 * Tests for BatteryModel. Each step(stamp, current) drains charge over the simulated gap since the
 * previous stamp, and gaps outside (0, 1 s] count as 1 ms. It then publishes a loaded voltage and
 * tracks the voltage extremes and the energy used.
 */
#include <gtest/gtest.h>

#include "sim/battery_model.hpp"

namespace aerovant::sim {
namespace {

TEST(PlantBatteryModel, FirstStepAtZeroUsesOneMillisecondAndPublishesNominalVoltage) {
  BatteryModel battery(5000.0, 11.1, 0.04);
  const msg::BatteryData& d = battery.step(0, 0.0);
  EXPECT_DOUBLE_EQ(d.voltage, 11.1);
  EXPECT_DOUBLE_EQ(d.current, 0.0);
  EXPECT_DOUBLE_EQ(d.soc, 100.0);
  EXPECT_DOUBLE_EQ(d.temperature, 25.0);
  EXPECT_DOUBLE_EQ(d.power, 0.0);
  EXPECT_EQ(d.stamp, 0);
}

TEST(PlantBatteryModel, DrainFollowsTheSimulatedGapBetweenSteps) {
  BatteryModel battery(5000.0, 11.1, 0.04);
  battery.step(0, 20.0);
  const double before = battery.remainingMah();
  battery.step(50025, 20.0);
  // 0.050025 s at 20 A is 1.0005 A·s; one A·s is 1/3.6 mAh, so about 0.278 mAh leaves.
  EXPECT_NEAR(before - battery.remainingMah(), 0.050025 * 20.0 / 3.6, 1e-12);
  EXPECT_NEAR(battery.data().power, 20.0 * battery.data().voltage, 1e-12);
}

struct GapCase {
  std::int64_t firstUs;
  std::int64_t secondUs;
  double integratedS;
};

class PlantBatteryGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(PlantBatteryGap, GapsOutsideOneSecondAreIntegratedAsOneMillisecond) {
  const GapCase& c = GetParam();
  BatteryModel battery(5000.0, 11.1, 0.04);
  battery.step(c.firstUs, 0.0);
  // Only this step carries current, so the drain is 10 mAh per integrated second: 10 mAh for the
  // full second, 0.01 mAh for the 1 ms fallback.
  battery.step(c.secondUs, 36.0);
  EXPECT_NEAR(5000.0 - battery.remainingMah(), c.integratedS * 36.0 / 3.6, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Gaps, PlantBatteryGap,
                         ::testing::Values(GapCase{0, 1000000, 1.0},        // exactly one second
                                           GapCase{0, 1000001, 0.001},      // just over
                                           GapCase{5000000, 5000000, 0.001},  // no time passed
                                           GapCase{5000000, 4000000, 0.001}));  // stamp ahead

TEST(PlantBatteryModel, VoltageSagsWithChargeAndLoad) {
  // The numbers fit nominal × (0.9 + 0.1 × charge) − resistance × current. Half charge gives
  // 10.545 − 0.4 = 10.145 V. At empty charge with 1 Ω and 40 A the result would be negative, and
  // it reads 0.
  EXPECT_NEAR(BatteryModel::terminalVoltage(11.1, 0.04, 0.5, 10.0), 10.145, 1e-12);
  EXPECT_NEAR(BatteryModel::terminalVoltage(11.1, 0.04, 0.0, 10.0), 0.9 * 11.1 - 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(BatteryModel::terminalVoltage(11.1, 1.0, 0.0, 40.0), 0.0);
}

TEST(PlantBatteryModel, AnEmptyBatteryStaysEmpty) {
  BatteryModel battery(50.0, 11.1, 0.04);
  std::int64_t t = 0;
  // At 40 A, 50 mAh lasts about 4.5 s; the later steps show the charge held at zero.
  for (int i = 0; i < 100; ++i, t += 1000000) battery.step(t, 40.0);
  EXPECT_DOUBLE_EQ(battery.remainingMah(), 0.0);
  EXPECT_DOUBLE_EQ(battery.data().soc, 0.0);
  EXPECT_NEAR(battery.data().voltage, 0.9 * 11.1 - 0.04 * 40.0, 1e-12);
}

TEST(PlantBatteryModel, ExtremesAndEnergyFollowThePublishedValues) {
  BatteryModel battery(5000.0, 11.1, 0.04);
  battery.step(0, 0.0);
  battery.step(100000, 0.0);
  EXPECT_DOUBLE_EQ(battery.minVoltageV(), 11.1);
  EXPECT_DOUBLE_EQ(battery.maxVoltageV(), 11.1);
  EXPECT_DOUBLE_EQ(battery.energyUsedWh(), 0.0);

  battery.step(200000, 10.0);
  const double loaded = battery.data().voltage;
  EXPECT_DOUBLE_EQ(battery.minVoltageV(), loaded);
  EXPECT_DOUBLE_EQ(battery.maxVoltageV(), 11.1);
  // Energy is current × the loaded voltage × 0.1 s, divided by 3600 to give watt-hours.
  EXPECT_NEAR(battery.energyUsedWh(), 10.0 * loaded * 0.1 / 3600.0, 1e-15);
}

}  // namespace
}  // namespace aerovant::sim
