#pragma once

// The data a plot reads: floats handed over in place (no copy) with a byte stride, the runs a
// ring buffer keeps them in, and the scans the drawing makes over them.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gui/plot/plot_axis.hpp"

namespace aerovant::gui::plot {

// count floats starting at data, strideBytes apart.
struct StridedFloats {
  const float* data = nullptr;
  int count = 0;
  int strideBytes = static_cast<int>(sizeof(float));

  float operator[](int i) const {
    float value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(data) + static_cast<std::ptrdiff_t>(i) * strideBytes,
                sizeof value);
    return value;
  }
  bool contiguous() const { return strideBytes == static_cast<int>(sizeof(float)); }
  // Elements [begin, end) of this run.
  StridedFloats slice(int begin, int end) const {
    return {reinterpret_cast<const float*>(reinterpret_cast<const unsigned char*>(data) +
                                           static_cast<std::ptrdiff_t>(begin) * strideBytes),
            end - begin, strideBytes};
  }
};

// A contiguous stretch of a ring's storage: count slots from offset.
struct SlotRun {
  int offset = 0;
  int count = 0;
  bool operator==(const SlotRun&) const = default;
};

// A ring keeps its samples oldest first in at most two runs: from the oldest slot (tail) to the
// end of the storage, then from slot 0. A ring that has not wrapped has an empty second run.
struct RingRuns {
  SlotRun first;
  SlotRun second;
};
RingRuns ringRuns(std::uint64_t capacity, std::uint64_t size, std::uint64_t tail);

// Smallest and largest finite value of a run.
Extent extentOf(const StridedFloats& values);

// True when every value is at least the one before it (NaN anywhere makes it false).
bool isNonDecreasing(const StridedFloats& values);

// First index in [begin, end) of a non-decreasing run whose value is not below value (end if none).
int lowerBound(const StridedFloats& values, int begin, int end, double value);
// First index in [begin, end) whose value is above value (end if none).
int upperBound(const StridedFloats& values, int begin, int end, double value);

}  // namespace aerovant::gui::plot
