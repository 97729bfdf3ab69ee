// Frame sizes, clamped annotations and colours of the plot layer.

#include <gtest/gtest.h>

#include "gui/imgui_test_frame.hpp"
#include "gui/plot/plot_colours.hpp"
#include "gui/plot/plot_layout.hpp"

namespace aerovant::gui::plot {
namespace {

TEST(PlotLayout, FrameSizeFillsOrTakesTheDefaultHeight) {
  struct Case {
    ImVec2 requested;
    ImVec2 available;
    ImVec2 expected;
  };
  // A negative requested component takes the available size, and a zero width or height takes the
  // available width or kDefaultPlotHeight. The last case shows that each side is held to at least
  // one pixel, even when the available space is negative or zero.
  const Case cases[] = {
      {{-1.0f, 0.0f}, {800.0f, 600.0f}, {800.0f, kDefaultPlotHeight}},  // full width, default height
      {{-1.0f, -1.0f}, {272.0f, 193.5f}, {272.0f, 193.5f}},             // fill the window
      {{200.0f, 100.0f}, {800.0f, 600.0f}, {200.0f, 100.0f}},
      {{0.0f, 0.0f}, {800.0f, 600.0f}, {800.0f, kDefaultPlotHeight}},
      {{-1.0f, -1.0f}, {-20.0f, 0.0f}, {1.0f, 1.0f}},                   // a window squeezed to nothing
  };
  for (const Case& c : cases) {
    const ImVec2 size = plotFrameSize(c.requested, c.available);
    EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.requested.x << "," << c.requested.y;
    EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.requested.x << "," << c.requested.y;
  }
}

TEST(PlotLayout, AnnotationsLieOnTheOffsetsSideAndStayInsideThePlot) {
  const ImVec2 boundsMin(100.0f, 50.0f);
  const ImVec2 boundsMax(500.0f, 350.0f);
  const ImVec2 box(60.0f, 20.0f);
  struct Case {
    const char* what;
    ImVec2 anchor;
    ImVec2 offset;
    ImVec2 expected;
  };
  // Worked against the 60 by 20 box: a negative offset also shifts by the box, so 200 - 5 - 60 =
  // 135 and 100 - 5 - 20 = 75. At the right edge, 481 + 60 passes 500, so x becomes 500 - 60 =
  // 440. At the bottom, 350 + 20 passes 350, so y becomes 330. Positions outside the bounds are
  // pulled back to 100 or 50.
  const Case cases[] = {
      {"inside: right of and below the anchor", {200.0f, 100.0f}, {1.0f, 5.0f}, {201.0f, 105.0f}},
      {"negative offsets put it left and above", {200.0f, 100.0f}, {-5.0f, -5.0f}, {135.0f, 75.0f}},
      {"at the right edge it moves left", {480.0f, 100.0f}, {1.0f, 5.0f}, {440.0f, 105.0f}},
      {"at the bottom it moves up", {200.0f, 345.0f}, {1.0f, 5.0f}, {201.0f, 330.0f}},
      {"above the plot it comes down", {200.0f, 10.0f}, {1.0f, -5.0f}, {201.0f, 50.0f}},
      {"left of the plot it comes right", {20.0f, 100.0f}, {-1.0f, 5.0f}, {100.0f, 105.0f}},
      {"far outside, in the corner", {9000.0f, -9000.0f}, {1.0f, 5.0f}, {440.0f, 50.0f}},
  };
  for (const Case& c : cases) {
    const ImVec2 p = annotationPosition(c.anchor, c.offset, box, boundsMin, boundsMax);
    EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.what;
  }
  // A box larger than the plot keeps its top-left corner on the plot's.
  const ImVec2 p = annotationPosition({300.0f, 200.0f}, {1.0f, 5.0f}, {800.0f, 400.0f}, boundsMin, boundsMax);
  EXPECT_FLOAT_EQ(p.x, boundsMin.x);
  EXPECT_FLOAT_EQ(p.y, boundsMin.y);
}

using testing::sameColour;

// Colour indices wrap in both directions. Index i + n gives the same colour as i, and -1 gives the
// last colour.
TEST(PlotColours, TheCycleGivesDistinctOpaqueColoursAndStartsAgain) {
  const int n = cycleLength();
  // The cycle must offer at least six colours, and each is checked against every earlier one.
  ASSERT_GE(n, 6);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(cycleColour(i).w, 1.0f);
    EXPECT_TRUE(sameColour(cycleColour(i + n), cycleColour(i))) << i;
    for (int j = 0; j < i; ++j) EXPECT_FALSE(sameColour(cycleColour(i), cycleColour(j))) << i << " " << j;
  }
  EXPECT_TRUE(sameColour(cycleColour(-1), cycleColour(n - 1)));
  // The auto colour must be told apart from every cycle entry, starting with the first.
  EXPECT_FALSE(isAutoColour(cycleColour(0)));
  EXPECT_TRUE(isAutoColour(kAutoColour));
}

TEST(PlotColours, AnnotationTextIsBlackOnLightAndWhiteOnDarkBoxes) {
  struct Case {
    ImVec4 background;
    float expected;  // the text's red, green and blue
  };
  // Pure green and pure red have equal channel means but get opposite text. The choice therefore
  // does not rest on a plain average of red, green and blue.
  const Case cases[] = {
      {{1.0f, 1.0f, 0.0f, 1.0f}, 0.0f},  // yellow
      {{0.0f, 1.0f, 0.0f, 1.0f}, 0.0f},  // green
      {{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f},  // red
      {{0.54f, 0.17f, 0.89f, 1.0f}, 1.0f},
      {{0.7f, 0.7f, 0.7f, 1.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    const ImVec4 text = contrastText(c.background);
    EXPECT_TRUE(sameColour(text, ImVec4(c.expected, c.expected, c.expected, 1.0f)))
        << c.background.x << "," << c.background.y << "," << c.background.z;
  }
}

}  // namespace
}  // namespace aerovant::gui::plot
