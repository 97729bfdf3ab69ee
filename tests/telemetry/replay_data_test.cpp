/*
 * Checks ReplayData and the free seekMissionProgress. ReplayData keeps a recorded run as a
 * duration, a replay rate, a fixed-size slot history, markers, commands and mission progress.
 * sampleAt copies the slot for time t into a telemetry snapshot and a setpoint snapshot. Seeking
 * recomputes the active waypoint from the start of the list for any time, while advancing during
 * play moves it forward by at most one waypoint per call.
 */
#include "telemetry/replay_data.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace aerovant::session {
namespace {

msg::WaypointProgress record(std::optional<double> assigned, std::optional<double> reached,
                             std::optional<double> elapsed) {
  msg::WaypointProgress r;
  r.time_assigned = assigned;
  r.time_reached = reached;
  r.delta_time = elapsed;
  return r;
}

TEST(ReplayDataConstruction, HoldsTheRunsDurationRateAndSlots) {
  // The arguments are the run's duration in microseconds, the slot count, the prefill flag and the
  // replay rate; 123456789 µs becomes 123.456789 s.
  const ReplayData data(123456789, 5, true, 40.0f);
  EXPECT_EQ(data.duration, 123.456789f);
  EXPECT_EQ(data.rate, 40.0f);
  EXPECT_EQ(data.history.capacity, 5U);
  EXPECT_TRUE(data.history.prefill);
  EXPECT_EQ(data.history.time.size, 5U);
  EXPECT_TRUE(data.markers.empty());
  EXPECT_TRUE(data.commands.empty());
  EXPECT_TRUE(data.missionProgress.waypoints.empty());
  EXPECT_EQ(data.missionProgress.activeIndex, 0U);
}

// Slot i holds the state at i / rate.
TEST(ReplayDataSample, ReadsTheSlotOfTheTimeAtTheReplayRate) {
  // One second at 10 Hz with 11 slots covers 0 to 1 s, both ends included.
  ReplayData data(1000000, 11, true, 10.0f);
  for (std::uint64_t i = 0; i < 11; ++i) {
    data.history.truePosition[1].slot(i) = static_cast<float>(i);
    data.history.setpointYaw.slot(i) = 0.1f * static_cast<float>(i);
  }
  data.history.monitor.slot(0)[0] = {msg::Health::Ok, 0};
  // At 0.35 s the slot position is 3.5, read as slot 3; at 1.0 s it is the last slot, 10.
  for (const auto& [t, slot] : std::vector<std::pair<float, float>>{{0.0f, 0}, {0.35f, 3}, {1.0f, 10}}) {
    SCOPED_TRACE(t);
    TelemetrySnapshot snapshot;
    SetpointSnapshot setpoint;
    data.sampleAt(snapshot, setpoint, t);
    EXPECT_EQ(snapshot.truePosition[1], slot);
    EXPECT_FLOAT_EQ(setpoint.yaw, 0.1f * slot);
    // Only slot 0 was given a health, and every other slot reads back as Unknown.
    EXPECT_EQ(snapshot.monitorStatus.items[0].health, t == 0.0f ? msg::Health::Ok : msg::Health::Unknown);
  }
}

TEST(ReplayDataMission, SeekCountsTheWaypointsReachedByThatTime) {
  msg::MissionProgress progress;
  progress.waypoints = {record(0, 10, 10), record(10, 20, 10), record(20, std::nullopt, std::nullopt)};
  struct Case {
    float t;
    std::uint64_t index;
  };
  // activeIndex starts at 7 each time to show that seeking overwrites it. At exactly 10 or 20 s,
  // the waypoint reached at that moment already counts.
  for (const Case& c : {Case{15, 1}, Case{25, 2}, Case{5, 0}, Case{10, 1}, Case{20, 2}, Case{0, 0}}) {
    SCOPED_TRACE(c.t);
    progress.activeIndex = 7;
    seekMissionProgress(progress, c.t);
    EXPECT_EQ(progress.activeIndex, c.index);
  }

  // The replay data's own mission seeks the same way.
  ReplayData data(30000000, 1, true, 50.0f);
  data.missionProgress.waypoints = progress.waypoints;
  data.seekMissionProgress(25);
  EXPECT_EQ(data.missionProgress.activeIndex, 2U);

  // A record that has an elapsed time but no reached time is not reached.
  msg::MissionProgress odd;
  // Counting stops at the first record without a reached time, even though a later record was
  // reached at 20.
  odd.waypoints = {record(0, 10, 10), record(10, std::nullopt, 5), record(15, 20, 5)};
  seekMissionProgress(odd, 30);
  EXPECT_EQ(odd.activeIndex, 1U);

  msg::MissionProgress empty;
  seekMissionProgress(empty, 100);
  EXPECT_EQ(empty.activeIndex, 0U);
}

TEST(ReplayDataMission, PlayingAdvancesByAtMostOneWaypoint) {
  struct Case {
    const char* name;
    std::vector<msg::WaypointProgress> records;
    std::uint64_t from;
    float t;
    std::uint64_t to;
  };
  // From index 1 at 12 s, record 1 is reached only at 20. The index therefore moves only when the
  // next record was assigned by then, which holds for 11 but not for 20. The index may reach the
  // list size but never passes it.
  const Case cases[] = {
      {"reached", {record(0, 10, 10), record(10, 20, 10), record(20, 30, 10)}, 0, 12, 1},
      {"next assigned before reached", {record(0, 10, 10), record(11, 20, 9), record(20, 30, 10)}, 1, 12, 1},
      {"next assigned by t", {record(0, 10, 10), record(10, 20, 10), record(11, 30, 19)}, 1, 12, 2},
      {"one step only", {record(0, 1, 1), record(1, 2, 1), record(2, 3, 1)}, 0, 50, 1},
      {"not yet", {record(0, 10, 10), record(10, 20, 10)}, 0, 9.5f, 0},
      {"last record looks at its reached time", {record(0, 10, 10), record(10, 20, 10)}, 1, 20, 2},
      {"last record not reached", {record(0, 10, 10), record(10, std::nullopt, std::nullopt)}, 1, 100, 1},
      {"past the end", {record(0, 10, 10)}, 1, 100, 1},
      {"no waypoints", {}, 0, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplayData data(100000000, 1, true, 50.0f);
    data.missionProgress.waypoints = c.records;
    data.missionProgress.activeIndex = c.from;
    data.advanceMissionProgress(c.t);
    EXPECT_EQ(data.missionProgress.activeIndex, c.to);
  }
}

}  // namespace
}  // namespace aerovant::session
