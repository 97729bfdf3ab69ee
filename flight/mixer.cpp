/*
 * Turns control commands into motor commands. Each ControlCommands message the subscriber delivers
 * goes through mix, which splits thrust and torque with the allocation built once at construction.
 * It then publishes one ActuatorCommands with the same stamp.
 */
#include "flight/mixer.hpp"

#include "config/context.hpp"

namespace aerovant::sim {

Mixer::Mixer(Context& context) : Mixer(context, context.config.getDrone()) {}

Mixer::Mixer(RuntimeContext& context, const msg::DroneParameters& drone)
    : Node(context, NodeType::Mixer),
      commandSubscriber_(context, this, TopicKey::ControlCommands),
      actuatorPublisher_(context, this, TopicKey::ActuatorCommands),
      drone_(drone),
      allocation_(drone.arm_length, drone.thrust_coefficient, drone.torque_coefficient, drone.max_motor_speed,
                  drone.max_thrust) {
  // No filter is given, so every ControlCommands message reaches mix.
  commandSubscriber_.subscribe([this](const Message<msg::ControlCommands>& m) { mix(m); }, {}, false);
}

Mixer::~Mixer() { commandSubscriber_.unsubscribe(); }

void Mixer::mix(const Message<msg::ControlCommands>& message) {
  // Two pooled commands may arrive together; the lock keeps the held command whole.
  std::lock_guard lock(mutex_);
  command_ = message.get();
  const MotorSetpoints motors = allocation_.allocate(command_.thrust, command_.torque);
  msg::ActuatorCommands out;
  out.mode = msg::ActuatorMode::MotorThrust;
  out.motorSpeeds = motors.speedsRadS;
  out.motorThrusts = motors.thrustsN;
  // The command's stamp is copied unchanged, so the output carries the time of the control step it
  // came from.
  out.stamp = command_.stamp;
  actuatorPublisher_.publish(Message<msg::ActuatorCommands>(out));
}

}  // namespace aerovant::sim
