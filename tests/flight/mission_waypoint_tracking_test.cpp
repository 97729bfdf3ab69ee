/*
 * Drives WaypointTracking through scripted flights, using missions built and started by
 * MissionKeeper, so the progress records have the form the flight manager publishes. The Flight
 * helper steps the tracker every 0.1 s, reduces each step to one character and collects targets
 * and reports. The table test compares that string and the active record's try count, overshoot,
 * arrival speed and first entry time. The other tests cover the assignment budget, report times,
 * repeated or changed records, waypoints appended mid-hold, other flight modes and completed
 * missions.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager_mission.hpp"
#include "flight/waypoint_tracking.hpp"

namespace aerovant::sim {
namespace {

using msg::FlightMode;
using msg::WaypointStatus;

// The same step length in seconds for the tracker and in microseconds for the clock; if they
// disagree, the hold and timeout traces below no longer hold.
constexpr double kPeriodS = 0.1;
constexpr std::int64_t kPeriodUs = 100000;

// The waypoint yaw is 0 with a 0.05 rad tolerance, so a 0.1 rad heading counts as off even on the
// waypoint; an empty hold means the waypoint is reached on entry.
msg::Waypoint makeWaypoint(Eigen::Vector3d position, double radius, std::optional<double> hold) {
  msg::Waypoint w;
  w.position = position;
  w.yaw = 0.0;
  w.acceptance_radius = radius;
  w.acceptance_yaw = 0.05;
  w.hold_time = hold;
  return w;
}

// A started mission as the flight manager publishes it.
msg::MissionProgress missionWith(std::vector<msg::Waypoint> waypoints, double margin = 0.5) {
  // At 5 m/s with a 2 s minimum, 10.5 m gives a 2.1 s budget.
  MissionParams params;
  params.waypoints = std::move(waypoints);
  params.waypoint_behaviour.nominal_speed = 5.0;
  params.waypoint_behaviour.minimum_target_time = 2.0;
  params.waypoint_behaviour.maximum_target_time = 20.0;
  params.waypoint_behaviour.clearance_margin = margin;
  MissionKeeper keeper("FlightManager", params, {});
  keeper.startMission();
  return keeper.progress();
}

// The vehicle sits on the x axis at the waypoints' height, so its distance to a waypoint at x = 10
// is just the difference in x.
VehicleSnapshot at(double x, double yaw = 0.0, double speed = 0.0) {
  VehicleSnapshot v;
  v.position = Eigen::Vector3d(x, 0, -2);
  v.velocity = Eigen::Vector3d(speed, 0, 0);
  v.yawRad = yaw;
  return v;
}

// Drives one waypoint: assignment step first, then one step per sample.
struct Flight {
  WaypointTracking tracking{"WaypointBehaviour", kPeriodS};
  std::int64_t nowUs = 0;
  std::vector<msg::TrajectoryTarget> targets;
  std::vector<msg::WaypointProgress> reports;

  // Returns R or T when the step reports, otherwise i or . from the tracker's inside flag; the
  // clock advances after the call, so each step is stamped with the time before it.
  char step(const VehicleSnapshot& v, FlightMode mode = FlightMode::WaypointFollow) {
    const auto a = tracking.step(nowUs, true, mode, v);
    nowUs += kPeriodUs;
    if (a.target) {
      targets.push_back(*a.target);
    }
    if (a.report) {
      reports.push_back(*a.report);
      return a.report->status == WaypointStatus::Reached ? 'R' : 'T';
    }
    return tracking.tracker().inside() ? 'i' : '.';
  }
};

// x is the distance still short of the waypoint (the vehicle sits at 10 - x), yaw is the heading
// error, and speed is the velocity along x.
struct Sample {
  double x;
  double yaw;
  double speed;
};

// tryCount counts entries into the zone; the optional fields are empty when the vehicle never got
// inside.
struct TrackingCase {
  const char* name;
  double radius;
  std::optional<double> hold;
  std::vector<Sample> samples;
  std::string expected;  // per tracking step: '.', 'i', 'R', 'T'
  int tryCount;
  std::optional<double> overshoot;
  std::optional<double> arrivalSpeed;
  std::optional<double> firstTimeIn;
};

std::vector<Sample> repeat(int n, Sample s) { return std::vector<Sample>(static_cast<std::size_t>(n), s); }
std::vector<Sample> concat(std::initializer_list<std::vector<Sample>> parts) {
  std::vector<Sample> out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

class MissionWaypointHysteresis : public ::testing::TestWithParam<TrackingCase> {};

// With a 1 m radius, a sample at 1.05 m stays i while 1.11 m or 1.8 m drops to ., and leaving
// restarts the hold from the next entry; overshoot is the furthest excursion past the radius, for
// example 1.8 - 1.0 = 0.8.
TEST_P(MissionWaypointHysteresis, Sequence) {
  const auto& c = GetParam();
  Flight f;
  // Waypoint at x = 10; the vehicle starts 10.5 m away: budget 2.1 s, allowed 3.15 s.
  f.tracking.onMissionProgress(missionWith({makeWaypoint({10, 0, -2}, c.radius, c.hold)}), FlightMode::Loiter,
                               at(-0.5));
  // The assignment step at t = 0 emits the single target and is not part of the expected string.
  ASSERT_EQ(f.step(at(-0.5)), '.');  // the assignment step
  ASSERT_EQ(f.targets.size(), 1U);
  std::string seen;
  for (const auto& s : c.samples) {
    seen += f.step(at(10.0 - s.x, s.yaw, s.speed));
    // Stops at the first R; each expected string ends there.
    if (seen.back() == 'R') {
      break;
    }
  }
  EXPECT_EQ(seen, c.expected);
  const auto record = f.tracking.activeRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->try_count, c.tryCount);
  ASSERT_EQ(record->overshoot.has_value(), c.overshoot.has_value());
  if (c.overshoot) {
    EXPECT_NEAR(*record->overshoot, *c.overshoot, 1e-9);
  }
  ASSERT_EQ(record->arrival_speed.has_value(), c.arrivalSpeed.has_value());
  if (c.arrivalSpeed) {
    EXPECT_NEAR(*record->arrival_speed, *c.arrivalSpeed, 1e-12);
  }
  ASSERT_EQ(record->first_time_in.has_value(), c.firstTimeIn.has_value());
  if (c.firstTimeIn) {
    EXPECT_NEAR(*record->first_time_in, *c.firstTimeIn, 1e-12);
  }
  // Every report is one the flight manager can use: reached or timeout, at most one of each.
  int reached = 0;
  int timeouts = 0;
  for (const auto& r : f.reports) {
    reached += r.status == WaypointStatus::Reached;
    timeouts += r.status == WaypointStatus::Timeout;
  }
  EXPECT_LE(reached, 1);
  EXPECT_LE(timeouts, 1);
}

// Each step inside, the entry step included, adds 0.1 s to the hold, so 0.3 s is reached on the
// third step. In the timeout case the 32nd step, at 3.2 s, is the first past the 3.15 s allowed;
// the timeout is reported once and the waypoint is still reached at 3.5 s. With a 10 s hold, 40
// steps inside pass 3.15 s without any timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionWaypointHysteresis,
    ::testing::Values(
        // Steps are 0.1 s apart; the first tracking step is at t = 0.1 s.
        TrackingCase{"ReachedOnEntryWithoutHold", 1.0, std::nullopt, {{3, 0, 2}, {0.5, 0, 1.5}}, ".R", 1, 0.0, 1.5,
                     0.2},
        TrackingCase{"HoldThenReached", 1.0, 0.3, {{0.5, 0, 1}, {0.2, 0, 0}, {0.1, 0, 0}}, "iiR", 1, 0.0, 1.0, 0.1},
        TrackingCase{"ThreeSecondHoldTakesThirtySteps", 0.2, 3.0, repeat(30, {0.1, 0, 0}),
                     std::string(29, 'i') + "R", 1, 0.0, 0.0, 0.1},
        // Ten sums of 0.1 s fall just short of 1 s, so the eleventh step inside completes the hold.
        TrackingCase{"OvershootAndReEntryCountTries", 1.0, 1.0,
                     concat({{{0.5, 0, 2.5}, {1.05, 0, 1}, {1.8, 0, 1}, {1.3, 0, 1}}, repeat(11, {0.5, 0, 0.2})}),
                     "ii.." + std::string(10, 'i') + "R", 2, 0.8, 2.5, 0.1},
        TrackingCase{"StepJustBeyondExitResetsHold", 1.0, 0.4,
                     {{0.5, 0, 1}, {0.5, 0, 1}, {0.5, 0, 1}, {1.11, 0, 1}, {0.5, 0, 1}, {0.5, 0, 1}, {0.5, 0, 1},
                      {0.5, 0, 1}},
                     "iii.iiiR", 2, 0.11, 1.0, 0.1},
        TrackingCase{"HeadingOffKeepsOut", 1.0, std::nullopt, repeat(5, {0, 0.1, 0}), ".....", 0, std::nullopt,
                     std::nullopt, std::nullopt},
        TrackingCase{"TimeoutOnceThenTrackingGoesOn", 1.0, std::nullopt,
                     concat({repeat(34, {5, 0, 1}), {{0.5, 0, 0.7}}}), std::string(31, '.') + "T..R", 1, 0.0, 0.7,
                     3.5},
        TrackingCase{"NoTimeoutWhileInside", 1.0, 10.0, repeat(40, {0.5, 0, 0}), std::string(40, 'i'), 1, 0.0, 0.0,
                     0.1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionWaypointTracking, ReachedReportCarriesTimes) {
  Flight f;
  auto mission = missionWith({makeWaypoint({10, 0, -2}, 1.0, std::nullopt), makeWaypoint({0, 0, -2}, 1, {})});
  f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0));
  // The first step is at 1.0 s, so the reached step at 9.5 m (inside 1 m, no hold) is stamped 1.1
  // s, while the report keeps an assignment time of 0.0.
  f.nowUs = 1'000'000;
  f.step(at(0));
  f.step(at(9.5, 0, 1.25));
  ASSERT_EQ(f.reports.size(), 1U);
  const auto& r = f.reports[0];
  EXPECT_EQ(r.status, WaypointStatus::Reached);
  EXPECT_DOUBLE_EQ(*r.time_reached, 1.1);
  EXPECT_DOUBLE_EQ(*r.time_assigned, 0.0);
  EXPECT_DOUBLE_EQ(*r.delta_time, 1.1);
  EXPECT_DOUBLE_EQ(*r.first_time_in, 1.1);
  EXPECT_DOUBLE_EQ(*r.arrival_speed, 1.25);
  // Later steps do nothing until the next record comes.
  EXPECT_EQ(f.step(at(9.5)), 'i');
  EXPECT_EQ(f.reports.size(), 1U);
}

TEST(MissionWaypointTracking, AssignmentTargetAndBudget) {
  // 10 m away with a quarter turn: 2 s + 2 s = 4 s, allowed 6 s.
  WaypointTracking tracking("WaypointBehaviour", kPeriodS);
  auto wp = makeWaypoint({10, 0, -2}, 1.0, std::nullopt);
  wp.yaw = std::numbers::pi / 2;
  const auto a = tracking.onMissionProgress(missionWith({wp}), FlightMode::WaypointFollow, at(0));
  ASSERT_TRUE(a.target);
  EXPECT_DOUBLE_EQ(a.target->target_time, 4.0);
  EXPECT_EQ(a.target->source, 1);
  EXPECT_EQ(a.target->position, Eigen::Vector3d(10, 0, -2));
  EXPECT_DOUBLE_EQ(a.target->yaw, std::numbers::pi / 2);
  // The allowed time is 1.5 times the 4 s budget, the same ratio as 3.15 s to 2.1 s in the table.
  EXPECT_DOUBLE_EQ(tracking.tracker().allowedS(), 6.0);
}

TEST(MissionWaypointTracking, NothingHappensOutsideWaypointFollow) {
  Flight f;
  // Stepping in any mode other than WaypointFollow yields neither a target nor a report, even on
  // the waypoint.
  f.tracking.onMissionProgress(missionWith({makeWaypoint({10, 0, -2}, 1.0, std::nullopt)}), FlightMode::Loiter,
                               at(0));
  for (auto mode : {FlightMode::Loiter, FlightMode::ReturnToHome, FlightMode::Land, FlightMode::Disarm}) {
    EXPECT_EQ(f.step(at(10), mode), '.');
  }
  EXPECT_TRUE(f.targets.empty());
  EXPECT_TRUE(f.reports.empty());
  // Without a state nothing happens either.
  EXPECT_FALSE(f.tracking.step(0, false, FlightMode::WaypointFollow, at(10)).target);
}

TEST(MissionWaypointTracking, RepeatedRecordKeepsTimersAndPublishesNothing) {
  Flight f;
  const auto mission = missionWith({makeWaypoint({10, 0, -2}, 1.0, 1.0)});
  f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0));
  f.step(at(9.5));
  f.step(at(9.5));
  const double inside = f.tracking.tracker().timeInsideS();
  const double elapsed = f.tracking.tracker().elapsedS();
  // Resending the identical record keeps the same waypoint: no new target, and time inside and
  // elapsed time carry on.
  const auto again = f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(9.5));
  EXPECT_FALSE(again.target);
  EXPECT_DOUBLE_EQ(f.tracking.tracker().timeInsideS(), inside);
  EXPECT_DOUBLE_EQ(f.tracking.tracker().elapsedS(), elapsed);
  EXPECT_EQ(f.tracking.activeRecord()->try_count, 1);
}

TEST(MissionWaypointTracking, WaypointAddedAtRunTimeKeepsTheActiveRecord) {
  MissionParams params;
  params.waypoints = {makeWaypoint({10, 0, -2}, 1.0, 0.5), makeWaypoint({20, 0, -2}, 1.0, std::nullopt)};
  MissionKeeper keeper("FlightManager", params, {});
  keeper.startMission();

  Flight f;
  f.tracking.onMissionProgress(keeper.progress(), FlightMode::WaypointFollow, at(0));
  f.step(at(9.5, 0, 1.5));  // entry
  f.step(at(9.5));
  f.step(at(9.5));
  ASSERT_EQ(f.tracking.activeRecord()->try_count, 1);

  // The user places waypoints while the first one is being held.
  for (int i = 0; i < 8; ++i) {
    keeper.onWaypoint(makeWaypoint({30.0 + i, 0, -2}, 1.0, std::nullopt));
    // Appending waypoints changes the mission but not its active record, so the try count, entry
    // time 0.0 and arrival speed 1.5 m/s are kept.
    const auto a = f.tracking.onMissionProgress(keeper.progress(), FlightMode::WaypointFollow, at(9.5));
    EXPECT_FALSE(a.target) << "the active waypoint must not be restarted";
  }
  const auto record = f.tracking.activeRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->try_count, 1);
  EXPECT_DOUBLE_EQ(*record->first_time_in, 0.0);
  EXPECT_DOUBLE_EQ(*record->arrival_speed, 1.5);
  EXPECT_EQ(record->waypoint.position, Eigen::Vector3d(10, 0, -2));
  // Two initial waypoints plus eight appended.
  EXPECT_EQ(f.tracking.mission().waypoints.size(), 10U);

  // The hold carries on from where it was: 0.3 s so far, reached at 0.5 s.
  std::string seen;
  for (int i = 0; i < 2; ++i) {
    seen += f.step(at(9.5));
  }
  EXPECT_EQ(seen, "iR");
  ASSERT_EQ(f.reports.size(), 1U);
  EXPECT_EQ(f.reports[0].try_count, 1);
  EXPECT_EQ(f.reports[0].waypoint.position, Eigen::Vector3d(10, 0, -2));

  // The flight manager takes the report and moves on; the echo does not restart it,
  // the next record is assigned.
  keeper.onWaypointProgress(f.reports[0], f.nowUs);
  const auto next = f.tracking.onMissionProgress(keeper.progress(), FlightMode::WaypointFollow, at(9.5));
  ASSERT_TRUE(next.target);
  EXPECT_EQ(next.target->position, Eigen::Vector3d(20, 0, -2));
}

TEST(MissionWaypointTracking, DifferentActiveRecordRestarts) {
  Flight f;
  auto mission = missionWith({makeWaypoint({10, 0, -2}, 1.0, 5.0)});
  f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0));
  f.step(at(9.5));
  // Moving the active waypoint makes the record differ, so it is assigned afresh: a new target,
  // elapsed time reset, and the vehicle no longer inside.
  mission.waypoints[0].waypoint.position = Eigen::Vector3d(12, 0, -2);
  const auto a = f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(9.5));
  ASSERT_TRUE(a.target);
  EXPECT_EQ(a.target->position, Eigen::Vector3d(12, 0, -2));
  EXPECT_DOUBLE_EQ(f.tracking.tracker().elapsedS(), 0.0);
  EXPECT_FALSE(f.tracking.tracker().inside());
}

TEST(MissionWaypointTracking, CompletedMissionIsHeldButNotFlown) {
  Flight f;
  auto mission = missionWith({makeWaypoint({10, 0, -2}, 1.0, std::nullopt)});
  f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0));
  // An active index equal to the waypoint count, with Completed status, leaves nothing to fly, so
  // stepping over the old waypoint reports nothing.
  mission.activeIndex = 1;
  mission.status = msg::MissionStatus::Completed;
  EXPECT_FALSE(f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0)).target);
  EXPECT_EQ(f.step(at(10)), '.');
  EXPECT_TRUE(f.reports.empty());
  mission.activeIndex = 7;  // far past the end
  EXPECT_FALSE(f.tracking.onMissionProgress(mission, FlightMode::WaypointFollow, at(0)).target);
  EXPECT_EQ(f.step(at(10)), '.');
}

}  // namespace
}  // namespace aerovant::sim
