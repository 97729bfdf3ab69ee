/*
 * Checks the pure rules behind the replay bar through tables of inputs and expected outputs. The
 * rules cover the fill fraction, one-second steps clamped to the run, the mapping from a click's x
 * position to a time, speed steps clamped to [0.1, 2.0], and the speed and time labels.
 */
#include <gtest/gtest.h>

#include "gui/panels/replay_bar/replay_bar_rules.hpp"

namespace aerovant::gui {
namespace {

TEST(ReplayBarRules, FillSeeksAndSteps) {
  // 3.2 / 60 gives 0.0533. A duration of zero or below gives 0 instead of dividing by it.
  EXPECT_NEAR(replayProgressFraction(3.2f, 60.0f), 0.0533f, 1e-4);
  EXPECT_EQ(replayProgressFraction(5.0f, 0.0f), 0.0f);
  EXPECT_EQ(replayProgressFraction(5.0f, -1.0f), 0.0f);

  struct Step {
    float t, duration, back, forward;
  };
  // Each step moves one second and is clamped to [0, duration]: stepping back from 0.5 gives 0,
  // and stepping forward from 59.6 gives 60.
  const Step steps[] = {
      {3.2f, 60.0f, 2.2f, 4.2f},
      {0.5f, 60.0f, 0.0f, 1.5f},
      {59.6f, 60.0f, 58.6f, 60.0f},
      {0.0f, 0.0f, 0.0f, 0.0f},
      {2.0f, -5.0f, 0.0f, 0.0f},  // no run to seek in
  };
  for (const Step& s : steps) {
    EXPECT_FLOAT_EQ(replayStepBack(s.t, s.duration), s.back) << s.t;
    EXPECT_FLOAT_EQ(replayStepForward(s.t, s.duration), s.forward) << s.t;
  }

  // A bar 400 px wide from x = 100.
  struct Click {
    float x, expected;
  };
  // The time is (x − left) / width × duration, clamped to the run: x = 400 gives 300 / 400 × 60 =
  // 45. Anything left of 100 gives 0, and anything right of 500 gives 60.
  const Click clicks[] = {{400.0f, 45.0f}, {100.0f, 0.0f}, {99.0f, 0.0f}, {20.0f, 0.0f}, {500.0f, 60.0f},
                          {900.0f, 60.0f}};
  for (const Click& c : clicks) EXPECT_FLOAT_EQ(replaySeekTimeAt(c.x, 100.0f, 400.0f, 60.0f), c.expected) << c.x;
  // A bar of zero width gives 0 instead of dividing by zero.
  EXPECT_EQ(replaySeekTimeAt(300.0f, 100.0f, 0.0f, 60.0f), 0.0f);
}

TEST(ReplayBarRules, SpeedsStayWithinTheirRangeAndTextsShowThem) {
  struct Speed {
    float v, slower, faster;
  };
  // Each step is 0.1, clamped to [0.1, 2.0]. Slower from 0.15 stops at 0.1, and faster from 1.95
  // stops at 2.0. From 3.0, slower gives 2.9, while faster is clamped down to 2.0.
  const Speed speeds[] = {
      {1.0f, 0.9f, 1.1f}, {0.15f, 0.1f, 0.25f}, {0.1f, 0.1f, 0.2f}, {0.2f, 0.1f, 0.3f},
      {1.95f, 1.85f, 2.0f}, {2.0f, 1.9f, 2.0f}, {3.0f, 2.9f, 2.0f},
  };
  for (const Speed& s : speeds) {
    EXPECT_NEAR(replaySlowerSpeed(s.v), s.slower, 1e-6) << s.v;
    EXPECT_NEAR(replayFasterSpeed(s.v), s.faster, 1e-6) << s.v;
  }
  EXPECT_EQ(replaySpeedLabel(1.0f), "1.0x");
  EXPECT_EQ(replaySpeedLabel(0.1f), "0.1x");
  EXPECT_EQ(replaySpeedLabel(2.0f), "2.0x");
  // 1.2 stepped up by 0.1 is labelled with one decimal as "1.3x".
  EXPECT_EQ(replaySpeedLabel(replayFasterSpeed(1.2f)), "1.3x");
  EXPECT_EQ(replayTimeText(3.2f, 60.0f), "Time [s]: 3.20 / 60.00");
  EXPECT_EQ(replayTimeText(0.0f, 26.4f), "Time [s]: 0.00 / 26.40");
}

}  // namespace
}  // namespace aerovant::gui
