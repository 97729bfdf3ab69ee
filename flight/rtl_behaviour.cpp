/*
 * Runs a clock-driven node that keeps the latest vehicle position, velocity, orientation and
 * flight status from its subscriptions. On each SimTime tick the gate accepts, step takes a
 * snapshot under mutex_ and hands it, with the flight mode, to tracking_. It then publishes
 * whatever trajectory target and mission event tracking_ returns.
 */
#include "flight/rtl_behaviour.hpp"

#include <functional>

#include "config/context.hpp"

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

RtlBehaviour::RtlBehaviour(Context& context)
    : RtlBehaviour(context, Settings{context.config.getMission().rtl_behaviour, context.config.getRate().rtl_behaviour,
                                       context.config.general().use_real_state}) {}

// tracking_ reads gate_.periodS(), so gate_ must be declared before tracking_ in the class for
// that call to see an initialised gate.
RtlBehaviour::RtlBehaviour(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::RtlBehaviour),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      flightStatusSubscriber_(context, this, TopicKey::FlightStatus),
      state_(context, this, settings.useRealState),
      targetPublisher_(context, this, TopicKey::TrajectoryTarget),
      eventPublisher_(context, this, TopicKey::MissionEvent),
      gate_(settings.rateHz),
      tracking_(name(), settings.params, gate_.periodS()) {
  flightStatusSubscriber_.subscribe(
      [this](const Message<msg::FlightStatus>& m) {
        std::lock_guard lock(mutex_);
        flightStatus_ = m.get();
      },
      {}, false);
  // The choice of the true state is not announced here.
  state_.subscribe(std::bind_front(&RtlBehaviour::onState, this), StateSource::Announce::Silent);
  // The filter claims the step on the publishing thread; step itself then drops any step older
  // than one already run.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
}

RtlBehaviour::~RtlBehaviour() {
  state_.unsubscribe();
  flightStatusSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

void RtlBehaviour::onState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                           const Eigen::Quaterniond& orientation) {
  std::lock_guard lock(mutex_);
  position_ = position;
  velocity_ = velocity;
  orientation_ = orientation;
}

// Published after the lock is let go: the flight manager publishes to this node under its own
// lock, and this node's events go to the flight manager.
void RtlBehaviour::step(std::int64_t simTimeUs) {
  RtlActions actions;
  {
    std::lock_guard lock(mutex_);
    // An equal stamp passes; only strictly older steps are dropped.
    if (simTimeUs < currentStepUs_) {
      return;  // a pooled step that ran after a newer one
    }
    currentStepUs_ = simTimeUs;
    VehicleSnapshot vehicle;
    vehicle.position = position_;
    vehicle.velocity = velocity_;
    vehicle.yawRad = yawOf(orientation_);
    // Every call this node makes to tracking_.step happens under mutex_, so tracking_ sees one
    // step at a time.
    actions = tracking_.step(simTimeUs, flightStatus_.mode, vehicle);
  }
  // Either output may be absent; each is published only when present.
  if (actions.target) {
    targetPublisher_.publish(Message<msg::TrajectoryTarget>(*actions.target));
  }
  if (actions.event) {
    eventPublisher_.publish(Message<msg::MissionEvent>(*actions.event));
  }
}

}  // namespace aerovant::sim
