#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/drone_state.hpp"
#include "msg/node_request.hpp"
#include "msg/params/drone_parameters.hpp"
#include "sim/rigid_body.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

class Environment;
class WindField;

// Why the configuration's vehicle cannot be flown (the text of the refusal its dynamics would raise
// when built), or nothing. Asked before a run's folder is made, so that a refused plant leaves no
// run behind.
std::optional<std::string> plantRefusal(const Context& context);

// The plant: integrates the rigid body under gravity, rotor thrust and torques, drag against
// the wind and ground contact, and publishes DroneState at the dynamics rate.
class DynamicSimulator : public Node {
 public:
  struct Settings {
    msg::DroneParameters drone;
    msg::DroneState initialState;
    std::uint64_t rateHz = 500;
  };

  // environment may be null: the vehicle then flies in still air. Throws
  // exceptions::ConfigurationException for a vehicle that makeRigidBodyModel refuses.
  DynamicSimulator(Context& context, const Environment* environment);
  DynamicSimulator(RuntimeContext& context, const WindField* windField, const Settings& settings);
  ~DynamicSimulator() override;

  // True once a step's state stopped being finite: that state was not published, the node
  // asked the simulator to stop and steps no more. The run's results are not valid.
  bool stateDiverged() const noexcept { return diverged_.load(); }

 private:
  void onFeedback(const Message<msg::ActuatorFeedback>& message);
  void step(long long simTimeUs);

  const WindField* windField_;
  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::ActuatorFeedback> feedbackSubscriber_;
  Publisher<msg::DroneState> statePublisher_;
  Publisher<NodeRequest> stopPublisher_;
  msg::ActuatorFeedback feedback_;
  msg::DroneState state_;
  const RigidBodyModel model_;
  TickGate gate_;
  std::int64_t currentStepUs_{kNeverUs};
  std::atomic<bool> diverged_{false};
  std::mutex mutex_;
};

}  // namespace aerovant::sim
