/*
 * Declares the node that owns a ControlCommands subscription and an ActuatorCommands publication,
 * and maps one to the other through a fixed MixerAllocation.
 */
#pragma once

#include <mutex>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "flight/mixer_allocation.hpp"
#include "msg/actuator_commands.hpp"
#include "msg/control_commands.hpp"
#include "msg/params/drone_parameters.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Turns each ControlCommands into one ActuatorCommands: thrust and speed of the four motors.
class Mixer : public Node {
 public:
  explicit Mixer(Context& context);
  Mixer(RuntimeContext& context, const msg::DroneParameters& drone);
  ~Mixer() override;

  void mix(const Message<msg::ControlCommands>& message);

 private:
  Subscriber<msg::ControlCommands> commandSubscriber_;
  Publisher<msg::ActuatorCommands> actuatorPublisher_;
  // Holds the last command received; only mix writes it, and only under mutex_.
  msg::ControlCommands command_;
  const msg::DroneParameters drone_;
  // Fixed for the node's life; it is built from the constructor's drone parameters.
  const MixerAllocation allocation_;
  std::mutex mutex_;
};

}  // namespace aerovant::sim
