#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/frame_passes.hpp"

namespace aerovant::gui {
namespace {

// Keeps the thread busy for about that long.
void spin(std::chrono::milliseconds busy) {
  const double end = threadCpuSeconds() + std::chrono::duration<double>(busy).count();
  volatile unsigned sink = 0;
  while (threadCpuSeconds() < end) sink = sink + 1;
}

TEST(FramePasses, EachLapAddsTheTimeSinceThePreviousOneToItsPass) {
  FramePasses passes;
  passes.panels.cpuS = 99.0;  // left from an earlier frame: the clock starts the frame from zero
  FramePassClock clock(passes);
  spin(std::chrono::milliseconds(20));
  clock.lap(&FramePasses::scene);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // waiting costs wall time, not CPU
  clock.lap(&FramePasses::present);
  spin(std::chrono::milliseconds(10));
  clock.lap(&FramePasses::scene);

  EXPECT_GE(passes.scene.cpuS, 0.030);
  EXPECT_LT(passes.scene.cpuS, 0.5);
  EXPECT_GE(passes.scene.wallS, passes.scene.cpuS * 0.99);
  EXPECT_GE(passes.present.wallS, 0.030);
  EXPECT_LT(passes.present.cpuS, 0.015);
  EXPECT_EQ(passes.panels.cpuS, 0.0);
  EXPECT_EQ(passes.panels.wallS, 0.0);
  EXPECT_EQ(passes.session.cpuS, 0.0);
}

}  // namespace
}  // namespace aerovant::gui
