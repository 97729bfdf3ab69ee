/*
 * Simulates the four motors. The commands and battery callbacks store their latest message under a
 * mutex. The gated sim-time subscription calls step, which copies both under the lock and turns
 * the command into desired motor speeds. It then draws sensor noise, advances the motor model, and
 * publishes feedback stamped with the tick's time. All noise comes from one engine seeded
 * differently on each run.
 */
#include "sim/actuator.hpp"

#include <spdlog/spdlog.h>

#include "config/context.hpp"

namespace aerovant::sim {

namespace {

// Seeded from the system's random device, so the feedback noise differs from one run to the next,
// even with the same configuration.
std::mt19937::result_type nondeterministicSeed() {
  std::random_device device;
  return static_cast<std::mt19937::result_type>(device());
}

}  // namespace

// Delegates with the configured drone parameters and the actuator rate.
Actuator::Actuator(Context& context)
    : Actuator(context, Settings{context.config.getDrone(), context.config.getRate().actuator}) {}

Actuator::Actuator(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::Actuator),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      commandSubscriber_(context, this, TopicKey::ActuatorCommands),
      batterySubscriber_(context, this, TopicKey::BatteryStatus),
      feedbackPublisher_(context, this, TopicKey::ActuatorFeedback),
      constants_(motorModelConstants(settings.drone, settings.rateHz)),
      motors_(restingMotors(constants_)),
      gate_(settings.rateHz),
      engine_(nondeterministicSeed()),
      temperatureNoise_(0.0, settings.drone.actuator.temperature_sensor_noise),
      voltageNoise_(0.0, settings.drone.actuator.voltage_sensor_noise),
      currentNoise_(0.0, settings.drone.actuator.current_sensor_noise) {
  // These values stand until the first command and battery messages arrive: thrust mode, and a
  // full battery at 12 V.
  command_.mode = msg::ActuatorMode::MotorThrust;
  battery_.voltage = 12.0;
  battery_.soc = 100.0;
  battery_.temperature = 25.0;

  commandSubscriber_.subscribe([this](const Message<msg::ActuatorCommands>& m) { onActuatorCommands(m); }, {},
                               false);
  batterySubscriber_.subscribe([this](const Message<msg::BatteryData>& m) { onBatteryStatus(m); }, {}, false);
  // The gate's tryClaim decides, per sim-time message, whether step runs, so steps follow the
  // actuator rate rather than every tick.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, true);
}

// Unsubscribed in the destructor body, before any member the callbacks touch is destroyed.
Actuator::~Actuator() {
  batterySubscriber_.unsubscribe();
  commandSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

void Actuator::onActuatorCommands(const Message<msg::ActuatorCommands>& message) {
  // The callbacks and step share command_ and battery_, so every access goes through mutex_.
  std::lock_guard lock(mutex_);
  spdlog::trace("[{}] Processing actuator command with simstamp {}", name(), message.get().stamp);
  command_ = message.get();
}

void Actuator::onBatteryStatus(const Message<msg::BatteryData>& message) {
  std::lock_guard lock(mutex_);
  battery_ = message.get();
}

double Actuator::sampleNoise(NormalDistribution& source) {
  // A switched-off noise is exactly zero.
  if (!(source.stddev() > 0.0)) return 0.0;
  return source(engine_);
}

void Actuator::step(long long simTimeUs) {
  msg::ActuatorCommands command;
  double batteryVoltage = 0.0;
  {
    std::lock_guard lock(mutex_);
    spdlog::trace("[{}] On Actuator command fetch, lock acquired.", name());
    command = command_;
    // Copied with the command: a pooled battery callback may replace the record meanwhile.
    batteryVoltage = battery_.voltage;
  }

  Eigen::Vector4d desired;
  switch (command.mode) {
    case msg::ActuatorMode::MotorSpeed:
      desired = command.motorSpeeds;
      break;
    case msg::ActuatorMode::MotorThrust:
      desired = desiredSpeedsFromThrusts(command.motorThrusts, constants_.thrustCoefficient,
                                         constants_.maxMotorSpeedRadS);
      break;
    // An unknown mode publishes nothing and leaves the motor states unchanged for this tick.
    default:
      spdlog::error("[{}] Unknown ActuatorMode.", name());
      return;
  }

  MotorNoise noise;
  // The draws interleave temperature, voltage and current per motor, so the engine is consumed
  // twelve times per step when all three sources are on.
  for (int i = 0; i < 4; ++i) {
    noise.temperatureC[i] = sampleNoise(temperatureNoise_);
    noise.voltageV[i] = sampleNoise(voltageNoise_);
    noise.currentA[i] = sampleNoise(currentNoise_);
  }
  stepMotors(constants_, motors_, desired, batteryVoltage, noise);
  motors_.feedback.stamp = simTimeUs;
  feedbackPublisher_.publish(Message<msg::ActuatorFeedback>(motors_.feedback));
}

}  // namespace aerovant::sim
