/*
 * Gathers a finished simulator's report, end status, final time, whether recording succeeded and
 * whether its state stayed finite into one RunEnd, together with the milestone the caller passes
 * in.
 */
#include "sim/run_end.hpp"

#include "sim/drone_simulator.hpp"

namespace aerovant::sim {

RunEnd runEndOf(const DroneSimulator& simulator, std::optional<msg::FlightMilestone> milestoneTrigger) {
  RunEnd end;
  end.report = simulator.getReport();
  end.endStatus = simulator.getEndStatus();
  end.finalSimTimeUs = simulator.getFinalSimTime();
  end.milestoneTrigger = milestoneTrigger;
  end.recordingsComplete = !simulator.recordingFailed();
  end.stateFinite = !simulator.plantDiverged();
  return end;
}

}  // namespace aerovant::sim
