/*
 * Arithmetic and formatting behind the replay bar's controls, with no ImGui or session state;
 * every seek time it returns passes through clampToRun.
 */
#include "gui/panels/replay_bar/replay_bar_rules.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace aerovant::gui {

namespace {

// Clamped into [0, duration]; a duration below 0 gives 0.
float clampToRun(float timeS, float durationS) { return std::clamp(timeS, 0.0f, std::max(durationS, 0.0f)); }

}  // namespace

float replayProgressFraction(float timeS, float durationS) { return durationS > 0.0f ? timeS / durationS : 0.0f; }

float replaySeekTimeAt(float mouseX, float barLeft, float barWidth, float durationS) {
  // The negated test also catches a NaN width, returning 0 rather than dividing by it.
  if (!(barWidth > 0.0f)) return 0.0f;
  return clampToRun((mouseX - barLeft) / barWidth * durationS, durationS);
}

// At 0.4 s a step back gives -0.6, clamped to 0.
float replayStepBack(float timeS, float durationS) { return clampToRun(timeS - kReplayStepS, durationS); }

float replayStepForward(float timeS, float durationS) { return clampToRun(timeS + kReplayStepS, durationS); }

float replaySlowerSpeed(float speed) {
  const float next = speed - 0.1f;
  // Pinned at the minimum: 0.15 gives 0.05, returned as 0.1. Likewise 1.95 gives 2.05 below,
  // capped to 2.
  return next <= kMinReplaySpeed ? kMinReplaySpeed : next;
}

float replayFasterSpeed(float speed) {
  const float next = speed + 0.1f;
  return next > kMaxReplaySpeed ? kMaxReplaySpeed : next;
}

std::string replaySpeedLabel(float speed) { return fmt::format("{:.1f}x", speed); }

std::string replayTimeText(float timeS, float durationS) {
  return fmt::format("Time [s]: {:.2f} / {:.2f}", timeS, durationS);
}

}  // namespace aerovant::gui
