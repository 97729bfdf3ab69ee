#pragma once

#include <cstdint>
#include <mutex>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "flight/state_source.hpp"
#include "msg/flight_status.hpp"
#include "msg/setpoint.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Holds the vehicle where it was when loiter began: in loiter mode it publishes that position
// and heading as a set point at rest, at its own rate; in any other mode it is silent.
class LoiterBehaviour : public Node {
 public:
  struct Settings {
    std::uint64_t rateHz = 10;
    bool useRealState = false;
  };

  explicit LoiterBehaviour(Context& context);
  LoiterBehaviour(RuntimeContext& context, const Settings& settings);
  ~LoiterBehaviour() override;

  void step(long long simTimeUs);

 private:
  void onFlightStatus(const Message<msg::FlightStatus>& message);
  void holdState(const Eigen::Vector3d& position, const Eigen::Quaterniond& orientation);
  void generateLoiterTarget();

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::FlightStatus> flightStatusSubscriber_;
  StateSource state_;
  Publisher<msg::Setpoint> setpointPublisher_;

  msg::FlightStatus flightStatus_;
  Eigen::Vector3d heldPosition_ = Eigen::Vector3d::Zero();
  Eigen::Quaterniond heldOrientation_ = Eigen::Quaterniond::Identity();
  msg::Setpoint setpoint_;
  bool regenerate_ = true;
  TickGate gate_;
  std::int64_t currentStepUs_{kNeverUs};
  std::mutex mutex_;
};

}  // namespace aerovant::sim
