/*
 * Computes a plot's frame size from a request and the available space. Also places an annotation
 * box beside its anchor and clamps it into bounds, one axis at a time.
 */
#include "gui/plot/plot_layout.hpp"

#include <algorithm>

namespace aerovant::gui::plot {

ImVec2 plotFrameSize(const ImVec2& requested, const ImVec2& available) {
  ImVec2 size = requested;
  if (size.x <= 0.0f) size.x = available.x;
  if (size.y == 0.0f) size.y = kDefaultPlotHeight;
  if (size.y < 0.0f) size.y = available.y;
  // A window squeezed to nothing still gets a frame of a pixel, so the layout never inverts.
  return ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f));
}

namespace {

float clampSpan(float start, float length, float lo, float hi) {
  // The span is pulled inside hi first and then inside lo, so a span longer than the bounds starts
  // at lo. For example, lo 0, hi 100, length 150 and start 20 gives -50, then 0.
  if (start + length > hi) start = hi - length;
  if (start < lo) start = lo;
  return start;
}

}  // namespace

ImVec2 annotationPosition(const ImVec2& anchor, const ImVec2& offset, const ImVec2& box, const ImVec2& boundsMin,
                          const ImVec2& boundsMax) {
  // A negative offset puts the box's far edge at anchor plus offset: anchor 50, offset -10 and box
  // 30 give 10, spanning 10 to 40.
  const float x = offset.x >= 0.0f ? anchor.x + offset.x : anchor.x + offset.x - box.x;
  const float y = offset.y >= 0.0f ? anchor.y + offset.y : anchor.y + offset.y - box.y;
  return ImVec2(clampSpan(x, box.x, boundsMin.x, boundsMax.x), clampSpan(y, box.y, boundsMin.y, boundsMax.y));
}

}  // namespace aerovant::gui::plot
