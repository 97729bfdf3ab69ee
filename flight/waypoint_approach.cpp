/*
 * Computes the time budget for an approach and runs the per-step hysteresis, hold and timeout
 * logic of ApproachTracker. The tracker's state carries over between calls until restart().
 */
#include "flight/waypoint_approach.hpp"

#include <algorithm>
#include <cmath>

namespace aerovant::sim {

namespace {
// 45 deg/s expressed as the divisor that turns radians into seconds.
constexpr double kTurnDivisor = 141.3716694115407;
}  // namespace

ConvergenceBudget convergenceBudget(double distanceM, double yawFromRad, double yawToRad, double nominalSpeed,
                                    double minimumS, double maximumS) {
  ConvergenceBudget budget;
  // Heading change in degrees divided by 45, plus metres over speed. For example, a 90 degree turn
  // and 20 m at 5 m/s give 2 + 4 = 6 s before clamping.
  budget.rawS = std::abs(yawToRad - yawFromRad) * 180.0 / kTurnDivisor + distanceM / nominalSpeed;
  budget.clampedS = std::min(maximumS, std::max(minimumS, budget.rawS));
  return budget;
}

void ApproachTracker::restart(double allowedS) {
  reached_ = false;
  timeoutReported_ = false;
  inside_ = false;
  elapsedS_ = 0.0;
  timeInsideS_ = 0.0;
  allowedS_ = allowedS;
}

ApproachTracker::Step ApproachTracker::step(double distanceM, double headingErrorRad, const ZoneLimits& zone,
                                            std::optional<double> holdS, double periodS) {
  Step result;
  const double yawError = std::abs(headingErrorRad);
  elapsedS_ += periodS;

  // Inside the zone only the wider exit limits matter. Outside, both acceptance limits must hold,
  // so one step never leaves and re-enters.
  if (inside_) {
    const bool beyondRadius = distanceM > zone.exitRadiusM;
    const bool beyondYaw = yawError > zone.exitYawRad;
    if (beyondRadius || beyondYaw) {
      inside_ = false;
      timeInsideS_ = 0.0;
      result.left = true;
    }
  } else if (distanceM < zone.acceptRadiusM && yawError < zone.acceptYawRad) {
    inside_ = true;
    timeInsideS_ = 0.0;
    result.entered = true;
  }
  result.inside = inside_;

  if (inside_) {
    timeInsideS_ += periodS;
    // The entering step already counts one period, so with a 1 s hold and a 0.25 s period the zone
    // is reached on the fourth step inside.
    if (holdS && timeInsideS_ < *holdS) {
      return result;
    }
    // reached_ latches, and every later step inside the zone returns Reached again until
    // restart().
    reached_ = true;
    result.outcome = Outcome::Reached;
    return result;
  }
  // A timeout is reported once and only on a step outside the zone. It does not end the approach,
  // so a later entry can still reach the target.
  if (!timeoutReported_ && elapsedS_ > allowedS_) {
    timeoutReported_ = true;
    result.outcome = Outcome::TimedOut;
  }
  return result;
}

}  // namespace aerovant::sim
