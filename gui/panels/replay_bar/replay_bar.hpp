#pragma once

// The pieces of the simulation panels that float over the scene: the replay bar that plays,
// pauses, seeks and changes the speed of a replay, the loading window shown while a recorded run
// is read, and the pulsing run-state badge under the menu bar. Each decides from the GUI context
// and its session whether it shows this frame.

#include <optional>
#include <utility>

#include <imgui.h>

#include "gui/cached_text.hpp"
#include "gui/screen_placement.hpp"
#include "session/session_run_state.hpp"

namespace aerovant::gui {

struct GUIContext;

// Clocks of the spinner and the badge's pulse, kept for the whole program across frames.
struct OverlayClocks {
  float spinnerAngle = 0.0f;    // rad
  float badgePulseTime = 0.0f;  // s
};
OverlayClocks& overlayClocks();

// The badge of a session: its text and base colour (alpha 1); none for an idle live session.
struct RunStateBadge {
  const char* text;
  ImVec4 colour;
};
std::optional<RunStateBadge> runStateBadge(bool replay, session::SessionRunState state);

// What the replay bar keeps from frame to frame: its place, and its time text by the time and the
// duration it shows.
struct ReplayBarState {
  ScreenPlacement placement{ScreenWindow::ReplayBar};
  CachedText<std::pair<float, float>> timeText;
};

// While a replay is shown and the bar is switched on; buttons `buttonWidth` wide.
void drawReplayBar(GUIContext& context, float buttonWidth, ReplayBarState& bar);
// While the frame loop waits for the replay loader.
void drawLoadingOverlay(GUIContext& context);
// For a replay, and for a live session once it left idle.
void drawRunStateBadge(GUIContext& context);

}  // namespace aerovant::gui
