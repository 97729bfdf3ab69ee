/*
 * Checks the flight-manager section, where readFlightManager and writeFlightManager move two
 * required-sensor flags and two rule lists between JSON and FlightManagerParams. Reading starts
 * from the built-in rules. The two built-in policy rules lead the policy list, and the locked
 * built-in event rules are kept or put back. File rules are then added, duplicates dropped, and
 * each list cut at its capacity. Each rule element is read key by key, with per-key defaults and
 * warnings. The writer replaces both lists while keeping unrelated keys, and the helpers build
 * sections and rule elements from plain values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/sections/flight_manager_section.hpp"
#include "config/sections_a_support.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;
using msg::FlightMilestone;
using msg::FlightMode;
using msg::Health;
using msg::Subsystem;
using msg::SystemStatus;

// Both flags are present as false, so flag warnings never appear; a null eventRules leaves
// "event_rules" out of the section.
json fmWith(json rules, json eventRules = json()) {
  json f = {{"gps_required", false}, {"mag_required", false}, {"rules", std::move(rules)}};
  if (!eventRules.is_null()) f["event_rules"] = std::move(eventRules);
  return {{"flight_manager", f}};
}

// Arguments follow the field order of PolicyRule; the json parameters let a test pass wrong types,
// null or empty arrays.
json policyRule(const char* subsystem, const char* trigger, json status, json mode, json priority) {
  return {{"subsystem", subsystem}, {"trigger", trigger}, {"system_status_change", std::move(status)},
          {"flight_mode_change", std::move(mode)}, {"priority", std::move(priority)}};
}

// Holds the same keys the writer emits for an event rule; there is no "locked" key.
json eventRule(const char* trigger, json status, json mode, json priority, bool terminate) {
  return {{"trigger", trigger}, {"system_status_change", std::move(status)}, {"flight_mode_change", std::move(mode)},
          {"priority", std::move(priority)}, {"terminate_simulation", terminate}};
}

TEST(SectionsBFlightManager, BuiltInRules) {
  const std::vector<PolicyRule> policy = builtInPolicyRules();
  ASSERT_EQ(policy.size(), 2u);
  EXPECT_EQ(policy[0], (PolicyRule{Subsystem::Battery, Health::Degraded, SystemStatus::Failsafe,
                                   FlightMode::ReturnToHome, 100}));
  EXPECT_EQ(policy[1], (PolicyRule{Subsystem::Battery, Health::Failed, SystemStatus::Emergency, FlightMode::Land, 1000}));
  const std::vector<EventRule> events = builtInEventRules();
  // The built-in event list exactly fills its capacity of five rules.
  ASSERT_EQ(events.size(), FlightManagerParams::kEventRuleCapacity);
  // The last field is the locked flag, and among the built-ins only the first (SystemInitialized)
  // and the last (LandReached) have it set.
  EXPECT_EQ(events[0], (EventRule{FlightMilestone::SystemInitialized, SystemStatus::Active, FlightMode::WaypointFollow,
                                  50, false, true}));
  EXPECT_EQ(events[1], (EventRule{FlightMilestone::WaypointsCompleted, std::nullopt, FlightMode::ReturnToHome, 51,
                                  false, false}));
  EXPECT_EQ(events[2], (EventRule{FlightMilestone::HomeReached, std::nullopt, std::nullopt, 52, true, false}));
  EXPECT_EQ(events[3], (EventRule{FlightMilestone::HomeTimeout, std::nullopt, std::nullopt, 52, true, false}));
  EXPECT_EQ(events[4], (EventRule{FlightMilestone::LandReached, std::nullopt, std::nullopt, 1000, true, true}));
  EXPECT_EQ(FlightManagerParams::kPolicyRuleCapacity, 10u);

  // A default-constructed section holds no rules at all; the built-in rules come only from
  // readFlightManager.
  const FlightManagerParams member;
  EXPECT_TRUE(member.rules.empty());
  EXPECT_TRUE(member.event_rules.empty());
  EXPECT_FALSE(member.gps_required);
  EXPECT_FALSE(member.mag_required);
}

TEST(SectionsBFlightManager, MissingSectionGivesTheBuiltInRules) {
  // An object without the key, an array and a string all mean there is no section, which gives one
  // warning and both built-in lists.
  for (const json& doc : {json::parse("{}"), json::parse("[]"), json("flight_manager")}) {
    testing::SectionLog log;
    const FlightManagerParams f = readFlightManager(doc);
    EXPECT_EQ(log.lines(), Lines{"[Config] No flight manager key present. Loading default."});
    EXPECT_EQ(f.rules, builtInPolicyRules());
    EXPECT_EQ(f.event_rules, builtInEventRules());
    EXPECT_FALSE(f.gps_required);
    EXPECT_FALSE(f.mag_required);
  }
}

TEST(SectionsBFlightManager, EmptyOrNonObjectSectionWarnsForTheTwoFlags) {
  // A present section, even an empty object, an array or null, is read key by key. Both flags warn
  // as missing, while the absent rule lists silently leave the built-ins.
  for (const char* text : {R"({"flight_manager": {}})", R"({"flight_manager": [1]})", R"({"flight_manager": null})"}) {
    SCOPED_TRACE(text);
    testing::SectionLog log;
    const FlightManagerParams f = readFlightManager(json::parse(text));
    EXPECT_EQ(log.lines(), (Lines{"Config key 'gps_required' missing. Using default: false",
                                  "Config key 'mag_required' missing. Using default: false"}));
    EXPECT_EQ(f.rules, builtInPolicyRules());
    EXPECT_EQ(f.event_rules, builtInEventRules());
  }
}

TEST(SectionsBFlightManager, RequiredFlags) {
  json doc = fmWith(json::array());
  doc["flight_manager"]["gps_required"] = true;
  // "yes" is not a boolean, so mag_required falls back to false with a type warning.
  doc["flight_manager"]["mag_required"] = "yes";
  testing::SectionLog log;
  const FlightManagerParams f = readFlightManager(doc);
  EXPECT_TRUE(f.gps_required);
  EXPECT_FALSE(f.mag_required);
  EXPECT_EQ(log.lines(), Lines{"Config key 'mag_required' wrong type. [json.exception.type_error.302] type must be "
                               "boolean, but is string Using default: false"});
}

TEST(SectionsBFlightManager, PolicyRuleElements) {
  const std::string longText(1025, 'a');
  struct Case {
    json element;
    PolicyRule expected;
    Lines warnings;
  };
  // A non-string status or mode (a number, an empty array or null) silently means no change. An
  // unknown string instead falls back to the status degraded or the mode return_to_home. Priority
  // is accepted over 0..1000, is otherwise 50, and 2.9 truncates to 2. Trigger is read before
  // subsystem, and both names match case-sensitively. Strings over 1024 characters get a length
  // warning, and a non-object element reads like an empty object.
  const std::vector<Case> cases = {
      {policyRule("gps", "failed", nullptr, "land", 500),
       {Subsystem::Gps, Health::Failed, std::nullopt, FlightMode::Land, 500},
       {}},
      {policyRule("actuator_3", "unknown", "shutdown", nullptr, 0),
       {Subsystem::Actuator3, Health::Unknown, SystemStatus::Shutdown, std::nullopt, 0},
       {}},
      {policyRule("mag", "ok", 5, json::array(), 1000), {Subsystem::Mag, Health::Ok, std::nullopt, std::nullopt, 1000}, {}},
      {policyRule("imu", "degraded", "Failsafe", "return_to_home", 7),
       {Subsystem::Imu, Health::Degraded, SystemStatus::Degraded, FlightMode::ReturnToHome, 7},
       {"Config key 'system_status_change' wrong type/value. Configuration error: Invalid string conversion to "
        "SystemStatus: Failsafe Using default: degraded"}},
      {policyRule("imu", "degraded", nullptr, "hover", 7),
       {Subsystem::Imu, Health::Degraded, std::nullopt, FlightMode::ReturnToHome, 7},
       {"Config key 'flight_mode_change' wrong type/value. Configuration error: Invalid string conversion to "
        "FlightMode: hover Using default: return_to_home"}},
      {policyRule("imu", "degraded", nullptr, nullptr, 1001),
       {Subsystem::Imu, Health::Degraded, std::nullopt, std::nullopt, 50},
       {"Config key 'priority' out of range (0..1000). Got: 1001. Using default: 50"}},
      {policyRule("imu", "degraded", nullptr, nullptr, -1),
       {Subsystem::Imu, Health::Degraded, std::nullopt, std::nullopt, 50},
       {"Config key 'priority' out of range (0..1000). Got: -1. Using default: 50"}},
      {policyRule("imu", "degraded", nullptr, nullptr, 2.9),
       {Subsystem::Imu, Health::Degraded, std::nullopt, std::nullopt, 2},
       {}},
      {policyRule("barometer", "Failed", nullptr, nullptr, 3),
       {Subsystem::Gps, Health::Failed, std::nullopt, std::nullopt, 3},
       {"Config key 'trigger' wrong type/value. Configuration error: Invalid string conversion to Health: Failed Using "
        "default: failed",
        "Config key 'subsystem' wrong type/value. Configuration error: Invalid string conversion to Subsystem: "
        "barometer Using default: gps"}},
      {policyRule("battery", longText.c_str(), nullptr, longText, 3),
       {Subsystem::Battery, Health::Failed, std::nullopt, FlightMode::ReturnToHome, 3},
       {"Config key 'trigger' length out of bounds (0..1024). Got: 1025. Using default: failed",
        "Config key 'flight_mode_change' length out of bounds (0..1024). Got: 1025. Using default: return_to_home"}},
      {json(3),
       {Subsystem::Gps, Health::Failed, std::nullopt, std::nullopt, 50},
       {"Config key 'trigger' missing. Using default: failed", "Config key 'subsystem' missing. Using default: gps",
        "Config key 'priority' missing. Using default: 50"}},
      {json::object(),
       {Subsystem::Gps, Health::Failed, std::nullopt, std::nullopt, 50},
       {"Config key 'trigger' missing. Using default: failed", "Config key 'subsystem' missing. Using default: gps",
        "Config key 'priority' missing. Using default: 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.dump().substr(0, 160));
    testing::SectionLog log;
    const FlightManagerParams f = readFlightManager(fmWith(json::array({c.element})));
    // The two built-in rules lead the list, so the file's one rule lands third.
    ASSERT_EQ(f.rules.size(), 3u);
    EXPECT_EQ(f.rules[0], builtInPolicyRules()[0]);
    EXPECT_EQ(f.rules[1], builtInPolicyRules()[1]);
    EXPECT_EQ(f.rules[2], c.expected);
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

TEST(SectionsBFlightManager, PolicyRuleEqualToOneTakenIsDropped) {
  // This element equals built-in rule 0 and is dropped. The copy with priority 101 is kept once,
  // and its second appearance is dropped.
  const json builtIn = policyRule("battery", "degraded", "failsafe", "return_to_home", 100);
  json other = builtIn;
  other["priority"] = 101;
  const FlightManagerParams f = readFlightManager(fmWith(json::array({builtIn, other, other})));
  ASSERT_EQ(f.rules.size(), 3u);
  // Priority is unsigned, hence the comparison with 101u.
  EXPECT_EQ(f.rules[2].priority, 101u);
}

TEST(SectionsBFlightManager, PolicyRulesStopAtTheCapacity) {
  json rules = json::array();
  // Twelve valid, distinct rules with priorities 0 to 11.
  for (int i = 0; i < 12; ++i) rules.push_back(policyRule("gps", "failed", nullptr, nullptr, i));
  testing::SectionLog log;
  const FlightManagerParams f = readFlightManager(fmWith(rules));
  ASSERT_EQ(f.rules.size(), FlightManagerParams::kPolicyRuleCapacity);
  // After the two built-ins, file rules with priorities 0 to 7 fill the eight free slots;
  // priorities 8 to 11 are dropped without a warning.
  EXPECT_EQ(f.rules[2].priority, 0u);
  EXPECT_EQ(f.rules[9].priority, 7u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SectionsBFlightManager, RuleListsThatAreNotArraysArePassedOver) {
  // An object, a number or null in place of the arrays is passed over silently; with null, fmWith
  // leaves out "event_rules" altogether.
  for (const json& value : {json::object({{"a", policyRule("gps", "failed", nullptr, "land", 5)}}), json(4),
                            json(nullptr)}) {
    SCOPED_TRACE(value.dump());
    testing::SectionLog log;
    const FlightManagerParams f = readFlightManager(fmWith(value, value));
    EXPECT_EQ(f.rules, builtInPolicyRules());
    EXPECT_EQ(f.event_rules, builtInEventRules());
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(SectionsBFlightManager, WriterLayout) {
  FlightManagerParams f;
  f.rules = builtInPolicyRules();
  f.event_rules = builtInEventRules();
  f.gps_required = true;
  // Stale arrays, plus an unrelated "note" key that must survive.
  json doc = json::parse(R"({"flight_manager": {"rules": [1, 2], "event_rules": [3], "note": 1}})");
  writeFlightManager(doc, f);
  const json& s = doc["flight_manager"];
  EXPECT_EQ(s["gps_required"], true);
  EXPECT_EQ(s["mag_required"], false);
  EXPECT_EQ(s["note"], 1);
  // The old [1, 2] is replaced rather than appended to.
  ASSERT_EQ(s["rules"].size(), 2u);
  EXPECT_EQ(s["rules"][0], json::parse(R"({"flight_mode_change": "return_to_home", "priority": 100,
      "subsystem": "battery", "system_status_change": "failsafe", "trigger": "degraded"})"));
  // Priority is written as an unsigned integer.
  EXPECT_TRUE(s["rules"][0]["priority"].is_number_unsigned());
  ASSERT_EQ(s["event_rules"].size(), 5u);
  EXPECT_EQ(s["event_rules"][0], json::parse(R"({"flight_mode_change": "waypoint_follow", "priority": 50,
      "system_status_change": "active", "terminate_simulation": false, "trigger": "System Initialized"})"));
  // An absent optional change is written as JSON null, and milestones are written in their spaced,
  // capitalised form.
  EXPECT_EQ(s["event_rules"][3], json::parse(R"({"flight_mode_change": null, "priority": 52,
      "system_status_change": null, "terminate_simulation": true, "trigger": "Home Timeout"})"));
  // The locked flag is never written; reading decides it.
  for (const json& rule : s["event_rules"]) EXPECT_FALSE(rule.contains("locked"));
}

TEST(SectionsBFlightManager, EventRuleElements) {
  struct Case {
    json element;
    EventRule expected;
    Lines warnings;
  };
  // Milestone names match case-sensitively, so "waypoint timeout" falls back to Waypoints
  // Completed. Missing status and mode changes give no warning, but missing trigger, priority and
  // terminate_simulation each do.
  const std::vector<Case> cases = {
      {eventRule("Waypoint Timeout", "failsafe", "land", 300, true),
       {FlightMilestone::WaypointTimeout, SystemStatus::Failsafe, FlightMode::Land, 300, true, false},
       {}},
      {eventRule("waypoint timeout", nullptr, nullptr, 300, false),
       {FlightMilestone::WaypointsCompleted, std::nullopt, std::nullopt, 300, false, false},
       {"Config key 'trigger' wrong type/value. Configuration error: Invalid string conversion to FlightMilestone: "
        "waypoint timeout Using default: Waypoints Completed"}},
      {json::object(),
       {FlightMilestone::WaypointsCompleted, std::nullopt, std::nullopt, 50, false, false},
       {"Config key 'trigger' missing. Using default: Waypoints Completed",
        "Config key 'priority' missing. Using default: 50",
        "Config key 'terminate_simulation' missing. Using default: false"}},
      {eventRule("Home Reached", nullptr, nullptr, 2000, true),
       {FlightMilestone::HomeReached, std::nullopt, std::nullopt, 50, true, false},
       {"Config key 'priority' out of range (0..1000). Got: 2000. Using default: 50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.dump());
    testing::SectionLog log;
    const FlightManagerParams f = readFlightManager(fmWith(json::array(), json::array({c.element})));
    // The file's rule sits between the locked first and last built-ins; the unlocked built-ins are
    // not added back once the file gives its own list.
    ASSERT_EQ(f.event_rules.size(), 3u);
    EXPECT_EQ(f.event_rules[0], builtInEventRules().front());
    EXPECT_EQ(f.event_rules[1], c.expected);
    EXPECT_EQ(f.event_rules[2], builtInEventRules().back());
    EXPECT_EQ(log.lines(), c.warnings);
  }
}

// Event-rule lists as the editor can leave them; each must read back as it was saved.
TEST(SectionsBFlightManager, EditedEventRuleListsReadBackAsSaved) {
  const std::vector<EventRule> b = builtInEventRules();
  const EventRule custom{FlightMilestone::WaypointTimeout, SystemStatus::Failsafe, FlightMode::Land, 300, true, false};
  const EventRule custom2{FlightMilestone::WaypointsCompleted, std::nullopt, FlightMode::Land, 60, false, false};
  const std::vector<std::vector<EventRule>> lists = {
      b,
      {b[0], b[4]},                           // every unlocked rule removed
      {b[0], b[1], b[3], b[4]},               // one removed
      {b[0], b[1], b[2], b[4], custom},       // one replaced, the new one added at the end
      {b[0], b[4], custom, custom2},          // built-in unlocked rules replaced by own ones
      {b[0], b[2], b[4], custom2},
  };
  for (const auto& list : lists) {
    FlightManagerParams f;
    f.rules = builtInPolicyRules();
    f.event_rules = list;
    json doc;
    writeFlightManager(doc, f);
    SCOPED_TRACE(doc["flight_manager"]["event_rules"].dump());
    testing::SectionLog log;
    const FlightManagerParams back = readFlightManager(json::parse(doc.dump()));
    EXPECT_EQ(back.event_rules, list);
    // The whole section must match, so the flags and the policy rules round-trip as well.
    EXPECT_EQ(back, f);
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(SectionsBFlightManager, LockedRulesAlwaysStayLocked) {
  const std::vector<EventRule> b = builtInEventRules();
  const EventRule custom{FlightMilestone::WaypointTimeout, std::nullopt, FlightMode::Land, 300, true, false};
  const json customJson = eventRule("Waypoint Timeout", nullptr, "land", 300, true);
  const json lockedFirst = eventRule("System Initialized", "active", "waypoint_follow", 50, false);
  const json lockedLast = eventRule("Land Reached", nullptr, nullptr, 1000, true);
  struct Case {
    json file;
    std::vector<EventRule> expected;
  };
  // The built-in first rule with another priority and the locked flag cleared, which is what a
  // read should produce for such an element.
  EventRule lookalike = b[0];
  lookalike.priority = 60;
  lookalike.locked = false;
  json lookalikeJson = lockedFirst;
  lookalikeJson["priority"] = 60;
  const std::vector<Case> cases = {
      // A file without the locked rules still gets them, in their built-in places.
      {json::array(), {b[0], b[4]}},
      {json::array({customJson}), {b[0], custom, b[4]}},
      {json::array({lockedLast, customJson}), {b[0], b[4], custom}},
      // Duplicates of a locked rule, or of any rule, are dropped.
      {json::array({lockedFirst, lockedFirst, customJson, customJson, lockedLast}), {b[0], custom, b[4]}},
      // Similar to a locked rule but not equal: an ordinary rule.
      {json::array({lookalikeJson}), {b[0], lookalike, b[4]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.dump());
    // With lockedLast listed before customJson, the file order is kept; the locked last rule is
    // moved to the end only when the file lacks it.
    const FlightManagerParams f = readFlightManager(fmWith(json::array(), c.file));
    EXPECT_EQ(f.event_rules, c.expected);
  }
}

TEST(SectionsBFlightManager, EventRulesNeverExceedTheCapacity) {
  json file = json::array();
  // Eight Home Timeout rules with priorities 0 to 7, then one element matching the locked last
  // built-in.
  for (int i = 0; i < 8; ++i) file.push_back(eventRule("Home Timeout", nullptr, nullptr, i, true));
  file.push_back(eventRule("Land Reached", nullptr, nullptr, 1000, true));
  testing::SectionLog log;
  const FlightManagerParams f = readFlightManager(fmWith(json::array(), file));
  // The capacity of five includes both locked rules, so only three file rules, priorities 0, 1 and
  // 2, fit between them; the rest are dropped silently.
  ASSERT_EQ(f.event_rules.size(), FlightManagerParams::kEventRuleCapacity);
  EXPECT_EQ(f.event_rules[0], builtInEventRules()[0]);
  EXPECT_EQ(f.event_rules[1].priority, 0u);
  EXPECT_EQ(f.event_rules[3].priority, 2u);
  EXPECT_EQ(f.event_rules[4], builtInEventRules()[4]);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SectionsBFlightManager, WriteThenReadGivesTheSameSection) {
  FlightManagerParams f;
  f.rules = builtInPolicyRules();
  // Own rules at the top (999) and bottom (0) of the priority range, one with no status change and
  // one with no mode change.
  f.rules.push_back({Subsystem::Actuator4, Health::Failed, SystemStatus::Emergency, std::nullopt, 999});
  f.rules.push_back({Subsystem::Gps, Health::Unknown, std::nullopt, FlightMode::Loiter, 0});
  f.event_rules = builtInEventRules();
  f.event_rules[2].flight_mode_change = FlightMode::Disarm;  // an unlocked rule edited
  f.gps_required = true;
  f.mag_required = true;
  json doc;
  writeFlightManager(doc, f);
  testing::SectionLog log;
  const FlightManagerParams back = readFlightManager(json::parse(doc.dump(4)));
  EXPECT_EQ(back, f);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SectionsBFlightManager, WritingTwiceDoesNotAccumulateRules) {
  FlightManagerParams f;
  f.rules = builtInPolicyRules();
  f.rules.push_back({Subsystem::Imu, Health::Failed, std::nullopt, FlightMode::Land, 10});
  f.event_rules = builtInEventRules();
  json doc;
  writeFlightManager(doc, f);
  f.rules.pop_back();                                   // the user removes the rule again
  f.event_rules.erase(f.event_rules.begin() + 1);       // and an event rule
  writeFlightManager(doc, f);
  // The second write replaced both lists, so the counts follow the edited record: two policy rules
  // and four event rules.
  EXPECT_EQ(doc["flight_manager"]["rules"].size(), 2u);
  EXPECT_EQ(doc["flight_manager"]["event_rules"].size(), 4u);
  // The edited record still holds both locked event rules, so it reads back unchanged.
  EXPECT_EQ(readFlightManager(doc), f);
}

TEST(SectionsBFlightManager, RuleEqualityComparesEveryField) {
  // Equality covers the locked flag and whether each optional change is present.
  const EventRule e = builtInEventRules()[0];
  EventRule unlocked = e;
  unlocked.locked = false;
  EXPECT_NE(e, unlocked);
  EventRule noStatus = e;
  noStatus.system_status_change.reset();
  EXPECT_NE(e, noStatus);
  PolicyRule p = builtInPolicyRules()[0];
  PolicyRule q = p;
  q.flight_mode_change.reset();
  EXPECT_NE(p, q);
  q = p;
  q.flight_mode_change = FlightMode::Land;
  EXPECT_NE(p, q);
  q = p;
  EXPECT_EQ(p, q);
}

// Pinned behaviour: the built-in policy rules lead every list read from a file, so a list saved
// without one of them, or with them further down, does not come back as saved.
TEST(SectionsBFlightManager, BuiltInPolicyRulesAlwaysLeadTheReadList) {
  const std::vector<PolicyRule> b = builtInPolicyRules();
  const PolicyRule own{Subsystem::Imu, Health::Failed, std::nullopt, FlightMode::Land, 10};
  struct Case {
    std::vector<PolicyRule> saved;
    std::vector<PolicyRule> read;
  };
  // A missing built-in is put back at the front. A copy of a built-in further down the saved list
  // is dropped as a duplicate, which moves the built-ins ahead of own rules.
  const std::vector<Case> cases = {
      {{b[0], b[1], own}, {b[0], b[1], own}},
      {{}, {b[0], b[1]}},
      {{own}, {b[0], b[1], own}},
      {{b[1]}, {b[0], b[1]}},
      {{own, b[0], b[1]}, {b[0], b[1], own}},
  };
  for (const Case& c : cases) {
    FlightManagerParams f;
    f.rules = c.saved;
    f.event_rules = builtInEventRules();
    json doc;
    writeFlightManager(doc, f);
    SCOPED_TRACE(doc["flight_manager"]["rules"].dump());
    EXPECT_EQ(readFlightManager(doc).rules, c.read);
  }
}

}  // namespace
}  // namespace aerovant
