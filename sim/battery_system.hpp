#pragma once

#include <cstdint>
#include <mutex>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/battery_data.hpp"
#include "msg/params/battery_params.hpp"
#include "sim/battery_model.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// The flight battery: drains with the motor currents at the battery rate on the simulator's
// thread, publishes BatteryStatus and reports its charge and energy at the end of the run.
class BatterySystem : public Node {
 public:
  struct Settings {
    BatteryParams battery;
    std::uint64_t rateHz = 20;
  };

  explicit BatterySystem(Context& context);
  BatterySystem(RuntimeContext& context, const Settings& settings);
  ~BatterySystem() override;

  void summarize() override;

 private:
  void onFeedback(const Message<msg::ActuatorFeedback>& message);
  void step(long long simTimeUs);

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::ActuatorFeedback> feedbackSubscriber_;
  Publisher<msg::BatteryData> batteryPublisher_;
  BatteryModel model_;
  msg::ActuatorFeedback feedback_;
  TickGate gate_;
  mutable std::mutex mutex_;
};

}  // namespace aerovant::sim
