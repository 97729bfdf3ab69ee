#pragma once

// What a replay holds of a recorded run: the telemetry history with one slot per replay sample,
// the mission's waypoint records and the commands of the run. The state reader fills it; the
// replay session plays it back.

#include <cstdint>
#include <vector>

#include "msg/mission_progress.hpp"
#include "msg/simulation_command.hpp"
#include "telemetry/telemetry_history.hpp"

namespace aerovant::session {

struct ReplayData {
  // Duration in µs of simulated time; the history gets `capacity` slots.
  ReplayData(std::int64_t durationUs, std::uint64_t capacity, bool prefill, float rateHz);

  float rate = 0.0f;  // Hz
  TelemetryHistory history;
  msg::MissionProgress missionProgress;
  std::vector<msg::SimulationCommand> commands;  // in file order
  float duration = 0.0f;                         // s
};

}  // namespace aerovant::session
