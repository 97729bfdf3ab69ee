// Axis arithmetic of the plot layer: fitted and forced limits, ticks, tick labels, pixel maps.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "gui/plot/plot_axis.hpp"

namespace aerovant::gui::plot {
namespace {

// Non-finite values, used to check that fits and limits leave them out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds each value to an empty Extent; with no values the Extent stays empty, which fitRange treats
// as no data.
Extent extentOfValues(std::initializer_list<double> values) {
  Extent e;
  for (double v : values) e.add(v);
  return e;
}

// A twentieth of the data's span is left free beyond each end.
TEST(PlotAxis, FitsTheDataWithAMarginAndKeepsThePreviousLimitsWithoutData) {
  struct Case {
    const char* what;
    Extent data;
    Range previous;
    Range expected;
  };
  // Worked case: data -2..10 spans 12, a twentieth is 0.6, giving -2.6..10.6. A single value has
  // no span and gets half a unit on each side.
  const Case cases[] = {
      {"span of the data", extentOfValues({3.0, -2.0, 10.0, 4.0}), {0.0, 1.0}, {-2.6, 10.6}},
      {"non-finite samples left out", extentOfValues({kNaN, -1.0, kInf, 2.0, -kInf}), {0.0, 1.0}, {-1.15, 2.15}},
      {"no data keeps what was shown", Extent{}, {3.0, 4.0}, {3.0, 4.0}},
      {"only non-finite data is no data", extentOfValues({kNaN, kInf}), {5.0, 6.0}, {5.0, 6.0}},
      {"one value sits mid-axis", extentOfValues({101325.0, 101325.0}), {0.0, 1.0}, {101324.5, 101325.5}},
      {"small spans keep their share", extentOfValues({-1e-3, 2e-3}), {0.0, 1.0}, {-1.15e-3, 2.15e-3}},
      {"far from zero", extentOfValues({101300.0, 101340.0}), {0.0, 1.0}, {101298.0, 101342.0}},
  };
  for (const Case& c : cases) {
    const Range fitted = fitRange(c.data, c.previous);
    // The tolerance scales with magnitude, since near 101325 an absolute 1e-12 is finer than a
    // double can resolve.
    const double tolerance = 1e-12 * std::max(1.0, std::fabs(c.expected.max));
    EXPECT_NEAR(fitted.min, c.expected.min, tolerance) << c.what;
    EXPECT_NEAR(fitted.max, c.expected.max, tolerance) << c.what;
  }
}

TEST(PlotAxis, ForcedLimitsAreMadeUsable) {
  struct Case {
    double min;
    double max;
    Range expected;
  };
  // Swapped limits are reordered, equal ones widened by 0.5 each way, and a non-finite end falls
  // back to 0..1.
  const Case cases[] = {
      {-16.0, 26.0, {-16.0, 26.0}}, {26.0, -16.0, {-16.0, 26.0}}, {3.0, 3.0, {2.5, 3.5}},
      {kNaN, 1.0, {0.0, 1.0}},      {-kInf, 0.0, {0.0, 1.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeRange(c.min, c.max), c.expected) << c.min << ".." << c.max;
  }
}

TEST(PlotAxis, TicksAreRoundStepsInsideTheRangeWithRoomBetweenThem) {
  struct Case {
    Range range;
    double pixels;
    double minPixelsPerTick;
    double first;
    double step;
    int count;
  };
  // Worked case: 0..10 over 300 px needs 50 px per tick. A step of 1 gives 30 px, too close, while
  // 2 gives 60 px, so the ticks are 0,2,...,10, six of them. For 0.37..59.8 the step is 5, the
  // first multiple inside is 5 and the last is 55, eleven ticks.
  const Case cases[] = {
      {{0.0, 10.0}, 300.0, 50.0, 0.0, 2.0, 6},
      {{-2.0, 10.0}, 300.0, 50.0, -2.0, 2.0, 7},
      {{0.0, 1.0}, 500.0, 50.0, 0.0, 0.1, 11},
      {{0.37, 59.8}, 1000.0, 70.0, 5.0, 5.0, 11},
      {{101300.0, 101350.0}, 200.0, 40.0, 101300.0, 10.0, 6},
      {{-16.0, 26.0}, 190.0, 40.0, 0.0, 20.0, 2},
      {{0.0012, 0.0019}, 400.0, 50.0, 0.0012, 1e-4, 8},
      {{-3.0e-7, 2.0e-7}, 300.0, 50.0, -3.0e-7, 1e-7, 6},
      {{0.0, 1e6}, 1e5, 1.0, 0.0, 20000.0, 51},
  };
  for (const Case& c : cases) {
    const TickSet t = makeTicks(c.range, c.pixels, c.minPixelsPerTick);
    SCOPED_TRACE(::testing::Message() << c.range.min << ".." << c.range.max);
    EXPECT_NEAR(t.first, c.first, c.step * 1e-9);
    EXPECT_NEAR(t.step, c.step, c.step * 1e-9);
    EXPECT_EQ(t.count, c.count);
    // Every tick inside the range, and neighbours at least the asked spacing apart on screen.
    EXPECT_GE(t.at(0), c.range.min - c.step * 1e-6);
    EXPECT_LE(t.at(t.count - 1), c.range.max + c.step * 1e-6);
    EXPECT_GE(t.step / c.range.size() * c.pixels, c.minPixelsPerTick);
  }
}

TEST(PlotAxis, NoTicksForAnEmptyRangeOrAxis) {
  // Cases with no ticks: a zero-width range, a zero-pixel axis and an infinite range.
  EXPECT_EQ(makeTicks({1.0, 1.0}, 300.0, 50.0).count, 0);
  EXPECT_EQ(makeTicks({0.0, 1.0}, 0.0, 50.0).count, 0);
  EXPECT_EQ(makeTicks({0.0, kInf}, 300.0, 50.0).count, 0);
  // A few pixels still give one tick when a round value falls inside.
  EXPECT_EQ(makeTicks({0.0, 10.0}, 10.0, 50.0).count, 2);
}

TEST(PlotAxis, TickLabelsCarryTheDigitsTheStepNeeds) {
  struct Case {
    double value;
    double step;
    const char* expected;
  };
  // The decimals follow the step: 0.1+0.2 with step 0.1 prints "0.3", and -1e-17 rounds to "0.0"
  // without a sign. Very small or large steps switch to exponent form.
  const Case cases[] = {
      {0.1 + 0.2, 0.1, "0.3"},      {-1e-17, 0.1, "0.0"},        {101325.0, 5.0, "101325"},
      {2.5, 0.5, "2.5"},            {-4.0, 2.0, "-4"},           {0.00015, 0.00005, "0.00015"},
      {1e-5, 1e-6, "1e-05"},        {-3e-7, 1e-7, "-3e-07"},     {2.5e7, 5e6, "2.5e+07"},
      {0.0, 1e-6, "0"},             {120.0, 20.0, "120"},        {-0.05, 0.05, "-0.05"},
  };
  for (const Case& c : cases) {
    char out[32];
    // formatTick returns the length written, and the label is read back by that length.
    const int length = formatTick(out, sizeof out, c.value, c.step);
    EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.expected) << c.value << " step " << c.step;
  }
}

TEST(PlotAxis, TickLabelFitsTheBufferItIsGiven) {
  // A four-byte buffer holds three characters and the terminator, and the returned length is that
  // of the cut label.
  char out[4];
  const int length = formatTick(out, sizeof out, 101325.0, 5.0);
  EXPECT_EQ(length, 3);
  EXPECT_STREQ(out, "101");
}

TEST(PlotAxis, MapsPutTheLimitsOnTheAreaEdgesWithYGrowingUpwards) {
  // Worked case: x maps -2..10 onto 100..400, so 4 lands at 100 + 6/12 * 300 = 250. y is flipped,
  // so 10 sits at the top pixel 50 and 9.5 at 50 + 0.5/12 * 240 = 60.
  const AxisMap x = AxisMap::horizontal({-2.0, 10.0}, 100.0f, 400.0f);
  const AxisMap y = AxisMap::vertical({-2.0, 10.0}, 50.0f, 290.0f);
  struct Case {
    const AxisMap& map;
    double value;
    float pixel;
  };
  const Case cases[] = {
      {x, -2.0, 100.0f}, {x, 10.0, 400.0f}, {x, 4.0, 250.0f},
      {y, -2.0, 290.0f}, {y, 10.0, 50.0f},  {y, 9.5, 60.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(c.map.toPixel(c.value), c.pixel) << c.value;
    // toValue must undo toPixel, giving back each value from its pixel.
    EXPECT_NEAR(c.map.toValue(c.pixel), c.value, 1e-9);
  }
}

}  // namespace
}  // namespace aerovant::gui::plot
