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
#include "flight/rtl_tracking.hpp"
#include "flight/state_source.hpp"
#include "msg/flight_status.hpp"
#include "msg/mission_event.hpp"
#include "msg/params/rtl_behaviour_params.hpp"
#include "msg/trajectory_target.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Brings the vehicle home in return_to_home mode: a target half a metre above
// the configured home, then the hold around it; reports home reached or home
// timeout as a MissionEvent. Without a home it reports home reached at once.
class RtlBehaviour : public Node {
 public:
  struct Settings {
    RtlBehaviourParams params;
    std::uint64_t rateHz = 10;
    bool useRealState = false;
  };

  // Copies the rtl_behaviour part of the mission section, its rate and use_real_state.
  explicit RtlBehaviour(Context& context);
  RtlBehaviour(RuntimeContext& context, const Settings& settings);
  ~RtlBehaviour() override;

 private:
  void step(std::int64_t simTimeUs);
  void onState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
               const Eigen::Quaterniond& orientation);

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::FlightStatus> flightStatusSubscriber_;
  StateSource state_;
  Publisher<msg::TrajectoryTarget> targetPublisher_;
  Publisher<msg::MissionEvent> eventPublisher_;

  msg::FlightStatus flightStatus_;
  Eigen::Vector3d position_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity_ = Eigen::Vector3d::Zero();
  Eigen::Quaterniond orientation_ = Eigen::Quaterniond::Identity();
  TickGate gate_;
  RtlTracking tracking_;
  std::int64_t currentStepUs_ = kNeverUs;
  std::mutex mutex_;
};

}  // namespace aerovant::sim
