#include <gtest/gtest.h>

#include <optional>

#include "gui/run_control.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;

TEST(RunControl, RequestsClearWhenTheRunStateShowsTheirEffect) {
  constexpr SessionRunState kIdle = SessionRunState::Idle;
  constexpr SessionRunState kPaused = SessionRunState::Paused;
  constexpr SessionRunState kRunning = SessionRunState::Running;
  constexpr SessionRunState kStopped = SessionRunState::Stopped;
  struct Case {
    SessionRequest request;
    bool idle, paused, running, stopped;  // settled in each state
  };
  const Case cases[] = {
      {SessionRequest::None, true, true, true, true},
      {SessionRequest::Start, false, false, true, true},
      {SessionRequest::Pause, false, true, false, true},
      {SessionRequest::Resume, false, false, true, true},
      {SessionRequest::Stop, false, false, false, true},
      {SessionRequest::Reset, false, false, false, true},
      // Waits for the replay loader, whatever the run does.
      {SessionRequest::LoadReplay, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.request));
    EXPECT_EQ(requestSettled(c.request, kIdle), c.idle);
    EXPECT_EQ(requestSettled(c.request, kPaused), c.paused);
    EXPECT_EQ(requestSettled(c.request, kRunning), c.running);
    EXPECT_EQ(requestSettled(c.request, kStopped), c.stopped);
  }
}

TEST(RunControl, ArrowKeysStepTheSpeedWithinItsRange) {
  struct Case {
    float current;
    float step;
    std::optional<float> next;
  };
  const Case cases[] = {
      {1.0f, kSpeedStep, 1.1f},
      {1.0f, -kSpeedStep, 0.9f},
      {1.9f, kSpeedStep, 1.9f + 0.1f},  // 2.0 itself is reachable
      {2.0f, kSpeedStep, std::nullopt},
      {0.2f, -kSpeedStep, 0.2f - 0.1f},  // and so is 0.1
      {0.1f, -kSpeedStep, std::nullopt},
      {0.1f, kSpeedStep, 0.2f},
      {2.0f, -kSpeedStep, 1.9f},
      // A speed the panel set between the steps is not snapped.
      {1.25f, kSpeedStep, 1.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.current << " + " << c.step);
    const std::optional<float> next = steppedSpeed(c.current, c.step);
    ASSERT_EQ(next.has_value(), c.next.has_value());
    if (next) {
      EXPECT_EQ(*next, *c.next);
    }
  }

  // Nine presses of LEFT from 1.0 end at 0.1 (0.099999927 in single-precision steps), the tenth does
  // nothing; from there nineteen presses of RIGHT end at 2.0 (2.00000024) and the next does nothing.
  float speed = 1.0f;
  int presses = 0;
  while (const auto next = steppedSpeed(speed, -kSpeedStep)) {
    speed = *next;
    ++presses;
  }
  EXPECT_EQ(presses, 9);
  EXPECT_NEAR(speed, 0.1f, 1e-6f);
  presses = 0;
  while (const auto next = steppedSpeed(speed, kSpeedStep)) {
    speed = *next;
    ++presses;
  }
  EXPECT_EQ(presses, 19);
  EXPECT_NEAR(speed, 2.0f, 1e-5f);
}

}  // namespace
}  // namespace aerovant::gui
