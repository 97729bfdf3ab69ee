#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "core/units.hpp"
#include "flight/state_source.hpp"
#include "flight/waypoint_tracking.hpp"
#include "msg/flight_status.hpp"
#include "msg/mission_progress.hpp"
#include "msg/trajectory_target.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

// Flies the mission one waypoint at a time while the mode is waypoint_follow:
// sends the trajectory generator a target for the active record and reports
// the record back as reached or timed out. Its parameters come with the
// flight manager's MissionProgress, not from the configuration.
class WaypointBehaviour : public Node {
 public:
  struct Settings {
    std::uint64_t rateHz = 10;
    bool useRealState = false;
  };

  // Copies the waypoint-behaviour rate and use_real_state.
  explicit WaypointBehaviour(Context& context);
  WaypointBehaviour(RuntimeContext& context, const Settings& settings);
  ~WaypointBehaviour() override;

  // The record being flown with what has been measured so far (copy under the node mutex).
  std::optional<msg::WaypointProgress> activeRecord() const;

 private:
  void onMissionProgress(const msg::MissionProgress& progress);
  void onState(const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
               const Eigen::Quaterniond& orientation);
  void step(std::int64_t simTimeUs);
  void publish(const WaypointActions& actions);
  VehicleSnapshot vehicle() const;

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::MissionProgress> missionSubscriber_;
  StateSource state_;
  Subscriber<msg::FlightStatus> flightStatusSubscriber_;
  Publisher<msg::TrajectoryTarget> targetPublisher_;
  Publisher<msg::WaypointProgress> progressPublisher_;

  Eigen::Vector3d position_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity_ = Eigen::Vector3d::Zero();
  Eigen::Quaterniond orientation_ = Eigen::Quaterniond::Identity();
  bool stateReceived_ = false;
  msg::FlightStatus flightStatus_;
  TickGate gate_;
  WaypointTracking tracking_;
  std::int64_t currentStepUs_ = kNeverUs;
  mutable std::mutex mutex_;
};

}  // namespace aerovant::sim
