/*
 * Tests the flight manager's rule functions: sortRulesByPriority, evaluateRules, isSystemReady,
 * terminalStatusFor and missionCanEndRun. evaluateRules takes sorted policy rules, which match
 * subsystem health, and event rules, which match milestones, and picks a status and flight mode
 * starting from Active and WaypointFollow. The precedence table shows the order it keeps: a
 * matching policy rule beats every event rule, the newest milestone that has a rule decides,
 * within one milestone the highest priority wins, and only the winner's set fields change the
 * pair. A terminating winner leaves the pair unchanged and is returned as terminatingRule.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight/flight_manager_rules.hpp"

namespace aerovant::sim {
namespace {

using msg::FlightMilestone;
using msg::FlightMode;
using msg::Health;
using msg::Subsystem;
using msg::SystemStatus;

// Field order: subsystem, the health that triggers, the status and mode to set (either may be
// unset), priority.
PolicyRule policy(Subsystem s, Health h, std::optional<SystemStatus> st, std::optional<FlightMode> m,
                  std::uint64_t priority) {
  return PolicyRule{s, h, st, m, priority};
}

// Field order: milestone, status and mode to set, priority, whether the run ends, and the locked
// flag, false unless given.
EventRule event(FlightMilestone trigger, std::optional<SystemStatus> st, std::optional<FlightMode> m,
                std::uint64_t priority, bool terminate, bool locked = false) {
  return EventRule{trigger, st, m, priority, terminate, locked};
}

// The rules a default configuration ships with.
const std::vector<PolicyRule> kBuiltInPolicy = {
    policy(Subsystem::Battery, Health::Degraded, SystemStatus::Failsafe, FlightMode::ReturnToHome, 100),
    policy(Subsystem::Battery, Health::Failed, SystemStatus::Emergency, FlightMode::Land, 1000)};
// The start and landing rules are the only ones marked locked; MissionCanEndRun keeps exactly
// those two as its base list.
const std::vector<EventRule> kBuiltInEvents = {
    event(FlightMilestone::SystemInitialized, SystemStatus::Active, FlightMode::WaypointFollow, 50, false, true),
    event(FlightMilestone::WaypointsCompleted, std::nullopt, FlightMode::ReturnToHome, 51, false),
    event(FlightMilestone::HomeReached, std::nullopt, std::nullopt, 52, true),
    event(FlightMilestone::HomeTimeout, std::nullopt, std::nullopt, 52, true),
    event(FlightMilestone::LandReached, std::nullopt, std::nullopt, 1000, true, true)};

HealthTable allOk() {
  HealthTable h;
  h.fill(Health::Ok);
  return h;
}

// Takes the table by value and returns the changed copy, so calls nest to set several subsystems.
HealthTable with(HealthTable h, Subsystem s, Health value) {
  h[static_cast<std::size_t>(s)] = value;
  return h;
}

struct PrecedenceCase {
  const char* name;
  std::vector<PolicyRule> policy;
  std::vector<EventRule> events;
  HealthTable health;
  std::vector<FlightMilestone> milestones;
  SystemStatus expectedStatus;
  FlightMode expectedMode;
  std::optional<FlightMilestone> terminatingTrigger;
};

class MissionRulePrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(MissionRulePrecedence, DecidesThePair) {
  const auto& c = GetParam();
  // The tables list rules in any order; sorting first puts each list highest priority first before
  // evaluation.
  FlightManagerParams params{c.policy, c.events, false, false};
  sortRulesByPriority(params);
  const auto d = evaluateRules(params.rules, params.event_rules, c.health, c.milestones, SystemStatus::Active,
                               FlightMode::WaypointFollow);
  EXPECT_EQ(d.status, c.expectedStatus);
  EXPECT_EQ(d.mode, c.expectedMode);
  ASSERT_EQ(d.terminatingRule.has_value(), c.terminatingTrigger.has_value());
  if (c.terminatingTrigger) {
    EXPECT_EQ(d.terminatingRule->trigger, *c.terminatingTrigger);
    EXPECT_TRUE(d.terminatingRule->terminate_simulation);
  }
}

using MS = std::vector<FlightMilestone>;
constexpr auto SI = FlightMilestone::SystemInitialized;
constexpr auto WC = FlightMilestone::WaypointsCompleted;
constexpr auto WT = FlightMilestone::WaypointTimeout;
constexpr auto HR = FlightMilestone::HomeReached;
constexpr auto HT = FlightMilestone::HomeTimeout;

// In UnsetHalfOfWinnerStaysEvenIfLowerRuleSetsIt the GPS rule at 20 wins and sets only the mode,
// and the IMU rule at 10 is not applied, so the status stays Active. In
// NewestMilestoneWithARuleDecides the WC rule at priority 10 beats the older SI rule at 50. In
// TerminatingRuleAppliesNoChanges the HT rule's Shutdown and Disarm are not applied, and the WC
// rule at 90 loses because HT is newer.
INSTANTIATE_TEST_SUITE_P(
    Table, MissionRulePrecedence,
    ::testing::Values(
        PrecedenceCase{"NoRulesKeepThePair", {}, {}, allOk(), {SI, WC}, SystemStatus::Active,
                       FlightMode::WaypointFollow, std::nullopt},
        PrecedenceCase{"BuiltInRulesAfterStart", kBuiltInPolicy, kBuiltInEvents, allOk(), {SI},
                       SystemStatus::Active, FlightMode::WaypointFollow, std::nullopt},
        PrecedenceCase{"BuiltInRulesSendHomeAfterWaypoints", kBuiltInPolicy, kBuiltInEvents, allOk(), {SI, WC},
                       SystemStatus::Active, FlightMode::ReturnToHome, std::nullopt},
        PrecedenceCase{"BuiltInRulesEndAtHome", kBuiltInPolicy, kBuiltInEvents, allOk(), {SI, WC, HR},
                       SystemStatus::Active, FlightMode::WaypointFollow, HR},
        PrecedenceCase{"PolicyBeatsEveryEventRule", kBuiltInPolicy, kBuiltInEvents,
                       with(allOk(), Subsystem::Battery, Health::Degraded), {SI, WC, HR}, SystemStatus::Failsafe,
                       FlightMode::ReturnToHome, std::nullopt},
        PrecedenceCase{"HigherPriorityPolicyWins", kBuiltInPolicy, {},
                       with(allOk(), Subsystem::Battery, Health::Failed), {}, SystemStatus::Emergency,
                       FlightMode::Land, std::nullopt},
        PrecedenceCase{"UnsetHalfOfWinnerStaysEvenIfLowerRuleSetsIt",
                       {policy(Subsystem::Gps, Health::Failed, std::nullopt, FlightMode::Loiter, 20),
                        policy(Subsystem::Imu, Health::Failed, SystemStatus::Emergency, FlightMode::Land, 10)},
                       {},
                       with(with(allOk(), Subsystem::Gps, Health::Failed), Subsystem::Imu, Health::Failed),
                       {},
                       SystemStatus::Active,
                       FlightMode::Loiter,
                       std::nullopt},
        PrecedenceCase{"UnknownHealthCanTrigger",
                       {policy(Subsystem::Mag, Health::Unknown, SystemStatus::Degraded, std::nullopt, 5)}, {},
                       with(allOk(), Subsystem::Mag, Health::Unknown), {}, SystemStatus::Degraded,
                       FlightMode::WaypointFollow, std::nullopt},
        PrecedenceCase{"NewestMilestoneWithARuleDecides",
                       {},
                       {event(SI, SystemStatus::Active, FlightMode::WaypointFollow, 50, false),
                        event(WC, SystemStatus::Degraded, FlightMode::Loiter, 10, false)},
                       allOk(),
                       {SI, WC},
                       SystemStatus::Degraded,
                       FlightMode::Loiter,
                       std::nullopt},
        PrecedenceCase{"MilestoneWithoutRuleIsSkipped", kBuiltInPolicy, kBuiltInEvents, allOk(), {SI, WC, WT},
                       SystemStatus::Active, FlightMode::ReturnToHome, std::nullopt},
        PrecedenceCase{"OnlyOlderMilestoneHasARule",
                       {},
                       {event(SI, SystemStatus::Degraded, FlightMode::Loiter, 50, false, true)},
                       allOk(),
                       {SI, WC},
                       SystemStatus::Degraded,
                       FlightMode::Loiter,
                       std::nullopt},
        PrecedenceCase{"PriorityChoosesAmongRulesOfOneMilestone",
                       {},
                       {event(WC, std::nullopt, std::nullopt, 40, true),
                        event(WC, std::nullopt, FlightMode::Land, 60, false)},
                       allOk(),
                       {SI, WC},
                       SystemStatus::Active,
                       FlightMode::Land,
                       std::nullopt},
        PrecedenceCase{"TerminatingRuleAppliesNoChanges",
                       {},
                       {event(HT, SystemStatus::Shutdown, FlightMode::Disarm, 60, true),
                        event(WC, std::nullopt, FlightMode::ReturnToHome, 90, false)},
                       allOk(),
                       {SI, WC, HT},
                       SystemStatus::Active,
                       FlightMode::WaypointFollow,
                       HT},
        PrecedenceCase{"LockedFlagIsNotRead",
                       {},
                       {event(WC, SystemStatus::Failsafe, std::nullopt, 1, false, true)},
                       allOk(),
                       {WC},
                       SystemStatus::Failsafe,
                       FlightMode::WaypointFollow,
                       std::nullopt},
        PrecedenceCase{"TerminatingSystemInitialized",
                       {},
                       {event(SI, std::nullopt, std::nullopt, 0, true)},
                       allOk(),
                       {SI},
                       SystemStatus::Active,
                       FlightMode::WaypointFollow,
                       SI},
        PrecedenceCase{"NoMilestonesNoDecision", kBuiltInPolicy, kBuiltInEvents, allOk(), {},
                       SystemStatus::Active, FlightMode::WaypointFollow, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionRuleSorting, HighestPriorityFirstAndStableAmongEquals) {
  FlightManagerParams params;
  params.rules = {policy(Subsystem::Gps, Health::Failed, std::nullopt, std::nullopt, 1),
                  policy(Subsystem::Imu, Health::Failed, std::nullopt, std::nullopt, 1000),
                  policy(Subsystem::Mag, Health::Failed, std::nullopt, std::nullopt, 1)};
  // Given as SI, HT, HR, LandReached; sorted, LandReached at 1000 comes first, then HT and HR,
  // both 52, in their input order, then SI at 50.
  params.event_rules = {kBuiltInEvents[0], kBuiltInEvents[3], kBuiltInEvents[2], kBuiltInEvents[4]};
  sortRulesByPriority(params);
  // Imu at 1000 first; Gps and Mag, both at 1, keep their input order.
  EXPECT_EQ(params.rules[0].subsystem, Subsystem::Imu);
  EXPECT_EQ(params.rules[1].subsystem, Subsystem::Gps);
  EXPECT_EQ(params.rules[2].subsystem, Subsystem::Mag);
  ASSERT_EQ(params.event_rules.size(), 4U);
  EXPECT_EQ(params.event_rules[0].trigger, FlightMilestone::LandReached);
  EXPECT_EQ(params.event_rules[1].trigger, HT);
  EXPECT_EQ(params.event_rules[2].trigger, HR);
  EXPECT_EQ(params.event_rules[3].trigger, SI);
}

TEST(MissionReadiness, Table) {
  struct Case {
    const char* name;
    HealthTable health;
    bool gpsRequired;
    bool magRequired;
    bool ready;
  };
  HealthTable unknown;
  unknown.fill(Health::Unknown);
  const Case cases[] = {
      {"all unknown", unknown, false, false, false},
      {"all ok", allOk(), true, true, true},
      {"gps failed, not required", with(allOk(), Subsystem::Gps, Health::Failed), false, false, true},
      {"gps failed, required", with(allOk(), Subsystem::Gps, Health::Failed), true, false, false},
      {"mag unknown, required", with(allOk(), Subsystem::Mag, Health::Unknown), false, true, false},
      {"mag unknown, not required", with(allOk(), Subsystem::Mag, Health::Unknown), true, false, true},
      {"imu degraded", with(allOk(), Subsystem::Imu, Health::Degraded), false, false, false},
      {"actuator 3 failed", with(allOk(), Subsystem::Actuator3, Health::Failed), false, false, false},
      {"actuator 1 unknown", with(allOk(), Subsystem::Actuator1, Health::Unknown), false, false, false},
      {"barometer and battery never block",
       with(with(allOk(), Subsystem::Barometer, Health::Failed), Subsystem::Battery, Health::Unknown), true, true,
       true},
  };
  // From the table: an IMU that is Degraded and an actuator that is Failed or Unknown each block
  // readiness; GPS and magnetometer count only when their flag is set; barometer and battery never
  // count. All Unknown fails even with both flags off because of the IMU and actuators.
  for (const auto& c : cases) {
    EXPECT_EQ(isSystemReady(c.health, c.gpsRequired, c.magRequired), c.ready) << c.name;
  }
}

TEST(MissionTerminalStatus, Table) {
  struct Case {
    FlightMilestone trigger;
    std::optional<msg::MissionStatus> status;
    std::string text;
  };
  const Case cases[] = {
      {WC, msg::MissionStatus::Completed, "Waypoints Completed"},
      {WT, msg::MissionStatus::Failed, "Timeout occured"},
      {HT, msg::MissionStatus::Failed, "Timeout occured"},
      {HR, msg::MissionStatus::Completed, "Mission completed"},
      {FlightMilestone::LandReached, msg::MissionStatus::Completed, "Mission completed"},
      {SI, std::nullopt, ""},
  };
  // WC gives Completed; both timeout milestones give Failed with one shared text; HR and
  // LandReached give Completed with another; SI gives nothing.
  for (const auto& c : cases) {
    const auto r = terminalStatusFor(c.trigger);
    ASSERT_EQ(r.has_value(), c.status.has_value()) << static_cast<int>(c.trigger);
    if (r) {
      EXPECT_EQ(r->first, *c.status);
      EXPECT_EQ(r->second, c.text);
    }
  }
}

// Whether a run can end by its mission, followed from its start through the modes the rules
// switch to: the built-in rules can; a list left with only the locked rules (an empty
// "event_rules" in the file) cannot, since no landing is ever reported; nor can a rule on a
// milestone that no mode the rules reach brings. A battery rule that holds keeps every event rule
// out for good (the battery only drains), other health comes and goes.
TEST(MissionCanEndRun, Table) {
  // Keeps the built-in rules marked locked: the start rule on SystemInitialized and the land rule
  // on LandReached.
  const auto locked = [] {
    std::vector<EventRule> rules;
    for (const auto& rule : kBuiltInEvents) {
      if (rule.locked) rules.push_back(rule);
    }
    return rules;
  }();
  // Returns the locked rules followed by the added ones.
  const auto withRules = [&](std::vector<EventRule> added) {
    auto rules = locked;
    rules.insert(rules.end(), added.begin(), added.end());
    return rules;
  };
  const EventRule endAtHome = event(HR, std::nullopt, std::nullopt, 52, true);
  const EventRule homeAfterWaypoints = event(WC, std::nullopt, FlightMode::ReturnToHome, 51, false);
  const PolicyRule homeOnGpsLoss = policy(Subsystem::Gps, Health::Failed, std::nullopt, FlightMode::ReturnToHome, 10);
  const PolicyRule homeOnLowBattery = kBuiltInPolicy[0];
  struct Case {
    const char* name;
    std::vector<PolicyRule> policy;
    std::vector<EventRule> events;
    std::size_t waypoints;
    bool canEnd;
  };
  // The two added SystemInitialized rules differ only in priority: at 60 the terminating rule
  // outranks the locked start rule at 50 and ends the run, at 0 it does not. Likewise a WC land
  // rule at 60 beats the WC home rule at 51, so the vehicle is never sent home.
  const Case cases[] = {
      {"built-in rules", kBuiltInPolicy, kBuiltInEvents, 3, true},
      {"only the locked rules", kBuiltInPolicy, locked, 3, false},
      {"no rules at all", {}, {}, 3, false},
      {"no waypoints: stopped at construction", kBuiltInPolicy, locked, 0, true},
      {"no rules and no waypoints", {}, {}, 0, true},
      {"home reached ends it, but only a low battery sends the vehicle home, and its rules decide from then on",
       kBuiltInPolicy, withRules({endAtHome}), 3, false},
      {"home reached ends it, the completed waypoints send it home", kBuiltInPolicy,
       withRules({homeAfterWaypoints, endAtHome}), 3, true},
      {"the completed waypoints land it instead", kBuiltInPolicy,
       withRules({event(WC, std::nullopt, FlightMode::Land, 51, false), endAtHome}), 3, false},
      {"home reached without terminating", kBuiltInPolicy,
       withRules({homeAfterWaypoints, event(HR, std::nullopt, std::nullopt, 52, false)}), 3, false},
      {"home timeout ends it", kBuiltInPolicy,
       withRules({homeAfterWaypoints, event(HT, std::nullopt, std::nullopt, 52, true)}), 3, true},
      {"a lost GPS sends it home, and once it is back home reached decides", {homeOnGpsLoss},
       withRules({endAtHome}), 3, true},
      {"a low battery sends it home, an empty one has no rule: home reached decides", {homeOnLowBattery},
       withRules({endAtHome}), 3, true},
      {"waypoint timeout ends it", kBuiltInPolicy, withRules({event(WT, std::nullopt, std::nullopt, 5, true)}), 1,
       true},
      {"system initialized ends it", kBuiltInPolicy, withRules({event(SI, std::nullopt, std::nullopt, 60, true)}), 1,
       true},
      {"system initialized would end it, below the locked start rule", kBuiltInPolicy,
       withRules({event(SI, std::nullopt, std::nullopt, 0, true)}), 1, false},
      {"an unlocked land-reached rule", kBuiltInPolicy,
       withRules({event(FlightMilestone::LandReached, std::nullopt, std::nullopt, 9, true)}), 1, false},
      {"the start rule holds it in loiter, so the waypoints never start",
       kBuiltInPolicy,
       {event(SI, SystemStatus::Active, FlightMode::Loiter, 50, false), homeAfterWaypoints, endAtHome},
       3,
       false},
      {"of two rules on one milestone the higher priority decides: it lands", kBuiltInPolicy,
       withRules({homeAfterWaypoints, event(WC, std::nullopt, FlightMode::Land, 60, false), endAtHome}), 3, false},
  };
  // missionCanEndRun takes the params, built as in the precedence table, and the number of
  // waypoints.
  for (const auto& c : cases) {
    EXPECT_EQ(missionCanEndRun(FlightManagerParams{c.policy, c.events, false, false}, c.waypoints), c.canEnd)
        << c.name;
  }
}

}  // namespace
}  // namespace aerovant::sim
