/*
 * Runs a cascaded flight controller driven by simulation-time ticks. State arrives either as the
 * estimate or, when use_real_state is set, as the true drone state, and both handlers fill the
 * same state_. Two gated tick subscriptions run the outer pair (position then velocity) and the
 * inner pair (attitude then rate), each at its own configured rate. The outer pair hands the inner
 * pair an acceleration command, and the attitude loop hands the rate loop a thrust and a rate
 * command. Only the rate loop publishes ControlCommands, and all handlers share state through
 * mutex_.
 */
#include "flight/pid_controller.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "flight/attitude_control.hpp"
#include "flight/pid_law.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {

namespace {

// Collects the controller gains, drone parameters, state-source choice and both loop rates from
// the configuration for the delegating constructor.
PIDController::Settings settingsFrom(const Context& context) {
  PIDController::Settings settings;
  settings.controller = context.config.getController();
  settings.drone = context.config.getDrone();
  settings.useRealState = context.config.general().use_real_state;
  settings.positionRateHz = context.config.getRate().pos_controller;
  settings.attitudeRateHz = context.config.getRate().att_controller;
  return settings;
}

}  // namespace

PIDController::PIDController(Context& context) : PIDController(context, settingsFrom(context)) {}

PIDController::PIDController(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::Controller),
      attitudeTickSubscriber_(context, this, TopicKey::SimTime),
      positionTickSubscriber_(context, this, TopicKey::SimTime),
      estimateSubscriber_(context, this, TopicKey::StateEstimate),
      droneStateSubscriber_(context, this, TopicKey::DroneState),
      setpointSubscriber_(context, this, TopicKey::SetPoint),
      commandSubscriber_(context, this, TopicKey::SimCmd),
      commandsPublisher_(context, this, TopicKey::ControlCommands),
      logPublisher_(context, this, TopicKey::PIDLog),
      positionGains_(settings.controller.position),
      velocityGains_(settings.controller.velocity),
      attitudeGains_(settings.controller.attitude),
      rateGains_(settings.controller.ang_vel),
      drone_(settings.drone),
      useRealState_(settings.useRealState),
      positionGate_(settings.positionRateHz),
      attitudeGate_(settings.attitudeRateHz) {
  // Only one state source is subscribed; the other subscriber stays idle for the node's life.
  if (useRealState_) {
    spdlog::warn("[{}] Using drone's true state instead of estimated state.", name());
    droneStateSubscriber_.subscribe([this](const Message<msg::DroneState>& m) { onDroneState(m); }, {}, false);
  } else {
    estimateSubscriber_.subscribe([this](const Message<msg::StateEstimate>& m) { onStateEstimate(m); }, {}, false);
  }
  setpointSubscriber_.subscribe([this](const Message<msg::Setpoint>& m) { onSetpoint(m); }, {}, false);
  // The filter runs before dispatch: positionGate_.tryClaim lets through only the ticks it
  // accepts, so onPositionTick runs at the position rate rather than on every SimTime message.
  positionTickSubscriber_.subscribe([this](const Message<long long>& m) { onPositionTick(m.get()); },
                                    [this](const Message<long long>& m) { return positionGate_.tryClaim(m.get()); },
                                    false);
  // This is the same SimTime topic as the position tick, filtered by its own gate, so the two loop
  // pairs run at independent rates; e.g. the default Settings give 300 Hz here against 150 Hz for
  // the position pair.
  attitudeTickSubscriber_.subscribe([this](const Message<long long>& m) { onAttitudeTick(m.get()); },
                                    [this](const Message<long long>& m) { return attitudeGate_.tryClaim(m.get()); },
                                    false);
  // The filter passes only commands holding a PIDCmd, which is what lets onSimulationCommand call
  // std::get without it throwing.
  commandSubscriber_.subscribe(
      [this](const Message<msg::SimulationCommand>& m) { onSimulationCommand(m); },
      [](const Message<msg::SimulationCommand>& m) { return std::holds_alternative<msg::PIDCmd>(m.get().command); },
      false);
}

// Subscriptions are ended in the destructor body, which runs before members such as mutex_ and the
// gates are destroyed.
PIDController::~PIDController() {
  commandSubscriber_.unsubscribe();
  setpointSubscriber_.unsubscribe();
  droneStateSubscriber_.unsubscribe();
  estimateSubscriber_.unsubscribe();
  positionTickSubscriber_.unsubscribe();
  attitudeTickSubscriber_.unsubscribe();
}

// Logs only for the first state; both state handlers call it under mutex_.
void PIDController::markStateReceived() {
  if (!stateReceived_) {
    stateReceived_ = true;
    spdlog::debug("[{}] Received first state estimate.", name());
  }
}

void PIDController::onStateEstimate(const Message<msg::StateEstimate>& message) {
  std::lock_guard lock(mutex_);
  const msg::StateEstimate& estimate = message.get();
  spdlog::trace("[{}] Processing state estimate. Pos [m]: [{}, {}, {}]", name(), estimate.position.x(),
                estimate.position.y(), estimate.position.z());
  // Replaces the whole held state, biases included.
  state_ = estimate;
  markStateReceived();
}

void PIDController::onDroneState(const Message<msg::DroneState>& message) {
  std::lock_guard lock(mutex_);
  const msg::DroneState& truth = message.get();
  spdlog::trace("[{}] Processing drone state. Pos [m]: [{}, {}, {}]", name(), truth.position.x(), truth.position.y(),
                truth.position.z());
  state_.position = truth.position;
  state_.velocity = truth.velocity;
  state_.orientation = truth.orientation;
  state_.angularVelocity = truth.angularVelocity;
  state_.stamp = truth.stamp;
  // Only the fields the loops read are copied; the biases are zeroed so state_ keeps no value from
  // an estimate.
  state_.gyroBias.setZero();
  state_.accelBias.setZero();
  markStateReceived();
}

void PIDController::onSetpoint(const Message<msg::Setpoint>& message) {
  std::lock_guard lock(mutex_);
  const msg::Setpoint& setpoint = message.get();
  spdlog::trace("[{}] Received Set Point. Pos [m]: {}, {}, {}", name(), setpoint.position.x(), setpoint.position.y(),
                setpoint.position.z());
  // A later set point fully replaces the earlier one; the outer loops stay idle until the first
  // one arrives.
  setpoint_ = setpoint;
  if (!setpointReceived_) {
    setpointReceived_ = true;
    spdlog::debug("[{}] Received first set point.", name());
  }
}

void PIDController::onSimulationCommand(const Message<msg::SimulationCommand>& message) {
  // Received and recorded elsewhere; the loops keep their configured settings for the whole run.
  [[maybe_unused]] const msg::PIDCmd& command = std::get<msg::PIDCmd>(message.get().command);
}

void PIDController::onPositionTick(long long simTimeUs) {
  std::lock_guard lock(mutex_);
  // The stamp of this tick, kept under the lock: with a pool a later tick may already have been claimed.
  positionTickStampUs_ = simTimeUs;
  // Position must run first: it writes velocityCommand_, which the velocity loop reads in the same
  // tick.
  runPositionLoop();
  runVelocityLoop();
}

void PIDController::onAttitudeTick(long long simTimeUs) {
  std::lock_guard lock(mutex_);
  attitudeTickStampUs_ = simTimeUs;
  // Attitude runs first: it sets thrustN_ and rateCommand_, which the rate loop turns into the
  // published command.
  runAttitudeLoop();
  runRateLoop();
}

// Wraps one loop step's error, terms and output into a PIDLog, stamped with the tick that drove
// it.
void PIDController::publishLog(msg::PIDLoop loop, const Eigen::Vector3d& error, const Eigen::Vector3d& pTerm,
                               const Eigen::Vector3d& iTerm, const Eigen::Vector3d& dTerm,
                               const Eigen::Vector3d& output, std::int64_t stampUs) {
  msg::PIDLog log;
  log.loop = loop;
  log.error = error;
  log.pTerm = pTerm;
  log.iTerm = iTerm;
  log.dTerm = dTerm;
  log.output = output;
  log.stamp = stampUs;
  logPublisher_.publish(Message<msg::PIDLog>(log));
}

void PIDController::runPositionLoop() {
  // Does nothing until both a state and a set point have arrived, leaving velocityCommand_ at
  // zero.
  if (!stateReceived_ || !setpointReceived_) return;
  spdlog::trace("[{}] On Position update.", name());
  const Eigen::Vector3d error = setpoint_.position - state_.position;
  integrate(positionGains_, error, positionGate_.periodS());
  Eigen::Vector3d p = Eigen::Vector3d::Zero(), i = Eigen::Vector3d::Zero(), d = Eigen::Vector3d::Zero();
  const Eigen::Vector3d output = computePid(positionGains_, error, positionGate_.periodS(), p, i, d);
  publishLog(msg::PIDLoop::Pos, error, p, i, d, output, positionTickStampUs_);
  // The set-point velocity is a feed-forward term; e.g. P mode with kp 1, a set point 2 m ahead on
  // x and zero set-point velocity gives a velocity command of 2 m/s on x.
  velocityCommand_ = setpoint_.velocity + output;
}

void PIDController::runVelocityLoop() {
  if (!stateReceived_ || !setpointReceived_) return;
  spdlog::trace("[{}] On Command update.", name());
  const Eigen::Vector3d error = velocityCommand_ - state_.velocity;
  // The velocity loop runs on the position tick, so it uses the position gate's period.
  integrate(velocityGains_, error, positionGate_.periodS());
  Eigen::Vector3d p = Eigen::Vector3d::Zero(), i = Eigen::Vector3d::Zero(), d = Eigen::Vector3d::Zero();
  const Eigen::Vector3d output = computePid(velocityGains_, error, positionGate_.periodS(), p, i, d);
  publishLog(msg::PIDLoop::Vel, error, p, i, d, output, positionTickStampUs_);
  // Set on the first velocity step and never cleared; until then the attitude and rate loops
  // return early and no ControlCommands are published.
  accelerationCommandValid_ = true;
  // The set-point acceleration is a feed-forward term added to the loop output.
  accelerationCommand_ = setpoint_.acceleration + output;
}

void PIDController::runAttitudeLoop() {
  if (!accelerationCommandValid_) return;
  spdlog::trace("[{}] On Command update.", name());
  // Subtracting gravity turns the wanted acceleration into the force the rotors must supply, since
  // rotor force plus m times g equals m times a.
  const Eigen::Vector3d force = drone_.mass * (accelerationCommand_ - GRAVITY_NED);
  // The result's capped flag marks a requested body z axis beyond max_tilt_angle that was replaced
  // by zBody; its thrustN becomes the thrust the rate loop publishes.
  const ThrustDirection direction = thrustDirectionFor(force, drone_.max_tilt_angle);
  if (direction.capped) {
    spdlog::trace("[{}] Requested Zbody direction [{} {} {}] exceeds maximum tilt angle ({})", name(),
                  direction.requestedZ.x(), direction.requestedZ.y(), direction.requestedZ.z(), drone_.max_tilt_angle);
    spdlog::trace("[{}] Capping Zbody direction to [{} {} {}]", name(), direction.zBody.x(), direction.zBody.y(),
                  direction.zBody.z());
  }
  thrustN_ = direction.thrustN;

  // The columns of axes are the desired body x, y and z axes in world coordinates, built from the
  // thrust direction and the set-point yaw.
  const Eigen::Matrix3d axes = desiredAxes(direction.zBody, setpoint_.yaw);
  spdlog::trace("[{}] Desired X body axis components (world frame): {}, {}, {}", name(), axes(0, 0), axes(1, 0),
                axes(2, 0));
  spdlog::trace("[{}] Desired Y body axis components (world frame): {}, {}, {}", name(), axes(0, 1), axes(1, 1),
                axes(2, 1));
  spdlog::trace("[{}] Desired Z body axis components (world frame): {}, {}, {}", name(), axes(0, 2), axes(1, 2),
                axes(2, 2));
  // The error between the current and the desired orientation is a three-vector, which the
  // attitude PID acts on.
  const Eigen::Vector3d error = attitudeError(state_.orientation, quaternionFromAxes(axes));
  spdlog::trace("[{}] Attitude error (world to body frame) [rad]: {}, {}, {}", name(), error.x(), error.y(),
                error.z());

  integrate(attitudeGains_, error, attitudeGate_.periodS());
  Eigen::Vector3d p = Eigen::Vector3d::Zero(), i = Eigen::Vector3d::Zero(), d = Eigen::Vector3d::Zero();
  const Eigen::Vector3d output = computePid(attitudeGains_, error, attitudeGate_.periodS(), p, i, d);
  // The attitude loop's output is the body-rate command for the rate loop.
  rateCommand_ = output;
  publishLog(msg::PIDLoop::Att, error, p, i, d, output, attitudeTickStampUs_);
}

void PIDController::runRateLoop() {
  // Same guard as the attitude loop, which has just set rateCommand_ in the same tick.
  if (!accelerationCommandValid_) return;
  const Eigen::Vector3d& omega = state_.angularVelocity;
  const Eigen::Vector3d error = rateCommand_ - omega;
  // No integral update here: the rate loop's integral stays at its load value.
  Eigen::Vector3d p = Eigen::Vector3d::Zero(), i = Eigen::Vector3d::Zero(), d = Eigen::Vector3d::Zero();
  // dt is the attitude gate's period, since this loop runs on the attitude tick.
  const Eigen::Vector3d output = computePid(rateGains_, error, attitudeGate_.periodS(), p, i, d);
  const std::int64_t stamp = attitudeTickStampUs_;
  publishLog(msg::PIDLoop::Rate, error, p, i, d, output, stamp);

  Eigen::Vector3d torque = omega.cross(drone_.inertia * omega) + output;
  for (int axis = 0; axis < 3; ++axis) {
    // Each axis is clamped on its own; e.g. with max_torque 0.5, a request of 0.8 on x becomes 0.5
    // while y and z are kept.
    torque[axis] = std::min(std::max(torque[axis], -drone_.max_torque), drone_.max_torque);
  }
  // A NaN thrust becomes 0; otherwise a negative thrust becomes 0 and anything above max_thrust is
  // cut to it.
  const double thrust = std::isnan(thrustN_) ? 0.0 : std::min(std::max(thrustN_, 0.0), drone_.max_thrust);

  commands_.thrust = thrust;
  commands_.torque = torque;
  // Stamped with the attitude tick, not with the state's stamp.
  commands_.stamp = stamp;
  commandsPublisher_.publish(Message<msg::ControlCommands>(commands_));
}

}  // namespace aerovant::sim
