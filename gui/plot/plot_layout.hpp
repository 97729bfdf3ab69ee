#pragma once

// Where things go on screen: the size of a plot's frame, and where a clamped annotation lands.

#include <imgui.h>

namespace aerovant::gui::plot {

// Height of a plot asked for with height 0.
inline constexpr float kDefaultPlotHeight = 300.0f;

// The frame size of a plot: a positive request is taken as it is; width 0 or less fills the
// available width; height 0 is the default height and a negative height fills what is left.
ImVec2 plotFrameSize(const ImVec2& requested, const ImVec2& available);

// Top-left corner of an annotation box of size box, anchored at a pixel with a pixel offset:
// the box lies right of the anchor for an offset x of 0 or more (left otherwise) and below it
// for an offset y of 0 or more (above otherwise), then is moved the least needed to lie inside
// [boundsMin, boundsMax]; a box larger than the bounds keeps its top-left corner on them.
ImVec2 annotationPosition(const ImVec2& anchor, const ImVec2& offset, const ImVec2& box, const ImVec2& boundsMin,
                          const ImVec2& boundsMax);

}  // namespace aerovant::gui::plot
