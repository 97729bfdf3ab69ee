/*
 * Works out how densely a recorded run is resampled for replay and what time each sample stands
 * for. The run's length in seconds sets a rate that is capped at the maximum, and too low a rate
 * refuses the run. The rate and the length give the slot count, and replayTimeAt spreads those
 * slots evenly over the length.
 */
#include "session/replay_plan.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/metadata.hpp"

namespace aerovant::session {

Result<ReplayPlan> planReplay(std::int64_t runtimeUs) {
  ReplayPlan plan;
  plan.durationS = static_cast<double>(runtimeUs) * 1e-6;
  // Checked before the rate: a negative length would also fall under the minimum rate, but this
  // way it gets its own message about a damaged summary.
  if (plan.durationS < 0.0) {
    spdlog::warn("[ReplayLoader] Recorded simulation time of {} seconds is negative. Rejecting replay session",
                 plan.durationS);
    return Result<ReplayPlan>::failure(
        fmt::format("Recorded simulation time ({} s) is negative: the run's summary is damaged", plan.durationS));
  }
  // A run of no time gets an infinite rate here, which the cap turns into one sample at 50 Hz.
  const auto rate = static_cast<float>(kReplayPointsPerChannel / plan.durationS);
  if (rate < kMinReplayRateHz) {
    spdlog::warn(
        "[ReplayLoader] Simulation time ({} seconds), with established max 100 000 points per line, would lead to "
        "replay rate inferior to 10Hz. Rejecting replay session",
        plan.durationS);
    return Result<ReplayPlan>::failure(
        fmt::format("Simulation time ({} s) exceeds memory constraints for smooth data replay, as of version {}",
                    plan.durationS, kConfigVersion));
  }
  plan.rateHz = std::min(rate, kMaxReplayRateHz);
  // Example: a 1000 s run gives 100 Hz, which is capped to 50, so ⌊50 × 1000⌋ + 1 = 50 001 slots.
  // A 20 000 s run gives 5 Hz and is refused above.
  plan.slotCount = static_cast<std::uint64_t>(static_cast<double>(plan.rateHz) * plan.durationS) + 1;
  return plan;
}

float replayTimeAt(std::uint64_t i, std::uint64_t slotCount, double durationS) {
  // The step is duration / slotCount, not 1 / rate. For 1000 s and 50 001 slots, the last slot (i
  // = 50 000) falls at about 999.98 s, just short of the end.
  return static_cast<float>(static_cast<double>(i) * (durationS / static_cast<double>(slotCount)));
}

}  // namespace aerovant::session
