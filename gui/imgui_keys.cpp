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

bool keyKeptByImGui(int key) {
  const ImGuiIO& io = ImGui::GetIO();
  // Keyboard navigation takes the keys only once its cursor shows (capture by focus is off).
  if (io.WantCaptureKeyboard || (io.NavActive && io.NavVisible)) return true;
  if (key != GLFW_KEY_TAB) return false;
  // Tab's request scores the tab stops (fields) during the frame; the one found takes the keyboard
  // in the next frame.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0 &&
         (g.NavMoveResultLocal.ID != 0 || g.NavTabbingResultFirst.ID != 0);
}

}  // namespace aerovant::gui
