/*
 * Checks the live-session timing helpers. pushDueSamples emits each sample on a 0.02 s grid that
 * the clock has reached and returns the index to resume from. queuedSampleIndex places a sample
 * number in a queue that may have dropped its oldest entries. periodElapsed tells whether a
 * throttle or refresh period has passed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/live_timing.hpp"

namespace aerovant::session {
namespace {

TEST(LiveTiming, HistorySamplesEveryFiftiethOfASecondTheClockHasReached) {
  struct Case {
    const char* name;
    std::uint64_t next;  // sample 6 is the one at 0.12 s
    float now;
    std::vector<float> pushed;
  };
  // A clock exactly on a sample's time pushes that sample. A clock just short of it pushes
  // nothing, and a negative clock pushes not even sample 0.
  const Case cases[] = {
      {"first update of a run", 0, 0.0f, {0.0f}},
      {"last at 0.10 s, clock at 0.17 s", 6, 0.17f, {0.12f, 0.14f, 0.16f}},
      {"clock exactly on a sample", 6, 0.12f, {0.12f}},
      {"less than a step", 6, 0.1199f, {}},
      {"clock not moved", 6, 0.10f, {}},
      {"clock before its start", 0, -0.01f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> pushed;
    const std::uint64_t next = pushDueSamples(c.next, c.now, [&](float t) { pushed.push_back(t); });
    // From index 6 with the clock at 0.17 s, samples 6 to 8 come out and 9 is returned, ready to
    // be passed to the next call.
    EXPECT_EQ(next, c.next + c.pushed.size());
    ASSERT_EQ(pushed.size(), c.pushed.size());
    for (std::size_t i = 0; i < pushed.size(); ++i) EXPECT_FLOAT_EQ(pushed[i], c.pushed[i]) << i;
    // No sample is ever ahead of the clock.
    for (float t : pushed) EXPECT_LE(t, c.now + kSampleTimeSlackS);
  }
}

TEST(LiveTiming, SampleTimesKeepToTheClockOverAWholeHistory) {
  // One update after 1600 s (a full live history) pushes every sample from 0 on, none twice,
  // none skipped, the last at 1600 s.
  std::vector<float> pushed;
  // 1600 s divided by 0.02 s is 80000 steps, and sample 0 makes 80001.
  EXPECT_EQ(pushDueSamples(0, 1600.0f, [&](float t) { pushed.push_back(t); }), 80001u);
  ASSERT_EQ(pushed.size(), 80001u);
  EXPECT_EQ(pushed.front(), 0.0f);
  EXPECT_EQ(pushed.back(), 1600.0f);
  for (std::size_t i : {5000u, 50000u, 80000u}) EXPECT_NEAR(pushed[i], i * 0.02, 1e-3) << i;
  for (std::size_t i = 1; i < pushed.size(); ++i) ASSERT_GT(pushed[i], pushed[i - 1]) << i;

  // Frame by frame at 60 frames a second the same samples come out.
  std::vector<float> framed;
  std::uint64_t next = 0;
  for (int frame = 0; frame <= 96000; ++frame) {
    next = pushDueSamples(next, static_cast<float>(frame / 60.0), [&](float t) { framed.push_back(t); });
  }
  // The 96001 small calls give the same floats as the single large call, so a sample's time
  // depends only on its index.
  EXPECT_EQ(framed, pushed);
}

TEST(LiveTiming, QueuedSampleIsFoundFromTheNewest) {
  struct Case {
    const char* name;
    std::uint64_t n, queued, held, index;
  };
  // The expected indices fit n minus the dropped count (queued − held), floored at 0. For example,
  // 7 − (12 − 10) = 5, while 1 − 2 is below zero and gives the oldest held sample, 0.
  const Case cases[] = {
      {"the newest", 9, 10, 10, 9},
      {"the oldest of a full queue", 0, 10, 10, 0},
      {"a queue that dropped its first samples", 7, 12, 10, 5},
      {"the oldest it still holds", 2, 12, 10, 0},
      {"dropped: the oldest held stands in", 1, 12, 10, 0},
      {"dropped long ago", 0, 5000, 2000, 0},
      {"a queue of one", 4, 5, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(queuedSampleIndex(c.n, c.queued, c.held), c.index);
  }
}

TEST(LiveTiming, ThrottleAndSceneRefreshPeriods) {
  EXPECT_FLOAT_EQ(kThrottlePeriodS, 0.0069444445f);
  EXPECT_FLOAT_EQ(kSceneRefreshPeriodS, 0.033333335f);
  struct Case {
    float last;
    float now;
    float period;
    bool elapsed;
  };
  // Reaching the period exactly counts as elapsed, while 1.0333 − 1.0 falls short of 0.033333335.
  const Case cases[] = {
      {0.0f, 0.0069444445f, kThrottlePeriodS, true},
      {0.0f, 0.005f, kThrottlePeriodS, false},  // 1/200 s
      {0.0f, 0.01f, kThrottlePeriodS, true},    // 1/100 s
      {-100.0f, 0.0f, kThrottlePeriodS, true},  // never raised
      {1.0f, 1.0333f, kSceneRefreshPeriodS, false},
      {1.0f, 1.0333334f, kSceneRefreshPeriodS, true},
      {-100.0f, 0.0f, kSceneRefreshPeriodS, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(periodElapsed(c.last, c.now, c.period), c.elapsed) << c.last << " -> " << c.now;
  }
}

}  // namespace
}  // namespace aerovant::session
