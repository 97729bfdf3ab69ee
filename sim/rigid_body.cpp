/*
 * Builds the airframe model from drone parameters, refusing values that the fixed step cannot
 * integrate, and advances position, velocity, attitude quaternion and body rates by one classical
 * Runge-Kutta step. rotorWrench turns the motor speeds into thrust and torques once per step, and
 * they are held over all four stages, while wind is sampled at each stage's position. After the
 * step the total force is recomputed at the new state, and ground contact adds a reaction and
 * clamps the state. The dynamics divide by mass and use the inverse inertia, which
 * makeRigidBodyModel checks first.
 */
#include "sim/rigid_body.hpp"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>
#include <fmt/format.h>

#include "core/exceptions.hpp"
#include "core/units.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {

namespace {

struct Derivative {
  Eigen::Vector3d position;
  Eigen::Vector3d velocity;
  // Held in Eigen's coeffs() order so it adds directly to the quaternion's coefficients.
  Eigen::Vector4d orientation;  // x, y, z, w
  Eigen::Vector3d angularVelocity;
};

Eigen::Vector3d windOrCalm(const WindSampler* wind, const Eigen::Vector3d& position) {
  return wind != nullptr ? wind->windAt(position) : Eigen::Vector3d::Zero();
}

Derivative derivative(const RigidBodyModel& model, const RigidBodyState& s, const RotorWrench& wrench,
                      const WindSampler* wind) {
  Derivative d;
  d.position = s.velocity;
  d.velocity = totalForce(model, s, wrench, windOrCalm(wind, s.position)) / model.massKg;
  const Eigen::Quaterniond& q = s.orientation;
  const Eigen::Vector3d& w = s.angularVelocity;
  // q̇ = ½·q ⊗ (0, ω) with ω in the body frame, written out in x, y, z, w order.
  d.orientation << 0.5 * (q.w() * w.x() + q.y() * w.z() - q.z() * w.y()),
      0.5 * (q.w() * w.y() + q.z() * w.x() - q.x() * w.z()), 0.5 * (q.w() * w.z() + q.x() * w.y() - q.y() * w.x()),
      -0.5 * (q.x() * w.x() + q.y() * w.y() + q.z() * w.z());
  // Euler's rigid-body equation: I·ω̇ = τ − ω × (I·ω).
  d.angularVelocity = model.inverseInertia * (wrench.torqueNm - w.cross(model.inertia * w));
  return d;
}

void normalizeIfPossible(Eigen::Quaterniond& q) {
  // Adding linear increments to a quaternion moves it off unit length; a zero quaternion is left
  // as it is.
  if (q.squaredNorm() > 0.0) q.normalize();
}

RigidBodyState advance(const RigidBodyState& s, const Derivative& d, double h) {
  RigidBodyState out;
  out.position = s.position + d.position * h;
  out.velocity = s.velocity + d.velocity * h;
  out.orientation.coeffs() = s.orientation.coeffs() + d.orientation * h;
  out.angularVelocity = s.angularVelocity + d.angularVelocity * h;
  normalizeIfPossible(out.orientation);
  return out;
}

bool positiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

// Largest step times decay rate at which the classical Runge-Kutta method stays stable on a
// decaying mode (where its stability region meets the negative real axis).
constexpr double kRk4StabilityLimit = 2.785;
constexpr double kQuarterTurnRad = 1.5707963267948966;

}  // namespace

IntegrationMinimum integrationMinimum(const msg::DroneParameters& in, double dtS) {
  IntegrationMinimum minimum;
  if (in.use_quadratic_drag) {
    const double dragFactor = 0.5 * in.air_density * in.drag_coefficient * in.frontal_area;
    // At the speed where drag k·v² balances thrust T, d(k·v²)/dv divided by m is 2·sqrt(k·T)/m.
    // Example: k 0.018375, T 30 N and dt 0.002 s give about 0.00107 kg.
    minimum.massKg = 2.0 * std::sqrt(dragFactor * in.max_thrust) * dtS / kRk4StabilityLimit;
  }
  // Two motors at a quarter of the full thrust each, the other two stopped.
  const double halfThrust = 0.5 * in.max_thrust;
  // Roll and pitch lever is L·√2/2 on half the thrust; yaw uses the torque-to-thrust ratio of the
  // coefficients.
  const Eigen::Vector3d torque(in.arm_length * std::sqrt(2.0) * 0.5 * halfThrust,
                               in.arm_length * std::sqrt(2.0) * 0.5 * halfThrust,
                               in.torque_coefficient / in.thrust_coefficient * halfThrust);
  minimum.inertiaKgM2 = torque * dtS * dtS / kQuarterTurnRad;
  return minimum;
}

double fullThrustN(const msg::DroneParameters& in) {
  // Four motors at top speed give 4·k·ω²; with k 4.5e-5 and 8000 rad/s that is 11520 N, so
  // max_thrust usually sets the value.
  return std::min(in.max_thrust, 4.0 * in.thrust_coefficient * in.max_motor_speed * in.max_motor_speed);
}

RigidBodyModel makeRigidBodyModel(const msg::DroneParameters& in, double dtS) {
  // Zero mass is inside the file's accepted range but leaves force / mass undefined.
  if (!positiveFinite(in.mass)) {
    throw exceptions::ConfigurationException(
        fmt::format("Drone mass must be greater than 0 kg for the dynamics; got {} kg", in.mass));
  }
  const double determinant = in.inertia.determinant();
  // Only the determinant's size is checked: zero or non-finite is refused, and so is any
  // non-finite entry.
  if (!positiveFinite(std::abs(determinant)) || !in.inertia.allFinite()) {
    throw exceptions::ConfigurationException("Drone inertia matrix is singular; the dynamics cannot invert it");
  }
  const IntegrationMinimum minimum = integrationMinimum(in, dtS);
  if (in.mass < minimum.massKg) {
    throw exceptions::ConfigurationException(fmt::format(
        "Drone mass {:g} kg is below {:.3g} kg, the least the dynamics can integrate at {:g} Hz: the quadratic "
        "drag would damp a lighter body at the speed full thrust ({:g} N) reaches faster than one {:g} s step "
        "can follow, and the integration would diverge",
        in.mass, minimum.massKg, 1.0 / dtS, in.max_thrust, dtS));
  }
  const double liftRatio = fullThrustN(in) / (in.mass * kGravityMps2);
  // Written as a negated <= so that a NaN ratio is refused too.
  if (!(liftRatio <= kMaxThrustToWeight)) {
    throw exceptions::ConfigurationException(fmt::format(
        "Drone mass {:g} kg is too light for its rotors: their full thrust ({:g} N) would lift {:.3g} times its "
        "weight, and no rotorcraft lifts more than {:g} times its own",
        in.mass, fullThrustN(in), liftRatio, kMaxThrustToWeight));
  }
  for (int axis = 0; axis < 3; ++axis) {
    // Compares only the diagonal moments against the per-axis minimum.
    if (in.inertia(axis, axis) < minimum.inertiaKgM2[axis]) {
      throw exceptions::ConfigurationException(fmt::format(
          "Drone inertia about body {} ({:g} kg m^2) is below {:.3g} kg m^2, the least the dynamics can "
          "integrate at {:g} Hz: one {:g} s step of the rotors' largest torque would spin a lighter body through "
          "more than a quarter turn in the next step",
          "xyz"[axis], in.inertia(axis, axis), minimum.inertiaKgM2[axis], 1.0 / dtS, dtS));
    }
  }
  RigidBodyModel model;
  model.massKg = in.mass;
  model.inertia = in.inertia;
  model.inverseInertia = in.inertia.inverse();
  // The motors sit at 45°, so each lies L·√2/2 along body x and y: 0.225 m gives about 0.159 m.
  model.armLeverM = in.arm_length * std::sqrt(2.0) * 0.5;
  model.thrustCoefficient = in.thrust_coefficient;
  model.torqueCoefficient = in.torque_coefficient;
  model.useQuadraticDrag = in.use_quadratic_drag;
  model.dragFactor = 0.5 * in.air_density * in.drag_coefficient * in.frontal_area;
  // NED z points down, so this puts the body centre half its height above z = 0.
  model.groundLevelZ = -0.5 * in.body_dimensions.z();
  return model;
}

RotorWrench rotorWrench(const RigidBodyModel& model, const Eigen::Vector4d& w) {
  // Per-rotor thrust k·ω². Roll takes rotors 2 and 3 positive and 0 and 1 negative, pitch takes 0
  // and 3 positive, and yaw uses ω·|ω| so that a reversed rotor flips its sign.
  const Eigen::Vector4d t = model.thrustCoefficient * w.cwiseProduct(w);
  const double d = model.armLeverM;
  RotorWrench out;
  out.thrustN = t.sum();
  out.torqueNm.x() = d * (-t[0] - t[1] + t[2] + t[3]);
  out.torqueNm.y() = d * (t[0] - t[1] - t[2] + t[3]);
  out.torqueNm.z() = model.torqueCoefficient *
                     (w[0] * std::abs(w[0]) - w[1] * std::abs(w[1]) + w[2] * std::abs(w[2]) - w[3] * std::abs(w[3]));
  return out;
}

Eigen::Vector3d dragForce(const RigidBodyModel& model, const Eigen::Vector3d& velocity, const Eigen::Vector3d& wind) {
  if (!model.useQuadraticDrag) return Eigen::Vector3d::Zero();
  const Eigen::Vector3d relative = velocity - wind;
  const double speed = relative.norm();
  if (speed <= 0.001) return Eigen::Vector3d::Zero();
  // Magnitude dragFactor·speed², opposite the air-relative velocity.
  return -model.dragFactor * speed * relative;
}

Eigen::Vector3d totalForce(const RigidBodyModel& model, const RigidBodyState& s, const RotorWrench& wrench,
                           const Eigen::Vector3d& wind) {
  // Thrust acts along body −z and is rotated into the world frame by the attitude.
  const Eigen::Vector3d thrust = s.orientation * Eigen::Vector3d(0.0, 0.0, -wrench.thrustN);
  return model.massKg * GRAVITY_NED + thrust + dragForce(model, s.velocity, wind);
}

RigidBodyStepResult stepRigidBody(const RigidBodyModel& model, const RigidBodyState& s,
                                  const Eigen::Vector4d& motorSpeedsRadS, const WindSampler* wind, double dt) {
  // Motor speeds are held constant across the four stages.
  const RotorWrench wrench = rotorWrench(model, motorSpeedsRadS);
  const Derivative k1 = derivative(model, s, wrench, wind);
  const Derivative k2 = derivative(model, advance(s, k1, dt / 2.0), wrench, wind);
  const Derivative k3 = derivative(model, advance(s, k2, dt / 2.0), wrench, wind);
  const Derivative k4 = derivative(model, advance(s, k3, dt), wrench, wind);
  Derivative sum;
  sum.position = k1.position + 2.0 * k2.position + 2.0 * k3.position + k4.position;
  sum.velocity = k1.velocity + 2.0 * k2.velocity + 2.0 * k3.velocity + k4.velocity;
  sum.orientation = k1.orientation + 2.0 * k2.orientation + 2.0 * k3.orientation + k4.orientation;
  sum.angularVelocity = k1.angularVelocity + 2.0 * k2.angularVelocity + 2.0 * k3.angularVelocity + k4.angularVelocity;

  RigidBodyStepResult out;
  // Weights 1, 2, 2, 1 over six; advance also renormalises the final quaternion.
  out.state = advance(s, sum, dt / 6.0);
  RigidBodyState& n = out.state;
  // The force is evaluated at the new state and the new position's wind for publishing; it is not
  // the average that was integrated.
  out.forceN = totalForce(model, n, wrench, windOrCalm(wind, n.position));

  // Ground contact: a stiff, damped reaction in the published force; the state is held on the ground.
  if (n.position.z() > model.groundLevelZ) {
    out.forceN.z() += 50.0 * (n.position.z() - model.groundLevelZ) - 10.0 * n.velocity.z();
    n.position.z() = model.groundLevelZ;
    n.velocity.z() = std::min(n.velocity.z(), 0.0);
  }
  return out;
}

}  // namespace aerovant::sim
