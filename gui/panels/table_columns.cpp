#include "gui/panels/table_columns.hpp"

#include <algorithm>
#include <cstddef>

namespace aerovant::gui {

namespace {

float sum(std::span<const float> widths) {
  float total = 0.0f;
  for (const float w : widths) total += w;
  return total;
}

}  // namespace

float fitColumns(std::span<const ColumnNeed> needs, float width, std::span<float> widths) {
  const std::size_t count = std::min(needs.size(), widths.size());
  for (std::size_t i = 0; i < count; ++i) {
    widths[i] = needs[i].stretches ? needs[i].least : std::max(needs[i].share * width, needs[i].least);
  }
  float total = sum(widths.first(count));
  if (total > width) {
    for (std::size_t i = 0; i < count; ++i) widths[i] = needs[i].least;
    total = sum(widths.first(count));
    if (total >= width) return total;
  }
  // The room left, shared evenly among the columns whose widest value does not fit yet; a column
  // that reaches its widest leaves the rest of its part to the others.
  float room = width - total;
  constexpr float kSlack = 0.5f;
  while (room > kSlack) {
    std::size_t wanting = 0;
    for (std::size_t i = 0; i < count; ++i) wanting += needs[i].widest > widths[i] + kSlack ? 1 : 0;
    if (wanting == 0) break;
    const float part = room / static_cast<float>(wanting);
    float given = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
      if (needs[i].widest <= widths[i] + kSlack) continue;
      const float more = std::min(part, needs[i].widest - widths[i]);
      widths[i] += more;
      given += more;
    }
    room -= given;
  }
  return width;
}

}  // namespace aerovant::gui
