/*
 * Keeps a loiter set point for the vehicle. Flight-status and state callbacks store the latest
 * mode, position and orientation under mutex_. step runs on sim-time messages that gate_ admits
 * and publishes the target. While the mode stays Loiter, the same target is republished with a
 * fresh stamp. Leaving Loiter marks the target stale, so the next Loiter step captures the
 * position and heading held at that moment.
 */
#include "flight/loiter_behaviour.hpp"

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {

LoiterBehaviour::LoiterBehaviour(Context& context)
    : LoiterBehaviour(context, Settings{context.config.getRate().loiter_behaviour, context.config.general().use_real_state}) {}

LoiterBehaviour::LoiterBehaviour(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::LoiterBehaviour),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      flightStatusSubscriber_(context, this, TopicKey::FlightStatus),
      state_(context, this, settings.useRealState),
      setpointPublisher_(context, this, TopicKey::SetPoint),
      gate_(settings.rateHz) {
  flightStatusSubscriber_.subscribe([this](const Message<msg::FlightStatus>& m) { onFlightStatus(m); }, {}, false);
  state_.subscribe([this](const Eigen::Vector3d& position, const Eigen::Vector3d&,
                           const Eigen::Quaterniond& orientation) { holdState(position, orientation); },
                   StateSource::Announce::Silent);
  // The second lambda decides for each message whether step runs; gate_ was built with the
  // configured rate.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
}

// Unsubscribing first keeps the callbacks, which capture this, from running on a node being
// destroyed.
LoiterBehaviour::~LoiterBehaviour() {
  state_.unsubscribe();
  flightStatusSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

void LoiterBehaviour::onFlightStatus(const Message<msg::FlightStatus>& message) {
  std::lock_guard lock(mutex_);
  flightStatus_ = message.get();
}

void LoiterBehaviour::holdState(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation) {
  std::lock_guard lock(mutex_);
  heldPosition_ = position;
  heldOrientation_ = orientation;
}

// Runs only from step, with mutex_ already held.
void LoiterBehaviour::generateLoiterTarget() {
  setpoint_.position = heldPosition_;
  setpoint_.velocity.setZero();
  setpoint_.acceleration.setZero();
  setpoint_.yaw = yawOf(heldOrientation_);
  spdlog::info("[{}] Generating new loiter target: Pos ({}, {}, {}) [m], yaw {} [deg]", name(),
               setpoint_.position.x(), setpoint_.position.y(), setpoint_.position.z(),
               setpoint_.yaw * kRadToDeg);
}

void LoiterBehaviour::step(long long simTimeUs) {
  msg::Setpoint out;
  {
    std::lock_guard lock(mutex_);
    // Kept under the lock: with a pool two steps may be in flight at once.
    currentStepUs_ = simTimeUs;
    // Flagging regeneration here means that Loiter, then another mode, then Loiter again gives a
    // new target where the second loiter began.
    if (flightStatus_.mode != msg::FlightMode::Loiter) {
      regenerate_ = true;
      return;
    }
    if (regenerate_) {
      generateLoiterTarget();
      regenerate_ = false;
    }
    setpoint_.stamp = currentStepUs_;
    // The copy lets publishing happen after the lock is released.
    out = setpoint_;
  }
  spdlog::trace("[{}] Publishing setpoint, stamp {}", name(), out.stamp);
  setpointPublisher_.publish(Message<msg::Setpoint>(out));
}

}  // namespace aerovant::sim
