#pragma once

// What a replay holds of a recorded run: the telemetry history with one slot per replay sample,
// the mission's waypoint records, the commands sent during the run with their markers, and the
// run's duration. The state reader fills it; the replay session plays it back.

#include <cstdint>
#include <vector>

#include "msg/mission_progress.hpp"
#include "msg/simulation_command.hpp"
#include "telemetry/event_marker.hpp"
#include "telemetry/telemetry_history.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant::session {

// The mission's current waypoint after a seek to t (s): the count of leading records that
// carry an elapsed time and were reached by t.
void seekMissionProgress(msg::MissionProgress& progress, float t);

struct ReplayData {
  // Duration in µs of simulated time; the history gets `capacity` slots.
  ReplayData(std::int64_t durationUs, std::uint64_t capacity, bool prefill, float rateHz);

  // The sample of time t (s) at the replay rate; the run's end (and beyond) is its last slot.
  void sampleAt(TelemetrySnapshot& snapshot, SetpointSnapshot& setpoint, float t) const;
  // While playing: moves the current waypoint on by at most one, once it was reached or the
  // next one was assigned by t.
  void advanceMissionProgress(float t);
  // After a jump in time: the current waypoint recomputed from the start.
  void seekMissionProgress(float t);

  float rate = 0.0f;  // Hz
  TelemetryHistory history;
  msg::MissionProgress missionProgress;
  std::vector<EventMarker> markers;              // one per recorded command, made by the replay session
  std::vector<msg::SimulationCommand> commands;  // in file order
  float duration = 0.0f;                         // s
};

}  // namespace aerovant::session
