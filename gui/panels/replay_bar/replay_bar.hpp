#pragma once

// The pieces of the simulation panels that float over the scene: the replay bar that plays,
// pauses, seeks and changes the speed of a replay, the loading window shown while a recorded run
// is read, and the pulsing run-state badge under the menu bar. Each decides from the GUI context
// and its session whether it shows this frame.

#include <optional>

#include <imgui.h>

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

// While a replay is shown and the bar is switched on; buttons `buttonWidth` wide.
void drawReplayBar(GUIContext& context, float buttonWidth, ScreenPlacement& placement);
// While the frame loop waits for the replay loader.
void drawLoadingOverlay(GUIContext& context);
// For a replay, and for a live session once it left idle.
void drawRunStateBadge(GUIContext& context);

}  // namespace aerovant::gui
