#pragma once

#include <optional>

namespace aerovant::sim {

// Time budget for flying to a target: the heading change at 45 deg/s plus the
// distance at the nominal speed, clamped (lower bound first, so the upper
// bound wins when the two cross). The heading change is deliberately not
// wrapped: a turn from 179 deg to -179 deg is budgeted as 358 deg.
struct ConvergenceBudget {
  double rawS = 0.0;
  double clampedS = 0.0;
};
ConvergenceBudget convergenceBudget(double distanceM, double yawFromRad, double yawToRad, double nominalSpeed,
                                    double minimumS, double maximumS);

// Acceptance and exit zone around a target, the exit zone wider so that the
// vehicle does not flicker in and out on the boundary.
struct ZoneLimits {
  double acceptRadiusM = 0.0;
  double acceptYawRad = 0.0;
  double exitRadiusM = 0.0;
  double exitYawRad = 0.0;
};

// Hysteresis, hold time and timeout of one approach. One call per behaviour step. The zone is
// entered with both distance and heading within the acceptance limits and left as soon as
// either passes its exit limit, so a hold counts only steps spent within both.
class ApproachTracker {
 public:
  enum class Outcome { None, Reached, TimedOut };

  struct Step {
    bool entered = false;
    bool left = false;
    bool inside = false;
    Outcome outcome = Outcome::None;
  };

  // Starts a new approach with the given allowed time.
  void restart(double allowedS);

  // distance and |heading error| against the zone; holdS empty = reached on entry.
  Step step(double distanceM, double headingErrorRad, const ZoneLimits& zone, std::optional<double> holdS,
            double periodS);

  bool reached() const { return reached_; }
  bool inside() const { return inside_; }
  bool timeoutReported() const { return timeoutReported_; }
  double elapsedS() const { return elapsedS_; }
  double timeInsideS() const { return timeInsideS_; }
  double allowedS() const { return allowedS_; }

 private:
  bool reached_ = false;
  bool timeoutReported_ = false;
  bool inside_ = false;
  double elapsedS_ = 0.0;
  double timeInsideS_ = 0.0;
  double allowedS_ = 0.0;
};

}  // namespace aerovant::sim
