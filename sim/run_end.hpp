#pragma once

#include <optional>

#include "msg/enums.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::sim {

class DroneSimulator;

// How the simulator's finished run ended, for its summary: its reports, end status, final time and
// whether its recordings were written in full and its vehicle state stayed finite; the milestone of the rule that ended it comes from
// the mission progress its caller received. The headless run and the live session both ask here.
RunEnd runEndOf(const DroneSimulator& simulator, std::optional<msg::FlightMilestone> milestoneTrigger);

}  // namespace aerovant::sim
