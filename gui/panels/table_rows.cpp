#include "gui/panels/table_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace aerovant::gui {

namespace {

// The window in which the table of that id scrolls its rows, if it was drawn with one.
ImGuiWindow* rowsView(const char* tableId) {
  const ImGuiTable* table = ImGui::TableFindByID(ImGui::GetID(tableId));
  if (table == nullptr || table->InnerWindow == nullptr || table->InnerWindow == table->OuterWindow) return nullptr;
  return table->InnerWindow;
}

}  // namespace

float tableRowPitch() { return ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().CellPadding.y; }

float wholeRowsHeight(float room, bool sideways, int leastRows) {
  const float pitch = tableRowPitch();
  const float bar = sideways ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  const float rows = std::max(std::floor((room - bar) / pitch + 0.01f), 1.0f + static_cast<float>(leastRows));
  return rows * pitch + bar;
}

void scrollByWholeRows(const char* tableId) {
  ImGuiWindow* view = rowsView(tableId);
  // A wheel notch asks for a scroll that puts its target at the view's top.
  if (view == nullptr || view->ScrollTarget.y == FLT_MAX || view->ScrollTargetCenterRatio.y != 0.0f) return;
  const float pitch = tableRowPitch();
  const float rows = (view->ScrollTarget.y - view->Scroll.y) / pitch;
  if (rows == 0.0f) return;
  const float whole = rows > 0.0f ? std::max(std::round(rows), 1.0f) : std::min(std::round(rows), -1.0f);
  ImGui::SetScrollY(view, (std::round(view->Scroll.y / pitch) + whole) * pitch);
}

bool scrolledSideways(const char* tableId) {
  const ImGuiWindow* view = rowsView(tableId);
  return view != nullptr && view->ScrollbarX;
}

}  // namespace aerovant::gui
