#pragma once

// What the replay bar's controls ask of a replay: the bar's filled fraction, the times its
// clicks and buttons seek to, the speeds its buttons request and the texts it shows.

#include <string>

namespace aerovant::gui {

inline constexpr float kMinReplaySpeed = 0.1f;
inline constexpr float kMaxReplaySpeed = 2.0f;
inline constexpr float kReplayStepS = 1.0f;

// t / duration; an empty bar for a duration of 0 or less.
float replayProgressFraction(float timeS, float durationS);
// The time under a click at mouseX on a bar starting at barLeft, clamped to [0, duration].
float replaySeekTimeAt(float mouseX, float barLeft, float barWidth, float durationS);
// One second back or forward, clamped to [0, duration].
float replayStepBack(float timeS, float durationS);
float replayStepForward(float timeS, float durationS);
// A tenth slower, not below 0.1; a tenth faster, not above 2.
float replaySlowerSpeed(float speed);
float replayFasterSpeed(float speed);

std::string replaySpeedLabel(float speed);                 // "1.0x"
std::string replayTimeText(float timeS, float durationS);  // "Time [s]: 3.20 / 60.00"

}  // namespace aerovant::gui
