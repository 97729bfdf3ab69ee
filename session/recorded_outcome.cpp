/*
 * Sets a replayed mission's final outcome from the run's own summary. A milestone trigger recorded
 * there becomes the terminating rule, along with the terminal status and text that trigger maps
 * to. The reached and timed-out counts are tallied from the waypoint records already in the
 * progress. When the summary document holds a FlightManager object, its status and counts then
 * override the status and tallies.
 */
#include "session/recorded_outcome.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "flight/flight_manager_rules.hpp"
#include "msg/enums.hpp"

namespace aerovant::session {

namespace {

// Tries every value from 0 up to Completed in turn. A text that matches none of them gives no
// status, so the caller keeps the status it had.
std::optional<msg::MissionStatus> missionStatusNamed(const std::string& text) {
  for (std::uint8_t value = 0; value <= static_cast<std::uint8_t>(msg::MissionStatus::Completed); ++value) {
    const auto status = static_cast<msg::MissionStatus>(value);
    if (msg::toString(status) == text) return status;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> count(const nlohmann::json& report, const char* key) {
  const auto it = report.find(key);
  // A key that is missing, or holds a negative, fractional or non-numeric value, gives nothing,
  // and the caller keeps its own tally.
  if (it == report.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

}  // namespace

void applyRecordedOutcome(msg::MissionProgress& progress, const RunSummary& summary) {
  if (summary.milestone_trigger) {
    EventRule rule;
    rule.trigger = *summary.milestone_trigger;
    rule.priority = 0;
    rule.terminate_simulation = true;
    rule.locked = false;
    progress.terminatingRule = rule;
    // Only a trigger with a terminal status changes the status and text; otherwise the rule is
    // stored and the status is left as it was.
    if (const auto terminal = sim::terminalStatusFor(rule.trigger)) {
      progress.status = terminal->first;
      progress.statusText = std::string(terminal->second);
    }
  }

  std::uint64_t reached = 0;
  std::uint64_t timedOut = 0;
  for (const msg::WaypointProgress& record : progress.waypoints) {
    if (record.status == msg::WaypointStatus::Reached) ++reached;
    // Skipped waypoints count together with timed-out ones.
    if (record.status == msg::WaypointStatus::Timeout || record.status == msg::WaypointStatus::Skipped) ++timedOut;
  }
  progress.reachedCount = reached;
  progress.timeoutCount = timedOut;

  const nlohmann::json& document = summary.document;
  // Without a FlightManager object, the rule's status and the tallied counts stand.
  if (!document.is_object()) return;
  const auto found = document.find("FlightManager");
  if (found == document.end() || !found->is_object()) return;
  const nlohmann::json& report = *found;
  if (const auto status = report.find("status"); status != report.end() && status->is_string()) {
    if (const auto named = missionStatusNamed(status->get<std::string>())) progress.status = *named;
  }
  if (const auto n = count(report, "waypoints_reached")) progress.reachedCount = *n;
  if (const auto n = count(report, "waypoints_timeout")) progress.timeoutCount = *n;
}

}  // namespace aerovant::session
