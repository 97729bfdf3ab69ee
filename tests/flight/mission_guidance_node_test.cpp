/*
 * Tests the three guidance nodes one at a time through a PlantHarness: TrajectoryGenerator turns a
 * TrajectoryTarget into Setpoints, WaypointBehaviour turns mission progress into targets and
 * waypoint reports, and RtlBehaviour flies to its home point and emits mission events. Each node
 * is built with explicit settings, fed flight mode, state and targets through publish(), and
 * stepped by tick() or runClock() at chosen microsecond stamps. Recorders capture the outputs. The
 * helpers build states with a yaw about the z axis, and targets tagged with a source: 1 by
 * default, 2 being the source RtlBehaviour publishes.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager_mission.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using Harness = test::PlantHarness;
using test::Recorder;
using msg::FlightMode;

// State estimate with position, velocity and an orientation that is a pure yaw about the z axis.
msg::StateEstimate estimateAt(Eigen::Vector3d p, Eigen::Vector3d v = Eigen::Vector3d::Zero(), double yaw = 0.0) {
  msg::StateEstimate s;
  s.position = p;
  s.velocity = v;
  s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()));
  return s;
}

// True drone state with position and yaw only; velocity keeps its default.
msg::DroneState trueStateAt(Eigen::Vector3d p, double yaw = 0.0) {
  msg::DroneState s;
  s.position = p;
  s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()));
  return s;
}

// Flight status in the given mode, always marked Active.
msg::FlightStatus mode(FlightMode m) {
  msg::FlightStatus s;
  s.mode = m;
  s.status = msg::SystemStatus::Active;
  return s;
}

// target_time is in seconds. Per the tests below, source 1 is followed only in waypoint_follow,
// and source 2 is not followed there.
msg::TrajectoryTarget target(Eigen::Vector3d p, double yaw, double seconds, std::uint8_t source = 1) {
  msg::TrajectoryTarget t;
  t.position = p;
  t.yaw = yaw;
  t.target_time = seconds;
  t.source = source;
  return t;
}

// ---- trajectory generator (25 Hz: 40 ms steps) ----

TEST(MissionTrajectoryNode, FollowsTheQuinticFromTheHeldStateToTheTarget) {
  Harness h;
  // Runs at 25 Hz from the estimated state, with the polynomial strategy.
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Polynomial});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, -1}, {1, 0, 0}));
  h.publish(TopicKey::TrajectoryTarget, target({4, 2, -3}, 1.0, 2.0));
  // Ticks from 0 to 3 s inclusive every 40 ms: 76 ticks, one setpoint each.
  for (long long t = 0; t <= 3'000'000; t += 40'000) {
    h.tick(t);
  }
  const auto sp = out.records();
  ASSERT_EQ(sp.size(), 76U);
  // First setpoint is one period into the trajectory: just past the start, moving forward.
  EXPECT_NEAR(sp[0].position.x(), 0.04, 1e-3);
  EXPECT_NEAR(sp[0].velocity.x(), 1.0, 0.05);
  EXPECT_EQ(sp[0].stamp, 0);
  // After 2 s of published steps the end point is held at rest.
  for (std::size_t i = 49; i < sp.size(); ++i) {
    // Setpoint i is taken one period ahead, at (i + 1) × 0.04 s. So i = 49 falls on 2.0 s, the
    // target time, and every later setpoint is the end point at rest.
    EXPECT_LT((sp[i].position - Eigen::Vector3d(4, 2, -3)).norm(), 1e-9) << i;
    EXPECT_LT(sp[i].velocity.norm(), 1e-9) << i;
    EXPECT_LT(sp[i].acceleration.norm(), 1e-9) << i;
    EXPECT_NEAR(sp[i].yaw, 1.0, 1e-9) << i;
  }
}

TEST(MissionTrajectoryNode, YawTakesTheShortWay) {
  Harness h;
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Polynomial});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  // Yaw goes from -3 rad to 3 rad. The long way spans 6 rad and the short way 2π − 6 ≈ 0.28 rad
  // across ±π, so the yaw magnitude stays near 3 throughout.
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, 0}, {0, 0, 0}, -3.0));
  h.publish(TopicKey::TrajectoryTarget, target({0, 0, 0}, 3.0, 1.0));
  for (long long t = 0; t <= 1'200'000; t += 40'000) {
    h.tick(t);
  }
  for (const auto& s : out.records()) {
    // Every sample stays wrapped into [-π, π].
    EXPECT_LE(std::abs(s.yaw), std::numbers::pi);
    EXPECT_GT(std::abs(s.yaw), 2.99);
  }
  EXPECT_NEAR(out.last().yaw, 3.0, 1e-9);
}

TEST(MissionTrajectoryNode, WaitsForItsModeAndStartsFromTheBeginning) {
  Harness h;
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Polynomial});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, 0}));
  h.publish(TopicKey::TrajectoryTarget, target({10, 0, 0}, 0.0, 4.0));
  for (long long t = 0; t < 400'000; t += 40'000) {
    // Ten ticks in loiter, from 0 to 360 ms.
    h.tick(t);  // loiter: computed, but nothing is published
  }
  EXPECT_EQ(out.size(), 0U);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::ReturnToHome));
  h.tick(400'000);
  EXPECT_EQ(out.size(), 0U) << "a waypoint target is not followed in return_to_home";
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  h.tick(440'000);
  ASSERT_EQ(out.size(), 1U);
  // Timing restarts on entering waypoint_follow. The first setpoint is one period in, τ = 0.04 / 4
  // = 0.01 of the 4 s target time, so x = 10 × (10τ³ − 15τ⁴ + 6τ⁵) ≈ 9.85e-5 m.
  EXPECT_NEAR(out.last().position.x(), 10.0 * (10 * std::pow(0.01, 3) - 15 * std::pow(0.01, 4) + 6 * std::pow(0.01, 5)),
              1e-9);
  EXPECT_EQ(out.last().stamp, 440'000);
}

TEST(MissionTrajectoryNode, ReturnHomeTargetIsNotFollowedInWaypointMode) {
  Harness h;
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Polynomial});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, 0}));
  // Source 2, the return-home source, is ignored in waypoint_follow.
  h.publish(TopicKey::TrajectoryTarget, target({0, 0, -0.5}, 0.0, 5.0, 2));
  h.runClock(0, 500'000);
  EXPECT_EQ(out.size(), 0U);
}

TEST(MissionTrajectoryNode, TargetBeforeAnyStateWaitsForTheState) {
  Harness h;
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Polynomial});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  // The target arrives before any state, so tick 0 produces nothing.
  h.publish(TopicKey::TrajectoryTarget, target({5, 0, 0}, 0.0, 2.0));
  h.tick(0);
  EXPECT_EQ(out.size(), 0U);
  // The trajectory then starts from the first state, at x = 3, so one period later the setpoint is
  // still near 3.
  h.publish(TopicKey::StateEstimate, estimateAt({3, 0, 0}));
  h.tick(40'000);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_NEAR(out.last().position.x(), 3.0, 1e-3);
}

TEST(MissionTrajectoryNode, PlaceholderSendsEachTargetOnce) {
  Harness h;
  TrajectoryGenerator gen(h.context, {25, false, msg::TrajectoryStrategy::Placeholder});
  Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
  h.tick(0);
  // No flight status was ever published and the target has source 2, yet the placeholder still
  // sends it.
  h.publish(TopicKey::TrajectoryTarget, target({1, 2, 3}, 7.0, 2.0, 2));  // any mode, any source
  // Nine more ticks follow the target, but only the first of them sends.
  for (long long t = 40'000; t < 400'000; t += 40'000) {
    h.tick(t);
  }
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out.last().position, Eigen::Vector3d(1, 2, 3));
  EXPECT_DOUBLE_EQ(out.last().yaw, 7.0);  // not wrapped
  EXPECT_TRUE(out.last().velocity.isZero());
  // Stamped with the step that first saw the target, at 40 ms.
  EXPECT_EQ(out.last().stamp, 40'000);
}

TEST(MissionTrajectoryNode, StateSourceFollowsUseRealState) {
  for (bool useReal : {false, true}) {
    Harness h;
    TrajectoryGenerator gen(h.context, {25, useReal, msg::TrajectoryStrategy::Polynomial});
    Recorder<msg::Setpoint> out(h, TopicKey::SetPoint);
    h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
    // Only the subscribed kind of state counts; the other is ignored.
    if (useReal) {
      // The unsubscribed kind of state sits at x = 100 as a decoy, and the subscribed one at the
      // target, x = 2. An exact 2.0 setpoint therefore shows which state was used.
      h.publish(TopicKey::StateEstimate, estimateAt({100, 0, 0}));
      h.publish(TopicKey::DroneState, trueStateAt({2, 0, 0}));
    } else {
      h.publish(TopicKey::DroneState, trueStateAt({100, 0, 0}));
      h.publish(TopicKey::StateEstimate, estimateAt({2, 0, 0}));
    }
    h.publish(TopicKey::TrajectoryTarget, target({2, 0, 0}, 0.0, 2.0));
    // A single tick at 0 already publishes once state, target and mode are all present.
    h.tick(0);
    ASSERT_EQ(out.size(), 1U) << useReal;
    EXPECT_NEAR(out.last().position.x(), 2.0, 1e-9) << useReal;
  }
}

// ---- waypoint behaviour (10 Hz) ----

msg::MissionProgress startedMission(std::optional<double> hold) {
  // One waypoint at (10, 0, -2) with a 0.5 m radius. The keeper is started, so the returned
  // progress carries an active waypoint.
  MissionParams params;
  msg::Waypoint w;
  w.position = Eigen::Vector3d(10, 0, -2);
  w.acceptance_radius = 0.5;
  w.acceptance_yaw = 0.1;
  w.hold_time = hold;
  params.waypoints = {w};
  MissionKeeper keeper("FlightManager", params, {});
  keeper.startMission();
  return keeper.progress();
}

TEST(MissionWaypointNode, AssignsOnModeAndReportsReached) {
  Harness h;
  // Runs at 10 Hz from the estimated state.
  WaypointBehaviour wb(h.context, {10, false});
  Recorder<msg::TrajectoryTarget> targets(h, TopicKey::TrajectoryTarget);
  Recorder<msg::WaypointProgress> reports(h, TopicKey::WaypointProgress);
  h.publish(TopicKey::MissionProgress, startedMission(0.2));
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, -2}));
  h.tick(0);
  EXPECT_EQ(targets.size(), 0U) << "loiter: nothing is assigned";
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  h.tick(100'000);
  ASSERT_EQ(targets.size(), 1U);
  EXPECT_EQ(targets.last().stamp, 100'000);
  EXPECT_DOUBLE_EQ(targets.last().target_time, 2.0);  // 10 m at the default 5 m/s
  // 0.2 m from the waypoint, inside its 0.5 m radius, moving at 0.4 m/s.
  h.publish(TopicKey::StateEstimate, estimateAt({9.8, 0, -2}, {0.4, 0, 0}));
  // The tick at 200 ms records the first entry, and the tick at 300 ms yields the reached report.
  h.tick(200'000);
  h.tick(300'000);
  ASSERT_EQ(reports.size(), 1U);
  const auto r = reports.last();
  EXPECT_EQ(r.status, msg::WaypointStatus::Reached);
  EXPECT_DOUBLE_EQ(*r.first_time_in, 0.2);
  EXPECT_DOUBLE_EQ(*r.time_reached, 0.3);
  EXPECT_DOUBLE_EQ(*r.arrival_speed, 0.4);
  EXPECT_EQ(r.try_count, 1);
  // Reached is reported once; later steps add nothing.
  h.tick(400'000);
  EXPECT_EQ(reports.size(), 1U);
}

TEST(MissionWaypointNode, NoStateNoAssignment) {
  Harness h;
  // Requires the true state, while only an estimate is sent.
  WaypointBehaviour wb(h.context, {10, true});
  Recorder<msg::TrajectoryTarget> targets(h, TopicKey::TrajectoryTarget);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::WaypointFollow));
  h.publish(TopicKey::StateEstimate, estimateAt({0, 0, -2}));  // not the subscribed kind
  h.publish(TopicKey::MissionProgress, startedMission(std::nullopt));
  // The update itself assigns in waypoint_follow; the steps then wait for a true state.
  ASSERT_EQ(targets.size(), 1U);
  // Steps over 300 ms neither assign again nor record an entry time, because no DroneState has
  // arrived.
  h.runClock(0, 300'000);
  EXPECT_EQ(targets.size(), 1U);
  EXPECT_FALSE(wb.activeRecord()->first_time_in);
}

// ---- return-home behaviour (10 Hz) ----

TEST(MissionRtlNode, WithoutHomeEveryStepReportsHomeReached) {
  Harness h;
  RtlBehaviour::Settings s;
  // Home is left unset.
  s.params.home_position.reset();
  RtlBehaviour rtl(h.context, s);
  Recorder<msg::MissionEvent> events(h, TopicKey::MissionEvent);
  Recorder<msg::TrajectoryTarget> targets(h, TopicKey::TrajectoryTarget);
  // Outside return_to_home, no events are sent.
  h.runClock(0, 300'000);
  EXPECT_EQ(events.size(), 0U);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::ReturnToHome));
  // One second of steps at 10 Hz in return_to_home gives ten events, one per step, and no target.
  h.runClock(300'667, 1'300'667);
  EXPECT_EQ(events.size(), 10U);
  EXPECT_EQ(targets.size(), 0U);
}

TEST(MissionRtlNode, FliesToTheSafePointAndHolds) {
  Harness h;
  RtlBehaviour::Settings s;
  s.params.home_position = Eigen::Vector3d(10, 0, -5);
  s.params.hold_time = 0.5;
  // Uses the true DroneState instead of the estimate.
  s.useRealState = true;
  RtlBehaviour rtl(h.context, s);
  Recorder<msg::MissionEvent> events(h, TopicKey::MissionEvent);
  Recorder<msg::TrajectoryTarget> targets(h, TopicKey::TrajectoryTarget);
  h.publish(TopicKey::FlightStatus, mode(FlightMode::ReturnToHome));
  h.publish(TopicKey::DroneState, trueStateAt({0, 0, -5}));
  h.tick(0);
  ASSERT_EQ(targets.size(), 1U);
  // The target is home with z lowered by 0.5, and it carries source 2.
  EXPECT_EQ(targets.last().position, Eigen::Vector3d(10, 0, -5.5));
  EXPECT_EQ(targets.last().source, 2);
  // The drone sits at that point from the 100 ms step onward.
  h.publish(TopicKey::DroneState, trueStateAt({10, 0, -5.5}));
  for (long long t = 100'000; t <= 600'000; t += 100'000) {
    h.tick(t);
  }
  // Over steps up to 600 ms there is exactly one HomeReached event, stamped at 500 ms.
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events.last().type, msg::MissionEventType::HomeReached);
  EXPECT_EQ(events.last().stamp, 500'000);
}

}  // namespace
}  // namespace aerovant::sim
