/*
 * Runs one return-to-home approach for each entry into return_to_home mode. On the first step in
 * the mode, step() either reports home reached at once when no home is configured, or builds the
 * safe target through setHomeTarget and restarts the ApproachTracker with a time budget. Later
 * steps feed the distance and heading error to the tracker until it reports reached or a timeout.
 * Any other mode resets the approach.
 */
#include "flight/rtl_tracking.hpp"

#include <utility>

#include <spdlog/spdlog.h>

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

RtlTracking::RtlTracking(std::string nodeName, RtlBehaviourParams params, double periodS)
    : name_(std::move(nodeName)), params_(std::move(params)), periodS_(periodS) {}

msg::TrajectoryTarget RtlTracking::setHomeTarget(const Eigen::Vector3d& home, const VehicleSnapshot& vehicle,
                                                 std::int64_t nowUs) {
  const Eigen::Vector3d safe = home + params_.safe_target_offset;
  // The budget is measured to home itself, not to the point above it.
  const double distance = (home - vehicle.position).norm();
  const auto budget = convergenceBudget(distance, vehicle.yawRad, 0.0, params_.nominal_speed,
                                        params_.minimum_target_time, params_.maximum_target_time);
  spdlog::debug("[{}] Convergence time: distance calculated is {}. Time before clamping: {}", name_, distance,
                budget.rawS);
  // The allowed time is the clamped budget widened by clearance_margin. For example, a 20 s budget
  // with margin 0.5 allows 30 s before a timeout, while the target itself still asks for the
  // unwidened 20 s.
  tracker_.restart((1.0 + params_.clearance_margin) * budget.clampedS);
  // The exit limits are 10% wider than the acceptance limits, which gives the tracker its
  // hysteresis around the boundary.
  exitRadiusM_ = 1.1 * params_.acceptance_radius;
  exitYawRad_ = 1.1 * params_.acceptance_yaw;
  target_.position = safe;
  // The budget above also assumes a target heading of 0.0, so it matches the yaw sent here.
  target_.yaw = 0.0;
  target_.target_time = budget.clampedS;
  target_.source = msg::TrajectoryTarget::kSourceRtlBehaviour;
  target_.stamp = nowUs;
  spdlog::info("[{}] Home target set, with safe target at ({}, {}, {}) [m].", name_, safe.x(), safe.y(), safe.z());
  return target_;
}

RtlActions RtlTracking::step(std::int64_t nowUs, msg::FlightMode mode, const VehicleSnapshot& vehicle) {
  RtlActions actions;
  // Clearing active_ means the next entry into return_to_home sets a fresh target and restarts the
  // tracker.
  if (mode != msg::FlightMode::ReturnToHome) {
    active_ = false;
    return actions;
  }
  if (!active_) {
    // active_ stays false on this path, so the home-reached event is sent again on every step
    // while the mode lasts.
    if (!params_.home_position) {
      actions.event = msg::MissionEvent{msg::MissionEventType::HomeReached, nowUs};
      return actions;
    }
    actions.target = setHomeTarget(*params_.home_position, vehicle, nowUs);
    active_ = true;
  } else if (tracker_.reached()) {
    return actions;
  }

  // Distance is measured to the safe target above home, whereas the budget was measured to home
  // itself.
  const double distance = (target_.position - vehicle.position).norm();
  const double error = headingError(target_.yaw, vehicle.yawRad);
  const ZoneLimits zone{params_.acceptance_radius, params_.acceptance_yaw, exitRadiusM_, exitYawRad_};
  const auto result = tracker_.step(distance, error, zone, params_.hold_time, periodS_);
  switch (result.outcome) {
    case ApproachTracker::Outcome::Reached:
      spdlog::info("[{}] Drone held position around home position for {} seconds. Sending update.", name_,
                   tracker_.timeInsideS());
      actions.event = msg::MissionEvent{msg::MissionEventType::HomeReached, nowUs};
      break;
    case ApproachTracker::Outcome::TimedOut:
      spdlog::info("[{}] Timeout for rtl ({}s elapsed). Sending notification", name_, tracker_.elapsedS());
      actions.event = msg::MissionEvent{msg::MissionEventType::HomeTimeout, nowUs};
      break;
    case ApproachTracker::Outcome::None:
      break;
  }
  return actions;
}

}  // namespace aerovant::sim
