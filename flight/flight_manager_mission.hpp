#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "msg/mission_event.hpp"
#include "msg/mission_progress.hpp"
#include "msg/params/event_rule.hpp"
#include "msg/params/mission_params.hpp"
#include "msg/waypoint.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant::sim {

// The mission as the flight manager keeps it: records, milestones, status and
// counters. Every change that others must see goes out through the two
// outputs, in the order the flight manager publishes them.
class MissionKeeper {
 public:
  struct Outputs {
    std::function<void(const msg::MissionProgress&)> progress;
    std::function<void(msg::MissionStatus)> status;
  };

  MissionKeeper(std::string nodeName, MissionParams mission, Outputs outputs);

  // The record a waypoint becomes: exit zone 1.1 times the acceptance zone, pending, nothing measured.
  static msg::WaypointProgress makeRecord(const msg::Waypoint& waypoint);
  // The mission's record before it starts: a pending record per waypoint and the behaviours.
  static msg::MissionProgress initialProgress(const MissionParams& mission);

  bool hasWaypoints() const { return !progress_.waypoints.empty(); }
  const msg::MissionProgress& progress() const { return progress_; }
  const MissionParams& mission() const { return mission_; }

  void publishProgress() const;

  // Marks the mission invalid (no waypoints) and publishes it with its status.
  void declareInvalid();
  void startMission();
  void advanceWaypoint(std::int64_t nowUs);
  void onWaypointProgress(const msg::WaypointProgress& report, std::int64_t nowUs);
  void onMissionEvent(const msg::MissionEvent& event);
  void onWaypoint(const msg::Waypoint& waypoint);
  void appendMilestone(msg::FlightMilestone milestone);
  // Sets the return-home flag once; true (and published) only the first time.
  bool startReturnToHome(std::int64_t nowUs);
  void applyTerminalStatus(const EventRule& rule);

 private:
  std::string name_;
  MissionParams mission_;
  msg::MissionProgress progress_;
  Outputs outputs_;
};

}  // namespace aerovant::sim
