#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msg/enums.hpp"
#include "msg/params/event_rule.hpp"
#include "msg/params/rtl_behaviour_params.hpp"
#include "msg/params/waypoint_behaviour_params.hpp"
#include "msg/waypoint_progress.hpp"

namespace aerovant::msg {

// The mission as the flight manager keeps it; published as an immutable copy.
struct MissionProgress {
  std::vector<WaypointProgress> waypoints;  // in flying order
  std::vector<FlightMilestone> milestones;  // in the order reached; may repeat
  MissionStatus status = MissionStatus::Uninitialized;
  std::string statusText;            // empty, or the final text of a terminating rule
  std::uint64_t activeIndex = 0;     // == waypoints.size() once the last one is done
  std::uint64_t reachedCount = 0;    // waypoint reports with status reached
  std::uint64_t timeoutCount = 0;    // waypoint reports with any other status
  bool returnToHomeStarted = false;
  std::int64_t stamp = 0;  // µs of the last waypoint change or of the start of the return home
  WaypointBehaviourParams waypointBehaviour;
  RtlBehaviourParams rtlBehaviour;
  std::optional<EventRule> terminatingRule;  // the rule that ended the run, once one fires
};

}  // namespace aerovant::msg
