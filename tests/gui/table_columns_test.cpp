#include "gui/panels/table_columns.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace aerovant::gui {
namespace {

// Three columns: a short one (its least is its value), a long one (a name) and a stretching one
// (a description), in tables of several widths.
TEST(TableColumns, EachColumnKeepsItsLeastAndTheRoomLeftGoesToTheCutValues) {
  const std::array<ColumnNeed, 3> needs{{{0.2f, 50.0f, 50.0f}, {0.3f, 40.0f, 160.0f}, {0.0f, 60.0f, 400.0f, true}}};
  struct Case {
    float width;
    std::vector<float> widths;  // the stretching column's is the least it is left
    float taken;
  };
  const Case cases[] = {
      // Shares and leasts fit: 100 + 150 + 60 leave 190, shared by the name (to its widest, 160)
      // and the description.
      {500.0f, {100.0f, 160.0f, 240.0f}, 500.0f},
      // 60 + 90 + 60 leave 90: 45 each.
      {300.0f, {60.0f, 135.0f, 105.0f}, 300.0f},
      // The shares give way (40 + 60 + 60 > 150): the leasts leave 0 to share.
      {150.0f, {50.0f, 40.0f, 60.0f}, 150.0f},
      // Not even the leasts fit: the table scrolls over 150 px.
      {120.0f, {50.0f, 40.0f, 60.0f}, 150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    std::array<float, 3> widths{};
    EXPECT_FLOAT_EQ(fitColumns(needs, c.width, widths), c.taken);
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(widths[i], c.widths[i], 0.5f) << "column " << i;
  }
}

}  // namespace
}  // namespace aerovant::gui
