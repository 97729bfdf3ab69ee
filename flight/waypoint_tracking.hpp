#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <Eigen/Core>

#include "core/units.hpp"
#include "flight/waypoint_approach.hpp"
#include "msg/enums.hpp"
#include "msg/mission_progress.hpp"
#include "msg/trajectory_target.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant::sim {

// Where the vehicle is, as the waypoint behaviour last heard.
struct VehicleSnapshot {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  Eigen::Vector3d velocity = Eigen::Vector3d::Zero();
  double yawRad = 0.0;
};

// What one call asks the waypoint behaviour to publish.
struct WaypointActions {
  std::optional<msg::TrajectoryTarget> target;
  std::optional<msg::WaypointProgress> report;
};

// Flies the active record of the flight manager's mission: assigns it with a
// time budget, tracks entry, exit, hold, overshoot and arrival speed, and
// reports reached or timeout. No topics, no locking: the node does both.
class WaypointTracking {
 public:
  WaypointTracking(std::string nodeName, double periodS);

  WaypointActions onMissionProgress(const msg::MissionProgress& incoming, msg::FlightMode mode,
                                    const VehicleSnapshot& vehicle);
  WaypointActions step(std::int64_t nowUs, bool stateReceived, msg::FlightMode mode, const VehicleSnapshot& vehicle);

  const msg::MissionProgress& mission() const { return mission_; }
  bool active() const { return active_; }
  const ApproachTracker& tracker() const { return tracker_; }
  // The record being flown, with what has been measured so far; empty when none is.
  std::optional<msg::WaypointProgress> activeRecord() const;

 private:
  msg::TrajectoryTarget assign(const VehicleSnapshot& vehicle);

  std::string name_;
  double periodS_;
  std::int64_t currentStepUs_ = kNeverUs;
  msg::MissionProgress mission_;
  bool active_ = false;
  std::uint64_t activeIndex_ = 0;
  // The active record as the flight manager sent it, before any measurement of ours.
  msg::WaypointProgress assigned_;
  ApproachTracker tracker_;
};

}  // namespace aerovant::sim
