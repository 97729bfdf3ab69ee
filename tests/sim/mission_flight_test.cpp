#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "flight/mission_heading.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/drone_state.hpp"
#include "msg/mission_event.hpp"
#include "msg/mission_progress.hpp"
#include "msg/state_estimate.hpp"
#include "msg/node_request.hpp"
#include "core/temp_root.hpp"
#include "sim/sensors_flight_support.hpp"

namespace aerovant::sim {
namespace {

// What the vehicle held when the return-to-launch behaviour stepped (10 Hz on the 667 µs clock:
// every 150th tick). Nothing publishes a StateEstimate after that behaviour within a tick, so
// the newest estimate at the end of the tick is the one it judged.
struct RtlView {
  Eigen::Vector3d position;
  double yawRad = 0.0;
};

struct FlightOutcome {
  long long finalSimTimeUs = 0;
  bool stopRequested = false;
  msg::MissionProgress progress;
  nlohmann::json report;
  std::map<long long, Eigen::Vector4d> motorTemperatures;  // by stamp
  std::map<long long, RtlView> rtlViews;                    // by stamp, flown on the estimate
  std::optional<long long> homeReachedUs;
  RtlBehaviourParams rtl;
  msg::DroneState lastTruth;
};

// The shipped default configuration flown headless, the clock driven as fast as the nodes go.
// With poolThreads above 0 the nodes run on a global pool and the clock stops at limitUs.
FlightOutcome flyDefaultMission(bool useRealState, std::uint64_t poolThreads = 0,
                                long long limitUs = 120'000'000,
                                const std::function<void(Config&)>& configure = {}) {
  aerovant::testing::TempRoot root;
  Context context(root.path());
  context.config.general().gui_enabled = false;
  context.config.general().use_real_state = useRealState;
  context.config.general().central_thread_number = poolThreads;
  if (configure) configure(context.config);
  FlightOutcome outcome;
  outcome.rtl = context.config.getMission().rtl_behaviour;
  if (poolThreads > 0) {
    context.InitializeThreadPool(8192, "main_thread_pool");
  }
  test::FlightNodeSet nodes(context);

  Node clockOwner(context, NodeType::Main);
  // Pooled steps publish on the workers: what the probes below keep is shared with this thread.
  std::mutex seen;
  Subscriber<NodeRequest> requests(context, &clockOwner, TopicKey::NodeRequest);
  requests.subscribeSync([&](const Message<NodeRequest>& m) {
    const std::lock_guard lock(seen);
    outcome.stopRequested = outcome.stopRequested || m.get() == NodeRequest::Stop;
  });
  Subscriber<SimReportCmd> collector(context, &clockOwner, TopicKey::SimReport);
  collector.subscribeSync(
      [&](const Message<SimReportCmd>& m) {
        const std::lock_guard lock(seen);
        outcome.report[std::string(toString(m.get().nodeType))] = m.get().report->document;
      },
      [](const Message<SimReportCmd>& m) { return m.get().kind == SimReportCmd::kReport; });
  Subscriber<msg::ActuatorFeedback> motors(context, &clockOwner, TopicKey::ActuatorFeedback);
  motors.subscribeSync([&](const Message<msg::ActuatorFeedback>& m) {
    const std::lock_guard lock(seen);
    outcome.motorTemperatures[m.get().stamp] = m.get().temperatures;
  });
  Subscriber<msg::MissionEvent> events(context, &clockOwner, TopicKey::MissionEvent);
  events.subscribeSync([&](const Message<msg::MissionEvent>& m) {
    const std::lock_guard lock(seen);
    if (m.get().type == msg::MissionEventType::HomeReached && !outcome.homeReachedUs) {
      outcome.homeReachedUs = m.get().stamp;
    }
  });
  Subscriber<msg::DroneState> truth(context, &clockOwner, TopicKey::DroneState);
  truth.subscribeSync([&](const Message<msg::DroneState>& m) {
    const std::lock_guard lock(seen);
    outcome.lastTruth = m.get();
  });
  RtlView newest;
  Subscriber<msg::StateEstimate> estimates(context, &clockOwner, TopicKey::StateEstimate);
  estimates.subscribeSync([&](const Message<msg::StateEstimate>& m) {
    const std::lock_guard lock(seen);
    newest = RtlView{m.get().position, yawOf(m.get().orientation)};
  });
  Subscriber<long long> tickEnd(context, &clockOwner, TopicKey::SimTime);
  tickEnd.subscribeSync([&](const Message<long long>& m) {
    const std::lock_guard lock(seen);
    if (m.get() % 100050 == 0) outcome.rtlViews[m.get()] = newest;
  });
  Publisher<long long> clock(context, &clockOwner, TopicKey::SimTime);
  Publisher<SimReportCmd> reportRequest(context, &clockOwner, TopicKey::SimReport);

  const long long stepUs = test::FlightNodeSet::clockStepUs(context.config);
  long long t = 0;
  for (; t <= limitUs; t += stepUs) {
    clock.publish(Message<long long>(t));
    if (poolThreads > 0) {
      // Paced like a real run (about three times faster): an unpaced clock would fill the
      // pool's ring while steps publish under their node locks.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::lock_guard lock(seen);
    if (outcome.stopRequested) {
      break;
    }
  }
  outcome.finalSimTimeUs = t;
  // As the simulator does: reports first, while pooled steps may still run, then the pool goes.
  reportRequest.publish(Message<SimReportCmd>(SimReportCmd{}));
  outcome.progress = nodes.manager->progress();
  context.shutdownThreadPool();
  nodes.clear();
  return outcome;
}

void expectDefaultMissionFlown(const FlightOutcome& outcome);

TEST(MissionFlight, DefaultMissionOnTheTrueState) { expectDefaultMissionFlown(flyDefaultMission(true)); }

// The steps of the return-to-launch hold that ended in "Home Reached": the views it judged, newest first.
std::vector<RtlView> holdBeforeHomeReached(const FlightOutcome& outcome) {
  std::vector<RtlView> views;
  const auto steps = static_cast<std::size_t>(std::round(outcome.rtl.hold_time * 10.0));
  for (auto it = outcome.rtlViews.upper_bound(*outcome.homeReachedUs);
       it != outcome.rtlViews.begin() && views.size() < steps;) {
    views.push_back((--it)->second);
  }
  return views;
}

// Flown on the estimate the mission still runs to its end and brings the vehicle back over home.
// The holds of the first waypoint (0.2 m for 1 s, while the filter still settles from its
// configured initial uncertainty) and of the third (0.1 m for 2 s) time out, and so does the
// return home: each 10 Hz fix of 0.5 m moves the estimate the controller flies on, so it never
// stays within 0.11 m of the point above home for the 3 s hold (it wanders between 0.04 and
// 0.27 m). Every waypoint is still answered once, in order, and the timeout ends the run.
TEST(MissionFlight, DefaultMissionOnTheEstimateEndsOverHome) {
  const FlightOutcome outcome = flyDefaultMission(false);
  ASSERT_TRUE(outcome.stopRequested) << "the flight manager never asked to stop; mission status "
                                     << msg::toString(outcome.progress.status);
  const auto& p = outcome.progress;
  EXPECT_EQ(p.reachedCount + p.timeoutCount, 3U);
  ASSERT_GE(p.milestones.size(), 3U);
  EXPECT_EQ(p.milestones.front(), msg::FlightMilestone::SystemInitialized);
  EXPECT_EQ(p.milestones[p.milestones.size() - 2], msg::FlightMilestone::WaypointsCompleted);
  EXPECT_EQ(p.milestones.back(), msg::FlightMilestone::HomeTimeout);
  EXPECT_EQ(p.status, msg::MissionStatus::Failed);
  EXPECT_FALSE(outcome.homeReachedUs.has_value());
  EXPECT_TRUE(p.returnToHomeStarted);
  const Eigen::Vector3d target = *outcome.rtl.home_position + outcome.rtl.safe_target_offset;
  EXPECT_LT((outcome.lastTruth.position - target).norm(), 0.5);
  EXPECT_GT(outcome.finalSimTimeUs, 15'000'000);
  EXPECT_LT(outcome.finalSimTimeUs, 60'000'000);
  EXPECT_EQ(outcome.report["FlightManager"]["waypoints_reached"], p.reachedCount);
  EXPECT_EQ(outcome.report["FlightManager"]["waypoints_timeout"], p.timeoutCount);
}

// With a home zone that the estimate can hold (0.3 m), "Home Reached" ends the mission, and each
// of the 30 steps of its 3 s hold had the estimate within the exit radius and the exit yaw.
TEST(MissionFlight, HomeReachedOnTheEstimateAfterAHoldWithinTheExitZone) {
  const FlightOutcome outcome = flyDefaultMission(
      false, 0, 120'000'000, [](Config& c) { c.mission().rtl_behaviour.acceptance_radius = 0.3; });
  ASSERT_TRUE(outcome.homeReachedUs.has_value());
  EXPECT_EQ(outcome.progress.milestones.back(), msg::FlightMilestone::HomeReached);
  const RtlBehaviourParams& rtl = outcome.rtl;
  const Eigen::Vector3d target = *rtl.home_position + rtl.safe_target_offset;
  const auto hold = holdBeforeHomeReached(outcome);
  ASSERT_EQ(hold.size(), 30u);
  double farthest = 0.0;
  for (const RtlView& view : hold) {
    const double d = (view.position - target).norm();
    farthest = std::max(farthest, d);
    EXPECT_LE(d, 1.1 * rtl.acceptance_radius);
    EXPECT_LE(std::abs(view.yawRad), 1.1 * rtl.acceptance_yaw);
  }
  EXPECT_LT((outcome.lastTruth.position - target).norm(), 0.5);
  ::testing::Test::RecordProperty("farthest_during_hold_mm", std::to_string(static_cast<int>(farthest * 1000)));
}

// The temperature sensor's noise scatters the reading around the thermal model and does not
// drive the model: over the default mission each motor reads, on average, what a run without
// that noise reads, and scatters around it by the configured deviation. The motor model's own
// engine is not seeded, so the two runs share the flight but not the current noise.
TEST(MissionFlight, MotorTemperaturesFollowTheModelWithTheSensorNoiseOnTop) {
  const double sigma = Config().getDrone().actuator.temperature_sensor_noise;
  ASSERT_GT(sigma, 0.0);
  const FlightOutcome noisy = flyDefaultMission(true);
  const FlightOutcome quiet =
      flyDefaultMission(true, 0, 120'000'000, [](Config& c) { c.drone().actuator.temperature_sensor_noise = 0.0; });
  ASSERT_GT(noisy.motorTemperatures.size(), 5000u);
  for (int k = 0; k < 4; ++k) {
    double noisyMean = 0.0, quietMean = 0.0, sum = 0.0, sumSq = 0.0, hottest = 0.0;
    std::size_t n = 0;
    for (const auto& [stamp, temperatures] : noisy.motorTemperatures) {
      const auto other = quiet.motorTemperatures.find(stamp);
      if (other == quiet.motorTemperatures.end()) continue;
      const double residual = temperatures[k] - other->second[k];
      noisyMean += temperatures[k];
      quietMean += other->second[k];
      sum += residual;
      sumSq += residual * residual;
      hottest = std::max(hottest, temperatures[k]);
      ++n;
    }
    ASSERT_GT(n, 5000u);
    noisyMean /= static_cast<double>(n);
    quietMean /= static_cast<double>(n);
    const double spread = std::sqrt((sumSq - sum * sum / static_cast<double>(n)) / static_cast<double>(n - 1));
    EXPECT_NEAR(noisyMean, quietMean, 2.0) << "motor " << k + 1;
    EXPECT_NEAR(spread, sigma, 0.1 * sigma) << "motor " << k + 1;
    EXPECT_LT(hottest, 60.0) << "motor " << k + 1;
    ::testing::Test::RecordProperty("motor" + std::to_string(k + 1) + "_mean_c",
                                    std::to_string(noisyMean) + " (noiseless " + std::to_string(quietMean) +
                                        ", spread " + std::to_string(spread) + ")");
  }
}

void expectDefaultMissionFlown(const FlightOutcome& outcome) {
  ASSERT_TRUE(outcome.stopRequested) << "the flight manager never asked to stop; mission status "
                                     << msg::toString(outcome.progress.status) << ", reached "
                                     << outcome.progress.reachedCount << ", timed out "
                                     << outcome.progress.timeoutCount;
  const auto& p = outcome.progress;
  EXPECT_EQ(p.status, msg::MissionStatus::Completed);
  EXPECT_EQ(p.statusText, "Mission completed");
  EXPECT_EQ(p.milestones, (std::vector<msg::FlightMilestone>{msg::FlightMilestone::SystemInitialized,
                                                            msg::FlightMilestone::WaypointsCompleted,
                                                            msg::FlightMilestone::HomeReached}));
  EXPECT_EQ(p.reachedCount, 3U);
  EXPECT_EQ(p.timeoutCount, 0U);
  EXPECT_TRUE(p.returnToHomeStarted);
  // Roughly half a minute of simulated time.
  EXPECT_GT(outcome.finalSimTimeUs, 15'000'000);
  EXPECT_LT(outcome.finalSimTimeUs, 60'000'000);

  const auto& fm = outcome.report["FlightManager"];
  EXPECT_EQ(fm["status"], "completed");
  EXPECT_EQ(fm["total_waypoints"], 3U);
  EXPECT_EQ(fm["waypoints_reached"], 3U);
  EXPECT_EQ(fm["waypoints_timeout"], 0U);
  EXPECT_TRUE(outcome.report.contains("MonitorSystem"));
  EXPECT_TRUE(outcome.report.contains("BatteryManager"));
  ::testing::Test::RecordProperty("final_sim_time_us", std::to_string(outcome.finalSimTimeUs));
}


// Reports are read while pooled steps of the whole node set still run.
TEST(ConcurrencyMissionFlight, PooledNodeSetAnswersReportsWithoutRaces) {
  const auto outcome = flyDefaultMission(true, 2, 3'000'000);
  for (const char* key : {"FlightManager", "MonitorSystem", "BatteryManager"}) {
    ASSERT_TRUE(outcome.report.contains(key)) << key;
    EXPECT_TRUE(outcome.report[key].is_object()) << key;
  }
  EXPECT_EQ(outcome.report["FlightManager"]["total_waypoints"], 3U);
  EXPECT_LE(outcome.progress.activeIndex, outcome.progress.waypoints.size());
}

// The filter's report is read while pooled updates still run: a GPS three times noisier than
// the filter's setting makes it re-initialise within the first seconds.
TEST(ConcurrencyMissionFlight, PooledFilterReportsItsReinitialisationsWithoutRaces) {
  const auto outcome = flyDefaultMission(true, 2, 3'000'000, [](Config& config) {
    config.gps().position_noise_stddev_xy = 1.5;
    config.gps().position_noise_stddev_z = 1.5;
  });
  ASSERT_TRUE(outcome.report.contains("EKF"));
  const nlohmann::json& ekf = outcome.report["EKF"];
  EXPECT_EQ(ekf["module"], "EKF");
  EXPECT_GE(ekf["gps_reinitialisations"].get<int>(), 1);
  EXPECT_EQ(ekf["first_gps_reinitialisations"].size(),
            std::min<std::size_t>(ekf["gps_reinitialisations"].get<std::size_t>(), 32));
}

}  // namespace
}  // namespace aerovant::sim
