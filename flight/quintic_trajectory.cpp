/*
 * Plans a move for each axis and for heading from quintic fits, ending at rest at the target, and
 * samples the fits at a time clamped to the end.
 */
#include "flight/quintic_trajectory.hpp"

#include <algorithm>

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

QuinticTrajectory QuinticTrajectory::plan(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                                          double yawRad, const Eigen::Vector3d& targetPosition, double targetYawRad,
                                          double durationS) {
  QuinticTrajectory t;
  t.durationS_ = durationS;
  for (int i = 0; i < 3; ++i) {
    t.axes_[static_cast<std::size_t>(i)] =
        QuinticPolynomial::fit({position(i), velocity(i), 0.0}, {targetPosition(i), 0.0, 0.0}, durationS);
  }
  // The end heading is yawRad plus the wrapped turn, so the polynomial turns the short way; e.g.
  // from 3.0 to -3.0 rad the turn is about +0.28, and the yaw runs up to about 3.28, which
  // evaluate wraps back into [-pi, pi].
  const double turn = wrapAngle(targetYawRad - yawRad);
  t.yaw_ = QuinticPolynomial::fit({yawRad, 0.0, 0.0}, {yawRad + turn, 0.0, 0.0}, durationS);
  return t;
}

TrajectoryPoint QuinticTrajectory::evaluate(double tS) const {
  // Only the upper end is clamped; a negative tS is evaluated as given.
  const double t = std::min(tS, durationS_);
  TrajectoryPoint p;
  for (int i = 0; i < 3; ++i) {
    const auto& axis = axes_[static_cast<std::size_t>(i)];
    p.position(i) = axis.position(t);
    p.velocity(i) = axis.velocity(t);
    p.acceleration(i) = axis.acceleration(t);
  }
  p.yawRad = wrapAngle(yaw_.position(t));
  return p;
}

}  // namespace aerovant::sim
