#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/tick_gate.hpp"
#include "core/units.hpp"

namespace aerovant {
namespace {

TEST(Units, RatePeriodIsTruncatedTowardZero) {
  struct Case {
    std::uint64_t rateHz;
    std::int32_t periodUs;
    double periodS;
  };
  const Case cases[] = {{300, 3333, 1.0 / 300}, {150, 6666, 1.0 / 150}, {500, 2000, 0.002},
                        {7, 142857, 1.0 / 7},   {1, 1000000, 1.0},      {1000, 1000, 0.001},
                        // No period is infinite: a rate of 0 counts as the configuration's least, 1 Hz.
                        {0, 1000000, 1.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ratePeriodUs(c.rateHz), c.periodUs) << c.rateHz;
    EXPECT_EQ(ratePeriodS(c.rateHz), c.periodS) << c.rateHz;
  }
  // Truncated, not rounded, for every rate a configuration can hold.
  for (std::uint64_t rate = 1; rate <= 1000; ++rate) {
    EXPECT_EQ(ratePeriodUs(rate), static_cast<std::int32_t>(1000000 / rate)) << rate;
  }
}

TEST(Units, AngleFactorsAndTheNeverStamp) {
  EXPECT_EQ(kRadToDeg, 57.29577951308232);
  EXPECT_EQ(kDegToRad, 0.017453292519943295);
  EXPECT_NEAR(kRadToDeg * kDegToRad, 1.0, 1e-15);
  EXPECT_EQ(kEulerRadToDeg, 57.29578f);
  // Every clock-driven node steps at the clock's first tick, whatever its rate.
  EXPECT_LE(0 - kNeverUs, 1000000);
  EXPECT_GE(0 - kNeverUs, ratePeriodUs(1));
}

std::vector<std::int64_t> claimedTicks(TickGate& gate, std::int64_t stepUs, int ticks) {
  std::vector<std::int64_t> claimed;
  for (int i = 0; i < ticks; ++i) {
    if (gate.tryClaim(i * stepUs)) claimed.push_back(i * stepUs);
  }
  return claimed;
}

TEST(TickGate, StepsOncePerElapsedPeriodOnTheClock) {
  struct Case {
    std::uint64_t rateHz;
    std::int64_t clockStepUs;
    int ticks;
    std::vector<std::int64_t> claimed;
  };
  const std::vector<Case> cases = {
      // The default 667 µs clock: 300 Hz every fifth tick, 500 Hz every third, 150 Hz every tenth.
      {300, 667, 16, {0, 3335, 6670, 10005}},
      {500, 667, 10, {0, 2001, 4002, 6003}},
      {150, 667, 21, {0, 6670, 13340}},
      // A clock as fast as the node: every tick.
      {1000, 1000, 4, {0, 1000, 2000, 3000}},
      // A clock slower than the node: still every tick, never twice for one.
      {500, 5000, 3, {0, 5000, 10000}},
  };
  for (const auto& c : cases) {
    TickGate gate(c.rateHz);
    EXPECT_EQ(claimedTicks(gate, c.clockStepUs, c.ticks), c.claimed) << c.rateHz;
    EXPECT_EQ(gate.lastStepUs(), c.claimed.back());
    EXPECT_EQ(gate.periodUs(), ratePeriodUs(c.rateHz));
    EXPECT_EQ(gate.periodS(), ratePeriodS(c.rateHz));
  }
}

TEST(TickGate, AClaimedTickHoldsTheGateBeforeTheStepRuns) {
  TickGate gate(500);
  EXPECT_EQ(gate.lastStepUs(), kNeverUs);
  ASSERT_TRUE(gate.tryClaim(0));
  // The step of tick 0 has not run (it may wait on a worker); the next ticks stay shut.
  EXPECT_FALSE(gate.tryClaim(0));
  EXPECT_FALSE(gate.tryClaim(667));
  EXPECT_FALSE(gate.tryClaim(1334));
  EXPECT_TRUE(gate.tryClaim(2001));
  // A tick older than the claimed one never steps.
  EXPECT_FALSE(gate.tryClaim(1));
  EXPECT_EQ(gate.lastStepUs(), 2001);
}

TEST(ConcurrencyTickGate, OneTickIsClaimedOnceWhateverTheThreads) {
  // Several threads offering the same ticks at once: no two claims closer than a period.
  constexpr int kThreads = 4;
  constexpr int kTicks = 3000;
  TickGate gate(300);
  std::vector<std::vector<std::int64_t>> claimed(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&gate, &claimed, t] {
      for (int i = 0; i < kTicks; ++i) {
        if (gate.tryClaim(i * 667LL)) claimed[t].push_back(i * 667LL);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<std::int64_t> all;
  for (const auto& c : claimed) all.insert(all.end(), c.begin(), c.end());
  std::sort(all.begin(), all.end());
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(all[i] - all[i - 1], 3333) << all[i];
  }
}

}  // namespace
}  // namespace aerovant
