#pragma once

// The live session's clocks, all in seconds of simulated time as single-precision floats: one
// history sample per 0.02 s, the throttled topics let through once per 1/144 s, the scene
// refreshed once per 1/30 s.

#include <cstdint>

namespace aerovant::session {

inline constexpr float kLiveSamplePeriodS = 0.02f;
inline constexpr float kThrottlePeriodS = 1.0f / 144.0f;      // 0.0069444445
inline constexpr float kSceneRefreshPeriodS = 1.0f / 30.0f;   // 0.033333335
inline constexpr std::uint64_t kLiveHistoryCapacity = 80000;  // 1600 s of samples
// Samples taken on the simulation thread and not yet moved into the history by a frame: room for
// 40 s of simulated time between two frames.
inline constexpr std::uint64_t kSampleQueueCapacity = 2000;
// Slack for comparing a sample's time with the clock's.
inline constexpr float kSampleTimeSlackS = 1e-5f;

// True when at least `periodS` has passed from `lastS` to `nowS`.
constexpr bool periodElapsed(float lastS, float nowS, float periodS) { return nowS - lastS >= periodS; }

// The time of history sample n (the first, at 0, is sample 0): n × 0.02 s worked out in double
// precision, so that the sample times keep to the clock over a long run. (Adding 0.02 to a float
// again and again falls behind: after 1600 s the samples would be almost a second apart from
// where their count puts them.)
inline float liveSampleTime(std::uint64_t n) {
  return static_cast<float>(static_cast<double>(n) * static_cast<double>(kLiveSamplePeriodS));
}

// The history samples due once the clock reads `nowS`, starting with sample `next`: every sample
// whose time the clock has reached (within the slack). Calls `push(time)` for each, in order, and
// returns the number of the next sample to push.
template <typename Push>
std::uint64_t pushDueSamples(std::uint64_t next, float nowS, Push&& push) {
  while (liveSampleTime(next) <= nowS + kSampleTimeSlackS) {
    push(liveSampleTime(next));
    ++next;
  }
  return next;
}

// Where sample n is in a queue whose newest sample is sample `queued` - 1 and which holds the newest
// `held` samples (logical index, 0 the oldest held). A sample the queue has already dropped is
// stood in for by the oldest it holds.
constexpr std::uint64_t queuedSampleIndex(std::uint64_t n, std::uint64_t queued, std::uint64_t held) {
  const std::uint64_t back = queued - n;  // 1 for the newest
  return back <= held ? held - back : 0;
}

}  // namespace aerovant::session
