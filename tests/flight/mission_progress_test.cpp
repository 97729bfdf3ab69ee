/*
 * Tests MissionKeeper, which holds one progress record per mission waypoint, moves an active index
 * along as waypoint reports arrive and publishes through two callbacks, one for MissionProgress
 * and one for MissionStatus. KeeperLog captures both outputs in a single list, so the tests can
 * check the order of messages as a string of P and S letters. A keeper is built from a
 * MissionParams, started with startMission, then fed onWaypointProgress, onWaypoint and
 * onMissionEvent. Report stamps are microseconds while record times are seconds, so a report at
 * 4'250'000 sets time_assigned to 4.25.
 */
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager_mission.hpp"

namespace aerovant::sim {
namespace {

using msg::FlightMilestone;
using msg::MissionStatus;
using msg::WaypointStatus;

// Builds a waypoint with fixed yaw and acceptance limits; the keeper's records take 1.1 times the
// 0.2 radius and the 0.1 yaw acceptance as radius_out and yaw_out.
msg::Waypoint waypoint(double x, double y, double z, std::uint32_t id, std::optional<double> hold = std::nullopt) {
  msg::Waypoint w;
  w.position = Eigen::Vector3d(x, y, z);
  w.yaw = 0.25;
  w.acceptance_radius = 0.2;
  w.acceptance_yaw = 0.1;
  w.hold_time = hold;
  w.id = id;
  return w;
}

// Everything the keeper sends, in order.
struct KeeperLog {
  // Holds messages of both kinds in the order the callbacks were invoked.
  std::vector<std::variant<msg::MissionProgress, MissionStatus>> sent;

  // The returned callbacks capture this, so the log must outlive any keeper that uses them.
  MissionKeeper::Outputs outputs() {
    return {[this](const msg::MissionProgress& p) { sent.emplace_back(p); },
            [this](MissionStatus s) { sent.emplace_back(s); }};
  }
  std::string pattern() const {
    std::string out;
    for (const auto& s : sent) {
      out += std::holds_alternative<msg::MissionProgress>(s) ? 'P' : 'S';
    }
    return out;
  }
  // Searches from the newest message backwards and throws std::logic_error when no progress
  // message has been sent.
  const msg::MissionProgress& lastProgress() const {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (const auto* p = std::get_if<msg::MissionProgress>(&*it)) {
        return *p;
      }
    }
    throw std::logic_error("no progress sent");
  }
};

// Ids 7, 8 and 9 show which ids the keeper rewrites; the second waypoint carries a 1.5 s hold
// time.
MissionParams threeWaypoints() {
  MissionParams m;
  m.waypoints = {waypoint(0, 0, -2, 7), waypoint(5, 0, -2, 8, 1.5), waypoint(5, 5, -2, 9)};
  m.waypoint_behaviour.nominal_speed = 3.0;
  return m;
}

// Copies the record at the active index and marks it tried once and entered at 1 s. The active
// index must lie inside the records, which is why the late report in
// ReportWithNothingActiveIsIgnored is built from a saved record instead.
msg::WaypointProgress reportFor(const msg::MissionProgress& p, WaypointStatus status) {
  auto r = p.waypoints[p.activeIndex];
  r.status = status;
  r.try_count = 1;
  r.first_time_in = 1.0;
  return r;
}

TEST(MissionProgressKeeper, BuildsOneRecordPerWaypoint) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
  // Construction alone gives Uninitialized status, index 0 and Pending records, and publishes
  // nothing.
  const auto& p = keeper.progress();
  ASSERT_EQ(p.waypoints.size(), 3U);
  EXPECT_EQ(p.status, MissionStatus::Uninitialized);
  EXPECT_EQ(p.activeIndex, 0U);
  EXPECT_DOUBLE_EQ(p.waypointBehaviour.nominal_speed, 3.0);
  for (const auto& r : p.waypoints) {
    EXPECT_EQ(r.status, WaypointStatus::Pending);
    EXPECT_DOUBLE_EQ(r.radius_out, 1.1 * 0.2);
    EXPECT_DOUBLE_EQ(r.yaw_out, 1.1 * 0.1);
    EXPECT_FALSE(r.time_assigned || r.first_time_in || r.time_reached || r.delta_time || r.overshoot ||
                 r.reserved || r.arrival_speed);
    EXPECT_EQ(r.try_count, 0);
  }
  EXPECT_EQ(p.waypoints[0].waypoint.id, 7U);  // renumbered only when activated
  EXPECT_TRUE(rec.sent.empty());
}

TEST(MissionProgressKeeper, StartThenAdvanceNumbersRecordsAsTheyBecomeActive) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
  // Starting publishes a progress message, then an InProgress status; the first record is numbered
  // 0 and assigned at time 0 but stays Pending.
  keeper.startMission();
  EXPECT_EQ(rec.pattern(), "PS");
  EXPECT_EQ(std::get<MissionStatus>(rec.sent[1]), MissionStatus::InProgress);
  const auto& first = keeper.progress().waypoints[0];
  EXPECT_EQ(first.waypoint.id, 0U);
  ASSERT_TRUE(first.time_assigned);
  EXPECT_DOUBLE_EQ(*first.time_assigned, 0.0);
  EXPECT_EQ(first.status, WaypointStatus::Pending);

  // A Reached report at 4.25 s sends two progress messages, so "PS" grows to "PSPP".
  keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 4'250'000);
  EXPECT_EQ(rec.pattern(), "PSPP");
  const auto& p = keeper.progress();
  EXPECT_EQ(p.activeIndex, 1U);
  EXPECT_EQ(p.reachedCount, 1U);
  EXPECT_EQ(p.waypoints[0].status, WaypointStatus::Reached);
  // The next record becomes Active and is numbered by its index, 1.
  EXPECT_EQ(p.waypoints[1].status, WaypointStatus::Active);
  EXPECT_EQ(p.waypoints[1].waypoint.id, 1U);
  EXPECT_DOUBLE_EQ(*p.waypoints[1].time_assigned, 4.25);
  EXPECT_EQ(p.stamp, 4'250'000);
  // The first of the two progress messages still shows the old active index.
  EXPECT_EQ(std::get<msg::MissionProgress>(rec.sent[2]).activeIndex, 0U);
}

TEST(MissionProgressKeeper, AllReachedCompletesTheMission) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
  keeper.startMission();
  // Three Reached reports at 1, 2 and 3 s; the last one adds a status message between its two
  // progress messages.
  for (int i = 0; i < 3; ++i) {
    keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 1'000'000 * (i + 1));
  }
  EXPECT_EQ(rec.pattern(), "PS" "PP" "PP" "PSP");
  // Index 7 is the S in the final "PSP" group.
  EXPECT_EQ(std::get<MissionStatus>(rec.sent[7]), MissionStatus::Completed);
  const auto& p = keeper.progress();
  EXPECT_EQ(p.reachedCount, 3U);
  EXPECT_EQ(p.timeoutCount, 0U);
  // After the last record the active index equals the record count, 3.
  EXPECT_EQ(p.activeIndex, 3U);
  EXPECT_EQ(p.status, MissionStatus::Completed);
  EXPECT_EQ(p.milestones, std::vector<FlightMilestone>{FlightMilestone::WaypointsCompleted});
  EXPECT_TRUE(p.statusText.empty());
  EXPECT_EQ(rec.lastProgress().status, MissionStatus::Completed);
}

TEST(MissionProgressKeeper, TimeoutReportMovesOnLikeAReachedOne) {
  // Every status other than Reached, including Active, is counted as a timeout: the record keeps
  // the reported status and the index still advances.
  for (auto status : {WaypointStatus::Timeout, WaypointStatus::Skipped, WaypointStatus::Active}) {
    KeeperLog rec;
    MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
    keeper.startMission();
    keeper.onWaypointProgress(reportFor(keeper.progress(), status), 2'000'000);
    const auto& p = keeper.progress();
    EXPECT_EQ(p.timeoutCount, 1U);
    EXPECT_EQ(p.reachedCount, 0U);
    EXPECT_EQ(p.activeIndex, 1U);
    EXPECT_EQ(p.milestones, std::vector<FlightMilestone>{FlightMilestone::WaypointTimeout});
    EXPECT_EQ(p.waypoints[0].status, status);
  }
}

TEST(MissionProgressKeeper, ReportWithNothingActiveIsIgnored) {
  KeeperLog rec;
  MissionParams one;
  one.waypoints = {waypoint(1, 0, -1, 0)};
  MissionKeeper keeper("FlightManager", one, rec.outputs());
  keeper.startMission();
  // With one waypoint this report completes the mission and leaves the index at 1, past the only
  // record.
  keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 1'000'000);
  ASSERT_EQ(keeper.progress().activeIndex, 1U);
  const auto before = keeper.progress();
  const auto sentBefore = rec.sent.size();

  // A late second report (index equal to the number of records) must not write past the end.
  keeper.onWaypointProgress(before.waypoints[0], 2'000'000);
  const auto& after = keeper.progress();
  // The late report sends nothing and changes no counter, milestone or status.
  EXPECT_EQ(rec.sent.size(), sentBefore);
  EXPECT_EQ(after.waypoints.size(), 1U);
  EXPECT_EQ(after.reachedCount, 1U);
  EXPECT_EQ(after.timeoutCount, 0U);
  EXPECT_EQ(after.activeIndex, 1U);
  EXPECT_EQ(after.milestones, before.milestones);
  EXPECT_EQ(after.status, MissionStatus::Completed);
}

TEST(MissionProgressKeeper, MissionEventsAppendTheirMilestone) {
  struct Case {
    std::uint8_t type;
    std::optional<FlightMilestone> milestone;
  };
  // Event types 0, 1 and 2 append HomeReached, HomeTimeout and LandReached; type 9 appends
  // nothing.
  const Case cases[] = {{0, FlightMilestone::HomeReached},
                        {1, FlightMilestone::HomeTimeout},
                        {2, FlightMilestone::LandReached},
                        {9, std::nullopt}};
  for (const auto& c : cases) {
    KeeperLog rec;
    MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
    // Each event publishes one progress message whether or not it adds a milestone, and leaves the
    // stamp at zero.
    keeper.onMissionEvent(msg::MissionEvent{static_cast<msg::MissionEventType>(c.type), 5});
    EXPECT_EQ(rec.pattern(), "P") << int(c.type);
    if (c.milestone) {
      EXPECT_EQ(keeper.progress().milestones, std::vector<FlightMilestone>{*c.milestone});
    } else {
      EXPECT_TRUE(keeper.progress().milestones.empty());
    }
    EXPECT_EQ(keeper.progress().stamp, 0);
  }
}

TEST(MissionProgressKeeper, AddedWaypointTakesTheNextIdAndLeavesTheActiveRecordAlone) {
  KeeperLog rec;
  auto mission = threeWaypoints();
  // Ids set equal to the indices, so every record's id matches its position.
  mission.waypoints[0].id = 0;
  mission.waypoints[1].id = 1;
  mission.waypoints[2].id = 2;
  MissionKeeper keeper("FlightManager", mission, rec.outputs());
  keeper.startMission();
  keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 1'000'000);
  const auto activeBefore = keeper.progress().waypoints[1];
  rec.sent.clear();

  for (int i = 0; i < 20; ++i) {  // enough to make the record vector grow
    // Each added waypoint is numbered by its new index, whatever id it carries, and publishes one
    // message.
    keeper.onWaypoint(waypoint(9, 9, -3, 0));
  }
  const auto& p = keeper.progress();
  EXPECT_EQ(rec.sent.size(), 20U);
  ASSERT_EQ(p.waypoints.size(), 23U);
  EXPECT_EQ(p.activeIndex, 1U);
  // The active record compares equal before and after the additions, although the vector grew by
  // 20 entries.
  EXPECT_TRUE(p.waypoints[1] == activeBefore);
  EXPECT_EQ(p.waypoints[1].waypoint.id, activeBefore.waypoint.id);
  EXPECT_EQ(p.waypoints[3].waypoint.id, 3U);
  EXPECT_EQ(p.waypoints[22].waypoint.id, 22U);
  EXPECT_DOUBLE_EQ(p.waypoints[3].radius_out, 1.1 * 0.2);
  EXPECT_EQ(p.waypoints[3].status, WaypointStatus::Pending);
  // Additions also extend the keeper's mission, not only its progress records.
  EXPECT_EQ(keeper.mission().waypoints.size(), 23U);
  EXPECT_EQ(p.status, MissionStatus::InProgress);
}

TEST(MissionProgressKeeper, WaypointAddedAfterCompletionIsFlownAndCompletesAgain) {
  KeeperLog rec;
  MissionParams one;
  one.waypoints = {waypoint(1, 0, -1, 0)};
  MissionKeeper keeper("FlightManager", one, rec.outputs());
  keeper.startMission();
  keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 1'000'000);
  // Adding after completion keeps the status Completed; the index, already 1, now points at the
  // new record, numbered 1.
  keeper.onWaypoint(waypoint(2, 0, -1, 0));
  EXPECT_EQ(keeper.progress().status, MissionStatus::Completed);
  EXPECT_EQ(keeper.progress().activeIndex, 1U);
  EXPECT_EQ(keeper.progress().waypoints[1].waypoint.id, 1U);
  keeper.onWaypointProgress(reportFor(keeper.progress(), WaypointStatus::Reached), 2'000'000);
  EXPECT_EQ(keeper.progress().activeIndex, 2U);
  EXPECT_EQ(keeper.progress().reachedCount, 2U);
  // Completing a second time appends a second WaypointsCompleted milestone.
  EXPECT_EQ(keeper.progress().milestones,
            (std::vector<FlightMilestone>{FlightMilestone::WaypointsCompleted, FlightMilestone::WaypointsCompleted}));
}

TEST(MissionProgressKeeper, FirstWaypointOfAnEmptyMissionGetsIdZero) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", MissionParams{}, rec.outputs());
  EXPECT_FALSE(keeper.hasWaypoints());
  // The id 42 is replaced by 0, the index of the first record.
  keeper.onWaypoint(waypoint(1, 1, -1, 42));
  EXPECT_EQ(keeper.progress().waypoints.at(0).waypoint.id, 0U);
}

TEST(MissionProgressKeeper, InvalidMissionPublishesProgressThenStatus) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", MissionParams{}, rec.outputs());
  // Works without a start: a progress message carrying Invalid is sent, followed by an Invalid
  // status.
  keeper.declareInvalid();
  EXPECT_EQ(rec.pattern(), "PS");
  EXPECT_EQ(std::get<MissionStatus>(rec.sent[1]), MissionStatus::Invalid);
  EXPECT_EQ(rec.lastProgress().status, MissionStatus::Invalid);
}

TEST(MissionProgressKeeper, ReturnHomeIsMarkedOnce) {
  KeeperLog rec;
  MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
  // Only the first call returns true, sets the flag and publishes; the second returns false,
  // publishes nothing and leaves the stamp at 7 s.
  EXPECT_TRUE(keeper.startReturnToHome(7'000'000));
  EXPECT_FALSE(keeper.startReturnToHome(8'000'000));
  EXPECT_EQ(rec.pattern(), "P");
  EXPECT_TRUE(keeper.progress().returnToHomeStarted);
  EXPECT_EQ(keeper.progress().stamp, 7'000'000);
}

TEST(MissionProgressKeeper, TerminalStatusFromTheRule) {
  struct Case {
    FlightMilestone trigger;
    MissionStatus status;
    std::string text;
  };
  // HomeTimeout gives Failed and LandReached gives Completed; SystemInitialized has no terminal
  // status, so InProgress and empty text remain.
  const Case cases[] = {{FlightMilestone::HomeTimeout, MissionStatus::Failed, "Timeout occured"},
                        {FlightMilestone::LandReached, MissionStatus::Completed, "Mission completed"},
                        {FlightMilestone::SystemInitialized, MissionStatus::InProgress, ""}};
  for (const auto& c : cases) {
    KeeperLog rec;
    MissionKeeper keeper("FlightManager", threeWaypoints(), rec.outputs());
    keeper.startMission();
    const EventRule rule{c.trigger, std::nullopt, std::nullopt, 52, true, false};
    // The rule is stored as terminatingRule in every case, even when the status does not change.
    keeper.applyTerminalStatus(rule);
    EXPECT_EQ(keeper.progress().status, c.status);
    EXPECT_EQ(keeper.progress().statusText, c.text);
    ASSERT_TRUE(keeper.progress().terminatingRule);
    EXPECT_EQ(*keeper.progress().terminatingRule, rule);
    EXPECT_EQ(rec.pattern(), "PS");  // applying publishes nothing
  }
}

}  // namespace
}  // namespace aerovant::sim
