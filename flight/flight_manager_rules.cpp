#include "flight/flight_manager_rules.hpp"

#include <algorithm>

namespace aerovant::sim {

void sortRulesByPriority(FlightManagerParams& params) {
  const auto byPriority = [](const auto& a, const auto& b) { return a.priority > b.priority; };
  std::stable_sort(params.event_rules.begin(), params.event_rules.end(), byPriority);
  std::stable_sort(params.rules.begin(), params.rules.end(), byPriority);
}

bool isSystemReady(const HealthTable& health, bool gpsRequired, bool magRequired) {
  const auto ok = [&](msg::Subsystem s) { return health[static_cast<std::size_t>(s)] == msg::Health::Ok; };
  if (!ok(msg::Subsystem::Imu)) {
    return false;
  }
  if (gpsRequired && !ok(msg::Subsystem::Gps)) {
    return false;
  }
  if (magRequired && !ok(msg::Subsystem::Mag)) {
    return false;
  }
  return ok(msg::Subsystem::Actuator1) && ok(msg::Subsystem::Actuator2) && ok(msg::Subsystem::Actuator3) &&
         ok(msg::Subsystem::Actuator4);
}

namespace {
template <typename Rule>
void applyChanges(const Rule& rule, RuleDecision& decision) {
  if (rule.system_status_change) {
    decision.status = *rule.system_status_change;
  }
  if (rule.flight_mode_change) {
    decision.mode = *rule.flight_mode_change;
  }
}
}  // namespace

RuleDecision evaluateRules(const std::vector<PolicyRule>& sortedPolicyRules,
                           const std::vector<EventRule>& sortedEventRules, const HealthTable& health,
                           const std::vector<msg::FlightMilestone>& milestones, msg::SystemStatus status,
                           msg::FlightMode mode) {
  RuleDecision decision{status, mode, std::nullopt};
  for (const auto& rule : sortedPolicyRules) {
    const auto index = static_cast<std::size_t>(rule.subsystem);
    // A subsystem outside the table names no item, so it cannot match.
    if (index < health.size() && health[index] == rule.trigger) {
      applyChanges(rule, decision);
      return decision;
    }
  }
  if (sortedEventRules.empty()) {
    return decision;
  }
  for (auto milestone = milestones.rbegin(); milestone != milestones.rend(); ++milestone) {
    const auto found = std::find_if(sortedEventRules.begin(), sortedEventRules.end(),
                                    [&](const EventRule& rule) { return rule.trigger == *milestone; });
    if (found == sortedEventRules.end()) {
      continue;
    }
    if (found->terminate_simulation) {
      decision.terminatingRule = *found;
    } else {
      applyChanges(*found, decision);
    }
    return decision;
  }
  return decision;
}

std::optional<std::pair<msg::MissionStatus, std::string_view>> terminalStatusFor(msg::FlightMilestone trigger) {
  switch (trigger) {
    case msg::FlightMilestone::WaypointsCompleted:
      return std::pair{msg::MissionStatus::Completed, std::string_view("Waypoints Completed")};
    case msg::FlightMilestone::WaypointTimeout:
    case msg::FlightMilestone::HomeTimeout:
      return std::pair{msg::MissionStatus::Failed, std::string_view("Timeout occured")};
    case msg::FlightMilestone::HomeReached:
    case msg::FlightMilestone::LandReached:
      return std::pair{msg::MissionStatus::Completed, std::string_view("Mission completed")};
    case msg::FlightMilestone::SystemInitialized:
      break;
  }
  return std::nullopt;
}

bool milestoneReachable(msg::FlightMilestone milestone) noexcept {
  switch (milestone) {
    case msg::FlightMilestone::SystemInitialized:
    case msg::FlightMilestone::WaypointsCompleted:
    case msg::FlightMilestone::WaypointTimeout:
    case msg::FlightMilestone::HomeReached:
    case msg::FlightMilestone::HomeTimeout:
      return true;
    case msg::FlightMilestone::LandReached:
      return false;
  }
  return false;
}

bool missionCanEndRun(const std::vector<EventRule>& eventRules, std::size_t waypointCount) noexcept {
  if (waypointCount == 0) {
    return true;
  }
  return std::any_of(eventRules.begin(), eventRules.end(), [](const EventRule& rule) {
    return rule.terminate_simulation && milestoneReachable(rule.trigger);
  });
}

}  // namespace aerovant::sim
