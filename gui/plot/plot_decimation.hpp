#pragma once

// Turns one run of a line series into the pixel polyline that is drawn: every sample while
// there are few, and at most four points per pixel column (first, lowest, highest, last) once
// there are more than the plot is wide, so that a spike of a single sample stays visible.

#include <imgui.h>

#include "gui/plot/plot_axis.hpp"
#include "gui/plot/plot_data.hpp"

namespace aerovant::gui::plot {

// The pixel columns a line is decimated to: columns of one pixel from left.
struct PixelColumns {
  float left = 0.0f;
  int count = 1;
};

// Data extents of what a run holds, for the next frame's fit.
struct LineExtents {
  Extent x;
  Extent y;
};

// Which samples of a non-decreasing x run fall into the visible pixel columns: [begin, end), and
// when there are more than two per column, where each column's samples end (column c holds
// [ends[c - 1], ends[c]), the first one from begin). The same spans serve every series drawn
// against the same x run in the same plot.
struct ColumnSpans {
  int begin = 0;
  int end = 0;
  ImVector<int> ends;  // empty: few samples, drawn one by one
};
void findColumnSpans(const StridedFloats& xs, const AxisMap& xMap, const PixelColumns& columns, ColumnSpans& spans);

// Appends the run's polyline (pixels) to out and merges its finite samples into extents.
// Samples whose x or y is not finite are left out; runs of different lengths draw their common
// part. When x is non-decreasing, samples beyond the visible columns are skipped except the one
// either side that enters the view, and columns with many samples are drawn through their
// first, lowest, highest and last sample; otherwise every sample is mapped and those less than
// a pixel from the last kept one are dropped.
void buildLinePixels(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap, const AxisMap& yMap,
                     const PixelColumns& columns, ImVector<ImVec2>& out, LineExtents& extents);

// The two halves of buildLinePixels, for a caller that knows the order of xs and keeps the spans
// (found over xs cut to the length of ys).
void buildSortedLinePixels(const StridedFloats& xs, const StridedFloats& ys, const ColumnSpans& spans,
                           const AxisMap& xMap, const AxisMap& yMap, ImVector<ImVec2>& out, LineExtents& extents);
// extents may be null when no axis fits the data (the minimap's forced limits): two scans fewer.
void buildUnorderedLinePixels(const StridedFloats& xs, const StridedFloats& ys, const AxisMap& xMap,
                              const AxisMap& yMap, ImVector<ImVec2>& out, LineExtents* extents);

}  // namespace aerovant::gui::plot
