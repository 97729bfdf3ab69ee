/*
 * Holds the flight manager's mission and flies its active record. onMissionProgress decides
 * whether an incoming mission only echoes or extends the current assignment, or starts a new one;
 * a new assignment resets the ApproachTracker and, in WaypointFollow mode, assign returns a
 * trajectory target with a time budget. Each step either assigns when nothing is active or feeds
 * distance and heading error to the tracker. It writes the measurements into the record inside
 * mission_ and returns a report on reach or timeout. The time step stores stamps the targets that
 * assign builds.
 */
#include "flight/waypoint_tracking.hpp"

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

WaypointTracking::WaypointTracking(std::string nodeName, double periodS)
    : name_(std::move(nodeName)), periodS_(periodS) {}

std::optional<msg::WaypointProgress> WaypointTracking::activeRecord() const {
  if (!active_ || activeIndex_ >= mission_.waypoints.size()) {
    return std::nullopt;
  }
  return mission_.waypoints[activeIndex_];
}

// Requires mission_.activeIndex to be within waypoints; both callers check this first. The tracker
// is restarted with (1 + clearance_margin) times the clamped budget, so a 10 s budget with a
// margin of 0.5 gives 15 s.
msg::TrajectoryTarget WaypointTracking::assign(const VehicleSnapshot& vehicle) {
  activeIndex_ = mission_.activeIndex;
  const auto& record = mission_.waypoints[activeIndex_];
  assigned_ = record;
  spdlog::info("[{}] Publishing trajectory target from waypoint id {}", name_, record.waypoint.id);
  const auto& params = mission_.waypointBehaviour;
  const double distance = (record.waypoint.position - vehicle.position).norm();
  const auto budget = convergenceBudget(distance, vehicle.yawRad, record.waypoint.yaw, params.nominal_speed,
                                        params.minimum_target_time, params.maximum_target_time);
  spdlog::debug("[{}] Convergence time: distance calculated is {}. Time before clamping: {}", name_, distance,
                budget.rawS);
  msg::TrajectoryTarget target;
  target.position = record.waypoint.position;
  target.yaw = record.waypoint.yaw;
  target.target_time = budget.clampedS;
  target.source = msg::TrajectoryTarget::kSourceWaypointBehaviour;
  // This is the time of the last step, which is still kNeverUs if no step has run yet.
  target.stamp = currentStepUs_;
  tracker_.restart((1.0 + params.clearance_margin) * budget.clampedS);
  active_ = true;
  return target;
}

WaypointActions WaypointTracking::onMissionProgress(const msg::MissionProgress& incoming, msg::FlightMode mode,
                                                    const VehicleSnapshot& vehicle) {
  spdlog::debug("[{}] Received new mission progress update", name_);
  // An out-of-range index is stored without touching active_ or the tracker; step then returns
  // early until the index is valid again.
  if (incoming.activeIndex >= incoming.waypoints.size()) {
    mission_ = incoming;
    return {};
  }
  const auto& incomingRecord = incoming.waypoints[incoming.activeIndex];
  if (active_ && mission_.activeIndex == activeIndex_ && activeIndex_ < mission_.waypoints.size() &&
      incoming.activeIndex == activeIndex_) {
    // working holds our measurements, and copying it back over the incoming record stops an echo
    // from wiping them.
    const msg::WaypointProgress working = mission_.waypoints[activeIndex_];
    // Same assignment: either our own report echoed back, or an update (say, a
    // waypoint added further down) that still carries the record as assigned.
    if (incomingRecord == working || incomingRecord == assigned_) {
      mission_ = incoming;
      mission_.waypoints[activeIndex_] = working;
      return {};
    }
  }
  // Any other incoming mission is a new assignment. Outside WaypointFollow no target is sent here;
  // step assigns it once the mode switches, because active_ is now false.
  mission_ = incoming;
  active_ = false;
  tracker_.restart(0.0);
  WaypointActions actions;
  if (mode == msg::FlightMode::WaypointFollow) {
    spdlog::debug("[{}] Received new waypoint target, publishing it", name_);
    actions.target = assign(vehicle);
  }
  return actions;
}

WaypointActions WaypointTracking::step(std::int64_t nowUs, bool stateReceived, msg::FlightMode mode,
                                       const VehicleSnapshot& vehicle) {
  // Stored before the early returns so targets always carry the latest tick time.
  currentStepUs_ = nowUs;
  if (!stateReceived || mission_.waypoints.empty() || mode != msg::FlightMode::WaypointFollow ||
      mission_.activeIndex >= mission_.waypoints.size()) {
    spdlog::trace("[{}] Cannot operate mission. Exiting update.", name_);
    return {};
  }
  // Once the tracker reports reached, steps publish nothing more.
  if (tracker_.reached()) {
    spdlog::trace("[{}] Target reached. Exiting update.", name_);
    return {};
  }
  WaypointActions actions;
  if (!active_) {
    tracker_.restart(0.0);
    actions.target = assign(vehicle);
    return actions;
  }

  auto& record = mission_.waypoints[activeIndex_];
  const auto& wp = record.waypoint;
  const double distance = (wp.position - vehicle.position).norm();
  const double error = headingError(wp.yaw, vehicle.yawRad);
  // Entry uses the waypoint's acceptance limits; exit uses the record's radius_out and yaw_out.
  const ZoneLimits zone{wp.acceptance_radius, wp.acceptance_yaw, record.radius_out, record.yaw_out};
  const auto result = tracker_.step(distance, error, zone, wp.hold_time, periodS_);

  // Microseconds to seconds: 2500000 becomes 2.5.
  const double nowS = static_cast<double>(nowUs) * 1e-6;
  if (result.entered) {
    // Counts entries into the zone; the uint8_t cast wraps, so 255 + 1 becomes 0.
    record.try_count = static_cast<std::uint8_t>(record.try_count + 1);
    if (!record.first_time_in) {
      record.first_time_in = nowS;
      record.arrival_speed = vehicle.velocity.norm();
    }
  }
  // Keeps the largest distance past the acceptance radius since the first entry, floored at 0:
  // with a radius of 2 and a distance of 2.7 it records 0.7.
  if (record.first_time_in) {
    const double over = std::max(0.0, distance - wp.acceptance_radius);
    if (!record.overshoot || over > *record.overshoot) {
      record.overshoot = over;
    }
  }

  switch (result.outcome) {
    case ApproachTracker::Outcome::Reached:
      spdlog::info("[{}] Drone held position around waypoint for {} seconds. Sending update.", name_,
                   tracker_.timeInsideS());
      record.time_reached = nowS;
      record.status = msg::WaypointStatus::Reached;
      // delta_time is set only when the record already carries time_assigned.
      if (record.time_assigned) {
        record.delta_time = *record.time_reached - *record.time_assigned;
      }
      actions.report = record;
      break;
    // A timed-out record keeps no time_reached.
    case ApproachTracker::Outcome::TimedOut:
      spdlog::info("[{}] Timeout for waypoint id {}. Sending notification", name_, wp.id);
      record.status = msg::WaypointStatus::Timeout;
      actions.report = record;
      break;
    case ApproachTracker::Outcome::None:
      break;
  }
  return actions;
}

}  // namespace aerovant::sim
