#pragma once

// Tables whose columns are sized by what they hold (table_columns.hpp), and cell texts that show
// whole on hover where their column cuts them.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "gui/imgui_compat.hpp"
#include "gui/panels/table_columns.hpp"
#include "gui/panels/table_rows.hpp"

namespace aerovant::gui {

inline float textWidth(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

// A cell's text, shown up to `room` px: cut there, it shows whole in a tooltip while the pointer
// rests on what shows of it.
inline void cellText(std::string_view text, float room) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (textWidth(text) <= room + 0.5f) {
    ImGui::TextUnformatted(begin, end);
    return;
  }
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::PushClipRect(at, ImVec2(at.x + std::max(room, 0.0f), at.y + ImGui::GetTextLineHeight()), true);
  ImGui::TextUnformatted(begin, end);
  ImGui::PopClipRect();
  if (compat::ItemHoveredForTooltipDelay()) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), begin);
}

inline void cellText(std::string_view text) { cellText(text, ImGui::GetContentRegionAvail().x); }

// The columns of one table, fitted before the table begins and handed to ImGui as it begins. The
// widths are given again only when they change (the window's size, the fonts or the values), so a
// width a person drags stays until then.
template <std::size_t N>
class FittedColumns {
 public:
  // Before the table, with the width it will have: its padding, the borders between its columns
  // and room for its vertical scroll bar are taken off.
  void fit(const std::array<ColumnNeed, N>& needs, float tableWidth) {
    const ImGuiStyle& style = ImGui::GetStyle();
    overhead_ = static_cast<float>(N) * 2.0f * style.CellPadding.x + static_cast<float>(N - 1) + style.ScrollbarSize;
    const float content = std::max(tableWidth - overhead_, 0.0f);
    total_ = fitColumns(needs, content, widths_);
    scrolls_ = total_ > content + 0.5f;
    for (std::size_t i = 0; i < N; ++i) stretches_[i] = needs[i].stretches;
  }

  // Whether the columns, as last fitted, need more than the table's width.
  bool scrollsSideways() const { return scrolls_; }

  // Begins the table with these headers, its columns at their widths (a stretching one takes what
  // the others leave), scrolling sideways where they need more than its width, and draws its
  // header row, which stays above the rows while they scroll. A table whose rows scroll shows the
  // whole rows that fit the height left, at least `leastRows`, and scrolls by whole rows. False when
  // the table does not show; EndTable follows only a true.
  bool beginTable(const char* id, const std::array<const char*, N>& headers, ImGuiTableFlags flags,
                  int leastRows = 1) {
    float height = 0.0f;
    if ((flags & ImGuiTableFlags_ScrollY) != 0) {
      scrollByWholeRows(id);
      height = wholeRowsHeight(ImGui::GetContentRegionAvail().y, scrolls_, leastRows);
    }
    if (!ImGui::BeginTable(id, static_cast<int>(N), scrolls_ ? flags | ImGuiTableFlags_ScrollX : flags,
                           ImVec2(0.0f, height), scrolls_ ? total_ + overhead_ : 0.0f)) {
      return false;
    }
    ImGuiTable* table = ImGui::GetCurrentTable();
    for (std::size_t i = 0; i < N; ++i) {
      ImGui::TableSetupColumn(headers[i],
                              stretches_[i] ? ImGuiTableColumnFlags_WidthStretch : ImGuiTableColumnFlags_WidthFixed,
                              stretches_[i] ? 0.0f : widths_[i]);
      if (stretches_[i] || std::fabs(applied_[i] - widths_[i]) < 0.5f) continue;
      table->Columns[static_cast<int>(i)].WidthRequest = widths_[i];
      applied_[i] = widths_[i];
    }
    // Without it a wheel notch or two over a short table scrolled its header row away.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableHeadersRow();
    return true;
  }

 private:
  std::array<float, N> widths_{};
  std::array<float, N> applied_{};
  std::array<bool, N> stretches_{};
  float overhead_ = 0.0f;
  float total_ = 0.0f;
  bool scrolls_ = false;
};

}  // namespace aerovant::gui
