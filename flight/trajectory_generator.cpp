/*
 * Keeps the latest vehicle state, trajectory target and flight status, each written by its own
 * subscription under one mutex, and acts on sim-time ticks the gate admits. With the placeholder
 * strategy, each new target is published once as a direct setpoint. Otherwise, a new target is
 * planned as a QuinticTrajectory once some state is known, starting from the current position,
 * velocity and yaw and lasting the target's time. Each tick then samples the trajectory one period
 * further on, but only while the flight mode matches the target's source.
 */
#include "flight/trajectory_generator.hpp"

#include "config/context.hpp"

#include <algorithm>
#include <functional>

#include <spdlog/spdlog.h>

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

TrajectoryGenerator::TrajectoryGenerator(Context& context)
    : TrajectoryGenerator(context, Settings{context.config.getRate().trajectory, context.config.general().use_real_state,
                                              context.config.getMission().waypoint_behaviour.mode}) {}

TrajectoryGenerator::TrajectoryGenerator(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::TrajectoryGenerator),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      state_(context, this, settings.useRealState),
      targetSubscriber_(context, this, TopicKey::TrajectoryTarget),
      flightStatusSubscriber_(context, this, TopicKey::FlightStatus),
      setpointPublisher_(context, this, TopicKey::SetPoint),
      strategy_(settings.strategy),
      gate_(settings.rateHz) {
  // Gives the initial target a source for the mode comparison in step. trajectoryValid_ is still
  // false, so nothing is published from this target.
  target_.source = msg::TrajectoryTarget::kSourceWaypointBehaviour;
  // StateSource warns under this node's name when it delivers the true state.
  state_.subscribe(std::bind_front(&TrajectoryGenerator::holdState, this), StateSource::Announce::WarnOnTrueState);
  targetSubscriber_.subscribe(
      [this](const Message<msg::TrajectoryTarget>& m) {
        std::lock_guard lock(mutex_);
        target_ = m.get();
        targetPending_ = true;
        spdlog::debug("[{}] Received trajectory target. Pos [m]: [{}, {}, {}]", name(), target_.position.x(),
                      target_.position.y(), target_.position.z());
      },
      {}, false);
  flightStatusSubscriber_.subscribe(
      [this](const Message<msg::FlightStatus>& m) {
        std::lock_guard lock(mutex_);
        flightStatus_ = m.get();
      },
      {}, false);
  spdlog::debug("[{}] Trajectory strategy mode is {}, with interval {}", name(), msg::toString(strategy_),
                durationS_);
  // The tick subscription is made last, after every input handler is in place.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
}

TrajectoryGenerator::~TrajectoryGenerator() {
  flightStatusSubscriber_.unsubscribe();
  targetSubscriber_.unsubscribe();
  state_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

void TrajectoryGenerator::holdState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                                    const Eigen::Quaterniond& orientation) {
  std::lock_guard lock(mutex_);
  spdlog::trace("[{}] Received state estimate. Pos [m]: [{}, {}, {}]", name(), position.x(), position.y(),
                position.z());
  position_ = position;
  velocity_ = velocity;
  orientation_ = orientation;
  stateReceived_ = true;
}

void TrajectoryGenerator::step(std::int64_t simTimeUs) {
  std::lock_guard lock(mutex_);
  if (simTimeUs < currentStepUs_) {
    return;  // a pooled step that ran after a newer one
  }
  currentStepUs_ = simTimeUs;
  // The placeholder strategy bypasses planning: it needs no state and ignores the flight mode.
  if (strategy_ == msg::TrajectoryStrategy::Placeholder) {
    if (targetPending_) {
      publishDirectSetpoint(simTimeUs);
      targetPending_ = false;
    }
    return;
  }
  // A target that arrives before any state stays pending and is planned on the first tick after
  // state arrives.
  if (stateReceived_ && targetPending_) {
    targetPending_ = false;
    durationS_ = target_.target_time;
    computeTrajectory();
  }
  // Setpoints flow only while the mode's numeric value equals the target's source code. A mode
  // change silences the stream but keeps the trajectory.
  if (trajectoryValid_ && target_.source == static_cast<std::uint8_t>(flightStatus_.mode)) {
    publishTrajectorySetpoint(simTimeUs);
  } else {
    spdlog::trace("[{}] Invalid trajectory or flight mode not on trajectory mode. Skipping setpoing", name());
  }
}

void TrajectoryGenerator::computeTrajectory() {
  spdlog::debug("[{}] Calculating new trajectory.", name());
  trajectory_ = QuinticTrajectory::plan(position_, velocity_, yawOf(orientation_), target_.position, target_.yaw,
                                        durationS_);
  trajectoryValid_ = true;
  // publishTrajectorySetpoint advances the time before evaluating, so the first sample is taken
  // one period into the trajectory.
  elapsedUs_ = 0;
}

void TrajectoryGenerator::publishTrajectorySetpoint(std::int64_t stampUs) {
  spdlog::trace("[{}] Calculating set point from trajectory.", name());
  // Elapsed time grows by one gate period per published setpoint, not with sim time, so ticks
  // skipped because of the mode leave the trajectory where it was.
  elapsedUs_ += gate_.periodUs();
  // Beyond durationS_ the sample is held at the end point. For example, with a 40000 µs period and
  // a 2 s target, the 50th sample and every later one give the final state.
  const auto point = trajectory_.evaluate(std::min(static_cast<double>(elapsedUs_) * 1e-6, durationS_));
  msg::Setpoint setpoint;
  setpoint.position = point.position;
  setpoint.velocity = point.velocity;
  setpoint.acceleration = point.acceleration;
  setpoint.yaw = point.yawRad;
  setpoint.stamp = stampUs;
  setpointPublisher_.publish(Message<msg::Setpoint>(setpoint));
}

void TrajectoryGenerator::publishDirectSetpoint(std::int64_t stampUs) {
  spdlog::trace("[{}] Calculating set point directly from waypoint.", name());
  msg::Setpoint setpoint;
  setpoint.position = target_.position;
  setpoint.yaw = target_.yaw;
  setpoint.stamp = stampUs;
  setpointPublisher_.publish(Message<msg::Setpoint>(setpoint));
}

}  // namespace aerovant::sim
