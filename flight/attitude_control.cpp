#include "flight/attitude_control.hpp"

#include <algorithm>
#include <cmath>

namespace aerovant::sim {

ThrustDirection thrustDirectionFor(const Eigen::Vector3d& force, double maxTiltRad) {
  ThrustDirection out;
  out.thrustN = force.norm();
  const double squared = force.squaredNorm();
  // A zero force leaves the zero vector; the tilt cap below turns it into a valid axis.
  out.zBody = squared > 0.0 ? Eigen::Vector3d(-force / std::sqrt(squared)) : Eigen::Vector3d(-force);
  out.requestedZ = out.zBody;

  const Eigen::Vector3d e3 = Eigen::Vector3d::UnitZ();
  const double tilt = std::acos(std::clamp(e3.dot(out.zBody), -1.0, 1.0));
  if (tilt > maxTiltRad) {
    out.capped = true;
    Eigen::Vector3d axis = e3.cross(out.zBody);
    if (axis.norm() < 1e-6) {
      axis = Eigen::Vector3d::UnitX();
    } else if (axis.squaredNorm() > 0.0) {
      axis.normalize();
    }
    // Rodrigues rotation of e3 about the axis by the maximum tilt.
    const double c = std::cos(maxTiltRad);
    const double s = std::sin(maxTiltRad);
    Eigen::Vector3d capped = c * e3 + s * axis.cross(e3) + (1.0 - c) * axis * axis.dot(e3);
    if (capped.squaredNorm() > 0.0) capped.normalize();
    out.zBody = capped;
    const double along = -out.zBody.dot(force);
    out.thrustN = std::isnan(along) ? 0.0 : std::max(0.0, along);
  }
  return out;
}

Eigen::Matrix3d desiredAxes(const Eigen::Vector3d& zBody, double yawRad) {
  const Eigen::Vector3d heading(std::cos(yawRad), std::sin(yawRad), 0.0);
  Eigen::Vector3d yBody = zBody.cross(heading);
  if (yBody.norm() < 1e-6) {
    // Thrust axis along the heading: any horizontal reference not parallel to it serves.
    const Eigen::Vector3d reference =
        std::abs(zBody.x()) > 0.9 ? Eigen::Vector3d::UnitY() : Eigen::Vector3d::UnitX();
    yBody = zBody.cross(reference);
  }
  if (yBody.squaredNorm() > 0.0) yBody.normalize();
  Eigen::Vector3d xBody = yBody.cross(zBody);
  if (xBody.squaredNorm() > 0.0) xBody.normalize();
  Eigen::Matrix3d axes;
  axes.col(0) = xBody;
  axes.col(1) = yBody;
  axes.col(2) = zBody;
  return axes;
}

Eigen::Quaterniond quaternionFromAxes(const Eigen::Matrix3d& axes) {
  // Eigen converts with the trace when it is positive, else from the largest diagonal element.
  return Eigen::Quaterniond(axes);
}

Eigen::Vector3d attitudeError(const Eigen::Quaterniond& current, const Eigen::Quaterniond& desired) {
  Eigen::Quaterniond q = current;
  if (q.norm() > 0.0) q.normalize();
  const double squared = q.squaredNorm();
  Eigen::Quaterniond inverse = q.conjugate();
  if (squared > 0.0) inverse.coeffs() /= squared;
  Eigen::Quaterniond error = inverse * desired;
  if (error.norm() > 0.0) error.normalize();
  if (error.w() < 0.0) error.coeffs() = -error.coeffs();

  const Eigen::Vector3d v = error.vec();
  const double vNorm = v.norm();
  const double angle = 2.0 * std::atan2(vNorm, std::abs(error.w()));
  if (angle > 1e-6 && vNorm > 0.0) return angle * v / vNorm;
  return Eigen::Vector3d::Zero();
}

}  // namespace aerovant::sim
