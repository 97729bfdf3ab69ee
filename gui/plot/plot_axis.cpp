/*
 * Implements the axis arithmetic: fitRange and sanitizeRange turn data extents or forced bounds
 * into limits, niceStep and makeTicks choose the grid, formatTick labels each tick, and AxisMap
 * converts values to pixels. The functions share no state, so each can be called on its own.
 */
#include "gui/plot/plot_axis.hpp"

#include <algorithm>
#include <cstdio>

namespace aerovant::gui::plot {

// Data 10..20 has span 10, so it gets 9.5..20.5; a single value 3 gets 2.5..3.5.
Range fitRange(const Extent& data, const Range& previous) {
  if (data.empty()) return previous;
  const double span = data.max - data.min;
  if (span <= 0.0) return {data.min - kFlatHalfSpan, data.max + kFlatHalfSpan};
  return {data.min - kFitMargin * span, data.max + kFitMargin * span};
}

Range sanitizeRange(double min, double max) {
  // A default Range is 0..1.
  if (!std::isfinite(min) || !std::isfinite(max)) return {};
  if (max < min) std::swap(min, max);
  if (max - min <= 0.0) return {min - kFlatHalfSpan, max + kFlatHalfSpan};
  return {min, max};
}

double niceStep(double rawStep) {
  // The negated comparison also sends NaN to 1.
  if (!(rawStep > 0.0) || !std::isfinite(rawStep)) return 1.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rawStep)));
  // A small tolerance so that a raw step of exactly 0.2 (computed as 0.20000000000000004) stays 0.2.
  const double normalised = rawStep / magnitude * (1.0 - 1e-9);
  // A raw step of 0.3 has magnitude 0.1 and normalised about 3, so it becomes 0.5.
  if (normalised <= 1.0) return magnitude;
  if (normalised <= 2.0) return 2.0 * magnitude;
  if (normalised <= 5.0) return 5.0 * magnitude;
  return 10.0 * magnitude;
}

TickSet makeTicks(const Range& range, double pixelSpan, double minPixelsPerTick) {
  TickSet ticks;
  const double span = range.size();
  if (!(span > 0.0) || !std::isfinite(span) || !(pixelSpan > 0.0)) return ticks;
  // most is the number of tick intervals that fit, clamped to 1..63. At 300 px and 50 px per tick
  // it is 6, so a span of 11 (9.5..20.5) gives a raw step of 1.83, a step of 2, and ticks 10, 12,
  // …, 20 (count 6).
  const double most = std::clamp(std::floor(pixelSpan / std::max(minPixelsPerTick, 1.0)), 1.0,
                                 static_cast<double>(kMaxTicks - 1));
  double step = niceStep(span / most);
  // Ticks exactly on a bound count as inside: the bounds are often round numbers themselves.
  const double tolerance = step * 1e-9;
  double first = std::ceil((range.min - tolerance) / step) * step;
  int count = static_cast<int>(std::floor((range.max + tolerance - first) / step)) + 1;
  // Each pass at least multiplies the step by 1.5, so the count shrinks until it fits.
  while (count > kMaxTicks) {
    step = niceStep(step * 1.5);
    first = std::ceil((range.min - step * 1e-9) / step) * step;
    count = static_cast<int>(std::floor((range.max + step * 1e-9 - first) / step)) + 1;
  }
  ticks.first = first;
  ticks.step = step;
  ticks.count = std::max(count, 0);
  return ticks;
}

int formatTick(char* out, std::size_t size, double value, double step) {
  if (size == 0) return 0;
  // A tick that should be zero but carries rounding noise would print as "-0" or "1e-17".
  if (std::fabs(value) < std::fabs(step) * 1e-6) value = 0.0;
  const double absStep = std::fabs(step);
  int written = 0;
  // A step of 0.05 gives 2 decimals, as in "0.35"; a step of 1e-5 falls to %g with 1 digit, as in
  // "1e-05".
  if (absStep >= 1e-4 && std::fabs(value) < 1e7) {
    const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(absStep) - 1e-9)));
    written = std::snprintf(out, size, "%.*f", decimals, value);
  } else {
    const double magnitude = value == 0.0 ? 0.0 : std::floor(std::log10(std::fabs(value)));
    const int digits = std::clamp(static_cast<int>(magnitude - std::floor(std::log10(absStep))) + 1, 1, 15);
    written = std::snprintf(out, size, "%.*g", digits, value);
  }
  if (written < 0) {
    out[0] = '\0';
    return 0;
  }
  // snprintf reports the untruncated length, so the result is clamped to what fits.
  return std::min(written, static_cast<int>(size) - 1);
}

AxisMap AxisMap::horizontal(const Range& range, float pixelLeft, float pixelRight) {
  AxisMap map;
  map.min = range.min;
  map.pixelsPerUnit = (pixelRight - pixelLeft) / range.size();
  map.origin = pixelLeft;
  return map;
}

AxisMap AxisMap::vertical(const Range& range, float pixelTop, float pixelBottom) {
  AxisMap map;
  map.min = range.min;
  // The negative scale sends range.min to the bottom pixel and range.max to the top.
  map.pixelsPerUnit = -(pixelBottom - pixelTop) / range.size();
  map.origin = pixelBottom;
  return map;
}

}  // namespace aerovant::gui::plot
