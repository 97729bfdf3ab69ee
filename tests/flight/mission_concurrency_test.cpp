/*
 * Concurrency tests for the mission nodes on a pooled plant harness. A SimTime clock ticking every
 * 667 µs drives the flight manager and system monitor, and the first test checks that each steps
 * at most once per 20 Hz period even when ticks outrun the workers. The second runs the full set
 * of mission nodes while a feeder thread publishes sensors, states, waypoints and progress and the
 * main thread keeps requesting end-of-run reports and reading node accessors. In both, the pool is
 * shut down before the final records and progress are read.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using Harness = test::PlantHarness;
using test::Recorder;

// Polls done every millisecond until it holds, returning false once the limit, 20 s by default,
// has passed.
template <typename Predicate>
bool waitFor(Predicate done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Settings shared by both tests: 20 Hz steps, two event rules and three waypoints.
FlightManager::Settings managerSettings() {
  FlightManager::Settings s;
  s.rateHz = 20;
  // Initialisation with an active system switches to waypoint following; completing the waypoints
  // switches to return-to-home.
  s.params.event_rules = {
      EventRule{msg::FlightMilestone::SystemInitialized, msg::SystemStatus::Active, msg::FlightMode::WaypointFollow,
                50, false, true},
      EventRule{msg::FlightMilestone::WaypointsCompleted, std::nullopt, msg::FlightMode::ReturnToHome, 51, false,
                false}};
  // Waypoints at x = 0, 2 and 4 m, y = 1, z = -2, with ids 0 to 2.
  for (int i = 0; i < 3; ++i) {
    msg::Waypoint w;
    w.position = Eigen::Vector3d(2.0 * i, 1, -2);
    w.acceptance_radius = 0.3;
    w.acceptance_yaw = 0.2;
    w.id = static_cast<std::uint32_t>(i);
    s.mission.waypoints.push_back(w);
  }
  return s;
}

// With a pool, ticks can outrun the workers; each node must still step once per period.
TEST(ConcurrencyMissionNodes, PooledStepsComeOncePerPeriod) {
  Harness h;
  h.context.InitializeThreadPool(4, 8192, "main_thread_pool");
  auto fm = std::make_unique<FlightManager>(h.context, managerSettings());
  auto monitor = std::make_unique<SystemMonitor>(h.context, SystemMonitor::Settings{});
  Recorder<msg::FlightStatus> status(h, TopicKey::FlightStatus);
  Recorder<msg::MonitorStatus> health(h, TopicKey::MonitorStatus);

  Publisher<long long> clock(h.context, &h.owner, TopicKey::SimTime);
  // About 3'000 ticks over 2 s, far more than the 40 periods of 50'000 µs at 20 Hz.
  for (long long t = 0; t < 2'000'000; t += 667) {
    clock.publish(Message<long long>(t));
  }
  // The last step of each node lands on the last tick at least a period after the one before.
  EXPECT_TRUE(waitFor([&] { return !health.records().empty() && health.last().stamp >= 1'950'000; }));
  EXPECT_TRUE(waitFor([&] { return !status.records().empty() && status.last().stamp >= 1'950'000; }));
  h.context.shutdownThreadPool();

  const auto st = status.records();
  ASSERT_GE(st.size(), 2U);
  EXPECT_LE(st.size(), 41U);  // 40 steps plus the initial record
  // The first gap starts from the initial record, so spacing is checked from the second step on.
  for (std::size_t i = 2; i < st.size(); ++i) {
    EXPECT_GE(st[i].stamp - st[i - 1].stamp, 50'000) << i;
  }
  const auto hs = health.records();
  // The monitor's records are held to 40 and spaced from the first one on.
  EXPECT_LE(hs.size(), 40U);
  for (std::size_t i = 1; i < hs.size(); ++i) {
    EXPECT_GE(hs[i].stamp - hs[i - 1].stamp, 50'000) << i;
  }
  // Released in this order, flight manager first; left to scope they would go monitor first.
  fm.reset();
  monitor.reset();
}

// End-of-run reports are built while pooled steps and inputs are still running.
TEST(ConcurrencyMissionNodes, ReportsWhilePooledStepsRun) {
  Harness h;
  h.context.InitializeThreadPool(4, 8192, "main_thread_pool");
  auto monitor = std::make_unique<SystemMonitor>(h.context, SystemMonitor::Settings{});
  auto fm = std::make_unique<FlightManager>(h.context, managerSettings());
  auto wb = std::make_unique<WaypointBehaviour>(h.context, WaypointBehaviour::Settings{10, true});
  RtlBehaviour::Settings rtlSettings;
  rtlSettings.params.home_position = Eigen::Vector3d::Zero();
  rtlSettings.useRealState = true;
  auto rtl = std::make_unique<RtlBehaviour>(h.context, rtlSettings);
  auto gen = std::make_unique<TrajectoryGenerator>(
      h.context, TrajectoryGenerator::Settings{25, true, msg::TrajectoryStrategy::Polynomial});

  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    Publisher<long long> clock(h.context, &h.owner, TopicKey::SimTime);
    Publisher<msg::ImuData> imu(h.context, &h.owner, TopicKey::ImuData);
    Publisher<msg::GpsData> gps(h.context, &h.owner, TopicKey::GpsData);
    Publisher<msg::ActuatorFeedback> motors(h.context, &h.owner, TopicKey::ActuatorFeedback);
    Publisher<msg::DroneState> state(h.context, &h.owner, TopicKey::DroneState);
    Publisher<msg::Waypoint> placed(h.context, &h.owner, TopicKey::Waypoint);
    Publisher<msg::WaypointProgress> reports(h.context, &h.owner, TopicKey::WaypointProgress);
    // 6 s of 667 µs ticks; 20'010 is 30 ticks and 200'100 is 300, so actuators, GPS and states
    // come about every 20 ms, and a waypoint with a Reached report about every 0.2 s.
    for (long long t = 0; t < 6'000'000; t += 667) {
      msg::ImuData i;
      i.stamp = t;
      imu.publish(Message<msg::ImuData>(i));
      if (t % 20'010 == 0) {
        msg::ActuatorFeedback f;
        f.stamp = t;
        motors.publish(Message<msg::ActuatorFeedback>(f));
        msg::GpsData g;
        g.stamp = t;
        g.velocity = std::make_unique<Eigen::Vector3d>(0, 0, 0);
        g.hasVelocity = true;
        gps.publish(Message<msg::GpsData>(g));
        msg::DroneState d;
        // The true position moves along x at 1 m/s, t being in microseconds.
        d.position = Eigen::Vector3d(static_cast<double>(t) * 1e-6, 1, -2);
        d.stamp = t;
        state.publish(Message<msg::DroneState>(d));
      }
      if (t % 200'100 == 0) {
        msg::Waypoint w;
        w.position = Eigen::Vector3d(1, 1, -1);
        w.acceptance_radius = 0.3;
        placed.publish(Message<msg::Waypoint>(w));
        msg::WaypointProgress r;
        r.status = msg::WaypointStatus::Reached;
        reports.publish(Message<msg::WaypointProgress>(r));
      }
      // Each clock tick is published after that tick's inputs.
      clock.publish(Message<long long>(t));
    }
    feeding = false;
  });

  int reportsTaken = 0;
  // Keeps asking while the feeder runs, and at least three times in all.
  while (feeding.load() || reportsTaken < 3) {
    const auto fmReport = h.requestReport(NodeType::FlightManager);
    const auto monitorReport = h.requestReport(NodeType::MonitorSystem);
    // Both reports must be whole objects with their module names even mid-run; the accessor calls
    // that follow are made only to overlap with pooled steps.
    ASSERT_TRUE(fmReport.is_object());
    ASSERT_TRUE(monitorReport.is_object());
    EXPECT_EQ(fmReport["module"], "FlightManager");
    EXPECT_GE(fmReport["total_waypoints"].get<std::uint64_t>(), 3U);
    EXPECT_EQ(monitorReport["module"], "MonitorSystem");
    (void)wb->activeRecord();
    (void)monitor->status();
    (void)fm->progress();
    ++reportsTaken;
  }
  feeder.join();
  h.context.shutdownThreadPool();
  EXPECT_GE(reportsTaken, 3);
  // Read once the pool is down: the waypoints passed must each be counted once, as reached or as
  // timed out.
  const auto progress = fm->progress();
  EXPECT_LE(progress.activeIndex, progress.waypoints.size());
  EXPECT_EQ(progress.reachedCount + progress.timeoutCount, progress.activeIndex);
  // Nodes are released in reverse order of creation.
  gen.reset();
  rtl.reset();
  wb.reset();
  fm.reset();
  monitor.reset();
}

}  // namespace
}  // namespace aerovant::sim
