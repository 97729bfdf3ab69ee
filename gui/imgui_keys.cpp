#include "gui/imgui_keys.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace aerovant::gui {

namespace {

ImGuiDir arrowDirection(int key) {
  switch (key) {
    case GLFW_KEY_LEFT:
      return ImGuiDir_Left;
    case GLFW_KEY_RIGHT:
      return ImGuiDir_Right;
    case GLFW_KEY_UP:
      return ImGuiDir_Up;
    case GLFW_KEY_DOWN:
      return ImGuiDir_Down;
    default:
      return ImGuiDir_None;
  }
}

// Whether the navigation is between two places: an arrow that left a menu for the bar is carried
// on in the next frame, and a menu closed by a click on its entry keeps the navigation for up to two
// frames before ImGui gives it back to a window; an arrow read meanwhile would be lost or would move
// along the bar.
bool navigationSettling(const ImGuiContext& g) {
  if (g.NavMoveForwardToNextFrame) return true;
  const ImGuiWindow* nav = g.NavWindow;
  if (nav == nullptr || (nav->Flags & ImGuiWindowFlags_Popup) == 0) return false;
  for (const ImGuiPopupData& popup : g.OpenPopupStack) {
    if (popup.Window == nav) return false;
  }
  return true;
}

}  // namespace

bool imguiCanTakePress(int key) {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr) return true;
  if (arrowDirection(key) != ImGuiDir_None) return !navigationSettling(*g);
  if (key != GLFW_KEY_ESCAPE) return true;
  return g->OpenPopupStack.empty() || g->OpenPopupStack.back().Window != nullptr;
}

void FrameKeyJudge::frameBegun() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.NavActive && io.NavVisible) io.WantCaptureKeyboard = true;
  // The new frame has read the keys: a move request made from an arrow of this frame (not one carried
  // on from the frame before) is ImGui's, and goes from the item the navigation is on, if any.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const bool fromKey = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Forwarded) == 0;
  navigationMove_ = fromKey ? g.NavMoveDir : ImGuiDir_None;
  navigationHadItem_ = g.NavId != 0;
  // A window without items to move between scrolls with the arrows instead, where it can.
  const ImGuiWindow* nav = g.NavWindow;
  const bool sideways = g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right;
  navigationScrolled_ = nav != nullptr && nav->DC.NavLayersActiveMask == 0 && nav->DC.NavHasScroll &&
                        (sideways ? nav->ScrollMax.x : nav->ScrollMax.y) > 0.0f;
}

bool FrameKeyJudge::acts(int key) const {
  if (ImGui::GetIO().WantCaptureKeyboard) return false;
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  if (const ImGuiDir direction = arrowDirection(key); direction != ImGuiDir_None) {
    if (navigationMove_ != direction) return true;
    // Taken unless the navigation found nothing to do with it: no item to show its cursor on, no
    // item to move to, no menu carrying it on or opened or closed by it (which ends the request).
    const bool found = g.NavMoveResultLocal.ID != 0 || g.NavMoveResultOther.ID != 0 ||
                       g.NavMoveResultLocalVisible.ID != 0 || g.NavInitResultId != 0;
    const bool menuTookIt = g.NavMoveForwardToNextFrame || !g.NavMoveSubmitted;
    return !(navigationHadItem_ || navigationScrolled_ || found || menuTookIt);
  }
  if (key != GLFW_KEY_TAB) return true;
  // Tab's request scores the tab stops (fields) during the frame; the one found takes the keyboard
  // in the next frame.
  return !(g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0 &&
           (g.NavMoveResultLocal.ID != 0 || g.NavTabbingResultFirst.ID != 0));
}

}  // namespace aerovant::gui
