#pragma once

#include <Eigen/Core>

#include "flight/quintic.hpp"

namespace aerovant::sim {

struct TrajectoryPoint {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();
  Eigen::Vector3d acceleration = Eigen::Vector3d::Zero();
  double yawRad = 0.0;  // within [-pi, pi]
};

// One quintic per axis and one for the heading, from the current position,
// velocity and heading (zero acceleration) to the target at rest. The heading
// turns the short way.
class QuinticTrajectory {
 public:
  QuinticTrajectory() = default;

  static QuinticTrajectory plan(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity, double yawRad,
                                const Eigen::Vector3d& targetPosition, double targetYawRad, double durationS);

  // The point at t seconds after the start; after the duration the end point is held.
  TrajectoryPoint evaluate(double tS) const;

  double durationS() const { return durationS_; }
  const QuinticPolynomial& axis(int i) const { return axes_[static_cast<std::size_t>(i)]; }
  const QuinticPolynomial& yaw() const { return yaw_; }

 private:
  std::array<QuinticPolynomial, 3> axes_{};
  QuinticPolynomial yaw_;
  double durationS_ = 0.0;
};

}  // namespace aerovant::sim
