/*
 * Reads and writes "flight_manager": two sensor-required flags, the policy rules and the event
 * rules. Reading starts from the built-in lists. File policy rules are appended after the
 * built-ins, skipping rules equal to one already taken, until the capacity is reached. File event
 * rules replace the built-ins, except that locked built-in rules are matched back in or
 * reinserted. Writing replaces both arrays with the full in-memory lists, and writes an absent
 * status or mode change as null so that it reads back as "no change".
 */
#include "config/sections/flight_manager_section.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <spdlog/spdlog.h>

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using msg::FlightMilestone;
using msg::FlightMode;
using msg::Health;
using msg::Subsystem;
using msg::SystemStatus;

// Fallback values passed to the readers for each rule key and flag.
constexpr bool kRequiredWhenMissing = false;
constexpr Health kTriggerWhenMissing = Health::Failed;
constexpr Subsystem kSubsystemWhenMissing = Subsystem::Gps;
constexpr SystemStatus kStatusWhenUnknown = SystemStatus::Degraded;
constexpr FlightMode kModeWhenUnknown = FlightMode::ReturnToHome;
constexpr FlightMilestone kMilestoneWhenMissing = FlightMilestone::WaypointsCompleted;
// Priority: default 50, accepted range 0..1000.
constexpr ParamRange<std::uint64_t> kPriority{50, 0, 1000};
constexpr bool kTerminateWhenMissing = false;

// A change is read only from a text; a missing member, null or any other type means "no change".
template <typename E>
std::optional<E> readOptionalChange(const json& rule, const char* key, E whenUnknown) {
  const json* value = findMember(rule, key);
  // A null change reads as no change, which matches what changeToJson writes for an empty
  // optional.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // Only text reaches readEnum, with whenUnknown as its fallback.
  return readEnum(rule, key, whenUnknown);
}

template <typename E>
json changeToJson(const std::optional<E>& change) {
  return change ? json(std::string(msg::toString(*change))) : json(nullptr);
}

PolicyRule readPolicyRule(const json& element) {
  PolicyRule rule;
  rule.trigger = readEnum(element, "trigger", kTriggerWhenMissing);
  rule.subsystem = readEnum(element, "subsystem", kSubsystemWhenMissing);
  rule.system_status_change = readOptionalChange(element, "system_status_change", kStatusWhenUnknown);
  rule.flight_mode_change = readOptionalChange(element, "flight_mode_change", kModeWhenUnknown);
  rule.priority = readNumber(element, "priority", kPriority);
  return rule;
}

EventRule readEventRule(const json& element) {
  EventRule rule;
  rule.trigger = readEnum(element, "trigger", kMilestoneWhenMissing);
  rule.system_status_change = readOptionalChange(element, "system_status_change", kStatusWhenUnknown);
  rule.flight_mode_change = readOptionalChange(element, "flight_mode_change", kModeWhenUnknown);
  rule.priority = readNumber(element, "priority", kPriority);
  rule.terminate_simulation = readBool(element, "terminate_simulation", kTerminateWhenMissing);
  // Rules read from the file are always unlocked; a rule becomes locked only when readEventRules
  // matches it to a built-in locked rule.
  rule.locked = false;
  return rule;
}

void readPolicyRules(const json& rules, std::vector<PolicyRule>& list) {
  for (const json& element : rules) {
    // The capacity is checked before each element is read. Because the list already holds the two
    // built-ins, the file can add at most capacity minus two rules.
    if (list.size() >= FlightManagerParams::kPolicyRuleCapacity) break;
    const PolicyRule rule = readPolicyRule(element);
    // Compared against every rule taken so far, built-ins included, so a saved file that repeats
    // the built-ins does not double them.
    if (std::find(list.begin(), list.end(), rule) == list.end()) list.push_back(rule);
  }
}

// The file's event rules replace the built-in list, except that the locked built-in rules always stay.
// A saved list carries the locked rules in their place (written without the lock); they are matched
// back to the locked rule there, so an edited list reads back as it was written.
std::vector<EventRule> readEventRules(const json& rules) {
  std::vector<EventRule> locked;
  for (const EventRule& rule : builtInEventRules()) {
    if (rule.locked) locked.push_back(rule);
  }
  // Slots left for unlocked rules. For example, a capacity of 5 with 2 locked built-ins leaves 3.
  const std::size_t unlockedCapacity = FlightManagerParams::kEventRuleCapacity - locked.size();
  std::vector<bool> placed(locked.size(), false);
  std::size_t unlockedCount = 0;

  std::vector<EventRule> list;
  for (const json& element : rules) {
    // Stops only when the unlocked slots are full and every locked rule has been placed. While a
    // locked rule is still unplaced, a later element may turn out to be that rule.
    if (unlockedCount == unlockedCapacity && std::all_of(placed.begin(), placed.end(), [](bool p) { return p; })) {
      break;  // the list is full
    }
    EventRule rule = readEventRule(element);
    // The lock is ignored in the comparison because the file never carries it, and a rule read
    // from the file has locked set to false.
    const auto lockedMatch = std::find_if(locked.begin(), locked.end(), [&rule](const EventRule& l) {
      EventRule unlockedCopy = l;
      unlockedCopy.locked = false;
      return unlockedCopy == rule;
    });
    if (lockedMatch != locked.end()) {
      const auto index = static_cast<std::size_t>(lockedMatch - locked.begin());
      // A second copy of a locked rule is dropped. The copy pushed is the built-in rule, so it
      // keeps locked = true.
      if (!placed[index]) {
        list.push_back(*lockedMatch);
        placed[index] = true;
      }
      // Matches to locked rules do not count against the unlocked slots.
      continue;
    }
    // Once the unlocked slots are full, further unlocked rules are skipped, but the loop still
    // looks for locked ones.
    if (unlockedCount == unlockedCapacity) continue;
    if (std::find(list.begin(), list.end(), rule) != list.end()) continue;
    list.push_back(rule);
    ++unlockedCount;
  }

  // Locked rules the file lacks: the first built-in one leads the list, the others close it.
  for (std::size_t i = 0; i < locked.size(); ++i) {
    if (placed[i]) continue;
    if (i == 0) {
      list.insert(list.begin(), locked[i]);
    } else {
      list.push_back(locked[i]);
    }
  }
  return list;
}

json policyRuleToJson(const PolicyRule& rule) {
  json element = json::object();
  // Enums are written as text, which is the only form readOptionalChange and readEnum read back.
  element["trigger"] = std::string(msg::toString(rule.trigger));
  element["subsystem"] = std::string(msg::toString(rule.subsystem));
  element["system_status_change"] = changeToJson(rule.system_status_change);
  element["flight_mode_change"] = changeToJson(rule.flight_mode_change);
  element["priority"] = rule.priority;
  return element;
}

json eventRuleToJson(const EventRule& rule) {
  json element = json::object();
  element["trigger"] = std::string(msg::toString(rule.trigger));
  element["system_status_change"] = changeToJson(rule.system_status_change);
  element["flight_mode_change"] = changeToJson(rule.flight_mode_change);
  element["priority"] = rule.priority;
  // The lock is not written; readEventRules restores it by matching the rule to a built-in one.
  element["terminate_simulation"] = rule.terminate_simulation;
  return element;
}

}  // namespace

std::vector<PolicyRule> builtInPolicyRules() {
  return {
      PolicyRule{Subsystem::Battery, Health::Degraded, SystemStatus::Failsafe, FlightMode::ReturnToHome, 100},
      PolicyRule{Subsystem::Battery, Health::Failed, SystemStatus::Emergency, FlightMode::Land, 1000},
  };
}

// Order matters: readEventRules collects the locked rules in this order, and the first of them is
// the one reinserted at the front of a list that lacks it.
std::vector<EventRule> builtInEventRules() {
  return {
      EventRule{FlightMilestone::SystemInitialized, SystemStatus::Active, FlightMode::WaypointFollow, 50, false, true},
      EventRule{FlightMilestone::WaypointsCompleted, std::nullopt, FlightMode::ReturnToHome, 51, false, false},
      EventRule{FlightMilestone::HomeReached, std::nullopt, std::nullopt, 52, true, false},
      EventRule{FlightMilestone::HomeTimeout, std::nullopt, std::nullopt, 52, true, false},
      EventRule{FlightMilestone::LandReached, std::nullopt, std::nullopt, 1000, true, true},
  };
}

FlightManagerParams readFlightManager(const json& document) {
  FlightManagerParams params;
  params.rules = builtInPolicyRules();
  params.event_rules = builtInEventRules();
  const json* f = findMember(document, "flight_manager");
  // A missing section warns and keeps the built-in lists; the two flags keep their member
  // defaults.
  if (f == nullptr) {
    spdlog::warn("[Config] No flight manager key present. Loading default.");
    return params;
  }
  // The flags are read before the object check, so a section that is not an object still passes
  // through readBool before the rule lists are skipped.
  params.gps_required = readBool(*f, "gps_required", kRequiredWhenMissing);
  params.mag_required = readBool(*f, "mag_required", kRequiredWhenMissing);
  if (!f->is_object()) return params;
  // When "rules" is missing or is not an array, only the built-in policy rules remain.
  if (const json* rules = findMember(*f, "rules"); rules != nullptr && rules->is_array()) {
    readPolicyRules(*rules, params.rules);
  }
  if (const json* eventRules = findMember(*f, "event_rules"); eventRules != nullptr && eventRules->is_array()) {
    // Replaces the built-ins as a whole. An empty array yields just the two locked rules.
    params.event_rules = readEventRules(*eventRules);
  }
  return params;
}

void writeFlightManager(json& document, const FlightManagerParams& params) {
  json& f = objectMember(document, "flight_manager");
  f["gps_required"] = params.gps_required;
  f["mag_required"] = params.mag_required;
  // Fresh arrays: appending to an older list would bring back rules the user has removed.
  json rules = json::array();
  for (const PolicyRule& rule : params.rules) rules.push_back(policyRuleToJson(rule));
  f["rules"] = std::move(rules);
  json eventRules = json::array();
  for (const EventRule& rule : params.event_rules) eventRules.push_back(eventRuleToJson(rule));
  f["event_rules"] = std::move(eventRules);
}

}  // namespace aerovant
