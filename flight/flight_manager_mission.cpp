/*
 * Keeps the mission record for the flight manager. It builds pending records from the configured
 * waypoints, activates them in order as progress reports arrive, appends milestones for events and
 * timeouts, and stamps the terminal status chosen by a rule. Changes go out through the two
 * Outputs callbacks, and an empty callback is skipped. MissionKeeper takes no lock, so its caller
 * serializes access.
 */
#include "flight/flight_manager_mission.hpp"

#include <utility>

#include <spdlog/spdlog.h>

#include "flight/flight_manager_rules.hpp"

namespace aerovant::sim {

// progress_ is built from mission_ after the move, which works because mission_ is declared before
// progress_.
MissionKeeper::MissionKeeper(std::string nodeName, MissionParams mission, Outputs outputs)
    : name_(std::move(nodeName)),
      mission_(std::move(mission)),
      progress_(initialProgress(mission_)),
      outputs_(std::move(outputs)) {}

msg::MissionProgress MissionKeeper::initialProgress(const MissionParams& mission) {
  msg::MissionProgress progress;
  progress.waypointBehaviour = mission.waypoint_behaviour;
  progress.rtlBehaviour = mission.rtl_behaviour;
  progress.waypoints.reserve(mission.waypoints.size());
  for (const auto& waypoint : mission.waypoints) {
    progress.waypoints.push_back(makeRecord(waypoint));
  }
  return progress;
}

msg::WaypointProgress MissionKeeper::makeRecord(const msg::Waypoint& waypoint) {
  msg::WaypointProgress record;
  record.waypoint = waypoint;
  // The exit zone is 10% wider than the acceptance zone: an acceptance radius of 2.0 gives a
  // radius_out of 2.2.
  record.radius_out = 1.1 * waypoint.acceptance_radius;
  record.yaw_out = 1.1 * waypoint.acceptance_yaw;
  record.status = msg::WaypointStatus::Pending;
  return record;
}

void MissionKeeper::publishProgress() const {
  if (outputs_.progress) {
    outputs_.progress(progress_);
  }
}

void MissionKeeper::declareInvalid() {
  progress_.status = msg::MissionStatus::Invalid;
  publishProgress();
  if (outputs_.status) {
    outputs_.status(msg::MissionStatus::Invalid);
  }
}

// The record at activeIndex is assigned at time 0 and renumbered 0, whatever id it had;
// advanceWaypoint numbers the later records.
void MissionKeeper::startMission() {
  if (progress_.activeIndex < progress_.waypoints.size()) {
    auto& record = progress_.waypoints[progress_.activeIndex];
    record.time_assigned = 0.0;
    record.waypoint.id = 0;
  }
  progress_.status = msg::MissionStatus::InProgress;
  publishProgress();
  if (outputs_.status) {
    outputs_.status(msg::MissionStatus::InProgress);
  }
}

// Publishes the current record first, then moves on. Past the last record, the mission becomes
// Completed and the status output fires before the milestone's progress. Otherwise the next record
// becomes Active with id previous+1, so id 3 at 12000000 µs gives id 4 assigned at 12.0 s.
void MissionKeeper::advanceWaypoint(std::int64_t nowUs) {
  progress_.stamp = nowUs;
  publishProgress();
  std::uint32_t previousId = 0;
  if (progress_.activeIndex < progress_.waypoints.size()) {
    previousId = progress_.waypoints[progress_.activeIndex].waypoint.id;
  }
  ++progress_.activeIndex;
  if (progress_.activeIndex >= progress_.waypoints.size()) {
    progress_.status = msg::MissionStatus::Completed;
    if (outputs_.status) {
      outputs_.status(msg::MissionStatus::Completed);
    }
    appendMilestone(msg::FlightMilestone::WaypointsCompleted);
    publishProgress();
    return;
  }
  auto& next = progress_.waypoints[progress_.activeIndex];
  next.status = msg::WaypointStatus::Active;
  next.waypoint.id = previousId + 1;
  next.time_assigned = static_cast<double>(nowUs) * 1e-6;
  progress_.stamp = nowUs;
  publishProgress();
}

// The report replaces the active record whole. Any status other than Reached counts as a timeout
// and appends WaypointTimeout.
void MissionKeeper::onWaypointProgress(const msg::WaypointProgress& report, std::int64_t nowUs) {
  if (progress_.activeIndex >= progress_.waypoints.size()) {
    // Nothing is active (the mission is complete): there is no record to replace.
    spdlog::debug("[{}] Ignoring waypoint report for id {}: no active waypoint (index {} of {} records)", name_,
                  report.waypoint.id, progress_.activeIndex, progress_.waypoints.size());
    return;
  }
  progress_.waypoints[progress_.activeIndex] = report;
  if (report.status == msg::WaypointStatus::Reached) {
    spdlog::info("[{}] Waypoint id {} reached", name_, report.waypoint.id);
    ++progress_.reachedCount;
  } else {
    appendMilestone(msg::FlightMilestone::WaypointTimeout);
    spdlog::info("[{}] Skipping to next waypoint due to timeout.", name_);
    ++progress_.timeoutCount;
  }
  advanceWaypoint(nowUs);
}

void MissionKeeper::onMissionEvent(const msg::MissionEvent& event) {
  spdlog::trace("[{}] processing new mission event", name_);
  switch (event.type) {
    case msg::MissionEventType::HomeReached:
      appendMilestone(msg::FlightMilestone::HomeReached);
      break;
    case msg::MissionEventType::HomeTimeout:
      appendMilestone(msg::FlightMilestone::HomeTimeout);
      break;
    case msg::MissionEventType::LandReached:
      appendMilestone(msg::FlightMilestone::LandReached);
      break;
  }
  publishProgress();
}

void MissionKeeper::onWaypoint(const msg::Waypoint& waypoint) {
  spdlog::trace("[{}] Received new waypoint. Updating mission", name_);
  // Ids continue from the last configured waypoint, so with ids 0 to 4 the new one gets 5; an
  // empty mission starts at 0. Any id the message carries is overwritten.
  const std::uint32_t id = mission_.waypoints.empty() ? 0U : mission_.waypoints.back().id + 1U;
  msg::Waypoint added = waypoint;
  added.id = id;
  mission_.waypoints.push_back(added);
  progress_.waypoints.push_back(makeRecord(added));
  publishProgress();
}

void MissionKeeper::appendMilestone(msg::FlightMilestone milestone) { progress_.milestones.push_back(milestone); }

bool MissionKeeper::startReturnToHome(std::int64_t nowUs) {
  if (progress_.returnToHomeStarted) {
    return false;
  }
  progress_.returnToHomeStarted = true;
  progress_.stamp = nowUs;
  publishProgress();
  return true;
}

// The rule is recorded even when its trigger has no terminal status (SystemInitialized); in that
// case the status and text stay unchanged.
void MissionKeeper::applyTerminalStatus(const EventRule& rule) {
  progress_.terminatingRule = rule;
  if (const auto terminal = terminalStatusFor(rule.trigger)) {
    progress_.status = terminal->first;
    progress_.statusText = std::string(terminal->second);
  }
}

}  // namespace aerovant::sim
