#pragma once

// How many samples a replay keeps of a recorded run and how far apart: about 100 000 points per
// channel, never more often than 50 Hz, and a run too long for 10 Hz is refused.

#include <cstdint>
#include <string>

#include "config/result.hpp"

namespace aerovant::session {

inline constexpr double kReplayPointsPerChannel = 100000.0;
inline constexpr float kMinReplayRateHz = 10.0f;
inline constexpr float kMaxReplayRateHz = 50.0f;

struct ReplayPlan {
  double durationS = 0.0;
  float rateHz = 0.0f;
  std::uint64_t slotCount = 0;  // ⌊rate × duration⌋ + 1
};

// The plan for a run of the given simulated duration, or the refusal text shown to the user.
Result<ReplayPlan> planReplay(std::int64_t runtimeUs);

// Value i of the replay's time channel: i × duration / slot count, in seconds.
float replayTimeAt(std::uint64_t i, std::uint64_t slotCount, double durationS);

}  // namespace aerovant::session
