#include "flight/flight_manager_rules.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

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

namespace {

// What one flight-manager step looks at, reduced to what decides whether a run can end.
enum class MissionPhase : std::uint8_t { Waiting, Flying, Completed };
constexpr std::array<msg::Health, 4> kBatteryCourse = {msg::Health::Unknown, msg::Health::Ok, msg::Health::Degraded,
                                                      msg::Health::Failed};
constexpr int kNoMilestone = -1;

struct FlightState {
  msg::FlightMode mode = msg::FlightMode::Loiter;
  // Every mode held after a step so far: a behaviour may still act on one it has not yet seen end.
  std::uint8_t modesHeld = 0;
  bool initializing = true;
  int deciding = kNoMilestone;  // the newest milestone that has an event rule
  MissionPhase mission = MissionPhase::Waiting;
  std::size_t battery = 0;  // position in kBatteryCourse

  auto operator<=>(const FlightState&) const = default;
};

std::uint8_t modeBit(msg::FlightMode mode) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(mode)); }

class EndSearch {
 public:
  explicit EndSearch(const FlightManagerParams& rules) : sorted_(rules) {
    sortRulesByPriority(sorted_);
    for (const EventRule& rule : sorted_.event_rules) {
      const auto index = static_cast<std::size_t>(rule.trigger);
      if (index < deciders_.size() && !deciders_[index]) deciders_[index] = rule;
    }
  }

  bool canEnd() {
    FlightState start;
    start.modesHeld = modeBit(start.mode);
    visit(start);
    while (!pending_.empty()) {
      const FlightState state = pending_.back();
      pending_.pop_back();
      if (step(state)) return true;
    }
    return false;
  }

 private:
  const std::optional<EventRule>& decider(msg::FlightMilestone milestone) const {
    return deciders_[static_cast<std::size_t>(milestone)];
  }

  void visit(const FlightState& state) {
    if (seen_.insert(state).second) pending_.push_back(state);
  }

  // The milestone appended last that has a rule decides from then on; others change nothing.
  void append(FlightState& state, msg::FlightMilestone milestone) const {
    if (decider(milestone)) state.deciding = static_cast<int>(milestone);
    if (milestone == msg::FlightMilestone::WaypointsCompleted) state.mission = MissionPhase::Completed;
  }

  // Every state one step can lead to; true when the step may end the run.
  bool step(const FlightState& from) {
    using M = msg::FlightMilestone;
    // Reports taken in at the start of the step: one home event, then one waypoint report, which
    // may close the last waypoint after a timeout.
    std::vector<std::optional<M>> events{std::nullopt};
    if ((from.modesHeld & modeBit(msg::FlightMode::ReturnToHome)) != 0) {
      events.insert(events.end(), {M::HomeReached, M::HomeTimeout});
    }
    std::vector<std::vector<M>> reports{{}};
    if ((from.modesHeld & modeBit(msg::FlightMode::WaypointFollow)) != 0 && from.mission == MissionPhase::Flying) {
      reports.insert(reports.end(),
                     {{M::WaypointTimeout}, {M::WaypointsCompleted}, {M::WaypointTimeout, M::WaypointsCompleted}});
    }
    for (std::size_t battery = from.battery; battery < kBatteryCourse.size(); ++battery) {
      for (const auto& event : events) {
        for (const auto& report : reports) {
          FlightState state = from;
          state.battery = battery;
          if (event) append(state, *event);
          for (const M milestone : report) append(state, milestone);
          if (!state.initializing) {
            if (decide(state)) return true;
            continue;
          }
          visit(state);  // not ready yet: no rule is evaluated
          append(state, M::SystemInitialized);
          state.initializing = false;
          state.mode = msg::FlightMode::WaypointFollow;
          if (decide(state)) return true;
        }
      }
    }
    return false;
  }

  // The rule evaluation from the state's pair; true when a terminating rule is found.
  bool decide(const FlightState& state) {
    const msg::Health battery = kBatteryCourse[state.battery];
    for (const PolicyRule& rule : sorted_.rules) {
      const auto index = static_cast<std::size_t>(rule.subsystem);
      if (index >= msg::kSubsystemCount) continue;
      if (rule.subsystem != msg::Subsystem::Battery) {
        settle(state, rule.system_status_change, rule.flight_mode_change);  // may hold on this step
        continue;
      }
      if (rule.trigger == battery) {
        settle(state, rule.system_status_change, rule.flight_mode_change);
        return false;  // it holds: no event rule is looked at
      }
    }
    if (state.deciding == kNoMilestone) {
      settle(state, std::nullopt, std::nullopt);
      return false;
    }
    const EventRule& rule = *decider(static_cast<msg::FlightMilestone>(state.deciding));
    if (rule.terminate_simulation) return true;
    settle(state, rule.system_status_change, rule.flight_mode_change);
    return false;
  }

  // The step's end: the decided pair, and the mission started when the mode follows the waypoints.
  void settle(FlightState state, std::optional<msg::SystemStatus> status, std::optional<msg::FlightMode> mode) {
    if (status) state.initializing = *status == msg::SystemStatus::Initializing;
    if (mode) state.mode = *mode;
    if (state.mode == msg::FlightMode::WaypointFollow && state.mission == MissionPhase::Waiting) {
      state.mission = MissionPhase::Flying;
    }
    state.modesHeld |= modeBit(state.mode);
    visit(state);
  }

  FlightManagerParams sorted_;
  // The first rule in sorted order for each milestone.
  std::array<std::optional<EventRule>, static_cast<std::size_t>(msg::FlightMilestone::LandReached) + 1> deciders_{};
  std::set<FlightState> seen_;
  std::vector<FlightState> pending_;
};

}  // namespace

bool missionCanEndRun(const FlightManagerParams& rules, std::size_t waypointCount) {
  if (waypointCount == 0) {
    return true;
  }
  return EndSearch(rules).canEnd();
}

}  // namespace aerovant::sim
