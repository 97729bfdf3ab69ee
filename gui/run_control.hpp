#pragma once

// Rules of the run controls, apart from the window: when a pending session request has taken
// effect, and the speed one key press asks for.

#include <optional>

#include "gui/gui_context.hpp"
#include "session/session_run_state.hpp"

namespace aerovant::gui {

// True when the run state shows the effect the request waits for, so the frame loop clears it.
// A stopped run settles every run request: it will never pause, resume or run again. The replay
// load waits for the loader, not for a run state, and never settles here.
bool requestSettled(SessionRequest request, session::SessionRunState state);

// Speed steps of the arrow keys.
inline constexpr float kSpeedStep = 0.1f;

// The speed after one step from `current` (single precision, never snapped to a multiple of the
// step); none when it would leave 0.1 .. 2.0, so both ends stay reachable.
std::optional<float> steppedSpeed(float current, float step);

}  // namespace aerovant::gui
