/*
 * Drives FlightManager through a PlantHarness with hand-built settings, stepping it at 20 Hz and
 * feeding it monitor health, waypoint progress reports and mission events between steps. The Rig
 * records every flight status, mission progress, mission status and node request the manager
 * publishes. Each test can then assert both the final progress() snapshot and the exact sequence
 * of outputs. The tests cover the start gate on readiness, health policy rules overriding event
 * rules, completion through return-to-home to a repeated Stop request, the dropping of stale and
 * superseded inputs, waypoints added while running, and the JSON reports from buildReport and
 * requestReport.
 */
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using Harness = test::PlantHarness;
using test::Recorder;
using msg::FlightMilestone;
using msg::FlightMode;
using msg::MissionStatus;
using msg::SystemStatus;

// Builds a waypoint at (x, 0, -2) with a 0.2 m acceptance radius and a 0.1 yaw tolerance. The hold
// time stays unset unless given, and the id keeps its default.
msg::Waypoint wp(double x, std::optional<double> hold = std::nullopt) {
  msg::Waypoint w;
  w.position = Eigen::Vector3d(x, 0, -2);
  w.acceptance_radius = 0.2;
  w.acceptance_yaw = 0.1;
  w.hold_time = hold;
  return w;
}

// Settings with a 20 Hz rate, two battery policy rules and five event rules. Only the waypoint
// list varies between tests.
FlightManager::Settings builtIn(std::vector<msg::Waypoint> waypoints) {
  FlightManager::Settings s;
  s.rateHz = 20;
  // A degraded battery maps to Failsafe and ReturnToHome, a failed one to Emergency and Land.
  // PolicyRuleOverridesOnTheStepReadinessPasses exercises the failed case.
  s.params.rules = {
      PolicyRule{msg::Subsystem::Battery, msg::Health::Degraded, SystemStatus::Failsafe, FlightMode::ReturnToHome, 100},
      PolicyRule{msg::Subsystem::Battery, msg::Health::Failed, SystemStatus::Emergency, FlightMode::Land, 1000}};
  // Only the SystemInitialized rule sets waypoint_follow, and WaypointsCompleted switches to
  // return_to_home. HomeReached, HomeTimeout and LandReached have the first flag set, and
  // FullMissionReturnsHomeAndAsksToStop shows HomeReached becoming the terminating rule.
  s.params.event_rules = {
      EventRule{FlightMilestone::SystemInitialized, SystemStatus::Active, FlightMode::WaypointFollow, 50, false, true},
      EventRule{FlightMilestone::WaypointsCompleted, std::nullopt, FlightMode::ReturnToHome, 51, false, false},
      EventRule{FlightMilestone::HomeReached, std::nullopt, std::nullopt, 52, true, false},
      EventRule{FlightMilestone::HomeTimeout, std::nullopt, std::nullopt, 52, true, false},
      EventRule{FlightMilestone::LandReached, std::nullopt, std::nullopt, 1000, true, true}};
  s.mission.waypoints = std::move(waypoints);
  return s;
}

// A monitor status with every item at the same health and a last update stamp of 0.
msg::MonitorStatus health(msg::Health all) {
  msg::MonitorStatus m;
  for (auto& item : m.items) {
    item.health = all;
    item.lastUpdate = 0;
  }
  return m;
}

// Steps of the 20 Hz manager land on multiples of 50 ms here.
struct Rig {
  Harness h;
  Recorder<msg::FlightStatus> status{h, TopicKey::FlightStatus};
  Recorder<msg::MissionProgress> progress{h, TopicKey::MissionProgress};
  Recorder<msg::MissionStatus> missionStatus{h, TopicKey::MissionStatus};
  Recorder<NodeRequest> requests{h, TopicKey::NodeRequest};
  long long now = 0;

  // now is the stamp of the next step in microseconds. Each call ticks at it and then adds 50,000,
  // so the k-th call runs at k × 50 ms, in step with the 20 Hz manager.
  void step() {
    h.tick(now);
    now += 50'000;
  }
  // Reports the active record as the waypoint behaviour would.
  void report(const FlightManager& fm, msg::WaypointStatus st) {
    // Reads the active record from the manager's own snapshot. at() throws once activeIndex has
    // moved past the last waypoint, so this helper cannot be used after the mission completes.
    const auto p = fm.progress();
    auto r = p.waypoints.at(p.activeIndex);
    r.status = st;
    h.publish(TopicKey::WaypointProgress, r);
  }
};

TEST(MissionFlightManagerNode, StaysInitializingWhileNothingIsKnown) {
  Rig rig;
  FlightManager fm(rig.h.context, builtIn({wp(1), wp(2)}));
  for (int i = 0; i < 5; ++i) {
    rig.step();
  }
  const auto st = rig.status.records();
  ASSERT_EQ(st.size(), 6U);  // the first step publishes twice
  EXPECT_EQ(st[0].stamp, 0);
  EXPECT_DOUBLE_EQ(st[0].time, 0.0);
  for (const auto& s : st) {
    EXPECT_EQ(s.mode, FlightMode::Loiter);
    EXPECT_EQ(s.status, SystemStatus::Initializing);
  }
  // Five steps fall at 0, 50, 100, 150 and 200 ms. stamp is in microseconds and time in seconds,
  // so 200,000 matches 0.2.
  EXPECT_EQ(st.back().stamp, 200'000);
  EXPECT_DOUBLE_EQ(st.back().time, 0.2);
  // Without any monitor status, the manager neither publishes progress nor asks to stop.
  EXPECT_EQ(rig.progress.size(), 0U);
  EXPECT_EQ(rig.requests.size(), 0U);
}

TEST(MissionFlightManagerNode, ReadinessStartsTheMission) {
  Rig rig;
  FlightManager fm(rig.h.context, builtIn({wp(1), wp(2)}));
  rig.step();
  // Health arrives after the first step, so the switch happens on the second step, stamped 50,000.
  rig.h.publish(TopicKey::MonitorStatus, health(msg::Health::Ok));
  rig.step();
  const auto st = rig.status.last();
  EXPECT_EQ(st.mode, FlightMode::WaypointFollow);
  EXPECT_EQ(st.status, SystemStatus::Active);
  EXPECT_EQ(st.stamp, 50'000);
  const auto p = fm.progress();
  EXPECT_EQ(p.milestones, std::vector<FlightMilestone>{FlightMilestone::SystemInitialized});
  EXPECT_EQ(p.status, MissionStatus::InProgress);
  ASSERT_EQ(rig.progress.size(), 2U);  // System Initialized, then the start
  // The first progress record is the SystemInitialized milestone, still Uninitialized. The second
  // is the start, which also publishes the single InProgress mission status.
  EXPECT_EQ(rig.progress.records()[0].status, MissionStatus::Uninitialized);
  EXPECT_EQ(rig.missionStatus.records(), std::vector<MissionStatus>{MissionStatus::InProgress});
}

TEST(MissionFlightManagerNode, PolicyRuleOverridesOnTheStepReadinessPasses) {
  Rig rig;
  FlightManager fm(rig.h.context, builtIn({wp(1)}));
  auto m = health(msg::Health::Ok);
  // Readiness and the battery rule are judged on the same first step, and the resulting mode is
  // the failed-battery rule's Land.
  m[msg::Subsystem::Battery].health = msg::Health::Failed;
  rig.h.publish(TopicKey::MonitorStatus, m);
  rig.step();
  const auto st = rig.status.last();
  EXPECT_EQ(st.mode, FlightMode::Land);
  EXPECT_EQ(st.status, SystemStatus::Emergency);
  // Land is not waypoint_follow: the mission is not started.
  EXPECT_EQ(fm.progress().status, MissionStatus::Uninitialized);
}

TEST(MissionFlightManagerNode, FullMissionReturnsHomeAndAsksToStop) {
  Rig rig;
  FlightManager fm(rig.h.context, builtIn({wp(1), wp(2), wp(3)}));
  rig.h.publish(TopicKey::MonitorStatus, health(msg::Health::Ok));
  rig.step();
  // Each report marks the current active waypoint reached, and the following step consumes it.
  // After the third, the WaypointsCompleted rule switches to return_to_home.
  for (int i = 0; i < 3; ++i) {
    rig.report(fm, msg::WaypointStatus::Reached);
    rig.step();
  }
  EXPECT_EQ(rig.status.last().mode, FlightMode::ReturnToHome);
  auto p = fm.progress();
  EXPECT_EQ(p.status, MissionStatus::Completed);
  EXPECT_EQ(p.reachedCount, 3U);
  EXPECT_TRUE(p.returnToHomeStarted);
  // Completing the waypoints does not stop the run by itself; the Stop request comes only after
  // HomeReached.
  EXPECT_EQ(rig.requests.size(), 0U);

  // Home reached is delivered as a mission event and handled on the next step.
  rig.h.publish(TopicKey::MissionEvent, msg::MissionEvent{msg::MissionEventType::HomeReached, 0});
  rig.step();
  p = fm.progress();
  EXPECT_EQ(p.milestones, (std::vector<FlightMilestone>{FlightMilestone::SystemInitialized,
                                                         FlightMilestone::WaypointsCompleted,
                                                         FlightMilestone::HomeReached}));
  EXPECT_EQ(p.statusText, "Mission completed");
  ASSERT_TRUE(p.terminatingRule);
  EXPECT_EQ(p.terminatingRule->trigger, FlightMilestone::HomeReached);
  EXPECT_EQ(rig.requests.records(), std::vector<NodeRequest>{NodeRequest::Stop});
  EXPECT_EQ(rig.progress.last().statusText, "Mission completed");
  // Repeated every later step until the simulator stops.
  rig.step();
  rig.step();
  // One Stop is sent per step once home is reached: the step at home plus two more gives three.
  EXPECT_EQ(rig.requests.size(), 3U);
  EXPECT_EQ(rig.status.last().mode, FlightMode::ReturnToHome);

  // requestReport returns the manager's JSON summary. Its counts, per-waypoint status and ids come
  // from the same progress the steps built.
  const auto report = rig.h.requestReport(NodeType::FlightManager);
  EXPECT_EQ(report["module"], "FlightManager");
  EXPECT_EQ(report["status"], "completed");
  EXPECT_EQ(report["total_waypoints"], 3U);
  EXPECT_EQ(report["waypoints_reached"], 3U);
  EXPECT_EQ(report["waypoints_timeout"], 0U);
  ASSERT_EQ(report["waypoints"].size(), 3U);
  for (const auto& w : report["waypoints"]) {
    EXPECT_EQ(w["status"], "reached");
  }
  // The first waypoint was assigned on the step at 0 µs, so its time_assigned is 0.0 s.
  EXPECT_DOUBLE_EQ(report["waypoints"][0]["time_assigned"].get<double>(), 0.0);
  EXPECT_EQ(report["waypoints"][1]["id"], 1U);
}

TEST(MissionFlightManagerNode, LateWaypointReportIsIgnored) {
  Rig rig;
  FlightManager fm(rig.h.context, builtIn({wp(1)}));
  rig.h.publish(TopicKey::MonitorStatus, health(msg::Health::Ok));
  rig.step();
  // Copy of the record taken while it was still active, before it is reached.
  const auto stale = fm.progress().waypoints[0];
  rig.report(fm, msg::WaypointStatus::Reached);
  rig.step();
  // activeIndex equal to the waypoint count marks completion. rig.report would throw from at()
  // now, so the stale copy is published by hand below.
  ASSERT_EQ(fm.progress().activeIndex, 1U);
  // The behaviour repeats a report after the mission completed.
  auto again = stale;
  again.status = msg::WaypointStatus::Timeout;
  rig.h.publish(TopicKey::WaypointProgress, again);
  rig.step();
  const auto p = fm.progress();
  // The late Timeout adds no record and changes neither the counts nor the stored Reached status.
  EXPECT_EQ(p.waypoints.size(), 1U);
  EXPECT_EQ(p.activeIndex, 1U);
  EXPECT_EQ(p.reachedCount, 1U);
  EXPECT_EQ(p.timeoutCount, 0U);
  EXPECT_EQ(p.waypoints[0].status, msg::WaypointStatus::Reached);
}

TEST(MissionFlightManagerNode, EventsAndReportsBetweenStepsKeepOnlyTheNewest) {
  Rig rig;
  auto s = builtIn({wp(1), wp(2), wp(3)});
  // Event rules are cleared, so this test checks only which inputs are recorded, not what they
  // trigger.
  s.params.event_rules.clear();
  FlightManager fm(rig.h.context, s);
  rig.h.publish(TopicKey::MonitorStatus, health(msg::Health::Ok));
  rig.step();
  // Two reports arrive before one step. Only the later Reached one is applied, giving one reached,
  // zero timeouts and activeIndex 1.
  rig.report(fm, msg::WaypointStatus::Timeout);
  rig.report(fm, msg::WaypointStatus::Reached);
  // Likewise, only LandReached of the two events becomes a milestone, and HomeTimeout is dropped.
  rig.h.publish(TopicKey::MissionEvent, msg::MissionEvent{msg::MissionEventType::HomeTimeout, 0});
  rig.h.publish(TopicKey::MissionEvent, msg::MissionEvent{msg::MissionEventType::LandReached, 0});
  rig.step();
  const auto p = fm.progress();
  EXPECT_EQ(p.reachedCount, 1U);
  EXPECT_EQ(p.timeoutCount, 0U);
  EXPECT_EQ(p.activeIndex, 1U);
  EXPECT_EQ(p.milestones, (std::vector<FlightMilestone>{FlightMilestone::SystemInitialized,
                                                         FlightMilestone::LandReached}));
}

TEST(MissionFlightManagerNode, WaypointPlacedAtRunTimeExtendsTheMission) {
  Rig rig;
  auto s = builtIn({wp(1), wp(2), wp(3)});
  // The third waypoint gets id 2 explicitly. The placed waypoint then comes out with id 3,
  // although it was sent with id 0.
  s.mission.waypoints[2].id = 2;
  FlightManager fm(rig.h.context, s);
  rig.h.publish(TopicKey::MonitorStatus, health(msg::Health::Ok));
  rig.step();
  const auto before = rig.progress.size();
  msg::Waypoint placed = wp(9);
  placed.id = 0;
  placed.acceptance_radius = 0.5;
  // The waypoint is handled on publish, without a step, and publishes one progress record. It is
  // appended after the existing three and does not replace the active one.
  rig.h.publish(TopicKey::Waypoint, placed);
  EXPECT_EQ(rig.progress.size(), before + 1);
  const auto p = fm.progress();
  ASSERT_EQ(p.waypoints.size(), 4U);
  EXPECT_EQ(p.waypoints[3].waypoint.id, 3U);
  // radius_out is 1.1 times the acceptance radius: 1.1 × 0.5 = 0.55.
  EXPECT_DOUBLE_EQ(p.waypoints[3].radius_out, 0.55);
  // The active waypoint and its assignment time are left as they were.
  EXPECT_EQ(p.activeIndex, 0U);
  EXPECT_EQ(p.waypoints[0].waypoint.id, 0U);
  EXPECT_TRUE(p.waypoints[0].time_assigned.has_value());
}

TEST(MissionFlightManagerNode, MissionWithoutWaypointsEndsTheRunAtConstruction) {
  Rig rig;
  // An empty mission is rejected in the constructor with one Invalid progress, one Invalid mission
  // status and one Stop request, all before any step.
  FlightManager fm(rig.h.context, builtIn({}));
  EXPECT_EQ(rig.progress.size(), 1U);
  EXPECT_EQ(rig.progress.last().status, MissionStatus::Invalid);
  EXPECT_EQ(rig.missionStatus.records(), std::vector<MissionStatus>{MissionStatus::Invalid});
  EXPECT_EQ(rig.requests.records(), std::vector<NodeRequest>{NodeRequest::Stop});
  rig.step();
  rig.step();
  // No flight status is published on later steps.
  EXPECT_EQ(rig.status.size(), 0U);
  const auto report = rig.h.requestReport(NodeType::FlightManager);
  EXPECT_EQ(report["status"], "invalid");
  EXPECT_EQ(report["total_waypoints"], 0U);
  // The waypoints key is left out entirely when there are no waypoints.
  EXPECT_FALSE(report.contains("waypoints"));
}

TEST(MissionFlightManagerNode, ReportOptionalKeys) {
  msg::MissionProgress p;
  // makeRecord builds a pending record straight from a waypoint: the first has a 2.5 s hold, the
  // second none.
  p.waypoints.push_back(MissionKeeper::makeRecord(wp(1, 2.5)));
  p.waypoints.push_back(MissionKeeper::makeRecord(wp(2)));
  // Optional fields appear in the report only when set. time_assigned 0.0 is written because it
  // holds a value, even though that value is zero.
  p.waypoints[1].time_assigned = 0.0;
  p.waypoints[1].first_time_in = 3.5;
  p.waypoints[1].try_count = 2;
  const auto doc = FlightManager::buildReport("FlightManager", p);
  const auto& pending = doc["waypoints"][0];
  EXPECT_EQ(pending["status"], "pending");
  EXPECT_DOUBLE_EQ(pending["hold_time"].get<double>(), 2.5);
  for (const char* key : {"time_assigned", "time_reached", "delta_time", "1st_time_in", "arrival_speed", "overshoot"}) {
    EXPECT_FALSE(pending.contains(key)) << key;
  }
  const auto& started = doc["waypoints"][1];
  EXPECT_FALSE(started.contains("hold_time"));
  EXPECT_DOUBLE_EQ(started["time_assigned"].get<double>(), 0.0);
  EXPECT_DOUBLE_EQ(started["1st_time_in"].get<double>(), 3.5);
  EXPECT_EQ(started["try_count"], 2U);
  EXPECT_EQ(started["position"], nlohmann::json::array({2.0, 0.0, -2.0}));
  // radius_out of the second record is 1.1 × 0.2 = 0.22.
  EXPECT_DOUBLE_EQ(started["radius_out"].get<double>(), 1.1 * 0.2);
  EXPECT_FALSE(started.contains("reserved"));
}

TEST(MissionFlightManagerNode, FiftyHertzStepsEveryTwentyMilliseconds) {
  Harness h;
  auto s = builtIn({wp(1)});
  s.rateHz = 50;
  FlightManager fm(h.context, s);
  Recorder<msg::FlightStatus> status(h, TopicKey::FlightStatus);
  // Ticks every 1 ms from 0 toward 100 ms, and at 50 Hz steps fall on multiples of 20 ms.
  h.runClock(0, 100'000, 1'000);
  const auto st = status.records();
  ASSERT_EQ(st.size(), 6U);  // 0 twice, then 20, 40, 60, 80 ms
  // Records 0 and 1 are the doubled first step, so index 2 is the 20 ms step and index 5 the 80 ms
  // one. No step at 100 ms appears.
  EXPECT_EQ(st[2].stamp, 20'000);
  EXPECT_EQ(st[5].stamp, 80'000);
}

}  // namespace
}  // namespace aerovant::sim
