#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "msg/enums.hpp"
#include "msg/params/event_rule.hpp"
#include "msg/params/flight_manager_params.hpp"
#include "msg/params/policy_rule.hpp"

namespace aerovant::sim {

// Health of every monitored item, indexed by msg::Subsystem.
using HealthTable = std::array<msg::Health, msg::kSubsystemCount>;

// Highest priority first, event rules then policy rules. Rules of equal
// priority keep their configured order so that runs are reproducible.
void sortRulesByPriority(FlightManagerParams& params);

// Start-up test: IMU and the four actuators ok, GPS and magnetometer ok when
// required. Barometer and battery never hold the start back.
bool isSystemReady(const HealthTable& health, bool gpsRequired, bool magRequired);

struct RuleDecision {
  msg::SystemStatus status = msg::SystemStatus::Initializing;
  msg::FlightMode mode = msg::FlightMode::Loiter;
  // Set when the deciding rule is a terminating event rule; its own changes are then not applied.
  std::optional<EventRule> terminatingRule;
};

// Precedence: the first matching policy rule decides; only when none matches,
// the newest milestone that has an event rule decides (first such rule in
// sorted order). Unset changes leave that half of the pair as it was.
RuleDecision evaluateRules(const std::vector<PolicyRule>& sortedPolicyRules,
                           const std::vector<EventRule>& sortedEventRules, const HealthTable& health,
                           const std::vector<msg::FlightMilestone>& milestones, msg::SystemStatus status,
                           msg::FlightMode mode);

// Whether the mission can end a run by itself: a mission without waypoints stops it at once,
// otherwise a terminating event rule must come to decide on some step. Followed from the mission's
// start, step by step: the milestones each flight mode can bring (waypoint reports while following
// the waypoints, home events while returning home; no landing is ever reported), the mode each
// event rule switches to, and the policy rules, which may decide instead on any step that their
// subsystem's health allows. Any health may come and go, except the battery's, which only worsens
// (unknown, ok, degraded, failed): a battery rule that matches keeps every event rule out. True
// says only that the run may end so; false says it never will, and only someone stopping it ends it.
bool missionCanEndRun(const FlightManagerParams& rules, std::size_t waypointCount);

// Final mission status and text for the milestone of a terminating rule;
// empty for a milestone that leaves the mission as it is.
std::optional<std::pair<msg::MissionStatus, std::string_view>> terminalStatusFor(msg::FlightMilestone trigger);

}  // namespace aerovant::sim
