#pragma once

#include <cstdint>
#include <mutex>
#include <variant>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/message.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/topic_key.hpp"
#include "msg/drone_state.hpp"
#include "msg/enums.hpp"
#include "msg/simulation_command.hpp"

namespace aerovant {

// Interval since the previous measurement, with the fallback for an abnormal one.
struct SampleInterval {
  double dt = 0.0;      // s, the interval the measurement uses
  double sqrtDt = 0.0;  // √dt
  double measuredDt = 0.0;
  bool abnormal = false;  // measured interval outside (0, 1] s, fallback used
};

SampleInterval sampleInterval(std::int64_t nowUs, std::int64_t previousStampUs);

// What every sensor node shares: the latest true state copied under the node mutex, the rate
// filter on SimTime and the publisher of its measurement. A derived sensor builds its
// measurement in sample(), which runs under the node mutex once a state has arrived, and
// subscribes its inputs at the end of its own constructor.
template <typename Record>
class SensorNode : public Node {
 public:
  ~SensorNode() override { stopInputs(); }

  bool hasState() const {
    std::lock_guard lock(mutex_);
    return hasState_;
  }
  std::int32_t periodUs() const { return gate_.periodUs(); }

 protected:
  SensorNode(Context& context, NodeType type, TopicKey measurementKey, std::uint64_t rateHz)
      : Node(context, type),
        timeSubscriber_(context, this, TopicKey::SimTime),
        stateSubscriber_(context, this, TopicKey::DroneState),
        publisher_(context, this, measurementKey),
        gate_(rateHz) {}

  // Builds, stamps and publishes one measurement of state_ at nowUs; the node mutex is held.
  virtual void sample(std::int64_t nowUs) = 0;
  // Called once, under the node mutex, when the first state has been copied.
  virtual void onFirstState() {}

  void subscribeInputs() {
    stateSubscriber_.subscribe([this](const Message<msg::DroneState>& message) { onDroneState(message.get()); });
    timeSubscriber_.subscribe([this](const Message<long long>& message) { step(message.get()); },
                              [this](const Message<long long>& message) { return gate_.tryClaim(message.get()); });
  }

  void unsubscribeInputs() {
    stateSubscriber_.unsubscribe();
    timeSubscriber_.unsubscribe();
  }

  // Derived destructors call this first, so no callback reaches a half-destroyed sensor.
  virtual void stopInputs() { unsubscribeInputs(); }

  void publish(const Record& record) const { publisher_.publish(Message<Record>(record)); }

  virtual void onDroneState(const msg::DroneState& state) {
    std::lock_guard lock(mutex_);
    storeState(state);
  }

  // Keeps the latest true state; the node mutex is held.
  void storeState(const msg::DroneState& state) {
    state_ = state;
    if (!hasState_) {
      hasState_ = true;
      onFirstState();
    }
  }

  // The tick was claimed by the rate filter on the publishing thread.
  virtual void step(std::int64_t nowUs) {
    std::lock_guard lock(mutex_);
    if (!hasState_) {
      return;
    }
    sample(nowUs);
  }

  mutable std::mutex mutex_;
  msg::DroneState state_;
  bool hasState_ = false;

 private:
  Subscriber<long long> timeSubscriber_;  // the clock publishes long long
  Subscriber<msg::DroneState> stateSubscriber_;
  Publisher<Record> publisher_;
  TickGate gate_;
};

// A sensor that simulation commands switch on and off (and, per sensor, retune).
template <typename Record>
class SwitchableSensor : public SensorNode<Record> {
 public:
  ~SwitchableSensor() override { stopInputs(); }

  bool isActive() const {
    std::lock_guard lock(this->mutex_);
    return active_;
  }

  static bool isSensorCommand(const msg::SimulationCommand& command) {
    return std::holds_alternative<msg::SensorCmd>(command.command);
  }

  void onSimulationCommand(const msg::SimulationCommand& command) {
    const auto* sensorCommand = std::get_if<msg::SensorCmd>(&command.command);
    if (sensorCommand == nullptr) {
      return;
    }
    std::lock_guard lock(this->mutex_);
    if (const auto* toggle = std::get_if<msg::EnableOrDisableSensor>(sensorCommand)) {
      if (static_cast<std::uint8_t>(toggle->sensor) > static_cast<std::uint8_t>(msg::SensorID::Barometer)) {
        spdlog::warn("[{}] Ignoring switch command for unknown sensor {}", this->name(),
                     static_cast<unsigned>(toggle->sensor));
        return;
      }
      if (toggle->sensor != sensorId_) {
        return;
      }
      if (toggle->enabled && !active_) {
        activate();
      } else if (!toggle->enabled && active_) {
        deactivate();
      }
      return;
    }
    retune(*sensorCommand);
  }

  void activate() {
    spdlog::info("[{}] Activating Sensor", this->name());
    this->subscribeInputs();
    active_ = true;
  }

  // Switched off, the sensor forgets the state it copied: switched on again it samples only a
  // state that has arrived since, as one that started switched off does.
  void deactivate() {
    spdlog::info("[{}] Deactivating Sensor", this->name());
    onDeactivate();
    this->unsubscribeInputs();
    active_ = false;
    this->state_ = msg::DroneState{};
    this->hasState_ = false;
  }

 protected:
  SwitchableSensor(Context& context, NodeType type, TopicKey measurementKey, std::uint64_t rateHz,
                   msg::SensorID sensorId, bool enabled)
      : SensorNode<Record>(context, type, measurementKey, rateHz),
        commandSubscriber_(context, this, TopicKey::SimCmd),
        sensorId_(sensorId),
        enabledAtStart_(enabled) {}

  // Noise or bias changes of this sensor; the node mutex is held. Default: none.
  virtual void retune(const msg::SensorCmd&) {}
  // Extra work when switched off; the node mutex is held when a command switches.
  virtual void onDeactivate() {}

  // End of the derived constructor: the command subscription, then the start state.
  void startSwitching() {
    commandSubscriber_.subscribe(
        [this](const Message<msg::SimulationCommand>& message) { onSimulationCommand(message.get()); },
        [](const Message<msg::SimulationCommand>& message) { return isSensorCommand(message.get()); });
    activate();
    if (!enabledAtStart_) {
      deactivate();
      spdlog::info("[{}] Sensor initialized status -> deactivated.", this->name());
    }
  }

  void stopInputs() override {
    commandSubscriber_.unsubscribe();
    this->unsubscribeInputs();
  }

  // A pooled state delivery queued before the sensor was switched off may run after it: it
  // would bring back a state from before the switch.
  void onDroneState(const msg::DroneState& state) override {
    std::lock_guard lock(this->mutex_);
    if (active_) {
      this->storeState(state);
    }
  }

 private:
  Subscriber<msg::SimulationCommand> commandSubscriber_;
  msg::SensorID sensorId_;
  bool enabledAtStart_;
  bool active_ = false;
};

}  // namespace aerovant
