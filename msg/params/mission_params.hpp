#pragma once

#include <vector>

#include "msg/params/rtl_behaviour_params.hpp"
#include "msg/params/waypoint_behaviour_params.hpp"
#include "msg/waypoint.hpp"

namespace aerovant {

// The mission a run flies.
struct MissionParams {
  std::vector<msg::Waypoint> waypoints;  // in flying order
  WaypointBehaviourParams waypoint_behaviour;
  RtlBehaviourParams rtl_behaviour;

  // The configuration's notion of "same mission": the waypoints (approximately, ids ignored) and the
  // waypoint behaviour (exactly). The return-to-launch behaviour is left out on purpose: its home
  // height is pinned by the loader, so a stored home never reads back as written. Compare
  // `rtl_behaviour` directly where it matters.
  bool operator==(const MissionParams& other) const {
    return waypoints == other.waypoints && waypoint_behaviour == other.waypoint_behaviour;
  }
};

}  // namespace aerovant
