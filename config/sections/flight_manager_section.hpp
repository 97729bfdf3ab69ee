#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "msg/params/flight_manager_params.hpp"

namespace aerovant {

// "flight_manager" section: the policy rules ("rules"), the event rules ("event_rules") and the
// sensors required before take-off.

// Battery degraded -> failsafe / return home (100); battery failed -> emergency / land (1000).
std::vector<PolicyRule> builtInPolicyRules();
// The five built-in event rules; the first ("System Initialized") and the last ("Land Reached") are
// locked. They fill the event-rule capacity.
std::vector<EventRule> builtInEventRules();

// Never throws. Policy rules: the built-in ones, then the file's rules that differ from every rule
// already taken, up to the capacity. Event rules: without an "event_rules" array the built-in ones;
// with one, the file's list in file order, where a rule equal to a locked built-in rule (apart from
// the lock) is that locked rule; a locked built-in rule the file lacks is kept all the same (the
// first at the front, the others at the end). Duplicates and rules beyond the capacity are dropped.
FlightManagerParams readFlightManager(const nlohmann::json& document);

// document["flight_manager"] becomes an object; "rules" and "event_rules" are replaced by the lists
// (every rule, built-in ones included; the lock is not written).
void writeFlightManager(nlohmann::json& document, const FlightManagerParams& params);

}  // namespace aerovant
