#pragma once

#include <cstdint>
#include <mutex>
#include <random>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "msg/actuator_commands.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/battery_data.hpp"
#include "msg/params/drone_parameters.hpp"
#include "sim/motor_model.hpp"
#include "sim/noise_generator.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// The four motors and their speed controllers, stepped at the actuator rate on the
// simulator's thread; publishes ActuatorFeedback.
class Actuator : public Node {
 public:
  struct Settings {
    msg::DroneParameters drone;
    std::uint64_t rateHz = 500;
  };

  explicit Actuator(Context& context);
  Actuator(RuntimeContext& context, const Settings& settings);
  ~Actuator() override;

  void onActuatorCommands(const Message<msg::ActuatorCommands>& message);
  void onBatteryStatus(const Message<msg::BatteryData>& message);
  void step(long long simTimeUs);
  // One draw from a noise source on the node's engine; a source of deviation 0 gives exactly 0.
  double sampleNoise(NormalDistribution& source);

 private:
  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::ActuatorCommands> commandSubscriber_;
  Subscriber<msg::BatteryData> batterySubscriber_;
  Publisher<msg::ActuatorFeedback> feedbackPublisher_;
  const MotorModelConstants constants_;
  msg::ActuatorCommands command_;
  msg::BatteryData battery_;
  MotorStates motors_;
  TickGate gate_;
  std::mt19937 engine_;
  // One distribution per noise source, kept from draw to draw: each yields two deviates per
  // pair of uniforms, where a fresh distribution per draw throws the second one away.
  NormalDistribution temperatureNoise_;
  NormalDistribution voltageNoise_;
  NormalDistribution currentNoise_;
  std::mutex mutex_;
};

}  // namespace aerovant::sim
