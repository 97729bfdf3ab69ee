/*
 * Gathers the base font's size, the content scale, the style's paddings and spacings, and the
 * columns that show into a screen layout, then hands windows their places from it. ScreenPlacement
 * remembers the last place it gave, so that a window is forced back only when that place changes.
 */
#include "gui/screen_placement.hpp"

#include <imgui_internal.h>

#include "gfx/window.hpp"
#include "gui/gui_context.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

ScreenLayout currentScreenLayout(const GUIContext& context) {
  const ImGuiIO& io = ImGui::GetIO();
  const ImGuiStyle& style = ImGui::GetStyle();
  // The base font's size, whatever font is pushed now.
  const ImFont* base = io.FontDefault != nullptr ? io.FontDefault
                                                 : (io.Fonts->Fonts.empty() ? nullptr : io.Fonts->Fonts[0]);
  ScreenMetrics metrics;
  // With no font loaded at all, the size of the font pushed now stands in.
  metrics.fontSize = base != nullptr ? base->FontSize : ImGui::GetFontSize();
  metrics.contentScale = context.window != nullptr ? context.window->getContentScale() : 1.0f;
  metrics.windowPaddingX = style.WindowPadding.x;
  metrics.windowPaddingY = style.WindowPadding.y;
  metrics.framePaddingX = style.FramePadding.x;
  metrics.framePaddingY = style.FramePadding.y;
  metrics.itemSpacingX = style.ItemSpacing.x;
  metrics.itemSpacingY = style.ItemSpacing.y;

  ScreenShows shows;
  const session::VisualizerSession* session = context.session;
  const bool replay = session != nullptr && session->isReplay();
  // The sensor status shows in any replay, and in a live run unless it is idle.
  shows.sensorStatus = replay || (session != nullptr && session->getRunState() != session::SessionRunState::Idle);
  shows.overview = context.showOverview;
  shows.replayBar = replay && context.showReplayBar;
  const ImVec2 screen = ImGui::GetMainViewport()->Size;
  return screenLayout(screen.x, screen.y, metrics, shows);
}

void ScreenPlacement::next(const GUIContext& context) {
  const ScreenRect place = currentScreenLayout(context).place(window_);
  // The first call never counts as moved, so it takes the condition chosen from first_.
  const bool moved = placed_ && !(place == placedAt_);
  placed_ = true;
  placedAt_ = place;
  const ImGuiCond condition =
      moved ? ImGuiCond_Always : (first_ == FirstPlaced::Once ? ImGuiCond_Once : ImGuiCond_Appearing);
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), condition, ImVec2(0.0f, 0.0f));
  // A zero height leaves the window's size to the window itself.
  if (place.height > 0.0f) ImGui::SetNextWindowSize(ImVec2(place.width, place.height), condition);
}

void frontWhenAppearing() {
  if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

}  // namespace aerovant::gui
