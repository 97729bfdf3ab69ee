#include "gui/plot/plot_data.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/plot/plot_simd.hpp"

namespace aerovant::gui::plot {

RingRuns ringRuns(std::uint64_t capacity, std::uint64_t size, std::uint64_t tail) {
  RingRuns runs;
  if (capacity == 0 || size == 0) return runs;
  size = std::min(size, capacity);
  tail %= capacity;
  const std::uint64_t first = std::min(size, capacity - tail);
  runs.first = {static_cast<int>(tail), static_cast<int>(first)};
  if (size > first) runs.second = {0, static_cast<int>(size - first)};
  return runs;
}

namespace {

// The careful scan: every value checked for being finite.
Extent finiteExtent(const StridedFloats& values) {
  Extent extent;
  for (int i = 0; i < values.count; ++i) extent.add(values[i]);
  return extent;
}

}  // namespace

Extent extentOf(const StridedFloats& values) {
  if (!values.contiguous() || values.count < 16) return finiteExtent(values);
  // Fast scan: min and max four lanes at a time, two accumulators each to keep the adders
  // busy. "v < lo ? v : lo" keeps lo for NaN; infinities would be taken, so a result that is
  // not finite sends the run to the careful scan (telemetry has no infinities in practice).
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float* p = values.data;
  Float4 lo0 = {inf, inf, inf, inf};
  Float4 lo1 = lo0;
  Float4 hi0 = -lo0;
  Float4 hi1 = -lo0;
  int i = 0;
  for (; i + 8 <= values.count; i += 8) {
    const Float4 a = load4(p + i);
    const Float4 b = load4(p + i + 4);
    lo0 = a < lo0 ? a : lo0;
    lo1 = b < lo1 ? b : lo1;
    hi0 = a > hi0 ? a : hi0;
    hi1 = b > hi1 ? b : hi1;
  }
  lo0 = lo1 < lo0 ? lo1 : lo0;
  hi0 = hi1 > hi0 ? hi1 : hi0;
  float lo = std::min(std::min(lo0[0], lo0[1]), std::min(lo0[2], lo0[3]));
  float hi = std::max(std::max(hi0[0], hi0[1]), std::max(hi0[2], hi0[3]));
  for (; i < values.count; ++i) {
    const float v = p[i];
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) return finiteExtent(values);
  Extent extent;
  extent.min = lo;
  extent.max = hi;
  return extent;
}

bool isNonDecreasing(const StridedFloats& values) {
  int i = 0;
  if (values.contiguous()) {
    const float* p = values.data;
    // Checked a block at a time so that an unordered run (a track) is given up on early.
    constexpr int kBlock = 64;
    while (i + kBlock + 1 <= values.count) {
      Int4 ok = {-1, -1, -1, -1};
      for (const int stop = i + kBlock; i < stop; i += 4) ok &= load4(p + i) <= load4(p + i + 1);
      if (!all4(ok)) return false;
    }
  }
  for (; i + 1 < values.count; ++i) {
    if (!(values[i] <= values[i + 1])) return false;
  }
  // A single NaN passes the pairwise test only when it has no neighbour.
  return values.count != 1 || !std::isnan(values[0]);
}

int lowerBound(const StridedFloats& values, int begin, int end, double value) {
  while (begin < end) {
    const int mid = begin + (end - begin) / 2;
    if (values[mid] < value) {
      begin = mid + 1;
    } else {
      end = mid;
    }
  }
  return begin;
}

int upperBound(const StridedFloats& values, int begin, int end, double value) {
  while (begin < end) {
    const int mid = begin + (end - begin) / 2;
    if (values[mid] <= value) {
      begin = mid + 1;
    } else {
      end = mid;
    }
  }
  return begin;
}

}  // namespace aerovant::gui::plot
