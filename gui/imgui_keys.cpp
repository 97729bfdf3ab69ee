#include "gui/imgui_keys.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace aerovant::gui {

bool imguiCanTakePress(int key) {
  if (key != GLFW_KEY_ESCAPE) return true;
  const ImGuiContext* g = ImGui::GetCurrentContext();
  return g == nullptr || g->OpenPopupStack.empty() || g->OpenPopupStack.back().Window != nullptr;
}

void FrameKeyJudge::frameBegun() {
  ImGuiIO& io = ImGui::GetIO();
  if (io.NavActive && io.NavVisible) io.WantCaptureKeyboard = true;
  // A menu or pop-up opened with a click has the navigation without showing its cursor: an arrow
  // moves in it, or to the next menu of the bar.
  const ImGuiWindow* nav = ImGui::GetCurrentContext()->NavWindow;
  popupNavigates_ = nav != nullptr && (nav->Flags & ImGuiWindowFlags_Popup) != 0 &&
                    (nav->Flags & ImGuiWindowFlags_NoNavInputs) == 0;
}

bool FrameKeyJudge::acts(int key) const {
  if (ImGui::GetIO().WantCaptureKeyboard) return false;
  const bool arrow = key == GLFW_KEY_LEFT || key == GLFW_KEY_RIGHT || key == GLFW_KEY_UP || key == GLFW_KEY_DOWN;
  if (arrow && popupNavigates_) return false;
  if (key != GLFW_KEY_TAB) return true;
  // Tab's request scores the tab stops (fields) during the frame; the one found takes the keyboard
  // in the next frame.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return !(g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0 &&
           (g.NavMoveResultLocal.ID != 0 || g.NavTabbingResultFirst.ID != 0));
}

}  // namespace aerovant::gui
