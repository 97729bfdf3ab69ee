#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "msg/params/drone_parameters.hpp"

namespace aerovant::sim {

// Constants of the airframe, derived once from the drone section.
struct RigidBodyModel {
  double massKg = 1.5;
  Eigen::Matrix3d inertia = Eigen::Vector3d(0.03, 0.03, 0.05).asDiagonal();
  Eigen::Matrix3d inverseInertia = inertia.inverse();
  double armLeverM = 0.225 * 0.7071067811865476;  // d: motor offset along body x and y
  double thrustCoefficient = 4.5e-5;
  double torqueCoefficient = 3e-7;
  bool useQuadraticDrag = true;
  double dragFactor = 0.5 * 1.225 * 1.0 * 0.03;  // 0.5 rho Cd A
  double groundLevelZ = -0.05;                    // centre of the body resting on the ground
};

// The least mass and moments of inertia the fourth-order Runge-Kutta step of dtS seconds can
// integrate. Mass: the quadratic drag damps the speed that full thrust (max_thrust) sustains at a
// rate of 2 sqrt(k T) / m, and the step is stable only while that rate times dtS stays within the
// method's limit of 2.785 (0 without quadratic drag: then any positive mass integrates). Inertia,
// per body axis: one step of the rotors' largest torque about the axis must not spin the body
// fast enough to turn more than a quarter turn in the next step.
struct IntegrationMinimum {
  double massKg = 0.0;
  Eigen::Vector3d inertiaKgM2 = Eigen::Vector3d::Zero();  // about body x, y, z
};
IntegrationMinimum integrationMinimum(const msg::DroneParameters& drone, double dtS);

// The most of its own weight that a vehicle's full thrust may lift. Built rotorcraft stay within
// about 20; a lighter body for its rotors is not a vehicle but a number, flown off without end.
inline constexpr double kMaxThrustToWeight = 100.0;

// Full collective thrust of the rotors, N: the controller's cap (max_thrust), or what four motors give
// at their top speed when that is less.
double fullThrustN(const msg::DroneParameters& drone);

// Refuses, with exceptions::ConfigurationException naming the bound and why, a mass or inertia that
// leaves the accelerations undefined, that the step of dtS seconds cannot integrate, or a mass that
// full thrust would lift more than kMaxThrustToWeight times over, drag or not.
RigidBodyModel makeRigidBodyModel(const msg::DroneParameters& drone, double dtS);

// The integrated part of the vehicle state.
struct RigidBodyState {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();
  Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();
  Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();
};

// Collective thrust (N, along body -z) and body torque (N·m) of the four rotors.
struct RotorWrench {
  double thrustN = 0.0;
  Eigen::Vector3d torqueNm = Eigen::Vector3d::Zero();
};

RotorWrench rotorWrench(const RigidBodyModel& model, const Eigen::Vector4d& motorSpeedsRadS);

// Total world force: gravity, rotor thrust and quadratic drag against the air-relative velocity.
Eigen::Vector3d totalForce(const RigidBodyModel& model, const RigidBodyState& state, const RotorWrench& wrench,
                           const Eigen::Vector3d& windNed);

// Air-relative quadratic drag; zero below 1 mm/s or with quadratic drag off.
Eigen::Vector3d dragForce(const RigidBodyModel& model, const Eigen::Vector3d& velocity, const Eigen::Vector3d& windNed);

// Wind at a position for the step being integrated (its time is fixed over the step).
class WindSampler {
 public:
  virtual ~WindSampler() = default;
  virtual Eigen::Vector3d windAt(const Eigen::Vector3d& positionNed) const = 0;
};

struct RigidBodyStepResult {
  RigidBodyState state;
  Eigen::Vector3d forceN = Eigen::Vector3d::Zero();  // at the new state, ground reaction included
};

// One fourth-order Runge-Kutta step of dt seconds followed by ground contact.
// wind may be null (still air).
RigidBodyStepResult stepRigidBody(const RigidBodyModel& model, const RigidBodyState& state,
                                  const Eigen::Vector4d& motorSpeedsRadS, const WindSampler* wind, double dtS);

}  // namespace aerovant::sim
