#pragma once

// Axis arithmetic of the plot layer: data extents, fitted and forced limits, tick steps and
// labels, and the map from data values to pixels. No ImGui state is touched here.

#include <cmath>
#include <cstddef>
#include <limits>

namespace aerovant::gui::plot {

// The span of an axis in data units.
struct Range {
  double min = 0.0;
  double max = 1.0;
  double size() const { return max - min; }
  bool operator==(const Range&) const = default;
};

// The finite values seen so far; empty until the first one.
struct Extent {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();

  bool empty() const { return !(min <= max); }
  void add(double value) {
    if (!std::isfinite(value)) return;
    if (value < min) min = value;
    if (value > max) max = value;
  }
  void merge(const Extent& other) {
    if (other.empty()) return;
    if (other.min < min) min = other.min;
    if (other.max > max) max = other.max;
  }
};

// Half the span given to an axis whose data is a single value, so that the value sits mid-axis.
inline constexpr double kFlatHalfSpan = 0.5;

// The share of the data's span a fitted axis leaves free beyond each end of it, so that an
// extreme or a line at the data's edge is drawn inside the plot, not on its border.
inline constexpr double kFitMargin = 0.05;

// Limits that fit the data with a margin of kFitMargin of its span at each end; a single value
// gets a span of one around it; no data keeps the previous limits.
Range fitRange(const Extent& data, const Range& previous);

// Limits forced by the caller: reversed bounds are swapped, equal ones widened like a single
// value, non-finite ones replaced by 0..1.
Range sanitizeRange(double min, double max);

// Ticks at first, first + step, ... (count of them), every multiple of step inside the range.
struct TickSet {
  double first = 0.0;
  double step = 1.0;
  int count = 0;
  double at(int i) const { return first + step * i; }
};

inline constexpr int kMaxTicks = 64;

// The smallest step of 1, 2 or 5 times a power of ten that is at least rawStep.
double niceStep(double rawStep);

// Ticks for an axis of pixelSpan pixels with at least minPixelsPerTick between two of them.
TickSet makeTicks(const Range& range, double pixelSpan, double minPixelsPerTick);

// The label of a tick value, with as many digits as the step needs ("0.3", "101325", "1e-05").
// Writes at most size bytes including the terminator; returns the length written.
int formatTick(char* out, std::size_t size, double value, double step);

// Data value to pixel: origin + (value - min) * pixelsPerUnit (negative for a y axis, which grows
// upwards while pixels grow downwards).
struct AxisMap {
  double min = 0.0;
  double pixelsPerUnit = 1.0;
  double origin = 0.0;

  static AxisMap horizontal(const Range& range, float pixelLeft, float pixelRight);
  static AxisMap vertical(const Range& range, float pixelTop, float pixelBottom);

  float toPixel(double value) const { return static_cast<float>(origin + (value - min) * pixelsPerUnit); }
  double toValue(double pixel) const { return min + (pixel - origin) / pixelsPerUnit; }
};

}  // namespace aerovant::gui::plot
