/*
 * Connects WaypointTracking to the node's topics. Sim time, mission progress, vehicle state and
 * flight status arrive through subscriptions. State and flight status callbacks only store values
 * under mutex_ for later use. Mission updates and gated sim-time ticks pass that stored snapshot
 * to the tracking object, and the WaypointActions it returns are published after the lock is
 * released. Subscriptions are made in the constructor and removed in the destructor.
 */
#include "flight/waypoint_behaviour.hpp"

#include "config/context.hpp"

#include <functional>

#include <spdlog/spdlog.h>

#include "flight/mission_heading.hpp"

namespace aerovant::sim {

// The rate and use_real_state are copied into Settings once, so configuration changes after
// construction are not seen.
WaypointBehaviour::WaypointBehaviour(Context& context)
    : WaypointBehaviour(context, Settings{context.config.getRate().waypoint_behaviour, context.config.general().use_real_state}) {}

// tracking_ takes gate_.periodS(), so gate_ must be built first; the header declares gate_ before
// tracking_, which guarantees that order.
WaypointBehaviour::WaypointBehaviour(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::WaypointBehaviour),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      missionSubscriber_(context, this, TopicKey::MissionProgress),
      state_(context, this, settings.useRealState),
      flightStatusSubscriber_(context, this, TopicKey::FlightStatus),
      targetPublisher_(context, this, TopicKey::TrajectoryTarget),
      progressPublisher_(context, this, TopicKey::WaypointProgress),
      gate_(settings.rateHz),
      tracking_(name(), gate_.periodS()) {
  missionSubscriber_.subscribe([this](const Message<msg::MissionProgress>& m) { onMissionProgress(m.get()); }, {},
                               false);
  state_.subscribe(std::bind_front(&WaypointBehaviour::onState, this), StateSource::Announce::WarnOnTrueState);
  flightStatusSubscriber_.subscribe(
      [this](const Message<msg::FlightStatus>& m) {
        std::lock_guard lock(mutex_);
        flightStatus_ = m.get();
      },
      {}, false);
  // The second callback filters ticks: step only runs for sim times the gate claims at its
  // configured rate.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
}

// Subscriptions are dropped first so no callback can reach members while they are being destroyed.
WaypointBehaviour::~WaypointBehaviour() {
  flightStatusSubscriber_.unsubscribe();
  state_.unsubscribe();
  missionSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

// The lock is needed because the subscription callbacks change tracking_ while this copy is made.
std::optional<msg::WaypointProgress> WaypointBehaviour::activeRecord() const {
  std::lock_guard lock(mutex_);
  return tracking_.activeRecord();
}

// Takes no lock of its own; both callers already hold mutex_ when they call it.
VehicleSnapshot WaypointBehaviour::vehicle() const {
  VehicleSnapshot v;
  v.position = position_;
  v.velocity = velocity_;
  v.yawRad = yawOf(orientation_);
  return v;
}

void WaypointBehaviour::onState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                                const Eigen::Quaterniond& orientation) {
  std::lock_guard lock(mutex_);
  spdlog::trace("[{}] Received state estimate. Pos [m]: [{}, {}, {}]", name(), position.x(), position.y(),
                position.z());
  position_ = position;
  velocity_ = velocity;
  orientation_ = orientation;
  // step passes stateReceived_ to tracking, which does nothing until the first estimate has
  // arrived.
  if (!stateReceived_) {
    stateReceived_ = true;
    spdlog::debug("[{}] Initializing way point deployment", name());
  }
}

// Published after the lock is let go: the flight manager publishes to this node under its own
// lock, and this node's reports go to the flight manager.
void WaypointBehaviour::onMissionProgress(const msg::MissionProgress& progress) {
  WaypointActions actions;
  {
    std::lock_guard lock(mutex_);
    // The same lock covers reading flightStatus_ and changing tracking_, so a mode change cannot
    // land between the two.
    actions = tracking_.onMissionProgress(progress, flightStatus_.mode, vehicle());
  }
  publish(actions);
}

void WaypointBehaviour::step(std::int64_t simTimeUs) {
  WaypointActions actions;
  {
    std::lock_guard lock(mutex_);
    // Equal times pass, so a repeated tick for the same time runs again.
    if (simTimeUs < currentStepUs_) {
      return;  // a pooled step that ran after a newer one
    }
    currentStepUs_ = simTimeUs;
    actions = tracking_.step(simTimeUs, stateReceived_, flightStatus_.mode, vehicle());
  }
  publish(actions);
}

// Each action is optional, so a call may publish a target, a report, both or nothing.
void WaypointBehaviour::publish(const WaypointActions& actions) {
  if (actions.target) {
    targetPublisher_.publish(Message<msg::TrajectoryTarget>(*actions.target));
  }
  if (actions.report) {
    progressPublisher_.publish(Message<msg::WaypointProgress>(*actions.report));
  }
}

}  // namespace aerovant::sim
