/*
 * Pins down how the mission section is read and written. It covers which waypoints are kept, how
 * each waypoint and behaviour key is range-checked with its exact warning text, how positions are
 * clamped, how the home position is treated, and that writing then reading returns the same
 * values. Most tests build a document with missionWith, call readMission while a
 * testing::SectionLog captures output, and compare the captured lines word for word. Angles are
 * radians in memory and degrees in the document, converted through kDeg.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/sections/mission_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

// Degrees-to-radians factor. For example, a yaw of 90 in the document reads as 1.5707963267948966
// in memory.
constexpr double kDeg = 0.017453292519943295;
// Widening the float gives a double that differs from the double literal -0.03. So exact
// comparisons only match a value made the same way, and HomePosition checks that kRtlHomeHeight
// equals it.
const double kHomeZ = static_cast<double>(-0.03f);

// A mission object with both behaviours complete, so only the waypoints under test warn.
json missionWith(json waypoints) {
  // Writing a default MissionParams gives both behaviours with every key present and a null home,
  // which reads as no home without a warning. Only the waypoint list is then replaced.
  json doc = json::object();
  MissionParams m;
  writeMission(doc, m);
  doc["mission"]["waypoints"] = std::move(waypoints);
  return doc;
}

// Every waypoint key is present and in range. hold_time null means no hold, so such a waypoint
// reads without any log line.
json waypoint(double x, double y, double z) {
  return {{"position", {x, y, z}}, {"yaw", 0.0}, {"acceptance_radius", 0.2}, {"acceptance_yaw", 5.0},
          {"hold_time", nullptr}};
}

// Values are compared exactly in radians. 0.785… and 0.0872… are the 45 and 5 degrees that
// WriterLayout finds written in the document.
void expectBuiltInMission(const std::vector<msg::Waypoint>& w) {
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].id, 0u);
  EXPECT_EQ(w[0].position, Eigen::Vector3d(0, 0, -4));
  EXPECT_EQ(w[0].yaw, 0.7853981633974483);
  EXPECT_EQ(w[0].acceptance_radius, 0.2);
  EXPECT_EQ(w[0].acceptance_yaw, 0.08726646259971647);
  EXPECT_EQ(w[0].hold_time, 1.0);
  EXPECT_EQ(w[1].id, 1u);
  EXPECT_EQ(w[1].position, Eigen::Vector3d(5, 5, -10));
  EXPECT_EQ(w[1].yaw, 1.5707963267948966);
  EXPECT_EQ(w[1].acceptance_radius, 0.2);
  EXPECT_EQ(w[1].acceptance_yaw, 0.08726646259971647);
  EXPECT_FALSE(w[1].hold_time.has_value());
  EXPECT_EQ(w[2].id, 2u);
  EXPECT_EQ(w[2].position, Eigen::Vector3d(0, 0, -5));
  EXPECT_EQ(w[2].yaw, 0.0);
  EXPECT_EQ(w[2].acceptance_radius, 0.1);
  EXPECT_EQ(w[2].acceptance_yaw, 0.04363323129985824);
  EXPECT_EQ(w[2].hold_time, 2.0);
}

// A root without a mission member (an empty object, an empty array, a number) gives the built-in
// mission without any log line, even at debug level. Its waypoint behaviour is not the member
// default: nominal speed 3 instead of 5, clearance 2 instead of 0.5. Its home is (0, 0, 0), not
// the pinned home height.
TEST(SectionsBMission, DocumentWithoutMissionFliesTheBuiltInMissionSilently) {
  for (const json& doc : {json::parse("{}"), json::parse("[]"), json(3.5)}) {
    testing::SectionLog log(true);
    const MissionParams m = readMission(doc);
    EXPECT_TRUE(log.lines().empty());
    expectBuiltInMission(m.waypoints);
    EXPECT_EQ(m.waypoint_behaviour.nominal_speed, 3.0);
    EXPECT_EQ(m.waypoint_behaviour.minimum_target_time, 2.0);
    EXPECT_EQ(m.waypoint_behaviour.maximum_target_time, 20.0);
    EXPECT_EQ(m.waypoint_behaviour.clearance_margin, 2.0);
    EXPECT_EQ(m.waypoint_behaviour.mode, msg::TrajectoryStrategy::Polynomial);
    ASSERT_TRUE(m.rtl_behaviour.home_position.has_value());
    EXPECT_EQ(*m.rtl_behaviour.home_position, Eigen::Vector3d::Zero());
    RtlBehaviourParams expectedRtl;
    expectedRtl.home_position = Eigen::Vector3d::Zero();
    // Apart from the home, the return behaviour equals the member defaults.
    EXPECT_EQ(m.rtl_behaviour, expectedRtl);
  }
}

// These member defaults differ from the values the reader falls back to. For example,
// nominal_speed is 5 here but 3 when read from a missing key.
TEST(SectionsBMission, MemberDefaults) {
  const MissionParams m;
  EXPECT_TRUE(m.waypoints.empty());
  EXPECT_EQ(m.waypoint_behaviour.nominal_speed, 5.0);
  EXPECT_EQ(m.waypoint_behaviour.minimum_target_time, 2.0);
  EXPECT_EQ(m.waypoint_behaviour.maximum_target_time, 20.0);
  EXPECT_EQ(m.waypoint_behaviour.clearance_margin, 0.5);
  EXPECT_EQ(m.waypoint_behaviour.mode, msg::TrajectoryStrategy::Polynomial);
  EXPECT_FALSE(m.rtl_behaviour.home_position.has_value());
  EXPECT_EQ(m.rtl_behaviour.safe_target_offset, Eigen::Vector3d(0, 0, -0.5));
  EXPECT_EQ(m.rtl_behaviour.mode, msg::TrajectoryStrategy::Polynomial);
  EXPECT_EQ(m.rtl_behaviour.nominal_speed, 3.0);
  EXPECT_EQ(m.rtl_behaviour.minimum_target_time, 5.0);
  EXPECT_EQ(m.rtl_behaviour.maximum_target_time, 30.0);
  EXPECT_EQ(m.rtl_behaviour.acceptance_radius, 0.1);
  EXPECT_EQ(m.rtl_behaviour.acceptance_yaw, 2.0 * kDeg);
  EXPECT_EQ(m.rtl_behaviour.hold_time, 3.0);
  EXPECT_EQ(m.rtl_behaviour.clearance_margin, 2.0);
}

// A mission member that is not an object warns once per behaviour and once for the waypoints, with
// different text from a present but unusable list. Unlike a missing mission, both behaviours take
// the member defaults, so there is no home at all.
TEST(SectionsBMission, EmptyMissionObjectWarnsForBothBehavioursAndTheWaypoints) {
  for (const char* text : {R"({"mission": {}})", R"({"mission": [1]})", R"({"mission": null})"}) {
    SCOPED_TRACE(text);
    testing::SectionLog log;
    const MissionParams m = readMission(json::parse(text));
    EXPECT_EQ(log.lines(), (Lines{"[Config] 'waypoint_behaviour' field not found. Loading default behaviour",
                                  "[Config] 'rtl_behaviour' field not found. Loading default behaviour",
                                  "[Config] No waypoints found. Loading default mission"}));
    expectBuiltInMission(m.waypoints);
    EXPECT_EQ(m.waypoint_behaviour, WaypointBehaviourParams{});
    EXPECT_EQ(m.rtl_behaviour, RtlBehaviourParams{});
  }
}

// A waypoints member that is present but yields nothing gives one warning and the built-in
// mission. Here it is of the wrong type, empty, or holds only entries that are not objects or lack
// a position.
TEST(SectionsBMission, NoUsableWaypointGivesTheBuiltInMission) {
  for (const char* text : {"[]", "null", "5", "\"abc\"", "{}", R"([{"yaw": 5}, 3, [1, 2, 3]])",
                           R"({"a": {"yaw": 1}})"}) {
    SCOPED_TRACE(text);
    testing::SectionLog log;
    const MissionParams m = readMission(missionWith(json::parse(text)));
    EXPECT_EQ(log.lines(), Lines{"[Config] Could not find any valid waypoints. Loading default mission"});
    expectBuiltInMission(m.waypoints);
  }
}

// nlohmann::json keeps object keys sorted, so "a" is read before "b" although "b" was inserted
// first.
TEST(SectionsBMission, WaypointsGivenAsAnObjectAreTakenInKeyOrder) {
  json w = json::object();
  w["b"] = waypoint(2, 0, -1);
  w["a"] = waypoint(1, 0, -1);
  const MissionParams m = readMission(missionWith(w));
  ASSERT_EQ(m.waypoints.size(), 2u);
  EXPECT_EQ(m.waypoints[0].position.x(), 1.0);
  EXPECT_EQ(m.waypoints[1].position.x(), 2.0);
}

// Each new position is compared only with the last waypoint kept, so a can come back after b. The
// debug line's count is the number of waypoints kept so far: in {a, b, b, a} the rejection happens
// with two kept.
TEST(SectionsBMission, OnlyTheLastTakenWaypointIsComparedForRepeats) {
  struct Case {
    std::vector<Eigen::Vector3d> positions;
    std::vector<Eigen::Vector3d> taken;
    Lines debugLines;
  };
  const Eigen::Vector3d a(1, 1, -5), b(2, 1, -5);
  // In the last case the positions differ by just 1e-9 near the origin, yet both are kept, since
  // the tolerance is relative to the coordinates and they are zero.
  const std::vector<Case> cases = {
      {{a, a, a},
       {a},
       {"debug|[Config] Rejecting waypoint with same position as latest loaded (count = 1)",
        "debug|[Config] Rejecting waypoint with same position as latest loaded (count = 1)"}},
      {{a, b, a}, {a, b, a}, {}},
      {{a, b, b, a},
       {a, b, a},
       {"debug|[Config] Rejecting waypoint with same position as latest loaded (count = 2)"}},
      // (0, 0, 3) is clamped to the ground, so the following origin repeats it.
      {{{0, 0, 3}, {0, 0, 0}},
       {{0, 0, 0}},
       {"debug|[Config] Rejecting waypoint with same position as latest loaded (count = 1)"}},
      // Relative tolerance of 1e-6 on the position.
      {{{100, 0, 0}, {100.00005, 0, 0}},
       {{100, 0, 0}},
       {"debug|[Config] Rejecting waypoint with same position as latest loaded (count = 1)"}},
      {{{0, 0, 0}, {0, 0, -1e-9}}, {{0, 0, 0}, {0, 0, -1e-9}}, {}},
  };
  for (const Case& c : cases) {
    json list = json::array();
    for (const auto& p : c.positions) list.push_back(waypoint(p.x(), p.y(), p.z()));
    SCOPED_TRACE(list.dump());
    // Debug level is captured so the rejection lines appear.
    testing::SectionLog log(true);
    const MissionParams m = readMission(missionWith(list));
    ASSERT_EQ(m.waypoints.size(), c.taken.size());
    for (std::size_t i = 0; i < c.taken.size(); ++i) {
      EXPECT_EQ(m.waypoints[i].position, c.taken[i]);
      EXPECT_EQ(m.waypoints[i].id, i);
    }
    EXPECT_EQ(log.lines(), c.debugLines);
  }
}

// The repeat is rejected on its position before any other key is read; otherwise its string yaw
// would add a wrong-type warning.
TEST(SectionsBMission, RejectedRepeatReadsNoOtherKey) {
  json repeat = {{"position", {1, 1, -5}}, {"yaw", "bad"}};
  testing::SectionLog log(true);
  const MissionParams m = readMission(missionWith(json::array({waypoint(1, 1, -5), repeat})));
  EXPECT_EQ(m.waypoints.size(), 1u);
  EXPECT_EQ(log.lines(), Lines{"debug|[Config] Rejecting waypoint with same position as latest loaded (count = 1)"});
}

TEST(SectionsBMission, WaypointKeys) {
  struct Case {
    const char* key;
    json value;  // discarded value: key removed
    bool remove;
    double yaw, acceptanceRadius, acceptanceYaw;
    std::optional<double> holdTime;
    Lines warnings;
  };
  const double r5 = 5 * kDeg;
  // The base waypoint has yaw 0, radius 0.2, acceptance yaw 5 degrees and hold 1; each case
  // changes or removes one key. Bounds are inclusive: yaw -360..360, radius 1e-05..5, acceptance
  // yaw -0.01..90 degrees, hold 0.1..60. A rejected yaw becomes 0 and a rejected hold becomes 1
  // second. An explicit null hold means no hold.
  const std::vector<Case> cases = {
      {"yaw", 90, false, 1.5707963267948966, 0.2, r5, 1.0, {}},
      {"yaw", -360, false, -360 * kDeg, 0.2, r5, 1.0, {}},
      {"yaw", 400, false, 0, 0.2, r5, 1.0, {"Config key 'yaw' out of range (-360..360). Got: 400. Using default: 0"}},
      {"yaw", -360.5, false, 0, 0.2, r5, 1.0,
       {"Config key 'yaw' out of range (-360..360). Got: -360.5. Using default: 0"}},
      {"yaw", json(), true, 0, 0.2, r5, 1.0, {"Config key 'yaw' missing. Using default"}},
      {"yaw", "90", false, 0, 0.2, r5, 1.0,
       {"Config key 'yaw' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default: 0"}},
      {"yaw", true, false, 0, 0.2, r5, 1.0,
       {"Config key 'yaw' wrong type. [json.exception.type_error.302] type must be number, but is boolean Using "
        "default: 0"}},
      {"acceptance_radius", 5, false, 0, 5, r5, 1.0, {}},
      {"acceptance_radius", 0, false, 0, 0.2, r5, 1.0,
       {"Config key 'acceptance_radius' out of range (1e-05..5). Got: 0. Using default: 0.2"}},
      {"acceptance_radius", json(), true, 0, 0.2, r5, 1.0, {"Config key 'acceptance_radius' missing. Using default: 0.2"}},
      {"acceptance_yaw", -0.005, false, 0, 0.2, -0.005 * kDeg, 1.0, {}},
      {"acceptance_yaw", 90, false, 0, 0.2, 90 * kDeg, 1.0, {}},
      {"acceptance_yaw", 91, false, 0, 0.2, r5, 1.0,
       {"Config key 'acceptance_yaw' out of range (-0.01..90). Got: 91. Using default: 5"}},
      {"acceptance_yaw", json(), true, 0, 0.2, r5, 1.0, {"Config key 'acceptance_yaw' missing. Using default: 5"}},
      {"hold_time", nullptr, false, 0, 0.2, r5, std::nullopt, {}},
      {"hold_time", 0.1, false, 0, 0.2, r5, 0.1, {}},
      {"hold_time", 60, false, 0, 0.2, r5, 60.0, {}},
      {"hold_time", 0.05, false, 0, 0.2, r5, 1.0,
       {"Config key 'hold_time' out of range (0.1..60). Got: 0.05. Using default"}},
      {"hold_time", 61, false, 0, 0.2, r5, 1.0, {"Config key 'hold_time' out of range (0.1..60). Got: 61. Using default"}},
      {"hold_time", json(), true, 0, 0.2, r5, 1.0, {"Config key 'hold_time' missing. Using default"}},
      {"hold_time", "2", false, 0, 0.2, r5, 1.0,
       {"Config key 'hold_time' wrong type. [json.exception.type_error.302] type must be number, but is string Using "
        "default"}},
      {"hold_time", false, false, 0, 0.2, r5, 1.0,
       {"Config key 'hold_time' wrong type. [json.exception.type_error.302] type must be number, but is boolean "
        "Using default"}},
  };
  for (const Case& c : cases) {
    json w = {{"position", {1, 2, -3}}, {"yaw", 0}, {"acceptance_radius", 0.2}, {"acceptance_yaw", 5},
              {"hold_time", 1}};
    if (c.remove) {
      w.erase(c.key);
    } else {
      // Setting the key adds it if absent and replaces it otherwise; value is ignored for the
      // removal cases.
      w[c.key] = c.value;
    }
    SCOPED_TRACE(w.dump());
    testing::SectionLog log;
    const MissionParams m = readMission(missionWith(json::array({w})));
    ASSERT_EQ(m.waypoints.size(), 1u);
    const msg::Waypoint& got = m.waypoints[0];
    EXPECT_EQ(got.position, Eigen::Vector3d(1, 2, -3));
    // Angles pass through the degree factor, so they are compared within a few ulps; the radius is
    // not converted and must match exactly.
    EXPECT_DOUBLE_EQ(got.yaw, c.yaw);
    EXPECT_EQ(got.acceptance_radius, c.acceptanceRadius);
    EXPECT_DOUBLE_EQ(got.acceptance_yaw, c.acceptanceYaw);
    EXPECT_EQ(got.hold_time, c.holdTime);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// Each axis is clamped silently to ±200, then a z above 0 is cut to 0: [300, -300, 5] gives (200,
// -200, 0). A position that is not three numbers keeps the waypoint at (0, 0, 0) with a warning
// instead of dropping it.
TEST(SectionsBMission, WaypointPositionIsClampedPerAxisAndNeverBelowGround) {
  struct Case {
    json position;
    Eigen::Vector3d expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {json::parse("[300, -300, 5]"), {200, -200, 0}, {}},
      {json::parse("[1, 2, -250]"), {1, 2, -200}, {}},
      {json::parse("[1, 2]"), {0, 0, 0}, {"Config key 'position' not array of size 3. Using default"}},
      {json::parse("[1, null, 2]"),
       {0, 0, 0},
       {"Config key 'position' wrong type. [json.exception.type_error.302] type must be number, but is null Using "
        "default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position.dump());
    json w = waypoint(0, 0, 0);
    w["position"] = c.position;
    testing::SectionLog log;
    const MissionParams m = readMission(missionWith(json::array({w})));
    ASSERT_EQ(m.waypoints.size(), 1u);
    EXPECT_EQ(m.waypoints[0].position, c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// Waypoint i sits at (i % 100, i / 100, -1), so neighbours never repeat. The reader stops at
// kMaxMissionWaypoints, and the last waypoint kept, i = 999, is at (99, 9, -1).
TEST(SectionsBMission, AtMostAThousandWaypointsAreTaken) {
  json list = json::array();
  for (int i = 0; i < 1500; ++i) list.push_back(waypoint(i % 100, i / 100, -1));
  const MissionParams m = readMission(missionWith(list));
  ASSERT_EQ(m.waypoints.size(), kMaxMissionWaypoints);
  for (std::size_t i = 0; i < m.waypoints.size(); ++i) ASSERT_EQ(m.waypoints[i].id, i);
  EXPECT_EQ(m.waypoints.back().position, Eigen::Vector3d(99, 9, -1));
}

// The base object is complete and in range. A null value means the key is removed; any other value
// overrides it. Fallbacks are 3, 2, 2 and 20, not the member defaults. Nominal speed must lie in
// 0.01..100 and the target times in 1..120, while a clearance margin of 0 is accepted.
TEST(SectionsBMission, WaypointBehaviourKeys) {
  struct Case {
    const char* key;
    json value;
    double WaypointBehaviourParams::*field;  // nullptr for the mode
    double expected;
    Lines warnings;
  };
  using W = WaypointBehaviourParams;
  const std::vector<Case> cases = {
      {"nominal_speed", json(), &W::nominal_speed, 3.0, {"Config key 'nominal_speed' missing. Using default: 3"}},
      {"nominal_speed", 0.01, &W::nominal_speed, 0.01, {}},
      {"nominal_speed", 101, &W::nominal_speed, 3.0,
       {"Config key 'nominal_speed' out of range (0.01..100). Got: 101. Using default: 3"}},
      {"clearance_margin", json(), &W::clearance_margin, 2.0,
       {"Config key 'clearance_margin' missing. Using default: 2"}},
      {"clearance_margin", 0, &W::clearance_margin, 0.0, {}},
      {"minimum_target_time", json(), &W::minimum_target_time, 2.0,
       {"Config key 'minimum_target_time' missing. Using default: 2"}},
      {"minimum_target_time", 0.5, &W::minimum_target_time, 2.0,
       {"Config key 'minimum_target_time' out of range (1..120). Got: 0.5. Using default: 2"}},
      {"maximum_target_time", json(), &W::maximum_target_time, 20.0,
       {"Config key 'maximum_target_time' missing. Using default: 20"}},
      {"maximum_target_time", 120, &W::maximum_target_time, 120.0, {}},
  };
  for (const Case& c : cases) {
    json w = {{"clearance_margin", 1}, {"nominal_speed", 4}, {"minimum_target_time", 3}, {"maximum_target_time", 30},
              {"mode", "polynomial"}};
    if (c.value.is_null()) {
      w.erase(c.key);
    } else {
      w[c.key] = c.value;
    }
    SCOPED_TRACE(w.dump());
    testing::SectionLog log;
    // The reader takes the parent object and looks up "waypoint_behaviour" inside it.
    const W got = readWaypointBehaviour(json{{"waypoint_behaviour", w}});
    EXPECT_EQ(got.*(c.field), c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// Mode names match regardless of letter case. Texts longer than 1024 characters are refused before
// matching, and anything else falls back to polynomial. Both behaviours use the same rules and
// messages.
TEST(SectionsBMission, BehaviourModeTexts) {
  struct Case {
    json mode;
    msg::TrajectoryStrategy expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {"placeholder", msg::TrajectoryStrategy::Placeholder, {}},
      {"POLYNOMIAL", msg::TrajectoryStrategy::Polynomial, {}},
      {"Placeholder", msg::TrajectoryStrategy::Placeholder, {}},
      {"spline",
       msg::TrajectoryStrategy::Polynomial,
       {"Config key 'mode' wrong type/value. Configuration error: Trajectory Strategy configuration parameter spline "
        "not recognized. Using default: polynomial"}},
      {std::string(1025, 'x'),
       msg::TrajectoryStrategy::Polynomial,
       {"Config key 'mode' length out of bounds (0..1024). Got: 1025. Using default: polynomial"}},
      {1,
       msg::TrajectoryStrategy::Polynomial,
       {"Config key 'mode' wrong type/value. [json.exception.type_error.302] type must be string, but is number Using "
        "default: polynomial"}},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 characters so the 1025-character case stays readable.
    SCOPED_TRACE(c.mode.dump().substr(0, 40));
    for (const char* behaviour : {"waypoint_behaviour", "rtl_behaviour"}) {
      json doc = missionWith(json::array({waypoint(1, 2, -3)}));
      doc["mission"][behaviour]["mode"] = c.mode;
      testing::SectionLog log;
      const MissionParams m = readMission(doc);
      EXPECT_EQ(std::string(behaviour) == "rtl_behaviour" ? m.rtl_behaviour.mode : m.waypoint_behaviour.mode,
                c.expected);
      EXPECT_EQ(log.lines(), c.warnings);
    }
  }
}

// Every read key warns, in the order listed below. safe_target_offset is not among them and keeps
// its member default. The nominal speed falls back to 2, below the member default of 3.
TEST(SectionsBMission, RtlBehaviourKeyDefaults) {
  testing::SectionLog log;
  const RtlBehaviourParams r = readRtlBehaviour(json{{"rtl_behaviour", json::object()}});
  EXPECT_EQ(r.home_position, Eigen::Vector3d(0, 0, kHomeZ));
  EXPECT_EQ(r.safe_target_offset, Eigen::Vector3d(0, 0, -0.5));
  EXPECT_EQ(r.clearance_margin, 2.0);
  EXPECT_EQ(r.nominal_speed, 2.0);
  EXPECT_EQ(r.minimum_target_time, 5.0);
  EXPECT_EQ(r.maximum_target_time, 30.0);
  EXPECT_EQ(r.mode, msg::TrajectoryStrategy::Polynomial);
  EXPECT_EQ(r.acceptance_radius, 0.1);
  EXPECT_EQ(r.acceptance_yaw, 2.0 * kDeg);
  EXPECT_EQ(r.hold_time, 3.0);
  EXPECT_EQ(log.lines(), (Lines{"Config key 'home_position' missing. Using default",
                                "Config key 'clearance_margin' missing. Using default: 2",
                                "Config key 'nominal_speed' missing. Using default: 2",
                                "Config key 'minimum_target_time' missing. Using default: 5",
                                "Config key 'maximum_target_time' missing. Using default: 30",
                                "Config key 'mode' missing. Using default: polynomial",
                                "Config key 'acceptance_radius' missing. Using default: 0.1",
                                "Config key 'acceptance_yaw' missing. Using default: 2",
                                "Config key 'hold_time' missing. Using default: 3"}));
}

// The return hold time has a floor of 0.5, higher than a waypoint's 0.1. A clearance margin of 100
// is accepted without warning.
TEST(SectionsBMission, RtlBehaviourRanges) {
  struct Case {
    const char* key;
    json value;
    double expected;  // the field, in memory units
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {"hold_time", 0.5, 0.5, {}},
      {"hold_time", 0.4, 3.0, {"Config key 'hold_time' out of range (0.5..60). Got: 0.4. Using default: 3"}},
      {"acceptance_yaw", -0.01, -0.01 * kDeg, {}},
      {"acceptance_yaw", -0.02, 2 * kDeg,
       {"Config key 'acceptance_yaw' out of range (-0.01..90). Got: -0.02. Using default: 2"}},
      {"acceptance_radius", 5.5, 0.1,
       {"Config key 'acceptance_radius' out of range (1e-05..5). Got: 5.5. Using default: 0.1"}},
      {"nominal_speed", 0, 2.0, {"Config key 'nominal_speed' out of range (0.01..100). Got: 0. Using default: 2"}},
      {"maximum_target_time", 121, 30.0,
       {"Config key 'maximum_target_time' out of range (1..120). Got: 121. Using default: 30"}},
      {"clearance_margin", 100, 100.0, {}},
  };
  for (const Case& c : cases) {
    json doc = missionWith(json::array({waypoint(1, 2, -3)}));
    doc["mission"]["rtl_behaviour"][c.key] = c.value;
    SCOPED_TRACE(doc["mission"]["rtl_behaviour"].dump());
    testing::SectionLog log;
    const RtlBehaviourParams r = readMission(doc).rtl_behaviour;
    const std::string key = c.key;
    const double got = key == "hold_time"            ? r.hold_time
                       : key == "acceptance_yaw"     ? r.acceptance_yaw
                       : key == "acceptance_radius"  ? r.acceptance_radius
                       : key == "nominal_speed"      ? r.nominal_speed
                       : key == "maximum_target_time" ? r.maximum_target_time
                                                     : r.clearance_margin;
    EXPECT_DOUBLE_EQ(got, c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// x and y are clamped to ±200 like waypoint axes. z is always replaced by the pinned height,
// whether given -20 or 20. Null means no home without a warning; a missing or malformed value
// gives (0, 0, kHomeZ) with one.
TEST(SectionsBMission, HomePosition) {
  struct Case {
    const char* text;  // JSON text, nullptr: key removed
    std::optional<Eigen::Vector3d> expected;
    Lines warnings;
  };
  const std::vector<Case> cases = {
      {"[300, -5, -20]", Eigen::Vector3d(200, -5, kHomeZ), {}},
      {"[-300, 5, 20]", Eigen::Vector3d(-200, 5, kHomeZ), {}},
      {"null", std::nullopt, {}},
      {"[1, 2]", Eigen::Vector3d(0, 0, kHomeZ), {"Config key 'home_position' not array of size 3. Using default"}},
      {"{\"x\": 1}", Eigen::Vector3d(0, 0, kHomeZ), {"Config key 'home_position' not array of size 3. Using default"}},
      {"[1, \"2\", 3]",
       Eigen::Vector3d(0, 0, kHomeZ),
       {"Config key 'home_position' wrong type. [json.exception.type_error.302] type must be number, but is string "
        "Using default"}},
      {nullptr, Eigen::Vector3d(0, 0, kHomeZ), {"Config key 'home_position' missing. Using default"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    json doc = missionWith(json::array({waypoint(1, 2, -3)}));
    if (c.text) {
      doc["mission"]["rtl_behaviour"]["home_position"] = json::parse(c.text);
    } else {
      doc["mission"]["rtl_behaviour"].erase("home_position");
    }
    testing::SectionLog log;
    EXPECT_EQ(readMission(doc).rtl_behaviour.home_position, c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
  // Ties the local constant to the section's own.
  EXPECT_EQ(kRtlHomeHeight, kHomeZ);
}

// Writing updates an existing document. Unknown members such as "note" and a stale
// "safe_target_offset" stay, while the waypoint list is replaced. Angles are written in degrees
// and an absent hold as null, and ids are not written.
TEST(SectionsBMission, WriterLayout) {
  MissionParams m;
  m.waypoints = makeDefaultMission();
  m.rtl_behaviour.home_position = Eigen::Vector3d(1, 2, kHomeZ);
  json doc = json::parse(R"({"mission": {"waypoints": [1, 2, 3, 4], "note": "kept",
                                         "rtl_behaviour": {"safe_target_offset": 1}}})");
  writeMission(doc, m);
  const json& mission = doc["mission"];
  EXPECT_EQ(mission["note"], "kept");
  ASSERT_EQ(mission["waypoints"].size(), 3u);
  EXPECT_EQ(mission["waypoints"][0], json::parse(R"({"acceptance_radius": 0.2, "acceptance_yaw": 5.0,
      "hold_time": 1.0, "position": [0.0, 0.0, -4.0], "yaw": 45.0})"));
  EXPECT_EQ(mission["waypoints"][1]["hold_time"], nullptr);
  EXPECT_EQ(mission["waypoints"][1]["yaw"].get<double>(), 90.0);
  // 0.0436… radians is written as 2.5 degrees.
  EXPECT_EQ(mission["waypoints"][2]["acceptance_yaw"].get<double>(), 2.5);
  EXPECT_FALSE(mission["waypoints"][0].contains("id"));
  EXPECT_EQ(mission["waypoint_behaviour"], json::parse(R"({"clearance_margin": 0.5, "maximum_target_time": 20.0,
      "minimum_target_time": 2.0, "mode": "polynomial", "nominal_speed": 5.0})"));
  const json& rtl = mission["rtl_behaviour"];
  EXPECT_EQ(rtl["home_position"], json::array({1.0, 2.0, kHomeZ}));
  EXPECT_EQ(rtl["acceptance_yaw"].get<double>(), 2.0);
  EXPECT_EQ(rtl["mode"], "polynomial");
  // Not part of the file; an older member of that name is left as it was.
  EXPECT_EQ(rtl["safe_target_offset"], 1);
  // Nine keys written by the return behaviour plus the leftover safe_target_offset make ten.
  EXPECT_EQ(rtl.size(), 10u);

  // With no waypoints and no home, the writer gives an empty array and a null home.
  json none = json::object();
  writeMission(none, MissionParams{});
  EXPECT_EQ(none["mission"]["rtl_behaviour"]["home_position"], nullptr);
  EXPECT_EQ(none["mission"]["waypoints"], json::array());
}

// Every value is inside the reader's ranges so that reading warns about nothing. Heights lie in
// -150..-0.5 and x and y in ±150, inside the ±200 clamp. Waypoints 0, 3, 6, … have no hold. Ids
// start far from 0..39 to show renumbering.
MissionParams editedMission() {
  MissionParams m;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> coordinate(-150, 150), height(-150, -0.5), degrees(-360, 360),
      radius(0.01, 5), yawTolerance(0, 90), hold(0.1, 60);
  for (std::uint32_t i = 0; i < 40; ++i) {
    msg::Waypoint w;
    w.position = {coordinate(rng), coordinate(rng), height(rng)};
    w.yaw = degrees(rng) * kDeg;
    w.acceptance_radius = radius(rng);
    w.acceptance_yaw = yawTolerance(rng) * kDeg;
    if (i % 3 != 0) w.hold_time = hold(rng);
    w.id = 100 + 7 * i;  // ids are renumbered on reading
    m.waypoints.push_back(w);
  }
  m.waypoint_behaviour = {7.5, 1.5, 90, 3.25, msg::TrajectoryStrategy::Placeholder};
  // The home already sits at the pinned height, so reading leaves it unchanged.
  m.rtl_behaviour.home_position = Eigen::Vector3d(12.5, -3.75, kHomeZ);
  m.rtl_behaviour.mode = msg::TrajectoryStrategy::Placeholder;
  m.rtl_behaviour.nominal_speed = 4.5;
  m.rtl_behaviour.minimum_target_time = 6;
  m.rtl_behaviour.maximum_target_time = 45;
  m.rtl_behaviour.acceptance_radius = 0.35;
  m.rtl_behaviour.acceptance_yaw = 0.1234;
  m.rtl_behaviour.hold_time = 4.5;
  m.rtl_behaviour.clearance_margin = 1.25;
  return m;
}

TEST(SectionsBMission, WriteThenReadGivesTheSameMission) {
  const MissionParams original = editedMission();
  json doc;
  writeMission(doc, original);
  testing::SectionLog log;
  const MissionParams back = readMission(json::parse(doc.dump(4)));
  EXPECT_TRUE(log.lines().empty());
  // Mission equality is tolerant and ignores ids and the return behaviour, hence the exact checks
  // below.
  EXPECT_EQ(back, original);
  // Beyond the configuration's tolerant comparison: every value comes back exactly.
  ASSERT_EQ(back.waypoints.size(), original.waypoints.size());
  for (std::size_t i = 0; i < back.waypoints.size(); ++i) {
    SCOPED_TRACE(i);
    // Ids are not written, so they read back as 0..39, not the 100 + 7i set in memory.
    EXPECT_EQ(back.waypoints[i].id, i);
    EXPECT_EQ(back.waypoints[i].position, original.waypoints[i].position);
    EXPECT_EQ(back.waypoints[i].yaw, original.waypoints[i].yaw);
    EXPECT_EQ(back.waypoints[i].acceptance_radius, original.waypoints[i].acceptance_radius);
    EXPECT_EQ(back.waypoints[i].acceptance_yaw, original.waypoints[i].acceptance_yaw);
    EXPECT_EQ(back.waypoints[i].hold_time, original.waypoints[i].hold_time);
  }
  EXPECT_EQ(back.waypoint_behaviour, original.waypoint_behaviour);
  EXPECT_EQ(back.rtl_behaviour, original.rtl_behaviour);
}

// A stored home of (1, 2, -7) reads back as (1, 2, kHomeZ). After the reset, the second write
// turns the same member to null, which reads as no home.
TEST(SectionsBMission, HomeHeightIsPinnedOnReading) {
  MissionParams m = editedMission();
  m.rtl_behaviour.home_position = Eigen::Vector3d(1, 2, -7);
  json doc;
  writeMission(doc, m);
  const MissionParams back = readMission(doc);
  EXPECT_EQ(back.rtl_behaviour.home_position, Eigen::Vector3d(1, 2, kHomeZ));
  m.rtl_behaviour.home_position.reset();
  writeMission(doc, m);
  EXPECT_FALSE(readMission(doc).rtl_behaviour.home_position.has_value());
}

// The built-in mission's radians survive the degree text exactly.
TEST(SectionsBMission, BuiltInMissionSurvivesWriteAndRead) {
  MissionParams m;
  m.waypoints = makeDefaultMission();
  json doc;
  writeMission(doc, m);
  const MissionParams back = readMission(json::parse(doc.dump()));
  expectBuiltInMission(back.waypoints);
  EXPECT_EQ(back, m);
}

// Equality covers the waypoints, ignoring ids, and the waypoint behaviour, but never the return
// behaviour. A clearance difference of 1e-10 already makes two missions unequal, and so does a
// different waypoint count.
TEST(SectionsBMission, MissionEqualityLeavesTheReturnBehaviourOut) {
  MissionParams a;
  a.waypoints = makeDefaultMission();
  MissionParams b = a;
  b.rtl_behaviour.home_position = Eigen::Vector3d(1, 1, 1);
  b.rtl_behaviour.nominal_speed = 9;
  b.rtl_behaviour.mode = msg::TrajectoryStrategy::Placeholder;
  EXPECT_EQ(a, b);
  EXPECT_NE(a.rtl_behaviour, b.rtl_behaviour);
  b = a;
  b.waypoint_behaviour.clearance_margin = 0.5000000001;
  EXPECT_NE(a, b);
  b = a;
  b.waypoints[1].id = 77;
  EXPECT_EQ(a, b);
  b.waypoints.pop_back();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace aerovant
