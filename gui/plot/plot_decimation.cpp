/*
 * Turns one line run into pixel points appended to a shared vector. buildLinePixels cuts both runs
 * to their common length and then checks the x order. A non-decreasing x goes through
 * findColumnSpans, which finds the visible samples and where each pixel column ends. buildSorted
 * then emits single samples or one PolylineWriter summary per column. Any other order goes to
 * buildScattered, which drops samples within a pixel of the last kept one. Extents are merged
 * along the way, so every finite sample counts, visible or not.
 */
#include "gui/plot/plot_decimation.hpp"

#include <algorithm>
#include <cmath>

#include "gui/plot/plot_simd.hpp"

namespace aerovant::gui::plot {

namespace {

// Appends mapped points to out and skips a point equal to the one just written. start_ records
// out's size when the writer is built, so only points this writer appended are compared and an
// earlier run's last point is never dropped as a repeat.
class PolylineWriter {
 public:
  PolylineWriter(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap, const AxisMap& yMap,
                 ImVector<ImVec2>& out)
      : xs_(xs), ys_(ys), xMap_(xMap), yMap_(yMap), out_(out) {}

  void sample(int i) {
    const float x = xs_[i];
    const float y = ys_[i];
    // A skipped non-finite sample leaves no break in the polyline: the next finite sample is
    // joined straight to the previous one.
    if (std::isfinite(x) && std::isfinite(y)) point(xMap_.toPixel(x), yMap_.toPixel(y));
  }

  // Samples [begin, end) all fall into one pixel column: first, lowest, highest and last cover
  // everything a one-pixel line would draw there.
  void column(int begin, int end, Extent& yExtent) {
    const Extent e = extentOf(ys_.slice(begin, end));
    // The column's extent is merged before the empty check, so a column of only non-finite values
    // adds nothing and draws nothing.
    yExtent.merge(e);
    if (e.empty()) return;
    float first = ys_[begin];
    float last = ys_[end - 1];
    // A non-finite end is replaced by an extreme, so the column still starts and ends on a finite
    // value.
    if (!std::isfinite(first)) first = static_cast<float>(e.min);
    if (!std::isfinite(last)) last = static_cast<float>(e.max);
    const float x0 = xMap_.toPixel(xs_[begin]);
    const float x1 = xMap_.toPixel(xs_[end - 1]);
    const float mid = 0.5f * (x0 + x1);
    // The order of the middle pair makes the path leave first, sweep the whole range and end at
    // last. For example, with ys 3, 1, 5, 2, first is 3 and last is 2, so it is falling: low is 5
    // and high is 1, giving (x0,3), (mid,5), (mid,1), (x1,2).
    const bool rising = first <= last;
    const double low = rising ? e.min : e.max;
    const double high = rising ? e.max : e.min;
    point(x0, yMap_.toPixel(first));
    // A middle point equal to its neighbouring end value is left out.
    if (low != first) point(mid, yMap_.toPixel(low));
    if (high != last) point(mid, yMap_.toPixel(high));
    point(x1, yMap_.toPixel(last));
  }

  void point(float x, float y) {
    if (out_.Size > start_ && out_.back().x == x && out_.back().y == y) return;
    out_.push_back(ImVec2(x, y));
  }

 private:
  const StridedFloats& xs_;
  const StridedFloats& ys_;
  const AxisMap& xMap_;
  const AxisMap& yMap_;
  ImVector<ImVec2>& out_;
  int start_ = out_.Size;
};

// lowerBound for the end of a pixel column, starting from a guess: on evenly spaced samples
// (the usual case for time) the guess is right or a step away, so no binary search is needed.
int columnEnd(const StridedFloats& xs, int start, int end, int guess, double edge) {
  constexpr int kSteps = 4;
  guess = std::clamp(guess, start, end);
  // The guess overshoots when the sample before it already reaches edge, so walk back.
  if (guess > start && xs[guess - 1] >= edge) {
    for (int k = 0; k < kSteps; ++k) {
      --guess;
      if (guess == start || xs[guess - 1] < edge) return guess;
    }
    // After four steps back the boundary lies in [start, guess], which lowerBound searches.
    return lowerBound(xs, start, guess, edge);
  }
  for (int k = 0; k < kSteps; ++k) {
    if (guess == end || xs[guess] >= edge) return guess;
    ++guess;
  }
  // After four steps forward the boundary lies in [guess, end].
  return lowerBound(xs, guess, end, edge);
}

void buildSorted(const StridedFloats& xs, const StridedFloats& ys, const ColumnSpans& spans, const AxisMap& xMap,
                 const AxisMap& yMap, ImVector<ImVec2>& out, LineExtents& extents) {
  const int n = xs.count;
  // For a non-decreasing run the two ends bound x; a non-finite end forces a full scan instead.
  extents.x.add(xs[0]);
  extents.x.add(xs[n - 1]);
  if (!std::isfinite(xs[0]) || !std::isfinite(xs[n - 1])) extents.x.merge(extentOf(xs));
  const int begin = spans.begin;
  const int end = spans.end;
  // Samples outside the view still feed the y extent, so the next fit sees all the data.
  extents.y.merge(extentOf(ys.slice(0, begin)));
  extents.y.merge(extentOf(ys.slice(end, n)));

  PolylineWriter writer(xs, ys, xMap, yMap, out);
  // The samples either side of the view draw the segments that enter and leave it.
  if (begin > 0) writer.sample(begin - 1);
  if (spans.ends.empty()) {
    for (int i = begin; i < end; ++i) writer.sample(i);
    extents.y.merge(extentOf(ys.slice(begin, end)));
  } else {
    int start = begin;
    // Each stop closes the column that began at the previous one, so consecutive columns never
    // overlap.
    for (const int stop : spans.ends) {
      if (stop > start) writer.column(start, stop, extents.y);
      start = stop;
    }
  }
  if (end < n) writer.sample(end);
}

void buildScattered(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap, const AxisMap& yMap,
                    ImVector<ImVec2>& out, LineExtents* extents) {
  // A null extents skips both full scans.
  if (extents != nullptr) {
    extents->x.merge(extentOf(xs));
    extents->y.merge(extentOf(ys));
  }
  const int n = xs.count;
  const int start = out.Size;
  // A sample less than a pixel (in data units: these half-widths) from the last one kept
  // changes nothing on screen; only the last sample is always kept.
  const float nearX = static_cast<float>(1.0 / std::fabs(xMap.pixelsPerUnit));
  const float nearY = static_cast<float>(1.0 / std::fabs(yMap.pixelsPerUnit));
  // The block path needs contiguous storage because load4 reads four consecutive floats.
  const bool blocks = xs.contiguous() && ys.contiguous();
  float lastX = 0.0f;
  float lastY = 0.0f;
  int i = 0;
  while (i < n) {
    // Four samples at once while all of them stay near the last kept one: most of a slow track.
    if (blocks && out.Size > start && i + 8 < n) {
      const Float4 lx = splat4(lastX);
      const Float4 ly = splat4(lastY);
      const Float4 hx = splat4(nearX);
      const Float4 hy = splat4(nearY);
      const Int4 near = (abs4(load4(xs.data + i) - lx) < hx) & (abs4(load4(ys.data + i) - ly) < hy) &
                        (abs4(load4(xs.data + i + 4) - lx) < hx) & (abs4(load4(ys.data + i + 4) - ly) < hy);
      if (all4(near)) {
        i += 8;
        continue;
      }
    }
    const float x = xs[i];
    const float y = ys[i];
    const bool last = i == n - 1;
    ++i;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    // The last sample is kept whenever it is finite, even if it is near the previous one.
    if (out.Size > start && !last && std::fabs(x - lastX) < nearX && std::fabs(y - lastY) < nearY) continue;
    out.push_back(ImVec2(xMap.toPixel(x), yMap.toPixel(y)));
    lastX = x;
    lastY = y;
  }
}

}  // namespace

void findColumnSpans(const StridedFloats& xs, const AxisMap& xMap, const PixelColumns& columns, ColumnSpans& spans) {
  const int n = xs.count;
  spans.ends.resize(0);
  // begin is the first sample at or after the left edge; end is one past the last sample at or
  // before the right edge.
  spans.begin = lowerBound(xs, 0, n, xMap.toValue(columns.left));
  spans.end = upperBound(xs, spans.begin, n, xMap.toValue(static_cast<double>(columns.left) + columns.count));
  const int begin = spans.begin;
  const int end = spans.end;
  // With two samples or fewer per column, the spans stay empty and every sample is drawn, e.g. 150
  // samples over 100 columns.
  if (end - begin <= 2 * columns.count) return;
  spans.ends.reserve(columns.count);
  // Where a column's samples end is guessed from the samples' mean spacing.
  const double firstX = xs[begin];
  // Samples per data unit. The floor stops a division by zero when every x is equal.
  const double indexPerUnit = (end - 1 - begin) / std::max(static_cast<double>(xs[end - 1]) - firstX, 1e-300);
  int start = begin;
  for (int c = 1; c < columns.count && start < end; ++c) {
    const double edge = xMap.toValue(static_cast<double>(columns.left) + c);
    const double guess =
        std::clamp(begin + (edge - firstX) * indexPerUnit, static_cast<double>(start), static_cast<double>(end));
    // Each found end becomes the next column's start, so ends never decrease.
    start = columnEnd(xs, start, end, static_cast<int>(std::ceil(guess)), edge);
    spans.ends.push_back(start);
  }
  // The last column always closes at end, whether or not the loop stopped early.
  spans.ends.push_back(end);
}

void buildLinePixels(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap, const AxisMap& yMap,
                     const PixelColumns& columns, ImVector<ImVec2>& out, LineExtents& extents) {
  const int n = std::min(xs.count, ys.count);
  if (n <= 0) return;
  const StridedFloats x{xs.data, n, xs.strideBytes};
  const StridedFloats y{ys.data, n, ys.strideBytes};
  // A NaN anywhere makes the run unordered, so the sorted path only sees ordered values.
  if (isNonDecreasing(x)) {
    ColumnSpans spans;
    findColumnSpans(x, xMap, columns, spans);
    buildSortedLinePixels(x, y, spans, xMap, yMap, out, extents);
  } else {
    buildUnorderedLinePixels(x, y, xMap, yMap, out, &extents);
  }
}

void buildSortedLinePixels(const StridedFloats& xs, const StridedFloats& ys, const ColumnSpans& spans,
                           const AxisMap& xMap, const AxisMap& yMap, ImVector<ImVec2>& out, LineExtents& extents) {
  const int n = std::min(xs.count, ys.count);
  if (n <= 0) return;
  // The runs are cut to a common length here too, for callers that skip buildLinePixels.
  buildSorted({xs.data, n, xs.strideBytes}, {ys.data, n, ys.strideBytes}, spans, xMap, yMap, out, extents);
}

void buildUnorderedLinePixels(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap,
                              const AxisMap& yMap, ImVector<ImVec2>& out, LineExtents* extents) {
  const int n = std::min(xs.count, ys.count);
  if (n <= 0) return;
  buildScattered({xs.data, n, xs.strideBytes}, {ys.data, n, ys.strideBytes}, xMap, yMap, out, extents);
}

}  // namespace aerovant::gui::plot
