/*
 * Declares the return-to-home state machine and the actions one of its steps asks its owner to
 * take. RtlTracking keeps the target, the exit limits and an ApproachTracker between steps, and
 * its accessors expose them read-only.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "flight/waypoint_approach.hpp"
#include "flight/waypoint_tracking.hpp"
#include "msg/enums.hpp"
#include "msg/mission_event.hpp"
#include "msg/params/rtl_behaviour_params.hpp"
#include "msg/trajectory_target.hpp"

namespace aerovant::sim {

// Either field, both or neither may be set. The first step with a home gives a target, and that
// same step can also give an event if the tracker finishes at once.
struct RtlActions {
  std::optional<msg::TrajectoryTarget> target;
  std::optional<msg::MissionEvent> event;
};

// The return home: a safe target above home, the home zone, the hold and the time allowed.
class RtlTracking {
 public:
  RtlTracking(std::string nodeName, RtlBehaviourParams params, double periodS);

  RtlActions step(std::int64_t nowUs, msg::FlightMode mode, const VehicleSnapshot& vehicle);

  bool active() const { return active_; }
  // Stays true until a new entry into the mode restarts the tracker.
  bool done() const { return tracker_.reached(); }
  const ApproachTracker& tracker() const { return tracker_; }
  const msg::TrajectoryTarget& target() const { return target_; }
  double exitRadiusM() const { return exitRadiusM_; }
  double exitYawRad() const { return exitYawRad_; }

 private:
  msg::TrajectoryTarget setHomeTarget(const Eigen::Vector3d& home, const VehicleSnapshot& vehicle,
                                      std::int64_t nowUs);

  std::string name_;
  RtlBehaviourParams params_;
  double periodS_;
  // True from the step that set the home target until the first step outside return_to_home.
  bool active_ = false;
  msg::TrajectoryTarget target_;
  double exitRadiusM_ = 0.0;
  double exitYawRad_ = 0.0;
  ApproachTracker tracker_;
};

}  // namespace aerovant::sim
