#include "gui/screen_placement.hpp"

#include <imgui_internal.h>

namespace aerovant::gui {

void ScreenPlacement::next() {
  const ImVec2 screen = ImGui::GetMainViewport()->Size;
  const bool resized = placed_ && (screen.x != placedFor_.x || screen.y != placedFor_.y);
  placed_ = true;
  placedFor_ = screen;
  const ImGuiCond condition =
      resized ? ImGuiCond_Always : (first_ == FirstPlaced::Once ? ImGuiCond_Once : ImGuiCond_Appearing);
  const ScreenRect place = screenPlace(window_, screen.x, screen.y);
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), condition, ImVec2(0.0f, 0.0f));
  if (place.height > 0.0f) ImGui::SetNextWindowSize(ImVec2(place.width, place.height), condition);
}

void frontWhenAppearing() {
  if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

}  // namespace aerovant::gui
