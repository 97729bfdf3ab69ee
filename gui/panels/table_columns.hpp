#pragma once

// The widths of a table's columns from what they hold. Each column takes its share of the table
// (the fraction it is laid out with) but never less than what must read whole in it: its header
// and its short values (a run's number and mark, a version, a time, a state). The width left then
// goes to the columns whose long values (names, ids, dates, descriptions) do not fit, shared evenly
// and each up to its widest value; such a value shows whole on hover where it is still cut. Where
// the shares and the least widths do not fit together, the shares give way; where the least widths
// alone do not fit, the table scrolls sideways.

#include <span>

namespace aerovant::gui {

struct ColumnNeed {
  float share = 0.0f;      // of the table's width
  float least = 0.0f;      // px: the header and the values that must read whole
  float widest = 0.0f;     // px: the widest value, which may be cut beyond `least`
  bool stretches = false;  // takes what the others leave (ImGui gives it the rest)
};

// Fills `widths` (one per need) for columns with `width` px of content between them, and returns
// the width they take together: `width`, or more when the table must scroll sideways. A stretching
// column's width is the least it is left.
float fitColumns(std::span<const ColumnNeed> needs, float width, std::span<float> widths);

}  // namespace aerovant::gui
