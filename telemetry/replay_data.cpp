#include "telemetry/replay_data.hpp"

namespace aerovant::session {

void seekMissionProgress(msg::MissionProgress& progress, float t) {
  const auto& records = progress.waypoints;
  std::uint64_t i = 0;
  // A record with an elapsed time but no reached time counts as not reached.
  while (i < records.size() && records[i].delta_time && records[i].time_reached &&
         static_cast<float>(*records[i].time_reached) <= t) {
    ++i;
  }
  progress.activeIndex = i;
}

ReplayData::ReplayData(std::int64_t durationUs, std::uint64_t capacity, bool prefill, float rateHz)
    : rate(rateHz), history(capacity, prefill), duration(static_cast<float>(static_cast<double>(durationUs) * 1e-6)) {}

void ReplayData::sampleAt(TelemetrySnapshot& snapshot, SetpointSnapshot& setpoint, float t) const {
  // The end of the run is the last slot, whatever the rounding of duration × rate in floats.
  if (t >= duration && history.capacity > 0) {
    history.sampleSlot(snapshot, setpoint, history.capacity - 1);
    return;
  }
  history.sampleAt(snapshot, setpoint, t, rate);
}

void ReplayData::advanceMissionProgress(float t) {
  const auto& records = missionProgress.waypoints;
  std::uint64_t& k = missionProgress.activeIndex;
  if (k >= records.size()) return;
  const double now = t;
  if (records[k].time_reached && now >= *records[k].time_reached) {
    ++k;
  } else if (k + 1 < records.size() && records[k + 1].time_assigned && now >= *records[k + 1].time_assigned) {
    ++k;
  }
}

void ReplayData::seekMissionProgress(float t) { session::seekMissionProgress(missionProgress, t); }

}  // namespace aerovant::session
