#pragma once

// Checks that what a window shows reads whole, on ImGui's own records of a frame: tabs as wide as
// their labels, table headers as narrow as their columns, content inside a window's edge, and the
// place of a frame drawn in a colour of its own.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gui/imgui_driver.hpp"

namespace aerovant::testing {

// Whether the rectangle overlaps the window.
inline bool overlapsWindow(const ImRect& rect, const ImGuiWindow* window) {
  return rect.Overlaps(
      ImRect(window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
}

// The tabs drawn in the window this frame that are narrower than their label with the tab's
// padding: ImGui shortens a tab's label to what its width holds.
inline std::vector<std::string> tabsNarrowerThanTheirLabels(const char* windowName) {
  const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  std::vector<std::string> narrow;
  if (window == nullptr) return narrow;
  const int frame = GImGui->FrameCount;
  for (int i = 0; i < GImGui->TabBars.GetMapSize(); ++i) {
    const ImGuiTabBar* bar = GImGui->TabBars.TryGetMapData(i);
    if (bar == nullptr || bar->CurrFrameVisible != frame || !overlapsWindow(bar->BarRect, window)) continue;
    for (const ImGuiTabItem& tab : bar->Tabs) {
      if (tab.LastFrameVisible != frame) continue;
      const char* label = bar->GetTabName(&tab);
      const float least = ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * bar->FramePadding.x;
      if (tab.Width < least - 0.5f) narrow.push_back(std::string(label) + " (" + std::to_string(tab.Width) + " px)");
    }
  }
  return narrow;
}

// The column headers of the tables drawn this frame in the window and the windows inside it that
// are wider than their column's content width.
inline std::vector<std::string> headersWiderThanTheirColumns(const std::string& windowName) {
  std::vector<std::string> wide;
  for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
    ImGuiTable* table = GImGui->Tables.TryGetMapData(i);
    if (table == nullptr || table->LastFrameActive != GImGui->FrameCount) continue;
    if (std::string(table->OuterWindow->Name).rfind(windowName, 0) != 0) continue;
    for (int c = 0; c < table->ColumnsCount; ++c) {
      const char* header = ImGui::TableGetColumnName(table, c);
      if (header == nullptr || header[0] == '\0') continue;
      const ImGuiTableColumn& column = table->Columns[c];
      const float width = ImGui::CalcTextSize(header, nullptr, true).x;
      if (width > column.WorkMaxX - column.WorkMinX + 0.5f) {
        wide.push_back(std::string(header) + " (" + std::to_string(width) + " px in " +
                       std::to_string(column.WorkMaxX - column.WorkMinX) + ")");
      }
    }
  }
  return wide;
}

// The windows, the named one and those inside it, drawn this frame whose content reaches past
// their right edge where no scroll bar reaches it (labels or lines cut there), with what is cut.
inline std::vector<std::string> contentPastRightEdge(const std::string& windowName) {
  std::vector<std::string> past;
  for (const ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (!window->Active || window->ScrollbarX || (name != windowName && name.rfind(windowName + "/", 0) != 0)) continue;
    std::string what;
    if (window->DC.CursorMaxPos.x > window->InnerRect.Max.x + 0.5f) {
      what = " reaches " + std::to_string(window->DC.CursorMaxPos.x - window->InnerRect.Max.x) + " px past its edge";
    }
    // Texts whose glyphs the window's edge cuts; those beyond it are not drawn at all.
    const ImRect clip = window->InnerClipRect;
    for (const DrawnText& text : drawnTexts(window)) {
      const bool cut = std::find(text.cut.begin(), text.cut.end(), true) != text.cut.end();
      if (cut && text.max.x > clip.Max.x - 0.5f && text.min.y >= clip.Min.y && text.max.y <= clip.Max.y) {
        what += " \"" + text.text + "\"";
      }
    }
    if (!what.empty()) past.push_back(name + ":" + what);
  }
  return past;
}

// The leftmost point drawn in the window in that colour (a frame drawn in a colour of its own).
inline std::optional<float> leftmostIn(const char* windowName, ImU32 colour) {
  const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  std::optional<float> left;
  for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
    if (vertex.col == colour) left = std::min(left.value_or(vertex.pos.x), vertex.pos.x);
  }
  return left;
}

}  // namespace aerovant::testing
