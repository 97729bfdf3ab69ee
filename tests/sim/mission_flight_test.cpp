#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "msg/mission_progress.hpp"
#include "msg/node_request.hpp"
#include "core/temp_root.hpp"
#include "sim/sensors_flight_support.hpp"

namespace aerovant::sim {
namespace {

struct FlightOutcome {
  long long finalSimTimeUs = 0;
  bool stopRequested = false;
  msg::MissionProgress progress;
  nlohmann::json report;
};

// The shipped default configuration flown headless, the clock driven as fast as the nodes go.
// With poolThreads above 0 the nodes run on a global pool and the clock stops at limitUs.
FlightOutcome flyDefaultMission(bool useRealState, std::uint64_t poolThreads = 0,
                                long long limitUs = 120'000'000) {
  aerovant::testing::TempRoot root;
  Context context(root.path());
  context.config.general().gui_enabled = false;
  context.config.general().use_real_state = useRealState;
  context.config.general().central_thread_number = poolThreads;
  if (poolThreads > 0) {
    context.InitializeThreadPool(8192, "main_thread_pool");
  }
  test::FlightNodeSet nodes(context);

  Node clockOwner(context, NodeType::Main);
  FlightOutcome outcome;
  Subscriber<NodeRequest> requests(context, &clockOwner, TopicKey::NodeRequest);
  requests.subscribeSync([&](const Message<NodeRequest>& m) {
    outcome.stopRequested = outcome.stopRequested || m.get() == NodeRequest::Stop;
  });
  Subscriber<SimReportCmd> collector(context, &clockOwner, TopicKey::SimReport);
  collector.subscribeSync(
      [&](const Message<SimReportCmd>& m) { outcome.report[std::string(toString(m.get().nodeType))] = m.get().report->document; },
      [](const Message<SimReportCmd>& m) { return m.get().kind == SimReportCmd::kReport; });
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

// Flown on the estimate the mission still runs to its end and brings the vehicle home, but the
// holds of the first waypoint (0.2 m for 1 s, while the filter still settles from its configured
// initial uncertainty) and of the third (0.1 m for 2 s; each 10 Hz fix of 0.5 m moves the
// estimate by a few centimetres) time out. Every waypoint is still answered once, in order.
TEST(MissionFlight, DefaultMissionOnTheEstimateEndsAtHome) {
  const FlightOutcome outcome = flyDefaultMission(false);
  ASSERT_TRUE(outcome.stopRequested) << "the flight manager never asked to stop; mission status "
                                     << msg::toString(outcome.progress.status);
  const auto& p = outcome.progress;
  EXPECT_EQ(p.status, msg::MissionStatus::Completed);
  EXPECT_EQ(p.reachedCount + p.timeoutCount, 3U);
  ASSERT_GE(p.milestones.size(), 3U);
  EXPECT_EQ(p.milestones.front(), msg::FlightMilestone::SystemInitialized);
  EXPECT_EQ(p.milestones[p.milestones.size() - 2], msg::FlightMilestone::WaypointsCompleted);
  EXPECT_EQ(p.milestones.back(), msg::FlightMilestone::HomeReached);
  EXPECT_TRUE(p.returnToHomeStarted);
  EXPECT_GT(outcome.finalSimTimeUs, 15'000'000);
  EXPECT_LT(outcome.finalSimTimeUs, 60'000'000);
  EXPECT_EQ(outcome.report["FlightManager"]["waypoints_reached"], p.reachedCount);
  EXPECT_EQ(outcome.report["FlightManager"]["waypoints_timeout"], p.timeoutCount);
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

}  // namespace
}  // namespace aerovant::sim
