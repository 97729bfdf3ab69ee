/*
 * An immediate-mode plotting layer drawn with ImGui. A global context keeps one PlotState per
 * window ID, and that state lasts from frame to frame. beginPlot resets the per-frame state. Setup
 * calls count only until the first item call, limits query, annotation or endPlot runs lockSetup.
 * lockSetup settles the limits, lays out the data area, builds ticks and pixel maps, draws the
 * decorations and pushes a clip rectangle. Items then draw at once into the window's draw list and
 * widen the axes' extents. endPlot draws the legend, annotations and border, then stores the
 * fitted ranges that the next frame's lockSetup starts from.
 */
#include "gui/plot/plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <iterator>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "gui/plot/plot_decimation.hpp"
#include "gui/plot/plot_internal.hpp"

namespace aerovant::gui::plot {

namespace {

// The current context, read by every public function. createContext sets it only when none is set,
// and destroyContext clears it when the current one is destroyed.
Context* gPlotContext = nullptr;

constexpr float kPadding = 6.0f;             // frame edge to its contents
constexpr float kLabelGap = 4.0f;            // between tick labels, axis labels and the data area
constexpr float kTickLength = 5.0f;          // tick marks of the right-hand axis
constexpr float kYTickSpacingLines = 2.5f;   // least room between two y ticks, in text lines
constexpr float kXTickSpacingLines = 4.0f;   // first guess for x ticks; wide labels ask for more
constexpr float kDefaultMarkerRadius = 4.0f;
constexpr float kLegendPadding = 5.0f;
constexpr float kLegendRowGap = 2.0f;
constexpr float kGridAlpha = 0.15f;
// 0xF000 is 61440 vertices, which leaves 4096 of the 65536 that 16-bit indices reach.
constexpr unsigned int kLineVertexLimit = 0xF000;  // see drawPolyline
// 8192 segments reserve 32768 vertices and 49152 indices per PrimReserve call.
constexpr int kSegmentChunk = 8192;          // segments per reservation, well inside 16-bit indices
constexpr float kAnnotationPaddingX = 4.0f;
constexpr float kAnnotationPaddingY = 2.0f;

ImU32 toU32(const ImVec4& colour) { return ImGui::ColorConvertFloat4ToU32(colour); }

// A slot holding the auto colour falls back to ImGui's style. FrameBg, PlotBg and PlotBorder have
// their own ImGui colours, and every other slot takes the text colour.
ImVec4 styleColour(const Style& style, Colour slot) {
  const ImVec4& colour = style[slot];
  if (!isAutoColour(colour)) return colour;
  switch (slot) {
    case Colour::FrameBg:
      return ImGui::GetStyleColorVec4(ImGuiCol_FrameBg);
    case Colour::PlotBg:
      return ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    case Colour::PlotBorder:
      return ImGui::GetStyleColorVec4(ImGuiCol_Border);
    default:
      return ImGui::GetStyleColorVec4(ImGuiCol_Text);
  }
}

// Multiplies the existing alpha rather than replacing it, so a colour that is already translucent
// gets fainter still.
ImVec4 withAlpha(ImVec4 colour, float alpha) {
  colour.w *= alpha;
  return colour;
}

// 1/sqrt(x) to about twelve bits, plenty for the direction of a line segment; the exact square
// root and division cost more than the rest of a segment together.
float inverseSqrt(float x) {
#if defined(__SSE__)
  // The approximate reciprocal square root. Its only caller passes a strictly positive length, so
  // the infinity it returns for zero never occurs.
  return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
  return 1.0f / std::sqrt(x);
#endif
}

// ImGui draws lines through the centre of the pixel a whole coordinate names.
float snapToPixel(float v) { return std::floor(v); }

// Copies [begin, end) plus a terminator onto the plot's text buffer and returns the start offset.
// Offsets, unlike pointers, stay valid when the buffer reallocates. Example: on an empty buffer,
// "ab" returns 0 and leaves the size at 3, then "c" returns 3 and leaves it at 5. Empty text still
// gets its terminator, so textAt on its offset reads an empty string.
int appendText(PlotState& plot, const char* begin, const char* end) {
  const int offset = plot.text.Size;
  const int length = static_cast<int>(end - begin);
  plot.text.resize(offset + length + 1);
  if (length > 0) std::memcpy(plot.text.Data + offset, begin, static_cast<size_t>(length));
  plot.text[offset + length] = '\0';
  return offset;
}

int appendText(PlotState& plot, const char* text) { return appendText(plot, text, text + std::strlen(text)); }

// Text turned a quarter to the left (read from bottom to top), centred on a point. It is laid
// out horizontally at the clip rectangle's corner first, where no glyph is culled, then turned
// and moved into place.
void addVerticalText(ImDrawList* drawList, const ImVec2& centre, ImU32 colour, const char* begin, const char* end) {
  // The text's size fixes the layout centre, half a width and half a height from the clip corner.
  const ImVec2 size = ImGui::CalcTextSize(begin, end);
  const ImVec2 layout = drawList->GetClipRectMin();
  const ImVec2 layoutCentre(layout.x + size.x * 0.5f, layout.y + size.y * 0.5f);
  // Only vertices added from here on belong to this text, so only they are turned.
  const int first = drawList->VtxBuffer.Size;
  drawList->AddText(layout, colour, begin, end);
  for (int i = first; i < drawList->VtxBuffer.Size; ++i) {
    ImVec2& p = drawList->VtxBuffer[i].pos;
    const float dx = p.x - layoutCentre.x;
    const float dy = p.y - layoutCentre.y;
    // An offset (dx, dy) from the layout centre becomes (dy, -dx) about the target centre.
    // Example: a glyph 10 px to the right of the centre (dx = 10, dy = 0) ends 10 px above it, so
    // the text reads upward.
    p = ImVec2(centre.x + dy, centre.y - dx);
  }
}

// The widest formatted label among the ticks, or 0 when there are none. lockSetup uses it to size
// the y label columns, and xTicksFor uses it to space the x ticks.
float tickLabelWidth(const TickSet& ticks) {
  float widest = 0.0f;
  char label[32];
  for (int i = 0; i < ticks.count; ++i) {
    const int length = formatTick(label, sizeof label, ticks.at(i), ticks.step);
    widest = std::max(widest, ImGui::CalcTextSize(label, label + length).x);
  }
  return widest;
}

// A linear search by ID, creating the state on first sight. Each PlotState is owned through
// unique_ptr, so context.current stays valid when the vector grows. Plots are never removed here.
PlotState& stateFor(Context& context, ImGuiID id) {
  for (auto& plot : context.plots) {
    if (plot->id == id) return *plot;
  }
  context.plots.push_back(std::make_unique<PlotState>());
  context.plots.back()->id = id;
  return *context.plots.back();
}

Axis effectiveY(const Context& context) {
  // Y2 counts only while it is enabled this frame, so setAxis(Axis::Y2) without
  // setupAxis(Axis::Y2) still maps items onto Y1.
  return context.currentY == Axis::Y2 && context.current->axis(Axis::Y2).enabled ? Axis::Y2 : Axis::Y1;
}

// Ticks of the x axis whose labels do not run into each other.
TickSet xTicksFor(const Range& range, float width, float lineHeight) {
  float minSpacing = kXTickSpacingLines * lineHeight;
  TickSet ticks;
  // At most three attempts; if labels still collide after the third, the last tick set is used
  // anyway.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ticks = makeTicks(range, width, minSpacing);
    const float needed = tickLabelWidth(ticks) + 1.5f * lineHeight;
    // The pixel distance between neighbouring ticks. Example: range 0..10, step 1, width 600 gives
    // 60 px. With labels 50 px wide and a line height of 14, 71 px is needed, so the next attempt
    // asks for 71 px spacing.
    const double spacing = ticks.step / range.size() * width;
    if (spacing >= needed) break;
    minSpacing = needed;
  }
  return ticks;
}

// The width kept free at the frame's right for a legend outside the data area.
float legendColumn(const PlotState& plot) {
  // legendWidth is set by drawLegend inside endPlot, after lockSetup has laid out the area. The
  // column therefore reflects the previous frame's legend and is 0 on a plot's first frame.
  return plot.legendPlace == LegendPlace::Outside && plot.legendWidth > 0.0f ? plot.legendWidth + kLabelGap : 0.0f;
}

// Draws the frame background and title. Only when the area is valid does it also draw the area
// background, the x grid and labels, and the y grid, ticks and labels. The area border is drawn
// later by endPlot.
void drawDecorations(const Context& context, PlotState& plot) {
  ImDrawList* drawList = context.drawList;
  const Style& style = context.style;
  const float lineHeight = ImGui::GetTextLineHeight();
  const ImU32 textColour = toU32(ImGui::GetStyleColorVec4(ImGuiCol_Text));
  const ImU32 gridColour = toU32(withAlpha(ImGui::GetStyleColorVec4(ImGuiCol_Text), kGridAlpha));
  const ImRect& frame = plot.frame;
  const ImRect& area = plot.area;

  drawList->AddRectFilled(frame.Min, frame.Max, toU32(styleColour(style, Colour::FrameBg)),
                          ImGui::GetStyle().FrameRounding);
  const char* title = plot.textAt(plot.titleOffset);
  const char* titleEnd = ImGui::FindRenderedTextEnd(title);
  if (titleEnd != title) {
    const float width = ImGui::CalcTextSize(title, titleEnd).x;
    // The title is centred over the frame less the outside legend's column.
    const float centre = 0.5f * (frame.Min.x + frame.Max.x - legendColumn(plot));
    drawList->AddText(ImVec2(std::round(centre - width * 0.5f), frame.Min.y + kPadding), textColour, title, titleEnd);
  }
  if (!plot.areaValid) return;
  drawList->AddRectFilled(area.Min, area.Max, toU32(styleColour(style, Colour::PlotBg)));

  char label[32];
  const AxisState& x = plot.axis(Axis::X1);
  const float tickLabelTop = area.Max.y + kLabelGap;
  for (int i = 0; i < x.ticks.count; ++i) {
    const float px = snapToPixel(x.map.toPixel(x.ticks.at(i)));
    // Half a pixel of slack keeps ticks that land exactly on a limit after snapping.
    if (px < area.Min.x - 0.5f || px > area.Max.x + 0.5f) continue;
    drawList->AddLine(ImVec2(px, area.Min.y), ImVec2(px, area.Max.y), gridColour);
    const int length = formatTick(label, sizeof label, x.ticks.at(i), x.ticks.step);
    const float width = ImGui::CalcTextSize(label, label + length).x;
    // The clamp keeps a label within the frame's padding. The inner max keeps the upper bound at
    // or above the lower, as std::clamp requires, even when a label is wider than the frame.
    const float left = std::clamp(std::round(px - width * 0.5f), frame.Min.x + kPadding,
                                  std::max(frame.Min.x + kPadding, frame.Max.x - kPadding - width));
    drawList->AddText(ImVec2(left, tickLabelTop), textColour, label, label + length);
  }
  if (x.labelOffset >= 0) {
    const char* text = plot.textAt(x.labelOffset);
    const float width = ImGui::CalcTextSize(text).x;
    // The axis label sits one text line plus a gap below the tick labels.
    drawList->AddText(ImVec2(std::round(area.GetCenter().x - width * 0.5f), tickLabelTop + lineHeight + kLabelGap),
                      textColour, text);
  }

  for (Axis which : {Axis::Y1, Axis::Y2}) {
    const AxisState& y = plot.axis(which);
    if (!y.enabled) continue;
    const bool right = which == Axis::Y2;
    for (int i = 0; i < y.ticks.count; ++i) {
      const float py = snapToPixel(y.map.toPixel(y.ticks.at(i)));
      if (py < area.Min.y - 0.5f || py > area.Max.y + 0.5f) continue;
      // Only Y1 gets full-width grid lines; Y2 gets short ticks at the right edge, so the two
      // grids never overlap.
      if (right) {
        drawList->AddLine(ImVec2(area.Max.x - kTickLength, py), ImVec2(area.Max.x, py), textColour);
      } else {
        drawList->AddLine(ImVec2(area.Min.x, py), ImVec2(area.Max.x, py), gridColour);
      }
      const int length = formatTick(label, sizeof label, y.ticks.at(i), y.ticks.step);
      const float width = ImGui::CalcTextSize(label, label + length).x;
      const float left = right ? area.Max.x + kLabelGap : area.Min.x - kLabelGap - width;
      // The label is kept vertically inside the frame, so ticks at the top and bottom limits are
      // shifted inward rather than cut.
      const float top = std::clamp(std::round(py - lineHeight * 0.5f), frame.Min.y, frame.Max.y - lineHeight);
      drawList->AddText(ImVec2(left, top), textColour, label, label + length);
    }
    if (y.labelOffset >= 0) {
      const char* text = plot.textAt(y.labelOffset);
      // The rotated axis label is centred in the column that lockSetup reserved at the frame's
      // outer edge.
      const float centreX = right ? frame.Max.x - kPadding - lineHeight * 0.5f : frame.Min.x + kPadding + lineHeight * 0.5f;
      addVerticalText(drawList, ImVec2(centreX, area.GetCenter().y), textColour, text, text + std::strlen(text));
    }
  }
}

// Limits, layout and ticks are settled by the first call that needs them (the first item, the
// limits query or the end of the plot); the axes, grid and labels are drawn then, under the items.
void lockSetup(Context& context) {
  // Runs once per plot per frame; every later call returns here.
  if (context.setupLocked) return;
  context.setupLocked = true;
  PlotState& plot = *context.current;
  // Limits come from, in order: forced limits; else last frame's fit when nothing is included;
  // else the merge below.
  for (AxisState& axis : plot.axes) {
    if (!axis.enabled) continue;
    if (axis.forced) {
      axis.limits = axis.forcedLimits;
    } else if (axis.included.empty()) {
      axis.limits = axis.fitted;
    } else {
      // The last frame's data and this frame's included values, fitted together (with the
      // margin); before any data the previous limits stand in for it.
      Extent reach = axis.fittedData;
      if (reach.empty()) {
        reach.add(axis.fitted.min);
        reach.add(axis.fitted.max);
      }
      reach.merge(axis.included);
      axis.limits = fitRange(reach, axis.fitted);
    }
  }
  const float lineHeight = ImGui::GetTextLineHeight();
  const ImRect& frame = plot.frame;
  const char* title = plot.textAt(plot.titleOffset);
  const bool hasTitle = ImGui::FindRenderedTextEnd(title) != title;
  AxisState& x = plot.axis(Axis::X1);
  AxisState& y1 = plot.axis(Axis::Y1);
  AxisState& y2 = plot.axis(Axis::Y2);

  // Whole-pixel edges keep the border, the grid and what is clamped to the area crisp.
  const float top = std::ceil(frame.Min.y + kPadding + (hasTitle ? lineHeight + kLabelGap : 0.0f));
  // Below the area sit a row of x tick labels and, when the x axis has a label, a second row for
  // it.
  const float bottom = std::floor(frame.Max.y - kPadding - lineHeight - kLabelGap -
                                  (x.labelOffset >= 0 ? lineHeight + kLabelGap : 0.0f));
  // At least one pixel, so the y ticks are built over a non-empty span even in a tiny frame.
  const float height = std::max(bottom - top, 1.0f);
  float y1Width = 0.0f;
  float y2Width = 0.0f;
  // The y ticks come first because their label widths decide the area's left and right edges. The
  // x ticks need the final width, so they come after.
  y1.ticks = makeTicks(y1.limits, height, kYTickSpacingLines * lineHeight);
  y1Width = tickLabelWidth(y1.ticks);
  if (y2.enabled) {
    y2.ticks = makeTicks(y2.limits, height, kYTickSpacingLines * lineHeight);
    y2Width = tickLabelWidth(y2.ticks);
  }
  // From the left: padding, the rotated Y1 label column if any, the widest Y1 tick label, then a
  // gap.
  const float left = std::ceil(frame.Min.x + kPadding + (y1.labelOffset >= 0 ? lineHeight + kLabelGap : 0.0f) +
                               y1Width + kLabelGap);
  const float right = std::floor(
      frame.Max.x - kPadding - legendColumn(plot) -
      (y2.enabled ? kLabelGap + y2Width + (y2.labelOffset >= 0 ? kLabelGap + lineHeight : 0.0f) : 0.0f));
  // A frame too small for its decorations marks the area invalid. The area still gets at least one
  // pixel each way, so the ticks and maps below get a non-empty span. Items then skip drawing but
  // still collect extents.
  plot.areaValid = right - left >= 1.0f && bottom - top >= 1.0f;
  plot.area = ImRect(left, top, std::max(right, left + 1.0f), std::max(bottom, top + 1.0f));
  const float width = plot.area.GetWidth();
  x.ticks = xTicksFor(x.limits, width, lineHeight);
  x.map = AxisMap::horizontal(x.limits, plot.area.Min.x, plot.area.Max.x);
  y1.map = AxisMap::vertical(y1.limits, plot.area.Min.y, plot.area.Max.y);
  if (y2.enabled) y2.map = AxisMap::vertical(y2.limits, plot.area.Min.y, plot.area.Max.y);

  // Decorations go in before the clip is pushed, so they lie under every item and may extend
  // outside the data area.
  drawDecorations(context, plot);
  // A line at an axis limit sits on the area's edge; a pixel more keeps all of its width.
  context.drawList->PushClipRect(ImVec2(plot.area.Min.x - 1.0f, plot.area.Min.y - 1.0f),
                                 ImVec2(plot.area.Max.x + 1.0f, plot.area.Max.y + 1.0f), true);
  // Tells endPlot that there is a clip rectangle to pop.
  context.clipPushed = true;
}

// The item of a label in the current plot, created with its colour on first use this frame:
// the colour asked for by the caller, if any, else the next colour of the cycle.
Item& itemFor(Context& context, const char* label, ItemKind kind, const ImVec4* requested) {
  // Items are matched by a hash of the full label seeded with the plot's ID, so the same label in
  // two plots makes two items.
  PlotState& plot = *context.current;
  const ImGuiID id = ImHashStr(label, 0, plot.id);
  for (Item& item : plot.items) {
    if (item.id == id) return item;
  }
  // beginPlot empties the item list every frame, so the colour cycle restarts each frame. Colours
  // stay stable while the call order stays the same.
  Item item;
  item.id = id;
  item.kind = kind;
  item.labelOffset = appendText(plot, label);
  // FindRenderedTextEnd stops at "##", so shownLength counts only the visible part. A label that
  // starts with "##" gets length 0 and stays out of the legend.
  item.shownLength = static_cast<int>(ImGui::FindRenderedTextEnd(label) - label);
  item.colour = requested != nullptr ? *requested : cycleColour(plot.nextCycleColour++);
  item.legendText = styleColour(context.style, Colour::LegendText);
  // The reference returned points into the ImVector and holds only until the next push_back.
  plot.items.push_back(item);
  return plot.items.back();
}

// Caches per x array whether it is non-decreasing, together with its column spans. A memo is
// matched by data pointer and stride. It is reused unchanged for the same count in the same frame,
// and refreshed when seen from an earlier frame. Otherwise the next slot in round-robin order is
// overwritten.
XRunMemo& xRunMemo(Context& context, const StridedFloats& xs) {
  const int frame = ImGui::GetFrameCount();
  XRunMemo* found = nullptr;
  for (XRunMemo& memo : context.xRunMemos) {
    if (memo.data == xs.data && memo.strideBytes == xs.strideBytes) {
      // Several series sharing one x array in a frame pay for the order scan once. The same
      // storage seen again this frame with a different count takes a fresh slot rather than this
      // one.
      if (memo.frame == frame && memo.count == xs.count) return memo;
      // An earlier look at the same storage (a ring that grew since): its buffers fit again.
      if (memo.frame != frame) found = &memo;
    }
  }
  if (found == nullptr) {
    found = &context.xRunMemos[context.nextXRunMemo];
    // Wraps through the fixed array, so the oldest slot is the one overwritten.
    context.nextXRunMemo = (context.nextXRunMemo + 1) % static_cast<int>(std::size(context.xRunMemos));
  }
  XRunMemo& memo = *found;
  memo.data = xs.data;
  memo.count = xs.count;
  memo.strideBytes = xs.strideBytes;
  memo.frame = frame;
  memo.nonDecreasing = isNonDecreasing(xs);
  // Data or count may have changed, so the spans must be rebuilt on the next spansFor.
  memo.spansValid = false;
  return memo;
}

// The spans are rebuilt only when the map's min, scale or origin, or the column grid, differs from
// the one they were built for.
const ColumnSpans& spansFor(XRunMemo& memo, const StridedFloats& xs, const AxisMap& map, const PixelColumns& columns) {
  if (!memo.spansValid || memo.map.min != map.min || memo.map.pixelsPerUnit != map.pixelsPerUnit ||
      memo.map.origin != map.origin || memo.columns.left != columns.left || memo.columns.count != columns.count) {
    findColumnSpans(xs, map, columns, memo.spans);
    memo.map = map;
    memo.columns = columns;
    memo.spansValid = true;
  }
  return memo.spans;
}

// A colour set on the Line slot overrides the item's colour. Otherwise nullptr lets the item's
// cycle colour stand.
const ImVec4* requestedLineColour(const Context& context) {
  const ImVec4& line = context.style[Colour::Line];
  return isAutoColour(line) ? nullptr : &line;
}

// Precedence: the next marker's fill, the style's marker fill, the next marker's outline, then the
// line colour.
const ImVec4* requestedMarkerColour(const Context& context) {
  const NextMarker& next = context.nextMarker;
  if (next.set && !isAutoColour(next.fill)) return &next.fill;
  if (!isAutoColour(context.style[Colour::MarkerFill])) return &context.style[Colour::MarkerFill];
  if (next.set && !isAutoColour(next.outline)) return &next.outline;
  return requestedLineColour(context);
}

// One quad per segment rather than a joined polyline: joints need no mitre, so a sharp reversal
// (a single-sample spike) keeps the line's full width up to its tip. With ImGui's baked
// anti-aliased line texture the quad carries a pixel of soft edge on either side.
void drawPolyline(ImDrawList* drawList, const ImVector<ImVec2>& points, ImU32 colour) {
  const bool textured = (drawList->Flags & ImDrawListFlags_AntiAliasedLines) != 0 &&
                        (drawList->Flags & ImDrawListFlags_AntiAliasedLinesUseTex) != 0;
  // Textured lines sample the baked row for a one-pixel line; untextured ones sample the white
  // pixel, giving a flat colour.
  const ImVec4 uvs = textured ? drawList->_Data->TexUvLines[1]
                              : ImVec4(drawList->_Data->TexUvWhitePixel.x, drawList->_Data->TexUvWhitePixel.y,
                                       drawList->_Data->TexUvWhitePixel.x, drawList->_Data->TexUvWhitePixel.y);
  const ImVec2 uvLeft(uvs.x, uvs.y);
  const ImVec2 uvRight(uvs.z, uvs.w);
  // With the texture, a 3 px wide quad holds the 1 px core and its soft fringe; without it, the
  // quad is 1 px wide.
  const float halfWidth = textured ? 1.5f : 0.5f;
  // Without a renderer that takes vertex offsets, 16-bit indices reach only 64K vertices per
  // draw list: lines stop short of that (leaving room for the axes, legend and text still to
  // come) rather than wrapping their indices onto other geometry.
  const bool largeMeshes = sizeof(ImDrawIdx) > 2 || (drawList->Flags & ImDrawListFlags_AllowVtxOffset) != 0;
  // Each chunk reserves its own block, so no single reservation exceeds 8192 segments.
  for (int start = 0; start + 1 < points.Size; start += kSegmentChunk) {
    int segments = std::min(kSegmentChunk, points.Size - 1 - start);
    if (!largeMeshes) {
      if (drawList->_VtxCurrentIdx >= kLineVertexLimit) return;
      // Four vertices per segment. Example: with 61000 vertices already used, (61440 - 61000) / 4
      // gives room for 110 segments.
      segments = std::min(segments, static_cast<int>((kLineVertexLimit - drawList->_VtxCurrentIdx) / 4u));
      if (segments <= 0) return;
    }
    // PrimReserve grows the buffers and sets the write pointers but does not advance
    // _VtxCurrentIdx; the loop writes through the raw pointers, and the index is advanced after
    // it.
    drawList->PrimReserve(segments * 6, segments * 4);
    ImDrawVert* vertex = drawList->_VtxWritePtr;
    ImDrawIdx* index = drawList->_IdxWritePtr;
    unsigned int base = drawList->_VtxCurrentIdx;
    for (int i = start; i < start + segments; ++i) {
      const ImVec2 a = points[i];
      const ImVec2 b = points[i + 1];
      float dx = b.x - a.x;
      float dy = b.y - a.y;
      const float length2 = dx * dx + dy * dy;
      if (length2 > 0.0f) {
        // Scales (dx, dy) to halfWidth in length.
        const float scale = halfWidth * inverseSqrt(length2);
        dx *= scale;
        dy *= scale;
      } else {
        // A zero-length segment still fills its reserved four vertices and six indices. With a and
        // b equal, its quad has no area, so nothing shows.
        dx = halfWidth;
        dy = 0.0f;
      }
      // The normal (-dy, dx) to the segment, halfWidth long.
      vertex[0] = {ImVec2(a.x - dy, a.y + dx), uvLeft, colour};
      vertex[1] = {ImVec2(a.x + dy, a.y - dx), uvRight, colour};
      vertex[2] = {ImVec2(b.x - dy, b.y + dx), uvLeft, colour};
      vertex[3] = {ImVec2(b.x + dy, b.y - dx), uvRight, colour};
      // Two triangles, (0, 1, 2) and (1, 3, 2), cover the quad.
      index[0] = static_cast<ImDrawIdx>(base);
      index[1] = static_cast<ImDrawIdx>(base + 1);
      index[2] = static_cast<ImDrawIdx>(base + 2);
      index[3] = static_cast<ImDrawIdx>(base + 1);
      index[4] = static_cast<ImDrawIdx>(base + 3);
      index[5] = static_cast<ImDrawIdx>(base + 2);
      vertex += 4;
      index += 6;
      base += 4;
    }
    drawList->_VtxWritePtr = vertex;
    drawList->_IdxWritePtr = index;
    drawList->_VtxCurrentIdx = base;
  }
}

// Up draws a triangle with its corners on the circle of the radius (0.866 is the sine of 60°);
// every other marker draws a circle. A weight of zero or less draws no outline.
void drawMarker(ImDrawList* drawList, Marker marker, const ImVec2& centre, float radius, ImU32 fill, ImU32 outline,
                float weight) {
  if (marker == Marker::Up) {
    const ImVec2 a(centre.x, centre.y - radius);
    const ImVec2 b(centre.x + 0.866f * radius, centre.y + 0.5f * radius);
    const ImVec2 c(centre.x - 0.866f * radius, centre.y + 0.5f * radius);
    drawList->AddTriangleFilled(a, b, c, fill);
    if (weight > 0.0f) drawList->AddTriangle(a, b, c, outline, weight);
  } else {
    drawList->AddCircleFilled(centre, radius, fill);
    if (weight > 0.0f) drawList->AddCircle(centre, radius, outline, 0, weight);
  }
}

// A first pass counts the entries with a visible label and finds the widest. A second pass draws
// them. Width is three paddings plus a swatch plus the widest label. Example: line height 13 and
// widest label 60 give 88. Three entries are 10 + 39 + 4 = 53 tall.
void drawLegend(const Context& context, PlotState& plot) {
  const float lineHeight = ImGui::GetTextLineHeight();
  int entries = 0;
  float widest = 0.0f;
  for (const Item& item : plot.items) {
    if (item.shownLength == 0) continue;
    ++entries;
    const char* label = plot.textAt(item.labelOffset);
    widest = std::max(widest, ImGui::CalcTextSize(label, label + item.shownLength).x);
  }
  if (entries == 0) {
    // A zero width also frees the outside legend column on the next frame.
    plot.legendWidth = 0.0f;
    return;
  }
  ImDrawList* drawList = context.drawList;
  const float swatch = lineHeight;
  const float width = kLegendPadding * 3.0f + swatch + widest;
  plot.legendWidth = width;
  // Outside places the box at the frame's top-right corner; Inside places it at the data area's
  // top-left corner.
  const ImVec2 min = plot.legendPlace == LegendPlace::Outside
                         ? ImVec2(plot.frame.Max.x - kPadding - width, plot.frame.Min.y + kPadding)
                         : ImVec2(plot.area.Min.x + kLegendPadding, plot.area.Min.y + kLegendPadding);
  const ImVec2 max(min.x + width, min.y + kLegendPadding * 2.0f + entries * lineHeight + (entries - 1) * kLegendRowGap);
  drawList->AddRectFilled(min, max, toU32(withAlpha(styleColour(context.style, Colour::PlotBg), 0.85f)));
  drawList->AddRect(min, max, toU32(styleColour(context.style, Colour::PlotBorder)));
  float rowTop = min.y + kLegendPadding;
  for (const Item& item : plot.items) {
    if (item.shownLength == 0) continue;
    const ImU32 colour = toU32(item.colour);
    const ImVec2 centre(min.x + kLegendPadding + swatch * 0.5f, rowTop + lineHeight * 0.5f);
    if (item.kind == ItemKind::Scatter) {
      // Scatter swatches repeat the item's first marker, capped at 0.4 of the swatch size.
      drawMarker(drawList, item.marker, centre, std::min(item.markerSize, swatch * 0.4f), colour, colour, 1.0f);
    } else {
      drawList->AddRectFilled(ImVec2(centre.x - swatch * 0.35f, centre.y - swatch * 0.35f),
                              ImVec2(centre.x + swatch * 0.35f, centre.y + swatch * 0.35f), colour);
    }
    const char* label = plot.textAt(item.labelOffset);
    drawList->AddText(ImVec2(min.x + kLegendPadding * 2.0f + swatch, rowTop), toU32(item.legendText), label,
                      label + item.shownLength);
    rowTop += lineHeight + kLegendRowGap;
  }
}

// The anchor was turned into pixels when annotation() was called. Here the box is rounded up to
// whole pixels and placed by annotationPosition within the data area. The text colour is chosen
// from the box colour.
void drawAnnotations(const Context& context, const PlotState& plot) {
  for (const PendingAnnotation& a : plot.annotations) {
    const char* text = plot.textAt(a.textOffset);
    const ImVec2 textSize = ImGui::CalcTextSize(text, text + a.length);
    const ImVec2 box(std::ceil(textSize.x + 2.0f * kAnnotationPaddingX),
                     std::ceil(textSize.y + 2.0f * kAnnotationPaddingY));
    const ImVec2 corner = annotationPosition(a.anchor, a.pixelOffset, box, plot.area.Min, plot.area.Max);
    const ImVec2 min(std::floor(corner.x), std::floor(corner.y));
    context.drawList->AddRectFilled(min, ImVec2(min.x + box.x, min.y + box.y), toU32(a.colour), 2.0f);
    context.drawList->AddText(ImVec2(min.x + kAnnotationPaddingX, min.y + kAnnotationPaddingY),
                              toU32(contrastText(a.colour)), text, text + a.length);
  }
}

}  // namespace

// Compares the whole stored label, including any "##" part, and returns the first match or
// nullptr.
const Item* PlotState::findItem(const char* label) const {
  for (const Item& item : items) {
    if (std::strcmp(textAt(item.labelOffset), label) == 0) return &item;
  }
  return nullptr;
}

Context* createContext() {
  auto* context = new Context();
  // The first context created becomes current; later ones must be made current with
  // setCurrentContext.
  if (gPlotContext == nullptr) gPlotContext = context;
  return context;
}

void destroyContext(Context* context) {
  // A null argument destroys the current context. Destroying the current one leaves no context
  // current.
  if (context == nullptr) context = gPlotContext;
  if (context == gPlotContext) gPlotContext = nullptr;
  delete context;
}

Context* currentContext() { return gPlotContext; }
void setCurrentContext(Context* context) { gPlotContext = context; }

// Clears each plot's stored fit and data reach. Axes without forced or included limits then start
// the next frame from a default Range, and endPlot's fit no longer gets the old range.
void forgetFits() {
  if (gPlotContext == nullptr) return;
  for (const auto& plot : gPlotContext->plots) {
    for (AxisState& axis : plot->axes) {
      axis.fitted = Range{};
      axis.fittedData = Extent{};
    }
  }
}

Style& getStyle() {
  IM_ASSERT(gPlotContext != nullptr && "no plot context");
  return gPlotContext->style;
}

void pushStyleColour(Colour slot, const ImVec4& colour) {
  Context& context = *gPlotContext;
  // Saves the slot's current value so popStyleColour restores pushes in reverse order.
  context.colourStack.push_back({slot, context.style[slot]});
  context.style[slot] = colour;
}

void popStyleColour(int count) {
  Context& context = *gPlotContext;
  // Popping more than was pushed stops when the stack is empty.
  for (; count > 0 && !context.colourStack.empty(); --count) {
    const ColourBackup& backup = context.colourStack.back();
    context.style[backup.slot] = backup.colour;
    context.colourStack.pop_back();
  }
}

void setNextMarkerStyle(Marker marker, float size, const ImVec4& fill, float weight, const ImVec4& outline) {
  // Lasts for one item only: every plotting call, beginPlot and endPlot reset it.
  gPlotContext->nextMarker = {true, marker, size, fill, weight, outline};
}

bool beginPlot(const char* title, const ImVec2& size) {
  Context* context = gPlotContext;
  IM_ASSERT(context != nullptr && "no plot context");
  IM_ASSERT((context == nullptr || context->current == nullptr) && "a plot is already open");
  if (context == nullptr || context->current != nullptr) return false;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // When this returns false, no plot is open and endPlot must not be called.
  if (window->SkipItems) return false;
  const ImGuiID id = window->GetID(title);
  const ImVec2 frameSize = plotFrameSize(size, ImGui::GetContentRegionAvail());
  const ImVec2 origin = window->DC.CursorPos;
  const ImRect frame(origin, ImVec2(origin.x + frameSize.x, origin.y + frameSize.y));
  // ItemSize advances the cursor even when ItemAdd then rejects a clipped frame.
  ImGui::ItemSize(frame);
  if (!ImGui::ItemAdd(frame, id)) return false;

  PlotState& plot = stateFor(*context, id);
  plot.frame = frame;
  plot.areaValid = false;
  // resize(0) keeps each buffer's capacity. Emptying the text invalidates every offset from the
  // previous frame, so items, labels and annotations are rebuilt.
  plot.items.resize(0);
  plot.annotations.resize(0);
  plot.text.resize(0);
  plot.nextCycleColour = 0;
  plot.legendPlace = LegendPlace::Inside;
  // Only per-frame axis state is reset here. Limits, maps, fitted and fittedData carry over, and
  // lockSetup depends on them.
  for (AxisState& axis : plot.axes) {
    axis.enabled = false;
    axis.forced = false;
    axis.extent = Extent{};
    axis.included = Extent{};
    axis.labelOffset = -1;
    axis.ticks = TickSet{};
  }
  // X1 and Y1 are always on; only setupAxis enables Y2.
  plot.axis(Axis::X1).enabled = true;
  plot.axis(Axis::Y1).enabled = true;
  // The text buffer was just emptied, so the title is always at offset 0.
  plot.titleOffset = appendText(plot, title);
  plot.frameDrawn = ImGui::GetFrameCount();

  context->current = &plot;
  context->currentY = Axis::Y1;
  context->setupLocked = false;
  context->clipPushed = false;
  context->nextMarker = NextMarker{};
  // Everything drawn by this plot goes into the current window's draw list.
  context->drawList = window->DrawList;
  return true;
}

void endPlot() {
  Context* context = gPlotContext;
  IM_ASSERT(context != nullptr && context->current != nullptr && "endPlot without a plot");
  if (context == nullptr || context->current == nullptr) return;
  // Locks setup even when no item was plotted, so an empty plot still gets its axes and layout.
  lockSetup(*context);
  PlotState& plot = *context->current;
  // A legend outside the area is drawn outside its clipping.
  if (plot.areaValid) {
    // The inside legend and the annotations are drawn while the clip is still pushed, so they stay
    // within the area plus one pixel.
    if (plot.legendPlace == LegendPlace::Inside) drawLegend(*context, plot);
    drawAnnotations(*context, plot);
  }
  if (context->clipPushed) context->drawList->PopClipRect();
  // The outside legend lies in the frame's right-hand column, so it is drawn after the clip is
  // popped.
  if (plot.areaValid && plot.legendPlace == LegendPlace::Outside) drawLegend(*context, plot);
  if (plot.areaValid) {
    // The border is drawn last, over items that touch the area's edge.
    context->drawList->AddRect(plot.area.Min, plot.area.Max, toU32(styleColour(context->style, Colour::PlotBorder)));
  }
  for (AxisState& axis : plot.axes) {
    // Forced axes keep the fit from their last unforced frame. fittedData keeps the raw reach that
    // lockSetup merges with included values.
    if (axis.enabled && !axis.forced) {
      axis.fittedData = axis.extent;
      axis.fitted = fitRange(axis.extent, axis.fitted);
    }
  }
  context->current = nullptr;
  context->clipPushed = false;
  context->nextMarker = NextMarker{};
}

void setupAxes(const char* xLabel, const char* yLabel) {
  setupAxis(Axis::X1, xLabel);
  setupAxis(Axis::Y1, yLabel);
}

void setupAxis(Axis axis, const char* label) {
  Context* context = gPlotContext;
  // Ignored once setup is locked, so setup calls must come before the first item or query.
  if (context == nullptr || context->current == nullptr || context->setupLocked) return;
  AxisState& state = context->current->axis(axis);
  state.enabled = true;
  // An empty or null label reserves no label row or column.
  state.labelOffset = label != nullptr && label[0] != '\0' ? appendText(*context->current, label) : -1;
}

void setupAxisLimits(Axis axis, double min, double max) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr || context->setupLocked) return;
  AxisState& state = context->current->axis(axis);
  state.forced = true;
  // Forced limits bypass fitting in lockSetup; endPlot does not update the fit for a forced axis.
  state.forcedLimits = sanitizeRange(min, max);
}

void setupLegend(LegendPlace place) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr || context->setupLocked) return;
  context->current->legendPlace = place;
}

void setupAxisInclude(Axis axis, double value) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr || context->setupLocked) return;
  AxisState& state = context->current->axis(axis);
  // The value widens this frame's limits through included, and the next frame's fit through
  // extent.
  state.included.add(value);
  state.extent.add(value);
}

void setAxis(Axis yAxis) {
  Context* context = gPlotContext;
  // X1 is refused. A Y2 that was never enabled is accepted here, but effectiveY maps it back to
  // Y1.
  if (context == nullptr || context->current == nullptr || yAxis == Axis::X1) return;
  context->currentY = yAxis;
}

void plotLine(const char* label, const float* xs, const float* ys, int count, int strideBytes) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return;
  // Locking first gives the maps and area that this item is drawn with.
  lockSetup(*context);
  PlotState& plot = *context->current;
  const ImVec4* requested = requestedLineColour(*context);
  Item& item = itemFor(*context, label, ItemKind::Line, requested);
  // A Line style colour wins even over the colour an item was created with earlier this frame.
  const ImVec4 colour = requested != nullptr ? *requested : item.colour;
  context->lastItemColour = colour;
  context->nextMarker = NextMarker{};
  ++item.calls;
  // Empty or null input still registers the item, so it shows in the legend, and counts the call.
  if (count <= 0 || xs == nullptr || ys == nullptr) return;
  item.samples += count;

  AxisState& x = plot.axis(Axis::X1);
  AxisState& y = plot.axis(effectiveY(*context));
  context->points.resize(0);
  LineExtents extents;
  // One column per pixel across the area, at least one. Example: an area 300.4 px wide gives 301
  // columns.
  const PixelColumns columns{plot.area.Min.x, std::max(1, static_cast<int>(std::ceil(plot.area.GetWidth())))};
  // Both arrays share one stride.
  const StridedFloats xv{xs, count, strideBytes};
  const StridedFloats yv{ys, count, strideBytes};
  XRunMemo& memo = xRunMemo(*context, xv);
  // Sorted x is reduced through per-column spans. Unsorted x skips extent gathering when both axes
  // are forced, leaving extents as constructed.
  if (memo.nonDecreasing) {
    buildSortedLinePixels(xv, yv, spansFor(memo, xv, x.map, columns), x.map, y.map, context->points, extents);
  } else {
    buildUnorderedLinePixels(xv, yv, x.map, y.map, context->points, x.forced && y.forced ? nullptr : &extents);
  }
  x.extent.merge(extents.x);
  y.extent.merge(extents.y);
  item.pointsDrawn += context->points.Size;
  // Extents are gathered even when the area is invalid; only drawing is skipped.
  if (plot.areaValid) drawPolyline(context->drawList, context->points, toU32(colour));
}

void plotScatter(const char* label, const float* xs, const float* ys, int count, int strideBytes, Fit fit) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return;
  lockSetup(*context);
  PlotState& plot = *context->current;
  // A copy is taken because nextMarker is reset before the marker settings are read.
  const NextMarker next = context->nextMarker;
  const ImVec4* requestedPtr = requestedMarkerColour(*context);
  const ImVec4 requested = requestedPtr != nullptr ? *requestedPtr : kAutoColour;
  context->nextMarker = NextMarker{};
  const Marker marker = next.set ? next.marker : Marker::Circle;
  // Defaults: radius 4 when no positive size is given, and weight 1 when the weight is negative. A
  // weight of 0 gives no outline.
  const float radius = next.set && next.size > 0.0f ? next.size : kDefaultMarkerRadius;
  const float weight = next.set && next.weight >= 0.0f ? next.weight : 1.0f;
  const int itemsBefore = plot.items.Size;
  Item& item = itemFor(*context, label, ItemKind::Scatter, requestedPtr != nullptr ? &requested : nullptr);
  // Marker and size are recorded only when this call created the item, so the legend shows the
  // first call's marker.
  if (plot.items.Size != itemsBefore) {
    item.marker = marker;
    item.markerSize = radius;
  }
  const ImVec4 colour = requestedPtr != nullptr ? requested : item.colour;
  const ImVec4& fillStyle = context->style[Colour::MarkerFill];
  // The fill comes from the next marker's fill, else the style's MarkerFill, else the item colour.
  // The outline comes from the next marker's outline, else the item colour.
  const ImVec4 fill = next.set && !isAutoColour(next.fill) ? next.fill : (!isAutoColour(fillStyle) ? fillStyle : colour);
  const ImVec4 outline = next.set && !isAutoColour(next.outline) ? next.outline : colour;
  context->lastItemColour = colour;
  ++item.calls;
  if (count <= 0 || xs == nullptr || ys == nullptr) return;
  item.samples += count;

  AxisState& x = plot.axis(Axis::X1);
  AxisState& y = plot.axis(effectiveY(*context));
  const StridedFloats xv{xs, count, strideBytes};
  const StridedFloats yv{ys, count, strideBytes};
  const ImU32 fillU32 = toU32(fill);
  const ImU32 outlineU32 = toU32(outline);
  for (int i = 0; i < count; ++i) {
    const float px = xv[i];
    const float py = yv[i];
    // Non-finite points neither widen the extent nor draw.
    if (!std::isfinite(px) || !std::isfinite(py)) continue;
    // Only Fit::Widen lets the points affect the next frame's automatic limits.
    if (fit == Fit::Widen) {
      x.extent.add(px);
      y.extent.add(py);
    }
    const ImVec2 centre(x.map.toPixel(px), y.map.toPixel(py));
    // A margin of one radius keeps markers whose centres are just outside the area; the clip trims
    // them.
    if (!plot.areaValid || centre.x < plot.area.Min.x - radius || centre.x > plot.area.Max.x + radius ||
        centre.y < plot.area.Min.y - radius || centre.y > plot.area.Max.y + radius) {
      continue;
    }
    drawMarker(context->drawList, marker, centre, radius, fillU32, outlineU32, weight);
    ++item.pointsDrawn;
  }
}

void plotInfLines(const char* label, const float* values, int count, Orientation orientation, Fit fit) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return;
  lockSetup(*context);
  PlotState& plot = *context->current;
  const ImVec4* requested = requestedLineColour(*context);
  Item& item = itemFor(*context, label, ItemKind::InfLines, requested);
  const ImVec4 colour = requested != nullptr ? *requested : item.colour;
  context->lastItemColour = colour;
  context->nextMarker = NextMarker{};
  ++item.calls;
  if (count <= 0 || values == nullptr) return;
  item.samples += count;
  // Vertical lines are x positions; horizontal lines use the current y axis.
  AxisState& axis = orientation == Orientation::Vertical ? plot.axis(Axis::X1) : plot.axis(effectiveY(*context));
  if (fit == Fit::Widen) {
    for (int i = 0; i < count; ++i) axis.extent.add(values[i]);
  }
  if (!plot.areaValid) return;
  const ImU32 colourU32 = toU32(colour);
  const ImRect& area = plot.area;
  const AxisMap& map = axis.map;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) continue;
    const float p = snapToPixel(map.toPixel(values[i]));
    if (orientation == Orientation::Vertical) {
      // One pixel of slack, matching the clip rectangle's margin.
      if (p < area.Min.x - 1.0f || p > area.Max.x + 1.0f) continue;
      context->drawList->AddLine(ImVec2(p, area.Min.y), ImVec2(p, area.Max.y), colourU32);
    } else {
      if (p < area.Min.y - 1.0f || p > area.Max.y + 1.0f) continue;
      context->drawList->AddLine(ImVec2(area.Min.x, p), ImVec2(area.Max.x, p), colourU32);
    }
    ++item.pointsDrawn;
  }
}

// Drawn at once, centred on the mapped point plus the pixel offset, in ImGui's text colour.
void plotText(const char* text, double x, double y, const ImVec2& pixelOffset) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return;
  lockSetup(*context);
  const PlotState& plot = *context->current;
  if (!plot.areaValid) return;
  const ImVec2 size = ImGui::CalcTextSize(text);
  const float px = plot.axis(Axis::X1).map.toPixel(x) + pixelOffset.x;
  const float py = plot.axis(effectiveY(*context)).map.toPixel(y) + pixelOffset.y;
  context->drawList->AddText(ImVec2(std::round(px - size.x * 0.5f), std::round(py - size.y * 0.5f)),
                             toU32(ImGui::GetStyleColorVec4(ImGuiCol_Text)), text);
}

void annotation(double x, double y, const ImVec4& colour, const ImVec2& pixelOffset, const char* format, ...) {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return;
  lockSetup(*context);
  PlotState& plot = *context->current;
  char text[256];
  va_list args;
  va_start(args, format);
  // ImFormatStringV truncates to the 255 characters the buffer holds and returns the length
  // written.
  const int length = ImFormatStringV(text, sizeof text, format, args);
  va_end(args);
  PendingAnnotation pending;
  pending.anchor = ImVec2(plot.axis(Axis::X1).map.toPixel(x), plot.axis(effectiveY(*context)).map.toPixel(y));
  pending.pixelOffset = pixelOffset;
  pending.colour = colour;
  pending.textOffset = appendText(plot, text, text + length);
  pending.length = length;
  // Drawing waits until endPlot, so annotations lie over every item.
  plot.annotations.push_back(pending);
}

PlotLimits getPlotLimits() {
  Context* context = gPlotContext;
  if (context == nullptr || context->current == nullptr) return {};
  // Locks setup, so any setup call after a limits query is ignored. The y limits are those of the
  // current y axis; with no open plot a default is returned.
  lockSetup(*context);
  const PlotState& plot = *context->current;
  return {plot.axis(Axis::X1).limits, plot.axis(effectiveY(*context)).limits};
}

// The colour used by the most recent item call.
ImVec4 getLastItemColour() { return gPlotContext != nullptr ? gPlotContext->lastItemColour : kAutoColour; }

const PlotState* findPlot(const char* title) {
  if (gPlotContext == nullptr) return nullptr;
  for (const auto& plot : gPlotContext->plots) {
    // Returns the first plot whose title, including any "##" part, matches. The title sits at
    // titleOffset, and the size check skips a plot whose text buffer is empty.
    if (plot->text.Size > 0 && std::strcmp(plot->textAt(plot->titleOffset), title) == 0) return plot.get();
  }
  return nullptr;
}

}  // namespace aerovant::gui::plot
