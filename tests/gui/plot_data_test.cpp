// The data side of the plot layer: a ring's runs, the scans over strided floats, and the
// decimation of a line to the plot's pixel columns.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gui/plot/plot_data.hpp"
#include "gui/plot/plot_decimation.hpp"

namespace aerovant::gui::plot {
namespace {

constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();

StridedFloats all(const std::vector<float>& v) { return {v.data(), static_cast<int>(v.size())}; }

TEST(PlotData, ARingIsOneRunUntilItWrapsThenTwo) {
  struct Case {
    std::uint64_t capacity;
    std::uint64_t size;
    std::uint64_t tail;
    SlotRun first;
    SlotRun second;
  };
  const Case cases[] = {
      {5, 5, 2, {2, 3}, {0, 2}},   // wrapped: oldest in slots 2..4, newest in 0..1
      {5, 3, 0, {0, 3}, {0, 0}},   // filling, not wrapped yet
      {5, 5, 0, {0, 5}, {0, 0}},   // full, tail back at slot 0
      {5, 5, 4, {4, 1}, {0, 4}},
      {5, 0, 0, {0, 0}, {0, 0}},   // empty
      {0, 0, 0, {0, 0}, {0, 0}},   // no storage
      {5, 9, 7, {2, 3}, {0, 2}},   // size and tail beyond the storage are taken modulo it
  };
  for (const Case& c : cases) {
    const RingRuns runs = ringRuns(c.capacity, c.size, c.tail);
    EXPECT_EQ(runs.first, c.first) << c.capacity << "/" << c.size << "/" << c.tail;
    EXPECT_EQ(runs.second, c.second) << c.capacity << "/" << c.size << "/" << c.tail;
  }
}

TEST(PlotData, ExtentLeavesOutNonFiniteValuesAndFollowsTheStride) {
  // Lengths around the four-wide block size, with the extremes in the block part and the tail.
  std::vector<float> v{3.0f, kFloatNaN, -7.0f, 2.0f, kFloatInf, 1.0f, 9.0f, -kFloatInf, 0.5f};
  Extent e = extentOf(all(v));
  EXPECT_EQ(e.min, -7.0);
  EXPECT_EQ(e.max, 9.0);
  e = extentOf({v.data(), 3});
  EXPECT_EQ(e.min, -7.0);
  EXPECT_EQ(e.max, 3.0);
  // Every second float: 3, -7, inf, 9, 0.5.
  e = extentOf({v.data(), 5, 2 * static_cast<int>(sizeof(float))});
  EXPECT_EQ(e.min, -7.0);
  EXPECT_EQ(e.max, 9.0);
  EXPECT_TRUE(extentOf({v.data() + 1, 1}).empty());
  EXPECT_TRUE(extentOf({v.data(), 0}).empty());
}

TEST(PlotData, NonDecreasingRunsAreRecognised) {
  struct Case {
    std::vector<float> values;
    bool expected;
  };
  const Case cases[] = {
      {{}, true},
      {{1.0f}, true},
      {{kFloatNaN}, false},
      {{0.0f, 0.1f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, true},
      {{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.35f, 0.5f, 0.6f, 0.7f}, false},  // drop between two blocks
      {{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.65f}, false},  // drop at the very end
      {{0.0f, 0.1f, kFloatNaN, 0.3f, 0.4f, 0.5f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isNonDecreasing(all(c.values)), c.expected) << c.values.size();
  }
  // Long runs are scanned in blocks: a drop in any block, or in the tail after them, is found.
  for (int length : {64, 65, 200, 1000}) {
    std::vector<float> ramp(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i / 3);
    EXPECT_TRUE(isNonDecreasing(all(ramp))) << length;
    for (int at : {1, 63, 64, length / 2, length - 1}) {
      if (at >= length) continue;
      std::vector<float> dropped = ramp;
      dropped[static_cast<size_t>(at)] = -1.0f;
      EXPECT_FALSE(isNonDecreasing(all(dropped))) << length << " drop at " << at;
    }
  }
  // Strided: every second value of a run that falls between its samples.
  const std::vector<float> zigzag{0.0f, 9.0f, 1.0f, 8.0f, 2.0f, 7.0f};
  EXPECT_TRUE(isNonDecreasing({zigzag.data(), 3, 2 * static_cast<int>(sizeof(float))}));
  EXPECT_FALSE(isNonDecreasing(all(zigzag)));
}

TEST(PlotData, BoundsFindTheFirstSampleAtOrBeyondAValue) {
  const std::vector<float> v{0.0f, 1.0f, 1.0f, 2.0f, 5.0f};
  struct Case {
    double value;
    int lower;
    int upper;
  };
  const Case cases[] = {{-1.0, 0, 0}, {0.0, 0, 1}, {1.0, 1, 3}, {1.5, 3, 3}, {5.0, 4, 5}, {6.0, 5, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(lowerBound(all(v), 0, 5, c.value), c.lower) << c.value;
    EXPECT_EQ(upperBound(all(v), 0, 5, c.value), c.upper) << c.value;
  }
}

// A 100-pixel-wide, 100-pixel-high area showing x 0..100 and y 0..100.
struct Area {
  AxisMap x = AxisMap::horizontal({0.0, 100.0}, 0.0f, 100.0f);
  AxisMap y = AxisMap::vertical({0.0, 100.0}, 0.0f, 100.0f);
  PixelColumns columns{0.0f, 100};
};

TEST(PlotDecimation, FewSamplesAreDrawnAsTheyAre) {
  const Area area;
  const std::vector<float> xs{10.0f, 20.0f, 30.0f, 40.0f};
  const std::vector<float> ys{0.0f, 50.0f, 25.0f, 100.0f};
  ImVector<ImVec2> out;
  LineExtents extents;
  buildLinePixels(all(xs), all(ys), area.x, area.y, area.columns, out, extents);
  ASSERT_EQ(out.Size, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[i].x, xs[static_cast<size_t>(i)]);
    EXPECT_FLOAT_EQ(out[i].y, 100.0f - ys[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(extents.x.min, 10.0);
  EXPECT_EQ(extents.x.max, 40.0);
  EXPECT_EQ(extents.y.min, 0.0);
  EXPECT_EQ(extents.y.max, 100.0);
}

TEST(PlotDecimation, ManySamplesShrinkToTheColumnsAndKeepASingleSampleSpike) {
  const Area area;
  constexpr int n = 100000;
  std::vector<float> xs(n);
  std::vector<float> ys(n);
  for (int i = 0; i < n; ++i) {
    xs[static_cast<size_t>(i)] = 100.0f * static_cast<float>(i) / n;
    ys[static_cast<size_t>(i)] = 50.0f + 10.0f * std::sin(static_cast<float>(i) * 0.001f);
  }
  ys[61234] = 95.0f;  // one sample high up
  ys[81234] = 2.0f;   // one sample low down
  ImVector<ImVec2> out;
  LineExtents extents;
  buildLinePixels(all(xs), all(ys), area.x, area.y, area.columns, out, extents);
  EXPECT_LE(out.Size, 4 * area.columns.count);
  EXPECT_GE(out.Size, area.columns.count);
  float highest = 1e9f;
  float lowest = -1e9f;
  for (const ImVec2& p : out) {
    highest = std::min(highest, p.y);
    lowest = std::max(lowest, p.y);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 100.0f);
  }
  EXPECT_FLOAT_EQ(highest, 5.0f);   // pixel of y = 95
  EXPECT_FLOAT_EQ(lowest, 98.0f);   // pixel of y = 2
  // Points go left to right, so the line never doubles back.
  for (int i = 1; i < out.Size; ++i) EXPECT_GE(out[i].x, out[i - 1].x);
  EXPECT_EQ(extents.y.min, 2.0);
  EXPECT_EQ(extents.y.max, 95.0);
  EXPECT_EQ(extents.x.min, 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(extents.x.max), xs.back());
}

TEST(PlotDecimation, SamplesOutsideTheViewStillCountForTheFitButOnlyTheirNeighboursAreDrawn) {
  // The view shows x 0..100; the samples run to x 199, so half of them lie to the right.
  const Area area;
  constexpr int n = 2000;
  std::vector<float> xs(n);
  std::vector<float> ys(n, 10.0f);
  for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = static_cast<float>(i) * 0.1f - 0.05f;
  ys[1900] = 70.0f;  // out of view: drawn nowhere, but the next fit must see it
  ys[0] = -5.0f;     // the one sample left of the view: drawn as the entering segment
  ImVector<ImVec2> out;
  LineExtents extents;
  buildLinePixels(all(xs), all(ys), area.x, area.y, area.columns, out, extents);
  EXPECT_EQ(extents.y.max, 70.0);
  EXPECT_EQ(extents.y.min, -5.0);
  EXPECT_FLOAT_EQ(static_cast<float>(extents.x.max), xs.back());
  ASSERT_GT(out.Size, 2);
  EXPECT_LT(out[0].x, 0.0f);
  EXPECT_FLOAT_EQ(out[0].y, 105.0f);
  EXPECT_GT(out.back().x, 100.0f);
  EXPECT_LT(out.back().x, 100.2f);
  for (const ImVec2& p : out) EXPECT_NE(p.y, 30.0f);  // the pixel of y = 70
}

TEST(PlotDecimation, AnUnorderedTrackDropsSamplesWithinAPixelOfTheLastKept) {
  // A closed square walked back and forth: x is not monotonic. Each side has 1000 samples a
  // hundredth of a pixel apart.
  const Area area;
  std::vector<float> xs;
  std::vector<float> ys;
  auto walk = [&](float x0, float y0, float x1, float y1) {
    for (int i = 0; i < 1000; ++i) {
      const float t = static_cast<float>(i) / 1000.0f;
      xs.push_back(x0 + (x1 - x0) * t);
      ys.push_back(y0 + (y1 - y0) * t);
    }
  };
  walk(20, 20, 30, 20);
  walk(30, 20, 30, 30);
  walk(30, 30, 20, 30);
  walk(20, 30, 20, 20);
  xs.push_back(20.0f);
  ys.push_back(20.0f);
  xs[1500] = kFloatNaN;  // a broken sample is skipped
  ImVector<ImVec2> out;
  LineExtents extents;
  buildLinePixels(all(xs), all(ys), area.x, area.y, area.columns, out, extents);
  EXPECT_LE(out.Size, 4 * 10 + 2);
  EXPECT_GE(out.Size, 4 * 9);
  for (int i = 1; i < out.Size - 1; ++i) {
    EXPECT_GE(std::max(std::fabs(out[i].x - out[i - 1].x), std::fabs(out[i].y - out[i - 1].y)), 1.0f);
  }
  // The corners are reached to within a pixel and the track ends where it ends.
  EXPECT_FLOAT_EQ(out.back().x, 20.0f);
  EXPECT_FLOAT_EQ(out.back().y, 80.0f);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const ImVec2& p) { return p.x >= 29.0f && p.y <= 71.0f; }));
  EXPECT_EQ(extents.x.min, 20.0);
  EXPECT_EQ(extents.x.max, 30.0);
}

TEST(PlotDecimation, StridedRunsAndNonFiniteSamplesAreHandled) {
  const Area area;
  // Interleaved (x, y) pairs: stride of two floats.
  const std::vector<float> pairs{10.0f, 10.0f, 20.0f, kFloatNaN, 30.0f, 30.0f, 40.0f, kFloatInf, 50.0f, 50.0f};
  const int stride = 2 * static_cast<int>(sizeof(float));
  ImVector<ImVec2> out;
  LineExtents extents;
  buildLinePixels({pairs.data(), 5, stride}, {pairs.data() + 1, 5, stride}, area.x, area.y, area.columns, out, extents);
  ASSERT_EQ(out.Size, 3);
  EXPECT_FLOAT_EQ(out[1].x, 30.0f);
  EXPECT_FLOAT_EQ(out[1].y, 70.0f);
  EXPECT_EQ(extents.y.max, 50.0);
  // Runs of different lengths draw their common part; an empty run draws nothing.
  out.resize(0);
  buildLinePixels({pairs.data(), 5, stride}, {pairs.data() + 1, 1, stride}, area.x, area.y, area.columns, out, extents);
  EXPECT_EQ(out.Size, 1);
  out.resize(0);
  buildLinePixels({pairs.data(), 0, stride}, {pairs.data() + 1, 5, stride}, area.x, area.y, area.columns, out, extents);
  EXPECT_EQ(out.Size, 0);
}

}  // namespace
}  // namespace aerovant::gui::plot
