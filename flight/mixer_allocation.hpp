#pragma once

#include <Eigen/Core>

namespace aerovant::sim {

// Thrust (N) and speed (rad/s) of motors 1 (front right) to 4 (front left).
struct MotorSetpoints {
  Eigen::Vector4d thrustsN = Eigen::Vector4d::Zero();
  Eigen::Vector4d speedsRadS = Eigen::Vector4d::Zero();
};

// Allocation of a collective thrust and a body torque to the four motors of an X quadrotor.
class MixerAllocation {
 public:
  MixerAllocation(double armLengthM, double thrustCoefficient, double torqueCoefficient, double maxMotorSpeedRadS,
                  double maxThrustN);

  // Maps motor thrusts to (collective thrust, torque x, y, z).
  static Eigen::Matrix4d effectiveness(double armLengthM, double thrustCoefficient, double torqueCoefficient);

  // Each motor's thrust is clamped to [0, max thrust / 4]; the torque is not re-balanced after clamping.
  MotorSetpoints allocate(double thrustN, const Eigen::Vector3d& torqueNm) const;

  const Eigen::Matrix4d& allocationMatrix() const { return allocation_; }

 private:
  Eigen::Matrix4d allocation_;
  double thrustCoefficient_;
  double maxMotorSpeedRadS_;
  double maxMotorThrustN_;
};

}  // namespace aerovant::sim
