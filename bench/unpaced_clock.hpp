#pragma once

// The clock of a headless run without its pacing, for benchmarks that fly a whole mission as
// fast as the nodes go.

#include <atomic>
#include <cstdint>

#include "config/context.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/node_request.hpp"
#include "sim/clock_tick.hpp"
#include "sim/time_step.hpp"

namespace aerovant::bench {

// Publishes SimTime and watches for the stop request.
class UnpacedClock : public Node {
 public:
  explicit UnpacedClock(Context& context)
      : Node(context, NodeType::Main),
        simTime_(context, this, TopicKey::SimTime),
        requests_(context, this, TopicKey::NodeRequest) {
    requests_.subscribeSync(
        [this](const Message<sim::NodeRequest>& m) {
          if (m.get() == sim::NodeRequest::Stop) stop_.store(true);
        });
  }
  ~UnpacedClock() override { requests_.unsubscribe(); }

  // Returns the simulated time of the tick in which the stop was asked for.
  long long fly(std::int32_t stepUs, long long limitUs) {
    long long t = 0;
    for (;; t += stepUs) {
      sim::publishTick(simTime_, t);
      if (stop_.load() || t >= limitUs) {
        return t;
      }
    }
  }

 private:
  Publisher<long long> simTime_;
  Subscriber<sim::NodeRequest> requests_;
  std::atomic<bool> stop_{false};  // a pooled flight manager asks from a worker
};

// The time step of a run with the configuration's rates.
inline std::int32_t defaultStepUs(const Config& config) {
  const RateParams rate = config.getRate();
  return sim::computeTimeStep(sim::ClockRates{rate.dynamics, rate.pos_controller, rate.att_controller, rate.actuator,
                                              rate.imu, rate.gps, rate.trajectory, rate.waypoint_behaviour})
      .stepUs;
}

}  // namespace aerovant::bench
