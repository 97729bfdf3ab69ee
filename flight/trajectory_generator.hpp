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
#include "flight/quintic_trajectory.hpp"
#include "flight/state_source.hpp"
#include "msg/enums.hpp"
#include "msg/flight_status.hpp"
#include "msg/setpoint.hpp"
#include "msg/trajectory_target.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Turns each trajectory target into a smooth stream of setpoints: one quintic
// per axis and one for the heading from the current state to the target at
// rest, sampled at its own rate while the flight mode is the target's source.
// The placeholder strategy sends the target itself once, at rest.
class TrajectoryGenerator : public Node {
 public:
  struct Settings {
    std::uint64_t rateHz = 25;
    bool useRealState = false;
    msg::TrajectoryStrategy strategy = msg::TrajectoryStrategy::Polynomial;
  };

  // Copies the trajectory rate, use_real_state and the waypoint-behaviour strategy.
  explicit TrajectoryGenerator(Context& context);
  TrajectoryGenerator(RuntimeContext& context, const Settings& settings);
  ~TrajectoryGenerator() override;

 private:
  void step(std::int64_t simTimeUs);
  void holdState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
                 const Eigen::Quaterniond& orientation);
  void computeTrajectory();
  void publishTrajectorySetpoint(std::int64_t stampUs);
  void publishDirectSetpoint(std::int64_t stampUs);

  Subscriber<long long> simTimeSubscriber_;
  StateSource state_;
  Subscriber<msg::TrajectoryTarget> targetSubscriber_;
  Subscriber<msg::FlightStatus> flightStatusSubscriber_;
  Publisher<msg::Setpoint> setpointPublisher_;

  msg::FlightStatus flightStatus_;
  Eigen::Vector3d position_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity_ = Eigen::Vector3d::Zero();
  Eigen::Quaterniond orientation_ = Eigen::Quaterniond::Identity();
  msg::TrajectoryTarget target_;
  bool targetPending_ = false;
  bool stateReceived_ = false;
  const msg::TrajectoryStrategy strategy_;
  QuinticTrajectory trajectory_;
  bool trajectoryValid_ = false;
  std::int64_t elapsedUs_ = 0;
  double durationS_ = 0.0;
  TickGate gate_;
  std::int64_t currentStepUs_ = kNeverUs;
  std::mutex mutex_;
};

}  // namespace aerovant::sim
