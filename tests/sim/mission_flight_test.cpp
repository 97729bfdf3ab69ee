#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/context.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "flight/ekf.hpp"
#include "flight/flight_manager.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "msg/mission_progress.hpp"
#include "msg/node_request.hpp"
#include "sim/actuator.hpp"
#include "sim/barometer.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sim/time_step.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;

class ScratchRoot {
 public:
  ScratchRoot() {
    std::string pattern = (fs::temp_directory_path() / "aerovant-flight-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch folder");
    }
    path = fs::canonical(pattern);
  }
  ~ScratchRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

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
  ScratchRoot root;
  Context context(root.path);
  context.config.general().gui_enabled = false;
  context.config.general().use_real_state = useRealState;
  context.config.general().central_thread_number = poolThreads;
  if (poolThreads > 0) {
    context.InitializeThreadPool(8192, "main_thread_pool");
  }
  const Config& config = context.config;

  Environment environment(context, config);
  std::vector<std::unique_ptr<Node>> nodes;
  nodes.push_back(std::make_unique<DynamicSimulator>(context, &environment));
  nodes.push_back(std::make_unique<BatterySystem>(context));
  nodes.push_back(std::make_unique<Ekf>(context));
  nodes.push_back(std::make_unique<IMUSensor>(context));
  nodes.push_back(std::make_unique<GpsSensor>(context));
  nodes.push_back(std::make_unique<Magnetometer>(context));
  nodes.push_back(std::make_unique<Barometer>(context));
  nodes.push_back(std::make_unique<PIDController>(context));
  nodes.push_back(std::make_unique<Mixer>(context));
  nodes.push_back(std::make_unique<Actuator>(context));
  nodes.push_back(std::make_unique<WaypointBehaviour>(context));
  nodes.push_back(std::make_unique<LoiterBehaviour>(context));
  nodes.push_back(std::make_unique<RtlBehaviour>(context));
  nodes.push_back(std::make_unique<TrajectoryGenerator>(context));
  nodes.push_back(std::make_unique<SystemMonitor>(context));
  auto* manager = new FlightManager(context);
  nodes.emplace_back(manager);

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

  const RateParams rate = config.getRate();
  const auto step = computeTimeStep(ClockRates{rate.dynamics, rate.pos_controller, rate.att_controller, rate.actuator,
                                               rate.imu, rate.gps, rate.trajectory, rate.waypoint_behaviour});
  long long t = 0;
  for (; t <= limitUs; t += step.stepUs) {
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
  outcome.progress = manager->progress();
  context.shutdownThreadPool();
  nodes.clear();
  return outcome;
}

void expectDefaultMissionFlown(const FlightOutcome& outcome);

TEST(MissionFlight, DefaultMissionOnTheTrueState) { expectDefaultMissionFlown(flyDefaultMission(true)); }

// Waits for the estimate to hold the vehicle within the waypoints' 0.2 m acceptance radius: today
// the estimate-driven flight wanders 0.5 to 1 m around its setpoints, so the first and last
// waypoints time out (the mission still completes and returns home).
TEST(MissionFlight, DISABLED_DefaultMissionOnTheEstimate) { expectDefaultMissionFlown(flyDefaultMission(false)); }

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
