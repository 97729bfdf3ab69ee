/*
 * Feeds the drone, controller, mission and flight-manager section readers wrongly typed, randomly
 * generated and randomly damaged JSON. It checks that reading never throws, that it logs warnings,
 * that every value stays inside fixed bounds, and that a read result survives a write and a second
 * read unchanged. readAll and writeAll run the four readers and writers over one document.
 * expectSaneSections holds the bounds every read must meet, and expectStableRoundTrip writes a
 * result, dumps it to text, parses it and reads it again. DocumentGenerator draws every value, key
 * and text from one seeded mt19937_64, so each test sees the same documents on every run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/controller_section.hpp"
#include "config/sections/drone_section.hpp"
#include "config/sections/flight_manager_section.hpp"
#include "config/sections/mission_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

// The four sections of this file read from one document.
struct Sections {
  msg::DroneParameters drone;
  ControllerParams controller;
  MissionParams mission;
  FlightManagerParams flightManager;
};

// The readers run inside a braced initializer, which C++ evaluates left to right, so drone,
// controller, mission and flight manager always log in that order. SectionWarningsAreAtWarnLevel
// compares lines in exactly that order.
Sections readAll(const json& doc) {
  return {readDrone(doc), readController(doc), readMission(doc), readFlightManager(doc)};
}

// Each writer fills its own part of the same document, starting from a null json, so one object
// carries all four sections.
json writeAll(const Sections& s) {
  json doc;
  writeDrone(doc, s.drone);
  writeController(doc, s.controller);
  writeMission(doc, s.mission);
  writeFlightManager(doc, s.flightManager);
  return doc;
}

// What every read must give, whatever the document holds.
void expectSaneSections(const Sections& s) {
  // Both ends are inclusive, so a value equal to a bound passes.
  const auto within = [](double v, double lo, double hi) { return v >= lo && v <= hi; };
  EXPECT_TRUE(within(s.drone.mass, 0, 200));
  // The upper bound is 180.9 degrees expressed in radians through the degree factor.
  EXPECT_TRUE(within(s.drone.max_tilt_angle, 0, 180.9 * 0.017453292519943295));
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(within(s.drone.inertia(i, i), 0.0001, 10));
    // The third body dimension has a higher floor (0.05) than the first two (0.01); all three are
    // capped at 1.
    EXPECT_TRUE(within(s.drone.body_dimensions[i], i == 2 ? 0.05 : 0.01, 1));
  }
  // Exactly six of the nine entries are zero, and all three diagonal entries are at least 0.0001.
  // So every off-diagonal entry must be zero, whatever the document held.
  EXPECT_EQ((s.drone.inertia.array() == 0.0).count(), 6);
  // All four gain sets share the same bounds. Each kp, ki and kd component lies in 0..100 and
  // max_integral in 0..1000. tau is pinned at 0.1 and initialized stays false after any read.
  for (const PIDGains* g : {&s.controller.position, &s.controller.velocity, &s.controller.attitude,
                            &s.controller.ang_vel}) {
    for (const Eigen::Vector3d* v : {&g->kp, &g->ki, &g->kd}) {
      EXPECT_TRUE((v->array() >= 0.0).all() && (v->array() <= 100.0).all());
    }
    EXPECT_TRUE(within(g->max_integral, 0, 1000));
    EXPECT_EQ(g->tau, 0.1);
    EXPECT_FALSE(g->initialized);
  }
  // ASSERT only leaves this helper, skipping the waypoint and home checks below; an empty mission
  // is never an acceptable read.
  ASSERT_FALSE(s.mission.waypoints.empty());
  EXPECT_LE(s.mission.waypoints.size(), kMaxMissionWaypoints);
  for (std::size_t i = 0; i < s.mission.waypoints.size(); ++i) {
    const msg::Waypoint& w = s.mission.waypoints[i];
    // Ids are renumbered 0, 1, 2, … in reading order, whatever the document held.
    EXPECT_EQ(w.id, i);
    // z above zero would be below ground, so every kept waypoint has z at most 0.
    EXPECT_LE(w.position.z(), 0.0);
    EXPECT_TRUE(within(w.acceptance_radius, 0.00001, 5));
    if (w.hold_time) {
      EXPECT_TRUE(within(*w.hold_time, 0.1, 60));
    }
    if (i > 0) {
      // Neighbouring waypoints never share a position under the same tolerant comparison the
      // reader uses. Only the previous waypoint is checked, so a position may recur later.
      EXPECT_FALSE(msg::samePosition(w.position, s.mission.waypoints[i - 1].position));
    }
  }
  // A home position is either at the pinned home height or at zero height; the zero case is the
  // built-in home of a document without a mission.
  if (s.mission.rtl_behaviour.home_position) {
    EXPECT_TRUE(s.mission.rtl_behaviour.home_position->z() == kRtlHomeHeight ||
                s.mission.rtl_behaviour.home_position->z() == 0.0);
  }
  EXPECT_LE(s.flightManager.rules.size(), FlightManagerParams::kPolicyRuleCapacity);
  EXPECT_LE(s.flightManager.event_rules.size(), FlightManagerParams::kEventRuleCapacity);
  int locked = 0;
  for (const EventRule& r : s.flightManager.event_rules) locked += r.locked ? 1 : 0;
  // Exactly two event rules carry the locked flag in every result, however the document's
  // event_rules are damaged.
  EXPECT_EQ(locked, 2);
  for (const PolicyRule& r : s.flightManager.rules) {
    EXPECT_LE(r.priority, 1000u);
    EXPECT_NE(r.subsystem, msg::Subsystem::Barometer);
  }
}

// Reading what was written from a read gives the same sections again (the return-to-launch behaviour
// included, although the parameter block's comparison leaves it out).
void expectStableRoundTrip(const Sections& first) {
  // Going through dump and parse also covers the text form of doubles, not just the json tree.
  const Sections second = readAll(json::parse(writeAll(first).dump()));
  EXPECT_EQ(second.drone, first.drone);
  EXPECT_EQ(second.controller, first.controller);
  EXPECT_EQ(second.mission, first.mission);
  // The one pinned exception: a home position always reads back at the fixed home height, so the
  // built-in home (0, 0, 0) of a document without a mission comes back 3 cm lower.
  RtlBehaviourParams expectedRtl = first.mission.rtl_behaviour;
  if (expectedRtl.home_position) expectedRtl.home_position->z() = kRtlHomeHeight;
  EXPECT_EQ(second.mission.rtl_behaviour, expectedRtl);
  EXPECT_EQ(second.flightManager, first.flightManager);
}

TEST(SectionsBGarbage, WrongTypesEverywhereLoadDefaultsWithWarnings) {
  // Covers sections of the wrong JSON type, wrongly typed members inside each section, and roots
  // that are an array, null or a string.
  const std::vector<const char*> documents = {
      R"({"drone": 5, "controller": "x", "mission": 7, "flight_manager": true})",
      R"({"drone": {"mass": "1", "inertia": "x", "body_dimensions": {}, "actuator": []},
          "controller": {"position": {"kp": "x", "ki": null, "kd": [1, 2, "3"], "max_integral": [], "mode": {}}},
          "mission": {"waypoints": {"a": 1, "b": [1]}, "waypoint_behaviour": "x", "rtl_behaviour": 4},
          "flight_manager": {"gps_required": 1, "mag_required": null, "rules": [null, 3, "x"],
                             "event_rules": [[], {"trigger": 4}]}})",
      R"([{"drone": {}}])",
      R"(null)",
      R"("text")",
  };
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    testing::SectionLog log;
    Sections s;
    // json::parse must succeed for each text; only readAll is required not to throw.
    ASSERT_NO_THROW(s = readAll(json::parse(text)));
    EXPECT_FALSE(log.lines().empty());
    expectSaneSections(s);
  }
}

// Every section given as a non-object falls back to that section's defaults. The mission still
// gets the three built-in waypoints, and the flight manager gets the built-in rule lists rather
// than empty ones.
TEST(SectionsBGarbage, FirstGarbageDocumentGivesSectionDefaults) {
  testing::SectionLog log;
  const Sections s = readAll(json::parse(R"({"drone": 5, "controller": "x", "mission": 7, "flight_manager": true})"));
  EXPECT_EQ(s.drone, msg::DroneParameters{});
  EXPECT_EQ(s.controller, ControllerParams{});
  EXPECT_EQ(s.mission.waypoints.size(), 3u);
  EXPECT_EQ(s.mission.waypoint_behaviour, WaypointBehaviourParams{});
  EXPECT_EQ(s.mission.rtl_behaviour, RtlBehaviourParams{});
  EXPECT_EQ(s.flightManager.rules, builtInPolicyRules());
  EXPECT_EQ(s.flightManager.event_rules, builtInEventRules());
}

// Random JSON built from the sections' own keys and texts, so the readers' deeper paths are reached.
class DocumentGenerator {
 public:
  explicit DocumentGenerator(std::uint64_t seed) : rng_(seed) {}

  // At depth 0 only the six scalar cases can be drawn, which ends the recursion; above it, arrays
  // (cases 6 and 7) and objects (default) join in. So value(5) nests containers at most five
  // levels deep. Numbers are drawn twice as often as the other scalars because cases 2 and 3 both
  // return one.
  json value(int depth) {
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      case 2: return number();
      case 3: return number();
      case 4: return text();
      // A negative integer from 0 down to -999.
      case 5: return -static_cast<std::int64_t>(pick(1000));
      case 6: case 7: {
        json a = json::array();
        // One draw in six forces three elements, the length of position-like vectors; otherwise
        // the array holds 0 to 4 elements.
        const int n = pick(6) == 0 ? 3 : pick(5);
        for (int i = 0; i < n; ++i) a.push_back(value(depth - 1));
        return a;
      }
      default: {
        json o = json::object();
        const int n = pick(8);
        // A repeated key overwrites the earlier one, so an object can end up with fewer than n
        // members.
        for (int i = 0; i < n; ++i) o[key()] = value(depth - 1);
        return o;
      }
    }
  }

  // A document written by the program, then damaged in a few places.
  json mutated(const json& base) {
    json doc = base;
    // Between 1 and 6 edits, each starting again from the root.
    const int edits = 1 + pick(6);
    for (int i = 0; i < edits; ++i) mutateOne(doc, 0);
    return doc;
  }

 private:
  // Uniform over 0..n-1 inclusive; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Mixes small and large reals, the extreme 64-bit integers, 1e300, a tiny negative value,
  // integers 0..1999 and reals in 0..1. Together these reach range checks and integer-to-double
  // conversions.
  json number() {
    switch (pick(8)) {
      case 0: return std::uniform_real_distribution<double>(-5, 5)(rng_);
      case 1: return std::uniform_real_distribution<double>(-400, 400)(rng_);
      case 2: return std::numeric_limits<std::uint64_t>::max();
      case 3: return std::numeric_limits<std::int64_t>::min();
      case 4: return 1e300;
      case 5: return -1e-300;
      case 6: return pick(2000);
      default: return std::uniform_real_distribution<double>(0, 1)(rng_);
    }
  }

  // Includes an empty string and strings of 1025 and 1024 characters, on either side of the
  // 1024-character text limit the mission reader enforces for mode.
  json text() {
    static const std::vector<std::string> texts = {
        "p", "PD", "pi", "pid", "polynomial", "placeholder", "gps", "imu", "mag", "battery", "actuator_1",
        "barometer", "ok", "degraded", "failed", "unknown", "failsafe", "active", "land", "return_to_home",
        "System Initialized", "Land Reached", "Home Timeout", "Waypoints Completed", "", "\xff\xfe",
        std::string(1025, 'p'), std::string(1024, 'p')};
    return texts[static_cast<std::size_t>(pick(static_cast<int>(texts.size())))];
  }

  // Keys from every section plus "x", which no reader uses, so random objects hit real members
  // often.
  std::string key() {
    static const std::vector<std::string> keys = {
        "drone", "actuator", "mass", "inertia", "body_dimensions", "max_tilt_angle", "use_quadratic_drag",
        "controller", "position", "velocity", "attitude", "ang_vel", "kp", "ki", "kd", "max_integral", "mode",
        "mission", "waypoints", "waypoint_behaviour", "rtl_behaviour", "home_position", "yaw", "hold_time",
        "acceptance_radius", "acceptance_yaw", "nominal_speed", "flight_manager", "rules", "event_rules",
        "trigger", "subsystem", "system_status_change", "flight_mode_change", "priority", "terminate_simulation",
        "gps_required", "mag_required", "x"};
    return keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
  }

  // Below depth 6, an object or array descends into a random child three times in four; otherwise
  // this node is edited. The edit replaces it with a value of depth up to 2, erases a random
  // member of an object, appends a copy of an array's first element (a new value if empty), or
  // replaces it with a number. Erase and append do nothing on other node types, so an edit can
  // leave the document unchanged.
  void mutateOne(json& node, int depth) {
    if (node.is_object() && !node.empty() && depth < 6 && pick(4) != 0) {
      auto it = node.begin();
      std::advance(it, pick(static_cast<int>(node.size())));
      mutateOne(*it, depth + 1);
      return;
    }
    if (node.is_array() && !node.empty() && depth < 6 && pick(4) != 0) {
      mutateOne(node[static_cast<std::size_t>(pick(static_cast<int>(node.size())))], depth + 1);
      return;
    }
    switch (pick(4)) {
      case 0:
        node = value(2);
        break;
      case 1:
        if (node.is_object() && !node.empty()) {
          auto it = node.begin();
          std::advance(it, pick(static_cast<int>(node.size())));
          node.erase(it);
        }
        break;
      case 2:
        // Copying the first element makes duplicates, for example a waypoint repeating its
        // neighbour.
        if (node.is_array()) node.push_back(node.empty() ? value(2) : node[0]);
        break;
      default:
        node = number();
        break;
    }
  }

  // A single engine serves every draw, so the order of calls fixes which documents are produced.
  std::mt19937_64 rng_;
};

// Uses the built-in mission and rule lists, but puts the home at the pinned home height rather
// than the zero home a missing mission reads as. That choice lets the write and read round trip
// compare equal exactly.
Sections builtIn() {
  Sections s;
  s.mission.waypoints = makeDefaultMission();
  s.mission.rtl_behaviour.home_position = Eigen::Vector3d(0, 0, kRtlHomeHeight);
  s.flightManager.rules = builtInPolicyRules();
  s.flightManager.event_rules = builtInEventRules();
  return s;
}

TEST(SectionsBGarbage, RandomDocumentsNeverThrowAndReadBackStably) {
  // A fixed seed makes the 3000 documents the same on every run.
  DocumentGenerator generator(0x5eedb);
  for (int i = 0; i < 3000; ++i) {
    const json doc = generator.value(5);
    testing::SectionLog log;
    Sections s;
    ASSERT_NO_THROW(s = readAll(doc)) << doc.dump();
    expectSaneSections(s);
    expectStableRoundTrip(s);
    // HasFailure also sees failures raised inside the helpers. Stopping at the first failing
    // document reports its dump once instead of repeating failures.
    if (HasFailure()) {
      ADD_FAILURE() << doc.dump();
      break;
    }
  }
}

TEST(SectionsBGarbage, DamagedWrittenDocumentsNeverThrowAndReadBackStably) {
  // The base is written once; each iteration damages a fresh copy of it.
  const json base = writeAll(builtIn());
  DocumentGenerator generator(0xdeadbeef);
  for (int i = 0; i < 3000; ++i) {
    const json doc = generator.mutated(base);
    testing::SectionLog log;
    Sections s;
    ASSERT_NO_THROW(s = readAll(doc)) << doc.dump();
    expectSaneSections(s);
    expectStableRoundTrip(s);
    if (HasFailure()) {
      ADD_FAILURE() << doc.dump();
      break;
    }
  }
}

TEST(SectionsBGarbage, BuiltInSectionsSurviveWriteAndRead) {
  const Sections original = builtIn();
  const json doc = writeAll(original);
  testing::SectionLog log;
  // The indented dump must read back identically to the compact form.
  const Sections back = readAll(json::parse(doc.dump(4)));
  // A document written from complete sections reads without a single log line.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(back.drone, original.drone);
  EXPECT_EQ(back.controller, original.controller);
  EXPECT_EQ(back.mission, original.mission);
  // Checked separately because mission equality leaves the return-to-launch behaviour out.
  EXPECT_EQ(back.mission.rtl_behaviour, original.mission.rtl_behaviour);
  EXPECT_EQ(back.flightManager, original.flightManager);
}

TEST(SectionsBGarbage, SectionWarningsAreAtWarnLevel) {
  // With true, captured lines carry a level prefix such as "warning|", as the expected lines show.
  testing::SectionLog log(true);
  // In this document the drone lacks actuator, the controller is empty, the mission has an empty
  // waypoint list, and no flight manager is given.
  readAll(json::parse(R"({"drone": {}, "controller": {}, "mission": {"waypoints": []}})"));
  // With the empty root, the mission logs nothing at all, since it silently flies the built-in
  // mission. The controller logs one "Controller key not found" line per gain set, four in all.
  readAll(json::object());
  std::vector<std::string> sectionLines;
  for (const std::string& line : log.lines()) {
    // The per-value "Config key" lines are dropped so that only the section-level lines are
    // compared, in reading order.
    if (line.find("Config key") == std::string::npos) sectionLines.push_back(line);
  }
  EXPECT_EQ(sectionLines, (std::vector<std::string>{
                              "warning|[Config] Missing 'actuator' field. Loading default struct",
                              "warning|position key not found in controller. Loading default PIDGains",
                              "warning|velocity key not found in controller. Loading default PIDGains",
                              "warning|attitude key not found in controller. Loading default PIDGains",
                              "warning|ang_vel key not found in controller. Loading default PIDGains",
                              "warning|[Config] 'waypoint_behaviour' field not found. Loading default behaviour",
                              "warning|[Config] 'rtl_behaviour' field not found. Loading default behaviour",
                              "warning|[Config] Could not find any valid waypoints. Loading default mission",
                              "warning|[Config] No flight manager key present. Loading default.",
                              "warning|[Config] Missing 'drone' field. Loading default struct",
                              "warning|Controller key not found. Loading default PIDGains",
                              "warning|Controller key not found. Loading default PIDGains",
                              "warning|Controller key not found. Loading default PIDGains",
                              "warning|Controller key not found. Loading default PIDGains",
                              "warning|[Config] No flight manager key present. Loading default.",
                          }));
  // Every captured line, filtered ones included, is at warning level.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.rfind("warning|", 0), 0u) << line;
}

}  // namespace
}  // namespace aerovant
