#pragma once

// The plot layer's state, for the layer itself and for tests that look at what a frame drew.
// Every buffer is kept from frame to frame: once the plots have been drawn once, drawing them
// again allocates nothing.

#include <memory>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "gui/plot/plot.hpp"
#include "gui/plot/plot_decimation.hpp"

namespace aerovant::gui::plot {

enum class ItemKind { Line, Scatter, InfLines };

// One item of a plot in the current (or last) frame.
struct Item {
  ImGuiID id = 0;
  ItemKind kind = ItemKind::Line;
  int labelOffset = 0;   // into PlotState::text: the whole label, zero-terminated
  int shownLength = 0;   // length of the part before "##"; 0: no legend entry
  ImVec4 colour;         // its legend colour (the colour it was created with)
  ImVec4 legendText;
  Marker marker = Marker::Circle;
  float markerSize = 0.0f;
  int calls = 0;         // calls that drew it this frame (two for a wrapped ring)
  int samples = 0;       // samples handed over
  int pointsDrawn = 0;   // points after decimation (markers, for a scatter)
};

// An annotation waiting for the end of the plot, where it is drawn above every item.
struct PendingAnnotation {
  ImVec2 anchor;       // pixel
  ImVec2 pixelOffset;
  ImVec4 colour;
  int textOffset = 0;  // into PlotState::text
  int length = 0;
};

struct AxisState {
  bool enabled = false;
  bool forced = false;
  Range forcedLimits;
  Range limits;          // as drawn this frame
  Range fitted;          // what the data of the last frame asks for
  Extent fittedData;     // the data of the last frame, that fitted was made from
  Extent extent;         // the data of this frame
  Extent included;       // values this frame's limits reach already (setupAxisInclude)
  int labelOffset = -1;  // into PlotState::text, -1 for none
  TickSet ticks;
  AxisMap map;
};

struct PlotState {
  ImGuiID id = 0;
  int titleOffset = 0;
  ImRect frame;
  ImRect area;           // the data area inside the axes
  bool areaValid = false;
  AxisState axes[3];     // X1, Y1, Y2
  ImVector<Item> items;
  ImVector<PendingAnnotation> annotations;
  ImVector<char> text;   // title, axis and item labels of this frame, zero-terminated one after another
  int nextCycleColour = 0;
  int frameDrawn = -1;
  LegendPlace legendPlace = LegendPlace::Inside;
  float legendWidth = 0.0f;  // of the legend last drawn, kept for the next frame's layout

  AxisState& axis(Axis a) { return axes[static_cast<int>(a)]; }
  const AxisState& axis(Axis a) const { return axes[static_cast<int>(a)]; }
  const char* textAt(int offset) const { return text.Data + offset; }
  std::string_view shownLabel(const Item& item) const {
    return {text.Data + item.labelOffset, static_cast<size_t>(item.shownLength)};
  }
  // The item of this frame whose whole label is label; null if none.
  const Item* findItem(const char* label) const;
};

struct NextMarker {
  bool set = false;
  Marker marker = Marker::Circle;
  float size = -1.0f;
  ImVec4 fill = kAutoColour;
  float weight = -1.0f;
  ImVec4 outline = kAutoColour;
};

struct ColourBackup {
  Colour slot;
  ImVec4 colour;
};

// What was found out about an x run this frame: whether it is non-decreasing and, for the plot
// area it was last drawn in, its column spans. The time run of a history is shared by every
// series of a time plot, so it is scanned once, not once a series. The data is taken not to
// change while a frame is drawn.
struct XRunMemo {
  const float* data = nullptr;
  int count = 0;
  int strideBytes = 0;
  int frame = -1;
  bool nonDecreasing = false;
  bool spansValid = false;
  AxisMap map;
  PixelColumns columns;
  ColumnSpans spans;
};

struct Context {
  Style style;
  std::vector<std::unique_ptr<PlotState>> plots;
  PlotState* current = nullptr;
  Axis currentY = Axis::Y1;
  bool setupLocked = false;
  NextMarker nextMarker;
  ImVector<ColourBackup> colourStack;
  ImVec4 lastItemColour = kAutoColour;
  ImVector<ImVec2> points;  // the polyline of the run being drawn
  ImDrawList* drawList = nullptr;
  bool clipPushed = false;
  XRunMemo xRunMemos[8];
  int nextXRunMemo = 0;
};

// The state of the plot whose title (whole label) is title, as its last frame left it; null if
// it was never drawn.
const PlotState* findPlot(const char* title);

}  // namespace aerovant::gui::plot
