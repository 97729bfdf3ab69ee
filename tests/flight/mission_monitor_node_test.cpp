/*
 * Drives a SystemMonitor through the test plant harness and checks the MonitorStatus records it
 * publishes and the report it returns on request. Each test builds a harness, attaches the monitor
 * and a Recorder on the status topic, then publishes sensor messages and ticks the common clock.
 * Stamps are microseconds, so the tolerances in settings10Hz mean 1 s for GPS, 0.05 s for the IMU
 * and 0.5 s for the magnetometer and actuators.
 */
#include <gtest/gtest.h>

#include "flight/system_monitor.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using Harness = test::PlantHarness;
using test::Recorder;
using msg::Health;
using msg::Subsystem;

// The tolerances bound how old a subsystem's last message may be before it is judged Failed;
// GpsGoesStaleAndCountsOneZone depends on the one-second GPS value.
SystemMonitor::Settings settings10Hz() {
  SystemMonitor::Settings s;
  s.rateHz = 10;
  s.params.max_gps_tolerance = 1'000'000;
  s.params.max_imu_tolerance = 50'000;
  s.params.max_mag_tolerance = 500'000;
  s.params.max_actuator_tolerance = 500'000;
  return s;
}

TEST(MissionMonitorNode, BeforeAnyInputEverythingIsUnknown) {
  Harness h;
  SystemMonitor monitor(h.context, settings10Hz());
  Recorder<msg::MonitorStatus> out(h, TopicKey::MonitorStatus);
  // A single tick at time zero publishes exactly one status, before any sensor message has been
  // seen.
  h.tick(0);
  ASSERT_EQ(out.size(), 1U);
  const auto s = out.last();
  for (const auto& item : s.items) {
    EXPECT_EQ(item.health, Health::Unknown);
    EXPECT_EQ(item.lastUpdate, -1000000);
  }
  // With no battery message yet, the state of charge reads 100.
  EXPECT_DOUBLE_EQ(s.batterySoc, 100.0);
  EXPECT_EQ(s.stamp, 0);
}

TEST(MissionMonitorNode, StepsAtItsOwnRateOnTheCommonClock) {
  Harness h;
  SystemMonitor::Settings s = settings10Hz();
  s.rateHz = 20;
  SystemMonitor monitor(h.context, s);
  Recorder<msg::MonitorStatus> out(h, TopicKey::MonitorStatus);
  // At 20 Hz one simulated second yields 20 steps, the first stamped at zero.
  h.runClock(0, 1'000'000);
  const auto records = out.records();
  ASSERT_EQ(records.size(), 20U);
  EXPECT_EQ(records[0].stamp, 0);
  EXPECT_EQ(records[1].stamp, 50025);  // first multiple of 667 at least 50 ms later
}

TEST(MissionMonitorNode, GpsGoesStaleAndCountsOneZone) {
  Harness h;
  SystemMonitor monitor(h.context, settings10Hz());
  Recorder<msg::MonitorStatus> out(h, TopicKey::MonitorStatus);
  // GPS every 0.2 s until 1.0 s, monitor steps every 0.1 s.
  for (long long t = 0; t <= 3'000'000; t += 100'000) {
    // Six messages, at 0, 0.2, 0.4, 0.6, 0.8 and 1.0 s, each published before the tick at its own
    // time.
    if (t % 200'000 == 0 && t <= 1'000'000) {
      msg::GpsData gps;
      gps.stamp = t;
      gps.hasVelocity = true;
      gps.velocity = std::make_unique<Eigen::Vector3d>(1, 2, 3);
      h.publish(TopicKey::GpsData, std::move(gps));
    }
    h.tick(t);
  }
  const auto records = out.records();
  // Ticks from 0 to 3.0 s in 0.1 s steps give 31 records, so record i is the step at i * 0.1 s.
  ASSERT_EQ(records.size(), 31U);
  // Fresh while records come; the age reaches the 1 s tolerance at t = 2.0 s.
  EXPECT_EQ(records[19][Subsystem::Gps].health, Health::Ok);
  EXPECT_EQ(records[20][Subsystem::Gps].health, Health::Failed);
  // Once stale, the GPS item keeps the stamp of its last message, 1.0 s.
  EXPECT_EQ(records[30][Subsystem::Gps].lastUpdate, 1'000'000);
  // The IMU is never published, so it stays Unknown for the whole run.
  EXPECT_EQ(records[30][Subsystem::Imu].health, Health::Unknown);
  const auto report = h.requestReport(NodeType::MonitorSystem);
  // One switch from Ok to Failed; the failed steps run from 2.0 s to 3.0 s inclusive, 11 steps of
  // 0.1 s.
  EXPECT_EQ(report["gps"]["number_of_switches"], 1U);
  EXPECT_NEAR(report["gps"]["total_time"].get<double>(), 1.1, 1e-9);  // 11 failed steps
}

TEST(MissionMonitorNode, MotorFailureFlagAndBatteryLevels) {
  Harness h;
  SystemMonitor monitor(h.context, settings10Hz());
  Recorder<msg::MonitorStatus> out(h, TopicKey::MonitorStatus);
  msg::ActuatorFeedback fb;
  fb.stamp = 0;
  fb.failed = {false, false, true, false};
  h.publish(TopicKey::ActuatorFeedback, fb);
  msg::BatteryData battery;
  battery.soc = 19.9;
  battery.stamp = 0;
  h.publish(TopicKey::BatteryStatus, battery);
  h.tick(0);
  auto s = out.last();
  // The four failure flags map in order onto Actuator1 to Actuator4, so only the third is Failed.
  EXPECT_EQ(s[Subsystem::Actuator1].health, Health::Ok);
  EXPECT_EQ(s[Subsystem::Actuator3].health, Health::Failed);
  // A state of charge of 19.9 is judged Degraded; the 9.9 below is judged Failed.
  EXPECT_EQ(s[Subsystem::Battery].health, Health::Degraded);
  EXPECT_DOUBLE_EQ(s.batterySoc, 19.9);

  battery.soc = 9.9;
  battery.stamp = 50'000;
  h.publish(TopicKey::BatteryStatus, battery);
  h.tick(100'000);
  s = out.last();
  EXPECT_EQ(s[Subsystem::Battery].health, Health::Failed);
  EXPECT_EQ(s[Subsystem::Battery].lastUpdate, 100'000);  // the battery is stamped with the judging step
}

TEST(MissionMonitorNode, ReportHasEveryItemButTheBattery) {
  Harness h;
  SystemMonitor monitor(h.context, settings10Hz());
  // One tick with no input leaves every item without a failure zone, which the report shows as
  // "N/A".
  h.tick(0);
  const auto report = h.requestReport(NodeType::MonitorSystem);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["module"], "MonitorSystem");
  for (const char* key : {"gps", "imu", "magnetometer", "barometer", "actuator1", "actuator2", "actuator3",
                          "actuator4"}) {
    ASSERT_TRUE(report.contains(key)) << key;
    EXPECT_EQ(report[key]["average_time_per_zone"], "N/A") << key;
  }
  EXPECT_FALSE(report.contains("battery"));
  // Eight subsystem entries plus the "module" key.
  EXPECT_EQ(report.size(), 9U);
}

}  // namespace
}  // namespace aerovant::sim
