/*
 * Builds the effectiveness matrix of an X quadrotor and inverts it once at construction. Each call
 * maps a thrust and torque to four motor thrusts, clamps them and converts them to rotor speeds.
 */
#include "flight/mixer_allocation.hpp"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>

namespace aerovant::sim {

MixerAllocation::MixerAllocation(double armLengthM, double thrustCoefficient, double torqueCoefficient,
                                 double maxMotorSpeedRadS, double maxThrustN)
    : allocation_(effectiveness(armLengthM, thrustCoefficient, torqueCoefficient).inverse()),
      thrustCoefficient_(thrustCoefficient),
      maxMotorSpeedRadS_(maxMotorSpeedRadS),
      maxMotorThrustN_(0.25 * maxThrustN) {}

// Rows are collective thrust, roll, pitch and yaw torque. The matrix is invertible only with a
// non-zero arm length and non-zero thrust and torque coefficients.
Eigen::Matrix4d MixerAllocation::effectiveness(double armLengthM, double thrustCoefficient,
                                               double torqueCoefficient) {
  // This is each motor's moment arm about the roll and pitch axes: with the arm at 45 degrees it
  // is L times sqrt(2)/2.
  const double w = std::sqrt(2.0) * armLengthM * 0.5;
  // Yaw reaction torque per newton of motor thrust; its sign alternates from motor to motor.
  const double c = torqueCoefficient / thrustCoefficient;
  Eigen::Matrix4d a;
  a << 1.0, 1.0, 1.0, 1.0,  //
      -w, -w, w, w,         //
      w, -w, -w, w,         //
      c, -c, c, -c;
  return a;
}

MotorSetpoints MixerAllocation::allocate(double thrustN, const Eigen::Vector3d& torqueNm) const {
  const Eigen::Vector4d wrench(thrustN, torqueNm.x(), torqueNm.y(), torqueNm.z());
  // Zero torque gives each motor thrustN / 4, since rows 1 to 3 cancel for equal thrusts.
  const Eigen::Vector4d raw = allocation_ * wrench;
  MotorSetpoints out;
  for (int i = 0; i < 4; ++i) {
    const double thrust = std::min(std::max(raw[i], 0.0), maxMotorThrustN_);
    out.thrustsN[i] = thrust;
    // Thrust is kt times speed squared, so speed is sqrt(thrust / kt); e.g. 2.5 N with kt 1e-5
    // gives 500 rad/s.
    out.speedsRadS[i] = std::min(std::max(std::sqrt(thrust / thrustCoefficient_), 0.0), maxMotorSpeedRadS_);
  }
  return out;
}

}  // namespace aerovant::sim
