/*
 * Runs the vehicle's plant as a node. Each SimTime tick that the rate gate accepts advances the
 * rigid body one period, using the latest actuator feedback and the wind at that tick's time, then
 * publishes the new DroneState. Feedback arrives on its own subscription and is stored under the
 * same mutex that the step holds, so a step never reads a half-written message. A step whose
 * result is not finite publishes a Stop request instead and sets a flag that makes every later
 * step return at once. plantRefusal builds the same model ahead of time only to learn whether
 * construction would throw.
 */
#include "sim/dynamic_simulator.hpp"

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "sim/environment.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::sim {

namespace {

// The wind field seen by one step: its time is the step's simulated time throughout.
class WindAtStepTime : public WindSampler {
 public:
  // Holds a reference, so the field must outlive the sampler; step builds one on its stack for
  // each call, which keeps that true.
  WindAtStepTime(const WindField& field, double timeS) : field_(field), timeS_(timeS) {}
  Eigen::Vector3d windAt(const Eigen::Vector3d& positionNed) const override {
    return field_.getWind(positionNed, timeS_);
  }

 private:
  const WindField& field_;
  double timeS_;
};

// plantRefusal and the Context constructor both take their settings from here, so both judge the
// same vehicle at the same rate.
DynamicSimulator::Settings settingsFrom(const Context& context) {
  DynamicSimulator::Settings settings;
  settings.drone = context.config.getDrone();
  settings.initialState = context.config.getInitialState();
  settings.rateHz = context.config.getRate().dynamics;
  return settings;
}

}  // namespace

std::optional<std::string> plantRefusal(const Context& context) {
  const DynamicSimulator::Settings settings = settingsFrom(context);
  // Only ConfigurationException counts as a refusal; any other exception from the model still
  // propagates to the caller.
  try {
    (void)makeRigidBodyModel(settings.drone, ratePeriodS(settings.rateHz));
  } catch (const exceptions::ConfigurationException& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

// Passes the environment's wind field, or null without an environment, so that all setup lives in
// the second constructor.
DynamicSimulator::DynamicSimulator(Context& context, const Environment* environment)
    : DynamicSimulator(context, environment != nullptr ? &environment->getWindField() : nullptr,
                       settingsFrom(context)) {}

DynamicSimulator::DynamicSimulator(RuntimeContext& context, const WindField* windField, const Settings& settings)
    : Node(context, NodeType::DynamicSimulator),
      windField_(windField),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      feedbackSubscriber_(context, this, TopicKey::ActuatorFeedback),
      statePublisher_(context, this, TopicKey::DroneState),
      stopPublisher_(context, this, TopicKey::NodeRequest),
      state_(settings.initialState),
      model_(makeRigidBodyModel(settings.drone, ratePeriodS(settings.rateHz))),
      gate_(settings.rateHz) {
  if (windField_ == nullptr) {
    spdlog::warn("[{}] No Wind field provided", name());
  }
  // The subscriptions are made last, after every member the callbacks touch has been built.
  feedbackSubscriber_.subscribe([this](const Message<msg::ActuatorFeedback>& m) { onFeedback(m); }, {}, false);
  // The second callback filters ticks: step runs only for a time that gate_.tryClaim accepts,
  // which is how the dynamics rate is kept.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
}

// Unsubscribing first keeps callbacks from reaching members while they are destroyed.
DynamicSimulator::~DynamicSimulator() {
  simTimeSubscriber_.unsubscribe();
  feedbackSubscriber_.unsubscribe();
}

// Each message overwrites the last, so a step uses only the newest feedback that arrived before it
// took the lock.
void DynamicSimulator::onFeedback(const Message<msg::ActuatorFeedback>& message) {
  std::lock_guard lock(mutex_);
  feedback_ = message.get();
}

void DynamicSimulator::step(long long simTimeUs) {
  std::lock_guard lock(mutex_);
  // After divergence every tick stops here, leaving state_ at the last finite value.
  if (diverged_.load()) return;
  // Stored under the lock: with a pool two late steps could otherwise race on it.
  currentStepUs_ = simTimeUs;

  RigidBodyState current;
  current.position = state_.position;
  current.velocity = state_.velocity;
  current.orientation = state_.orientation;
  current.angularVelocity = state_.angularVelocity;

  RigidBodyStepResult result;
  if (windField_ != nullptr) {
    // The wind is sampled at the tick time in seconds: a tick of 1500000 us reads the field at 1.5
    // s.
    const WindAtStepTime wind(*windField_, static_cast<double>(currentStepUs_) * 1e-6);
    result = stepRigidBody(model_, current, feedback_.speeds, &wind, gate_.periodS());
  } else {
    result = stepRigidBody(model_, current, feedback_.speeds, nullptr, gate_.periodS());
  }

  // Acceleration is net force over mass, for example 9.81 N on 1 kg gives 9.81 m/s²; it is
  // published in DroneState, so it is checked with the state.
  const Eigen::Vector3d acceleration = result.forceN / model_.massKg;
  const RigidBodyState& next = result.state;
  // One non-finite component of position, velocity, quaternion coefficients, body rate or
  // acceleration is enough to end the run.
  if (!(next.position.allFinite() && next.velocity.allFinite() && next.orientation.coeffs().allFinite() &&
        next.angularVelocity.allFinite() && acceleration.allFinite())) {
    // Nothing downstream can use such a state: keep the last finite one and end the run.
    diverged_.store(true);
    spdlog::error("[{}] The vehicle state is no longer finite at {} us; stopping the run, which has no valid results.",
                  name(), currentStepUs_);
    // The flag is already set, so ticks still waiting on the lock return without stepping.
    stopPublisher_.publish(Message<NodeRequest>(NodeRequest::Stop));
    return;
  }

  // Fields of DroneState not written here keep the values of the initial state.
  state_.position = next.position;
  state_.velocity = next.velocity;
  state_.orientation = next.orientation;
  state_.angularVelocity = next.angularVelocity;
  state_.acceleration = acceleration;
  // The stamp is the tick's simulated time, not wall time.
  state_.stamp = currentStepUs_;
  statePublisher_.publish(Message<msg::DroneState>(state_));
}

}  // namespace aerovant::sim
