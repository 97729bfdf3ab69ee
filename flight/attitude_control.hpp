#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace aerovant::sim {

// Thrust direction chosen for a required world force.
struct ThrustDirection {
  Eigen::Vector3d zBody = Eigen::Vector3d::Zero();      // desired body z axis, world frame
  Eigen::Vector3d requestedZ = Eigen::Vector3d::Zero();  // before the tilt cap
  double thrustN = 0.0;                                  // magnitude along -zBody
  bool capped = false;
};

// Desired body z axis and thrust magnitude for the required force, the tilt from vertical
// limited to maxTiltRad. A NaN thrust magnitude comes back as 0.
ThrustDirection thrustDirectionFor(const Eigen::Vector3d& requiredForceN, double maxTiltRad);

// Desired body axes (columns x, y, z in the world frame) from the body z axis and the heading.
Eigen::Matrix3d desiredAxes(const Eigen::Vector3d& zBody, double yawRad);

// Unit quaternion of a rotation matrix.
Eigen::Quaterniond quaternionFromAxes(const Eigen::Matrix3d& axes);

// Rotation vector (body frame) that takes the current orientation to the desired one,
// taking the short way round.
Eigen::Vector3d attitudeError(const Eigen::Quaterniond& current, const Eigen::Quaterniond& desired);

}  // namespace aerovant::sim
