// The plot layer drawn in ImGui frames without a window system: limits, runs, items and their
// colours, the second axis, forced limits, sizes, and where things land on the draw list.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "gui/imgui_test_frame.hpp"
#include "gui/plot/plot.hpp"
#include "gui/plot/plot_internal.hpp"

namespace aerovant::gui::plot {
namespace {

const ImVec2 kWindowSize(800.0f, 600.0f);

// The limits a fitted axis shows for data from min to max: a twentieth of the span beyond each end.
Range withMargin(double min, double max) {
  const double margin = kFitMargin * (max - min);
  return {min - margin, max + margin};
}

using testing::sameColour;

class PlotFrame : public ::testing::Test {
 protected:
  PlotFrame() {
    context_ = createContext();
    setCurrentContext(context_);
  }
  ~PlotFrame() override { destroyContext(context_); }

  // One frame of a fixed, undecorated window at the origin holding what draw draws.
  void frame(const std::function<void()>& draw) {
    imgui_.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::SetNextWindowSize(kWindowSize);
      ImGui::Begin("Plots", nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings);
      draw();
      ImGui::End();
    });
  }
  void frames(int count, const std::function<void()>& draw) {
    for (int i = 0; i < count; ++i) frame(draw);
  }

  // Bounds of the vertices a call adds to the window's draw list (only those of one colour, if
  // a colour is given).
  static ImRect drawnBounds(const std::function<void()>& draw, const ImVec4* colour = nullptr) {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const int first = drawList->VtxBuffer.Size;
    draw();
    ImRect bounds(ImVec2(1e9f, 1e9f), ImVec2(-1e9f, -1e9f));
    for (int i = first; i < drawList->VtxBuffer.Size; ++i) {
      if (colour == nullptr || drawList->VtxBuffer[i].col == ImGui::ColorConvertFloat4ToU32(*colour)) {
        bounds.Add(drawList->VtxBuffer[i].pos);
      }
    }
    return bounds;
  }

  aerovant::testing::ImGuiTestFrame imgui_;
  Context* context_ = nullptr;
};

// A marker placed at 95 % of the top of the limits, asked not to fit as the panels' event markers
// are, sits near the top and leaves the axes alone.
TEST_F(PlotFrame, AxesFitTheDataOfTheFrameBeforeAndAMarkerPlacedFromThemSitsNearTheTop) {
  const std::vector<float> xs{0.0f, 10.0f, 20.0f, 30.0f, 50.0f};
  const std::vector<float> ys{3.0f, -2.0f, 10.0f, 4.0f, 0.0f};
  std::vector<PlotLimits> seen;
  ImRect marker;
  auto draw = [&] {
    ASSERT_TRUE(beginPlot("Altitude"));
    setupAxes("Elapsed Time [s]", "Z [m]");
    const PlotLimits limits = getPlotLimits();
    seen.push_back(limits);
    const float mx = 25.0f;
    const float my = static_cast<float>(0.95 * limits.y.max);
    marker = drawnBounds([&] { plotScatter("##marker", &mx, &my, 1, static_cast<int>(sizeof(float)), Fit::None); });
    plotLine("True", xs.data(), ys.data(), static_cast<int>(xs.size()));
    endPlot();
  };
  frames(3, draw);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].x, (Range{0.0, 1.0}));
  EXPECT_EQ(seen[0].y, (Range{0.0, 1.0}));
  const Range y = withMargin(-2.0, 10.0);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)].x, withMargin(0.0, 50.0));
    EXPECT_EQ(seen[static_cast<size_t>(i)].y, y);
  }
  // 95 % of the top is a twentieth of the top's value below it, mid-way across.
  const PlotState* plot = findPlot("Altitude");
  ASSERT_NE(plot, nullptr);
  const double below = 0.05 * y.max / y.size();
  EXPECT_NEAR(marker.GetCenter().y, plot->area.Min.y + static_cast<float>(below) * plot->area.GetHeight(), 1.0f);
  EXPECT_NEAR(marker.GetCenter().x, plot->area.GetCenter().x, 1.0f);
  EXPECT_EQ(plot->axis(Axis::Y1).fitted, y);
}

TEST_F(PlotFrame, ARingsTwoRunsAreOneItemWithOneColourAndOneLegendEntry) {
  // A ring of capacity 5 with its oldest sample in slot 2: times 0..4 live in slots 2,3,4,0,1.
  const float times[5] = {3.0f, 4.0f, 0.0f, 1.0f, 2.0f};
  const float values[5] = {30.0f, 40.0f, 0.0f, 10.0f, 20.0f};
  const RingRuns runs = ringRuns(5, 5, 2);
  ImVec4 afterFirstRun;
  ImVec4 afterSecondRun;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Ring"));
    setupAxes("t", "v");
    plotLine("True", times + runs.first.offset, values + runs.first.offset, runs.first.count);
    afterFirstRun = getLastItemColour();
    plotLine("Est", times + runs.first.offset, values + runs.first.offset, runs.first.count);
    plotLine("True", times + runs.second.offset, values + runs.second.offset, runs.second.count);
    afterSecondRun = getLastItemColour();
    endPlot();
  });
  const PlotState* plot = findPlot("Ring");
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot->items.Size, 2);
  const Item* item = plot->findItem("True");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->calls, 2);
  EXPECT_EQ(item->samples, 5);      // 3 + 2, read in place
  EXPECT_EQ(item->pointsDrawn, 5);
  EXPECT_EQ(plot->shownLabel(*item), "True");
  EXPECT_TRUE(sameColour(item->colour, cycleColour(0)));
  EXPECT_TRUE(sameColour(afterFirstRun, cycleColour(0)));
  EXPECT_TRUE(sameColour(afterSecondRun, cycleColour(0)));
  EXPECT_TRUE(sameColour(plot->findItem("Est")->colour, cycleColour(1)));
  EXPECT_EQ(plot->axis(Axis::X1).fitted, withMargin(0.0, 4.0));
  EXPECT_EQ(plot->axis(Axis::Y1).fitted, withMargin(0.0, 40.0));
}

TEST_F(PlotFrame, ItemColoursFollowLabelsAndTheColoursAskedFor) {
  const ImVec4 yellow(1.0f, 1.0f, 0.0f, 1.0f);
  const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
  const ImVec4 green(0.0f, 1.0f, 0.0f, 1.0f);
  const ImVec4 purple(0.54f, 0.17f, 0.89f, 1.0f);
  const float xs[2] = {0.0f, 1.0f};
  const float ys[2] = {0.0f, 1.0f};
  struct Call {
    const char* label;
    ImVec4 last;  // the colour the call drew with
  };
  std::vector<Call> calls;
  frame([&] {
    ASSERT_TRUE(beginPlot("Colours"));
    setupAxes("x", "y");
    auto line = [&](const char* label) {
      plotLine(label, xs, ys, 2);
      calls.push_back({label, getLastItemColour()});
    };
    pushStyleColour(Colour::Line, yellow);
    plotInfLines("##vline", xs, 1);
    calls.push_back({"##vline", getLastItemColour()});
    popStyleColour();
    line("A");
    line("B");
    line("A");
    for (const ImVec4& c : {red, green}) {
      pushStyleColour(Colour::MarkerFill, c);
      setNextMarkerStyle(Marker::Circle, 6.0f);
      plotScatter("##marker", xs, ys, 1);
      calls.push_back({"##marker", getLastItemColour()});
      popStyleColour();
    }
    pushStyleColour(Colour::Line, purple);
    line("C");
    popStyleColour();
    pushStyleColour(Colour::LegendText, green);
    line("D");
    popStyleColour();
    line("A##2");
    setNextMarkerStyle(Marker::Up, 8.0f, green, -1.0f, green);
    plotScatter("True", xs, ys, 1);
    calls.push_back({"True", getLastItemColour()});
    endPlot();
  });
  const ImVec4 expected[] = {yellow,         cycleColour(0), cycleColour(1), cycleColour(0), red, green,
                             purple,         cycleColour(2), cycleColour(3), green};
  ASSERT_EQ(calls.size(), std::size(expected));
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(sameColour(calls[i].last, expected[i])) << i << " " << calls[i].label;
  }
  const PlotState* plot = findPlot("Colours");
  ASSERT_NE(plot, nullptr);
  // Items in order of first use; the legend shows the part before "##" of those that have one.
  const char* labels[] = {"##vline", "A", "B", "##marker", "C", "D", "A##2", "True"};
  const char* shown[] = {"", "A", "B", "", "C", "D", "A", "True"};
  ASSERT_EQ(plot->items.Size, static_cast<int>(std::size(labels)));
  for (int i = 0; i < plot->items.Size; ++i) {
    EXPECT_STREQ(plot->textAt(plot->items[i].labelOffset), labels[i]);
    EXPECT_EQ(plot->shownLabel(plot->items[i]), shown[i]);
  }
  // The shared marker item keeps the colour it was created with for its legend swatch.
  EXPECT_TRUE(sameColour(plot->findItem("##marker")->colour, red));
  EXPECT_EQ(plot->findItem("##marker")->calls, 2);
  EXPECT_TRUE(sameColour(plot->findItem("D")->legendText, green));
  EXPECT_TRUE(sameColour(plot->findItem("A")->legendText, ImGui::GetStyleColorVec4(ImGuiCol_Text)));
  EXPECT_EQ(plot->findItem("True")->marker, Marker::Up);
  EXPECT_EQ(plot->findItem("True")->markerSize, 8.0f);
  // Every push was popped: the next frame starts from automatic colours again.
  EXPECT_TRUE(isAutoColour(getStyle()[Colour::Line]));
  EXPECT_TRUE(isAutoColour(getStyle()[Colour::MarkerFill]));
}

TEST_F(PlotFrame, TheSecondAxisFitsItsOwnSeries) {
  const float xs[3] = {0.0f, 1.0f, 2.0f};
  const float big[3] = {0.0f, 1000.0f, 500.0f};
  const float small[3] = {-0.1f, 0.1f, 0.0f};
  PlotLimits first;
  PlotLimits second;
  PlotLimits withoutSecondAxis;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Two axes"));
    setupAxes("t", "X [m]");
    setupAxis(Axis::Y2, "Error [m]");
    setAxis(Axis::Y1);
    plotLine("True", xs, big, 3);
    first = getPlotLimits();
    setAxis(Axis::Y2);
    plotLine("Error", xs, small, 3);
    second = getPlotLimits();
    endPlot();

    // Without the second axis set up, items asked onto it land on the first.
    ASSERT_TRUE(beginPlot("One axis"));
    setupAxes("t", "X [m]");
    setAxis(Axis::Y2);
    plotLine("Error", xs, small, 3);
    withoutSecondAxis = getPlotLimits();
    endPlot();
  });
  EXPECT_EQ(first.y, withMargin(0.0, 1000.0));
  EXPECT_EQ(second.y, withMargin(static_cast<double>(-0.1f), static_cast<double>(0.1f)));
  EXPECT_EQ(second.x, withMargin(0.0, 2.0));
  EXPECT_EQ(withoutSecondAxis.y, withMargin(static_cast<double>(-0.1f), static_cast<double>(0.1f)));
  const PlotState* plot = findPlot("Two axes");
  ASSERT_NE(plot, nullptr);
  // The right-hand axis takes room on the right: the data area ends well before the frame does.
  EXPECT_LT(plot->area.Max.x, plot->frame.Max.x - 30.0f);
  EXPECT_GT(plot->axis(Axis::Y2).ticks.count, 1);
  const PlotState* single = findPlot("One axis");
  EXPECT_GT(single->area.Max.x, plot->area.Max.x);
}

// Each call with a value far outside a series spanning 0..10 x 0..1: the axes it widens are those
// its rule names, from the next frame on; forced limits win over every call.
TEST_F(PlotFrame, EachCallWidensTheAxesItsRuleNames) {
  const float xs[2] = {0.0f, 10.0f};
  const float ys[2] = {0.0f, 1.0f};
  const float farX = 50.0f;
  const float farY = -20.0f;
  const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
  struct Case {
    const char* title;
    std::function<void()> call;
    bool forced;
    Range x;
    Range y1;
    Range y2;
  };
  const Range data = withMargin(0.0, 1.0);
  const Range time = withMargin(0.0, 10.0);
  const Range none{0.0, 1.0};  // the right-hand axis without data keeps its first limits
  const std::vector<Case> cases{
      {"vertical line", [&] { plotInfLines("##vline", &farX, 1); }, false, withMargin(0.0, 50.0), data, none},
      {"horizontal line", [&] { plotInfLines("Failsafe##hline", &farY, 1, Orientation::Horizontal); }, false,
       time, withMargin(-20.0, 1.0), none},
      {"horizontal line on the right-hand axis",
       [&] {
         setAxis(Axis::Y2);
         plotInfLines("Limit##hline", &farY, 1, Orientation::Horizontal);
         setAxis(Axis::Y1);
       },
       false, time, data, {-20.5, -19.5}},
      {"lines asked not to fit",
       [&] {
         plotInfLines("##vline", &farX, 1, Orientation::Vertical, Fit::None);
         plotInfLines("##hline", &farY, 1, Orientation::Horizontal, Fit::None);
       },
       false, time, data, none},
      {"scatter point", [&] { plotScatter("p", &farX, &farY, 1); }, false, withMargin(0.0, 50.0),
       withMargin(-20.0, 1.0), none},
      {"scatter point asked not to fit", [&] { plotScatter("##marker", &farX, &farY, 1, static_cast<int>(sizeof(float)), Fit::None); },
       false, time, data, none},
      {"text", [&] { plotText("3", farX, farY); }, false, time, data, none},
      {"annotation", [&] { annotation(farX, farY, red, ImVec2(1, 5), "%s", "Takeoff"); }, false, time, data,
       none},
      {"lines and a point in forced limits",
       [&] {
         plotInfLines("##vline", &farX, 1);
         plotInfLines("Failsafe##hline", &farY, 1, Orientation::Horizontal);
         plotScatter("p", &farX, &farY, 1);
       },
       true, {-1.0, 11.0}, {-2.0, 2.0}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    frames(3, [&] {
      ASSERT_TRUE(beginPlot(c.title));
      setupAxes("t", "v");
      setupAxis(Axis::Y2, "e");
      if (c.forced) {
        setupAxisLimits(Axis::X1, -1.0, 11.0);
        setupAxisLimits(Axis::Y1, -2.0, 2.0);
      }
      plotLine("v", xs, ys, 2);
      c.call();
      endPlot();
    });
    const PlotState* plot = findPlot(c.title);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->axis(Axis::X1).limits, c.x);
    EXPECT_EQ(plot->axis(Axis::Y1).limits, c.y1);
    EXPECT_EQ(plot->axis(Axis::Y2).limits, c.y2);
  }
}

// What a fitted axis fits is drawn strictly inside the data area, never on its border: the
// extremes of a line, reference lines at the data's edge and beyond it on either y axis, a
// vertical line past the data and a cursor included ahead of the items. Forced limits stay as
// asked, the edge exactly on the border.
TEST_F(PlotFrame, FittedAxesDrawTheirExtremesAndLinesInsideTheFrame) {
  const float xs[4] = {0.0f, 10.0f, 20.0f, 30.0f};
  const float ys[4] = {100.0f, 60.0f, 40.0f, 99.0f};
  const float errors[4] = {-1.0f, 0.5f, 2.0f, 0.0f};
  const float emergency = 10.0f;  // below the data
  const float full = 100.0f;      // at the data's top
  const float limit = 2.0f;       // at the top of the right-hand axis's data
  const float event = 32.0f;      // past the data's end
  const ImVec4 colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                           {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 0.5f, 0, 1}};
  // An infinite line spans the area the other way: only its own place is judged.
  enum class Judged { Both, X, Y };
  struct Mark {
    const char* what;
    Judged judged;
    ImRect drawn;
  };
  std::vector<Mark> marks;
  PlotLimits forced;
  ImRect forcedLine;
  frames(3, [&] {
    marks.clear();
    ASSERT_TRUE(beginPlot("Battery"));
    setupAxes("t", "SoC [%]");
    setupAxis(Axis::Y2, "Error [%]");
    setupAxisInclude(Axis::X1, 31.0);  // the cursor, at the run's time
    getPlotLimits();                   // settles the layout, so only each item is measured below
    const auto measure = [&](const char* what, Judged judged, const std::function<void()>& draw) {
      const ImVec4& colour = colours[marks.size()];
      pushStyleColour(Colour::Line, colour);
      marks.push_back({what, judged, drawnBounds(draw, &colour)});
      popStyleColour();
    };
    measure("data", Judged::Both, [&] { plotLine("SoC", xs, ys, 4); });
    measure("line below the data", Judged::Y,
            [&] { plotInfLines("Emergency##hline", &emergency, 1, Orientation::Horizontal); });
    measure("line at the data's top", Judged::Y,
            [&] { plotInfLines("Full##hline", &full, 1, Orientation::Horizontal); });
    measure("vertical line past the data", Judged::X, [&] { plotInfLines("##vline", &event, 1); });
    const float cursor = 31.0f;
    measure("cursor", Judged::X,
            [&] { plotInfLines("##cursor", &cursor, 1, Orientation::Vertical, Fit::None); });
    setAxis(Axis::Y2);
    measure("right-hand data", Judged::Both, [&] { plotLine("Error", xs, errors, 4); });
    measure("right-hand line", Judged::Y,
            [&] { plotInfLines("Limit##hline", &limit, 1, Orientation::Horizontal); });
    endPlot();

    ASSERT_TRUE(beginPlot("Forced"));
    setupAxes("t", "v");
    setupAxisLimits(Axis::X1, 0.0, 30.0);
    setupAxisLimits(Axis::Y1, 40.0, 100.0);
    forced = getPlotLimits();
    forcedLine = drawnBounds([&] { plotInfLines("Full##hline", &full, 1, Orientation::Horizontal); });
    endPlot();
  });
  const PlotState* plot = findPlot("Battery");
  ASSERT_NE(plot, nullptr);
  const ImRect& area = plot->area;
  ASSERT_EQ(marks.size(), 7u);
  for (const Mark& mark : marks) {
    SCOPED_TRACE(mark.what);
    ASSERT_LE(mark.drawn.Min.x, mark.drawn.Max.x);  // something was drawn
    // The border is drawn on the area's edge pixels: a pixel of room on each side at least.
    if (mark.judged != Judged::Y) {
      EXPECT_GT(mark.drawn.Min.x, area.Min.x + 1.0f);
      EXPECT_LT(mark.drawn.Max.x, area.Max.x - 1.0f);
    }
    if (mark.judged != Judged::X) {
      EXPECT_GT(mark.drawn.Min.y, area.Min.y + 1.0f);
      EXPECT_LT(mark.drawn.Max.y, area.Max.y - 1.0f);
    }
  }
  EXPECT_EQ(forced.x, (Range{0.0, 30.0}));
  EXPECT_EQ(forced.y, (Range{40.0, 100.0}));
  const PlotState* forcedPlot = findPlot("Forced");
  EXPECT_NEAR(forcedLine.GetCenter().y, forcedPlot->area.Min.y, 1.0f);
}

// A value known before the items (a cursor moving every frame) is inside the axes of the frame
// that draws it, on top of the fit the frame before left; forced limits ignore it.
TEST_F(PlotFrame, AnIncludedValueIsInsideTheLimitsOfItsOwnFrame) {
  const float xs[2] = {0.0f, 10.0f};
  const float ys[2] = {0.0f, 1.0f};
  std::vector<PlotLimits> seen;
  std::vector<PlotLimits> forced;
  for (int frame = 0; frame < 4; ++frame) {
    const double cursor = 12.0 + frame;
    this->frame([&] {
      ASSERT_TRUE(beginPlot("Live"));
      setupAxes("t", "v");
      setupAxisInclude(Axis::X1, cursor);
      setupAxisInclude(Axis::Y1, -5.0);
      seen.push_back(getPlotLimits());
      setupAxisInclude(Axis::X1, 1000.0);  // too late: the limits are settled
      plotLine("v", xs, ys, 2);
      endPlot();

      ASSERT_TRUE(beginPlot("Forced"));
      setupAxes("t", "v");
      setupAxisLimits(Axis::X1, 0.0, 10.0);
      setupAxisInclude(Axis::X1, cursor);
      forced.push_back(getPlotLimits());
      endPlot();
    });
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].x, withMargin(0.0, 12.0));  // the first frame's 0..1 reaches the cursor
  EXPECT_EQ(seen[0].y, withMargin(-5.0, 1.0));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].x, withMargin(0.0, 12.0 + static_cast<double>(i))) << i;
    EXPECT_EQ(seen[i].y, withMargin(-5.0, 1.0)) << i;
  }
  for (const PlotLimits& limits : forced) EXPECT_EQ(limits.x, (Range{0.0, 10.0}));
}

TEST_F(PlotFrame, ForcedLimitsHoldTheMinimapOnTheDrone) {
  const float east = 5.0f;
  const float north = -3.0f;
  // A track far away from the drone, that an automatic fit would follow.
  const float trackX[3] = {100.0f, 150.0f, 200.0f};
  const float trackY[3] = {100.0f, 120.0f, 80.0f};
  std::vector<PlotLimits> seen;
  ImRect drone;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Minimap XY [m]", ImVec2(-1.0f, -1.0f)));
    setupAxisLimits(Axis::X1, east - 21.0, east + 21.0);
    setupAxisLimits(Axis::Y1, north - 21.0, north + 21.0);
    seen.push_back(getPlotLimits());  // settles the layout, so only the marker is measured below
    pushStyleColour(Colour::LegendText, ImVec4(0.0f, 1.0f, 0.0f, 1.0f));
    setNextMarkerStyle(Marker::Up, 8.0f, ImVec4(0.0f, 1.0f, 0.0f, 1.0f), -1.0f, ImVec4(0.0f, 1.0f, 0.0f, 1.0f));
    drone = drawnBounds([&] { plotScatter("True", &east, &north, 1); });
    popStyleColour();
    plotLine("True Traj.", trackX, trackY, 3);
    seen.push_back(getPlotLimits());
    endPlot();
  });
  for (const PlotLimits& limits : seen) {
    EXPECT_EQ(limits.x, (Range{-16.0, 26.0}));
    EXPECT_EQ(limits.y, (Range{-24.0, 18.0}));
  }
  const PlotState* plot = findPlot("Minimap XY [m]");
  ASSERT_NE(plot, nullptr);
  // The drone is drawn at the centre of the view.
  EXPECT_NEAR(drone.GetCenter().x, plot->area.GetCenter().x, 2.0f);
  EXPECT_NEAR(drone.GetCenter().y, plot->area.GetCenter().y, 3.0f);
  // Filling the window: the frame takes the whole content region.
  const ImGuiWindow* window = aerovant::testing::ImGuiTestFrame::window("Plots");
  EXPECT_FLOAT_EQ(plot->frame.GetWidth(), window->ContentRegionRect.GetWidth());
  EXPECT_FLOAT_EQ(plot->frame.Max.y, window->ContentRegionRect.Max.y);
}

TEST_F(PlotFrame, PlotsTakeTheFullWidthAtTheDefaultHeightAndThoseOutOfViewAreSkipped) {
  bool opened[3] = {};
  frames(2, [&] {
    const char* titles[] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i) {
      opened[i] = beginPlot(titles[i]);
      if (opened[i]) endPlot();
    }
  });
  EXPECT_TRUE(opened[0]);
  EXPECT_TRUE(opened[1]);
  EXPECT_FALSE(opened[2]);  // starts below the 600-pixel window
  const PlotState* first = findPlot("First");
  const PlotState* second = findPlot("Second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const ImGuiWindow* window = aerovant::testing::ImGuiTestFrame::window("Plots");
  EXPECT_FLOAT_EQ(first->frame.GetWidth(), window->ContentRegionRect.GetWidth());
  EXPECT_FLOAT_EQ(first->frame.GetHeight(), kDefaultPlotHeight);
  EXPECT_GT(second->frame.Min.y, first->frame.Max.y);
}

TEST_F(PlotFrame, AnEmptyPlotShowsItsAxesAndTicksWithoutItems) {
  ImRect drawn;
  frame([&] {
    drawn = drawnBounds([] {
      ASSERT_TRUE(beginPlot("Empty"));
      setupAxes("Elapsed Time [s]", "Z [m]");
      endPlot();
    });
  });
  const PlotState* plot = findPlot("Empty");
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->items.Size, 0);
  EXPECT_TRUE(plot->areaValid);
  EXPECT_GT(plot->axis(Axis::X1).ticks.count, 2);
  EXPECT_GT(plot->axis(Axis::Y1).ticks.count, 2);
  // The frame is painted edge to edge and the data area sits inside it.
  EXPECT_NEAR(drawn.Min.x, plot->frame.Min.x, 1.0f);
  EXPECT_NEAR(drawn.Max.y, plot->frame.Max.y, 1.0f);
  EXPECT_TRUE(plot->frame.Contains(plot->area));
  EXPECT_GT(plot->area.GetWidth(), 600.0f);
  EXPECT_GT(plot->area.GetHeight(), 200.0f);
}

TEST_F(PlotFrame, AHundredThousandSampleLineIsDrawnWithAFewPointsPerPixelAndItsSpike) {
  constexpr int n = 100000;
  std::vector<float> xs(n);
  std::vector<float> ys(n);
  for (int i = 0; i < n; ++i) {
    xs[static_cast<size_t>(i)] = static_cast<float>(i) * 0.01f;
    ys[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * 0.0005f);
  }
  ys[54321] = 5.0f;
  ImRect line;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Long"));
    setupAxes("t", "v");
    getPlotLimits();  // settles the layout, so only the line is measured below
    line = drawnBounds([&] { plotLine("v", xs.data(), ys.data(), n); });
    endPlot();
  });
  const PlotState* plot = findPlot("Long");
  ASSERT_NE(plot, nullptr);
  const Item* item = plot->findItem("v");
  EXPECT_EQ(item->samples, n);
  EXPECT_LE(item->pointsDrawn, 4 * static_cast<int>(std::ceil(plot->area.GetWidth())));
  const Range y = plot->axis(Axis::Y1).limits;
  EXPECT_EQ(y, withMargin(-1.0, 5.0));
  // The spike reaches the top of the data, the margin above it (within the line's own width).
  const float margin = static_cast<float>(kFitMargin / (1.0 + 2.0 * kFitMargin)) * plot->area.GetHeight();
  EXPECT_NEAR(line.Min.y, plot->area.Min.y + margin, 2.0f);
  EXPECT_NEAR(line.Max.y, plot->area.Max.y - margin, 2.0f);
}

TEST_F(PlotFrame, TextAnnotationsAndInfiniteLinesLandWhereTheyBelong) {
  const float xs[2] = {0.0f, 50.0f};
  const float ys[2] = {0.0f, 10.0f};
  const ImVec4 red(1.0f, 0.0f, 0.0f, 1.0f);
  ImRect annotationBox;
  ImRect text;
  ImRect vertical;
  ImRect horizontal;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Marks"));
    setupAxes("t", "v");
    plotLine("v", xs, ys, 2);
    // Past the right end and above the top: pulled back inside, drawn by endPlot over the items.
    annotation(60.0, 12.0, red, ImVec2(1, 5), "%s", "Takeoff");
    text = drawnBounds([] { plotText("3", 25.0, 5.0, ImVec2(5.0f, -5.0f)); });
    const float at = 25.0f;
    vertical = drawnBounds([&] { plotInfLines("##vline", &at, 1); });
    const float level = 5.0f;
    horizontal = drawnBounds([&] { plotInfLines("Failsafe##hline", &level, 1, Orientation::Horizontal); });
    annotationBox = drawnBounds([] { endPlot(); }, &red);
  });
  const PlotState* plot = findPlot("Marks");
  ASSERT_NE(plot, nullptr);
  const ImRect& area = plot->area;
  EXPECT_TRUE(area.Contains(annotationBox)) << annotationBox.Min.x << "," << annotationBox.Min.y;
  EXPECT_NEAR(annotationBox.Max.x, area.Max.x, 1.0f);
  EXPECT_NEAR(annotationBox.Min.y, area.Min.y, 1.0f);
  // Text centred five pixels right of and above the point (25, 5), the centre of the area.
  EXPECT_NEAR(text.GetCenter().x, area.GetCenter().x + 5.0f, 1.5f);
  EXPECT_NEAR(text.GetCenter().y, area.GetCenter().y - 5.0f, 1.5f);
  EXPECT_NEAR(vertical.GetCenter().x, area.GetCenter().x, 1.0f);
  EXPECT_NEAR(vertical.Min.y, area.Min.y, 1.0f);
  EXPECT_NEAR(vertical.Max.y, area.Max.y, 1.0f);
  EXPECT_NEAR(horizontal.GetCenter().y, area.GetCenter().y, 1.0f);
  EXPECT_NEAR(horizontal.Min.x, area.Min.x, 1.0f);
  EXPECT_NEAR(horizontal.Max.x, area.Max.x, 1.0f);
  EXPECT_EQ(plot->shownLabel(*plot->findItem("Failsafe##hline")), "Failsafe");
}

TEST_F(PlotFrame, WhatIsLearntAboutAnXRunHoldsForOneFrameAndOnePlotArea) {
  // The time run shared by several series is scanned once a frame; new data in the same storage
  // the next frame, or the same run in a plot of another width, must not reuse what was found.
  std::vector<float> xs(1000);
  std::vector<float> ys(1000, 1.0f);
  for (size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<float>(i);
  auto draw = [&] {
    ASSERT_TRUE(beginPlot("Wide"));
    plotLine("v", xs.data(), ys.data(), 1000);
    endPlot();
  };
  frames(2, draw);
  EXPECT_EQ(findPlot("Wide")->findItem("v")->pointsDrawn, 1000);  // ordered, under two per column: all
  std::reverse(xs.begin(), xs.end());
  frame(draw);
  // Unordered now: samples less than a pixel apart are dropped (about 0.75 pixel here).
  const int unordered = findPlot("Wide")->findItem("v")->pointsDrawn;
  EXPECT_LT(unordered, 1000);
  EXPECT_GT(unordered, 400);

  std::vector<float> many(100000);
  std::vector<float> values(100000);
  for (size_t i = 0; i < many.size(); ++i) {
    many[i] = static_cast<float>(i);
    values[i] = static_cast<float>(i % 7);
  }
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Full"));
    plotLine("v", many.data(), values.data(), 100000);
    endPlot();
    ASSERT_TRUE(beginPlot("Narrow", ImVec2(200.0f, 150.0f)));
    plotLine("v", many.data(), values.data(), 100000);
    endPlot();
  });
  const PlotState* full = findPlot("Full");
  const PlotState* narrow = findPlot("Narrow");
  const int fullColumns = static_cast<int>(std::ceil(full->area.GetWidth()));
  const int narrowColumns = static_cast<int>(std::ceil(narrow->area.GetWidth()));
  // Every column holds values 0 to 6: its first, lowest, highest and last sample are drawn.
  EXPECT_GT(full->findItem("v")->pointsDrawn, 3 * fullColumns);
  EXPECT_LE(full->findItem("v")->pointsDrawn, 4 * fullColumns);
  EXPECT_GT(narrow->findItem("v")->pointsDrawn, 3 * narrowColumns);
  EXPECT_LE(narrow->findItem("v")->pointsDrawn, 4 * narrowColumns);
}

TEST_F(PlotFrame, WithoutLargeMeshSupportLinesStopShortOfWrappingTheIndices) {
  ImGui::GetIO().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
  // Forty noisy series of 20 000 samples: about 4 points, so 16 vertices, per column each.
  std::vector<float> xs(20000);
  std::vector<float> ys(20000);
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = static_cast<float>(i);
    ys[i] = static_cast<float>(i % 5);
  }
  ImDrawList* drawList = nullptr;
  frames(2, [&] {
    ASSERT_TRUE(beginPlot("Crowded"));
    char label[8];
    for (int s = 0; s < 40; ++s) {
      std::snprintf(label, sizeof label, "s%d", s);
      plotLine(label, xs.data(), ys.data(), 20000);
    }
    endPlot();
    drawList = ImGui::GetWindowDrawList();
  });
  // ImGui's own check at Render (an abort) did not fire; the lines filled the list up to the
  // layer's limit and no further.
  ASSERT_NE(drawList, nullptr);
  EXPECT_GT(drawList->VtxBuffer.Size, 0xE000);
  EXPECT_LT(drawList->VtxBuffer.Size, 0x10000);
  for (const ImDrawCmd& cmd : drawList->CmdBuffer) EXPECT_EQ(cmd.VtxOffset, 0u);
  EXPECT_EQ(findPlot("Crowded")->items.Size, 40);
}

int gAllocations = 0;
void* countingAlloc(size_t size, void*) {
  ++gAllocations;
  return std::malloc(size);
}
void countingFree(void* p, void*) { std::free(p); }

TEST_F(PlotFrame, AWarmedUpFrameAllocatesNothing) {
  // A wrapped ring of 20 000 samples per channel and the kinds of items the panels draw.
  constexpr int capacity = 20000;
  std::vector<float> time(capacity);
  std::vector<float> value(capacity);
  const int tail = 7000;
  for (int i = 0; i < capacity; ++i) {
    const size_t slot = static_cast<size_t>((tail + i) % capacity);
    time[slot] = static_cast<float>(i) * 0.01f;
    value[slot] = std::cos(static_cast<float>(i) * 0.01f);
  }
  const RingRuns runs = ringRuns(capacity, capacity, tail);
  auto draw = [&] {
    for (const char* title : {"One", "Two"}) {
      if (!beginPlot(title)) continue;
      setupAxes("Elapsed Time [s]", "v");
      setupAxis(Axis::Y2, "Error");
      const float now = 100.0f;
      pushStyleColour(Colour::Line, ImVec4(1, 1, 0, 1));
      plotInfLines("##vline", &now, 1);
      popStyleColour();
      for (const char* label : {"True", "Est"}) {
        plotLine(label, time.data() + runs.first.offset, value.data() + runs.first.offset, runs.first.count);
        plotLine(label, time.data() + runs.second.offset, value.data() + runs.second.offset, runs.second.count);
      }
      setAxis(Axis::Y2);
      plotLine("Error", time.data() + runs.first.offset, value.data() + runs.first.offset, runs.first.count);
      const float y = static_cast<float>(0.95 * getPlotLimits().y.max);
      pushStyleColour(Colour::MarkerFill, ImVec4(1, 0, 0, 1));
      setNextMarkerStyle(Marker::Circle, 6.0f);
      plotScatter("##marker", &now, &y, 1);
      popStyleColour();
      annotation(now, y, getLastItemColour(), ImVec2(1, 5), "%s", "Waypoint 1");
      plotText("0", 50.0, 0.0, ImVec2(5, -5));
      endPlot();
    }
  };
  frames(3, draw);
  ImGuiMemAllocFunc previousAlloc = nullptr;
  ImGuiMemFreeFunc previousFree = nullptr;
  void* previousData = nullptr;
  ImGui::GetAllocatorFunctions(&previousAlloc, &previousFree, &previousData);
  ImGui::SetAllocatorFunctions(countingAlloc, countingFree, nullptr);
  gAllocations = 0;
  frames(3, draw);
  const int allocations = gAllocations;
  ImGui::SetAllocatorFunctions(previousAlloc, previousFree, previousData);
  EXPECT_EQ(allocations, 0);
  ASSERT_NE(findPlot("Two"), nullptr);
  EXPECT_EQ(findPlot("Two")->findItem("True")->samples, capacity);
}

}  // namespace
}  // namespace aerovant::gui::plot
