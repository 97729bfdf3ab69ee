/*
 * Checks the mission and status message records. Records built with no arguments must start at the
 * asserted enumerators, exact zeros, empty containers and unset optionals. The MonitorStatus
 * Subsystem indexer must reach fixed slots among its nine items, and copying a MissionProgress
 * must duplicate its vectors, string and optional. WaypointProgress equality must ignore the
 * waypoint id, tolerate only a tiny yaw change, and otherwise compare every field exactly. The
 * equality cases all start from the record that baseRecord fills, apply one change to a second
 * copy, and compare in both orders.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "msg/actuator_commands.hpp"
#include "msg/flight_status.hpp"
#include "msg/mission_event.hpp"
#include "msg/mission_progress.hpp"
#include "msg/monitor_status.hpp"
#include "msg/pid_log.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant::msg {
namespace {

// The expected enumerators are the defaults the records must report. isZero with a precision of
// 0.0 passes only when every coefficient is exactly zero, with no tolerance.
TEST(RecordsEnumDefaults, EnumerationsStartAtValueZero) {
  const FlightStatus fs;
  EXPECT_EQ(fs.mode, FlightMode::Loiter);
  EXPECT_EQ(fs.status, SystemStatus::Initializing);
  EXPECT_EQ(fs.time, 0.0);

  EXPECT_EQ(PIDLog{}.loop, PIDLoop::Pos);
  EXPECT_TRUE(PIDLog{}.output.isZero(0.0));
  EXPECT_EQ(ActuatorCommands{}.mode, ActuatorMode::MotorSpeed);
  EXPECT_TRUE(ActuatorCommands{}.motorThrusts.isZero(0.0));
  EXPECT_EQ(MissionEvent{}.type, MissionEventType::HomeReached);

  const MonitorStatus ms;
  // All items must start Ok with a zero lastUpdate, not just the first one.
  for (const MonitorItem& item : ms.items) {
    EXPECT_EQ(item.health, Health::Ok);
    EXPECT_EQ(item.lastUpdate, 0);
  }
  EXPECT_EQ(ms.batterySoc, 0.0);
}

TEST(RecordsMonitorStatus, SubsystemIndexesTheNineItems) {
  MonitorStatus ms;
  // The size is asserted first so that the raw indexes used below stay in range.
  ASSERT_EQ(ms.items.size(), 9U);
  // The Subsystem indexer must reach the same storage as items[]. Barometer maps to slot 3 and
  // Actuator4 to slot 8, the last of the nine.
  ms[Subsystem::Barometer].health = Health::Failed;
  ms[Subsystem::Actuator4].lastUpdate = -1000000;
  EXPECT_EQ(ms.items[3].health, Health::Failed);
  EXPECT_EQ(ms.items[8].lastUpdate, -1000000);
}

TEST(RecordsMissionProgress, DefaultIsEmptyAndUninitialized) {
  const MissionProgress mp;
  EXPECT_TRUE(mp.waypoints.empty());
  EXPECT_TRUE(mp.milestones.empty());
  EXPECT_EQ(mp.status, MissionStatus::Uninitialized);
  EXPECT_TRUE(mp.statusText.empty());
  EXPECT_EQ(mp.activeIndex, 0U);
  EXPECT_EQ(mp.reachedCount, 0U);
  EXPECT_EQ(mp.timeoutCount, 0U);
  EXPECT_FALSE(mp.returnToHomeStarted);
  EXPECT_EQ(mp.stamp, 0);
  EXPECT_FALSE(mp.terminatingRule.has_value());
}

TEST(RecordsMissionProgress, CopyIsDeep) {
  MissionProgress original;
  original.waypoints.resize(2);
  original.waypoints[1].waypoint.position = {1.0, 2.0, -3.0};
  original.milestones.push_back(FlightMilestone::WaypointsCompleted);
  original.statusText = "Mission completed";
  EventRule rule;
  rule.trigger = FlightMilestone::LandReached;
  rule.terminate_simulation = true;
  original.terminatingRule = rule;

  // After the copy, each part of the original is changed or emptied. The copy must keep the old
  // values, which shows it shares no storage with the original.
  const MissionProgress copy = original;
  original.waypoints[1].waypoint.position.x() = 42.0;
  original.milestones.clear();
  original.statusText.clear();
  original.terminatingRule.reset();

  ASSERT_EQ(copy.waypoints.size(), 2U);
  EXPECT_EQ(copy.waypoints[1].waypoint.position.x(), 1.0);
  ASSERT_EQ(copy.milestones.size(), 1U);
  EXPECT_EQ(copy.statusText, "Mission completed");
  ASSERT_TRUE(copy.terminatingRule.has_value());
  EXPECT_EQ(copy.terminatingRule->trigger, FlightMilestone::LandReached);
}

// Sets every compared field to a non-default value so that each single change in the equality
// cases has something to differ from. overshoot, reserved, time_reached, delta_time and hold_time
// are left at their defaults.
WaypointProgress baseRecord() {
  WaypointProgress r;
  r.waypoint.position = {5.0, -2.0, -10.0};
  r.waypoint.yaw = 0.5;
  r.waypoint.acceptance_radius = 0.2;
  r.waypoint.acceptance_yaw = 0.087;
  r.waypoint.id = 4;
  r.radius_out = 0.22;
  r.yaw_out = 0.0957;
  r.status = WaypointStatus::Active;
  r.time_assigned = 12.5;
  r.first_time_in = 14.0;
  r.try_count = 2;
  r.arrival_speed = 1.5;
  return r;
}

// The change is applied to the second record only, and equal is the result expected from == in
// either operand order.
struct EqualityCase {
  const char* name;
  std::function<void(WaypointProgress&)> change;
  bool equal;
};

// Lets googletest show a failing case by its name rather than as raw bytes.
void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.name; }

class RecordsWaypointProgressEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(RecordsWaypointProgressEquality, ComparesAsDefined) {
  const WaypointProgress a = baseRecord();
  WaypointProgress b = baseRecord();
  GetParam().change(b);
  // Checking both orders requires the comparison to be symmetric, which matters where an optional
  // is set on one side only.
  EXPECT_EQ(a == b, GetParam().equal);
  EXPECT_EQ(b == a, GetParam().equal);
}

// Cases fix the rules. The id never matters, and a yaw change of 5e-7 still compares equal while
// 2e-6 does not. An optional set or emptied on one side differs, and values held in optionals,
// such as time_assigned, compare exactly, so even 1e-12 counts. radius_out and yaw_out are
// compared exactly too.
INSTANTIATE_TEST_SUITE_P(
    Fields, RecordsWaypointProgressEquality,
    ::testing::Values(
        EqualityCase{"identical", [](WaypointProgress&) {}, true},
        EqualityCase{"only_id_differs", [](WaypointProgress& r) { r.waypoint.id = 99; }, true},
        EqualityCase{"yaw_within_tolerance", [](WaypointProgress& r) { r.waypoint.yaw += 5e-7; }, true},
        EqualityCase{"yaw_beyond_tolerance", [](WaypointProgress& r) { r.waypoint.yaw += 2e-6; }, false},
        EqualityCase{"position_moved", [](WaypointProgress& r) { r.waypoint.position.z() = -10.1; }, false},
        EqualityCase{"overshoot_set_in_one", [](WaypointProgress& r) { r.overshoot = 0.05; }, false},
        EqualityCase{"arrival_speed_emptied", [](WaypointProgress& r) { r.arrival_speed.reset(); }, false},
        EqualityCase{"optional_value_not_approximate", [](WaypointProgress& r) { r.time_assigned = 12.5 + 1e-12; },
                     false},
        EqualityCase{"status_differs", [](WaypointProgress& r) { r.status = WaypointStatus::Reached; }, false},
        EqualityCase{"try_count_differs", [](WaypointProgress& r) { r.try_count = 3; }, false},
        EqualityCase{"radius_out_differs", [](WaypointProgress& r) { r.radius_out = 0.2200001; }, false},
        EqualityCase{"yaw_out_differs", [](WaypointProgress& r) { r.yaw_out = 0.0958; }, false},
        EqualityCase{"reserved_set_in_one", [](WaypointProgress& r) { r.reserved = 0.0; }, false},
        EqualityCase{"time_reached_both_set", [](WaypointProgress& r) { r.time_reached = 20.0; }, false},
        EqualityCase{"delta_time_set", [](WaypointProgress& r) { r.delta_time = 7.5; }, false},
        EqualityCase{"hold_time_set_in_one", [](WaypointProgress& r) { r.waypoint.hold_time = 1.0; }, false}),
    [](const ::testing::TestParamInfo<EqualityCase>& info) { return std::string(info.param.name); });

// Two default records at the origin must be equal, yet a z offset of only 1e-9 must already make
// them differ.
TEST(RecordsWaypointProgressOrigin, WaypointsAtTheOrigin) {
  WaypointProgress a;
  WaypointProgress b;
  EXPECT_TRUE(a == b);  // two default records at the origin
  b.waypoint.position = {0.0, 0.0, 1e-9};
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace aerovant::msg
