#pragma once

// A small immediate-mode plot layer drawn with ImGui's draw lists: the time plots and the
// minimap of the visualizer. A plot is opened with beginPlot, set up (axis labels, forced
// limits), filled with items (lines, scatter points, infinite lines, text, annotations) and
// closed with endPlot, every frame. There is no panning, zooming or dragging: an axis either
// fits its data or shows the limits forced on it.
//
// Axes that are not forced fit every frame to the data plotted in the frame before (the items
// are drawn as they are handed over, so their limits must be known first), leaving a margin of
// 5 % of the data's span beyond each end so that an extreme or a line at the data's edge is
// drawn inside the plot, not on its border; a plot's first frame shows 0..1. What each call
// adds to that fit:
//   plotLine         widens x and the current y axis to its finite samples.
//   plotScatter      widens x and the current y axis to its points, unless asked not to fit.
//   plotInfLines     vertical lines widen x, horizontal ones the current y axis, unless asked
//                    not to fit; the other axis is untouched (a line spans it whole).
//   plotText         none: text at a point follows the axes, never moves them.
//   annotation       none, likewise.
//   setupAxisInclude widens an axis in this very frame (and the fit it leaves for the next):
//                    for a value known before the items, such as a cursor that moves every frame.
// Forced limits (setupAxisLimits) win over all of these. A point placed from the current limits
// (a marker at 95 % of the top) must not fit, or each frame would move the next one's axes.
//
// Labels: the text after "##" is not shown; the whole label names the item, so items of one
// plot with the same label are one item (one legend entry, one colour), which is how a ring
// buffer's two runs become one line. Labels with nothing before "##" have no legend entry.
//
// Data is read in place, never copied: float arrays with a byte stride, so a ring's storage is
// handed over run by run. A line with more samples than the plot has pixel columns is
// decimated to those columns as it is drawn, keeping each column's lowest and highest sample.

#include <cstdint>

#include <imgui.h>

#include "gui/plot/plot_axis.hpp"
#include "gui/plot/plot_colours.hpp"
#include "gui/plot/plot_data.hpp"
#include "gui/plot/plot_layout.hpp"

namespace aerovant::gui::plot {

struct Context;

// The layer's state (style, per-plot limits, scratch buffers). One is current at a time, like
// ImGui's context; create it after ImGui's and destroy it before.
Context* createContext();
void destroyContext(Context* context = nullptr);  // null: the current one
Context* currentContext();
void setCurrentContext(Context* context);
// Every plot of the current context fits afresh, as in its first frame: the axes no longer reach
// for the data of earlier frames (a session since replaced).
void forgetFits();

enum class Axis { X1, Y1, Y2 };

// Colour slots. Line, MarkerFill and LegendText are automatic unless pushed; FrameBg, PlotBg
// and PlotBorder default to ImGui's FrameBg, WindowBg and Border.
enum class Colour { Line, MarkerFill, LegendText, FrameBg, PlotBg, PlotBorder, Count };

struct Style {
  ImVec4 colours[static_cast<int>(Colour::Count)] = {kAutoColour, kAutoColour, kAutoColour,
                                                     kAutoColour, kAutoColour, kAutoColour};
  ImVec4& operator[](Colour c) { return colours[static_cast<int>(c)]; }
  const ImVec4& operator[](Colour c) const { return colours[static_cast<int>(c)]; }
};
Style& getStyle();

// Sets a colour slot until the matching pop (a stack, as ImGui's PushStyleColor).
void pushStyleColour(Colour slot, const ImVec4& colour);
void popStyleColour(int count = 1);

enum class Marker { Circle, Up };  // Up: a triangle pointing up

// Marker of the next scatter call only. size is the radius in pixels (0 or less: 4); weight the
// outline thickness (less than 0: 1); fill and outline automatic: the item's colour.
void setNextMarkerStyle(Marker marker, float size = -1.0f, const ImVec4& fill = kAutoColour,
                        float weight = -1.0f, const ImVec4& outline = kAutoColour);

// Opens a plot. size (-1, 0) is the full available width at kDefaultPlotHeight; (-1, -1) fills
// the space left. Returns false when the plot is out of view; then no endPlot follows.
bool beginPlot(const char* title, const ImVec2& size = ImVec2(-1.0f, 0.0f));
void endPlot();

// Set-up, before the first item: axis labels (null or "" for none); the right-hand y axis is
// shown only once setupAxis(Axis::Y2, ...) names it.
void setupAxes(const char* xLabel, const char* yLabel);
void setupAxis(Axis axis, const char* label);
// Limits shown this frame whatever the data (instead of fitting it).
void setupAxisLimits(Axis axis, double min, double max);
// A fitted axis reaches value in this frame's limits already, and in the fit it leaves for the
// next frame. Ignored by forced axes and once the first item or limits query has settled the
// limits.
void setupAxisInclude(Axis axis, double value);

// Where the legend stands: in the data area's top-left corner, or outside the area in a column at
// the frame's right, beside the title, so that it covers none of the data (the column is as wide
// as the legend was in the plot's last frame).
enum class LegendPlace { Inside, Outside };
void setupLegend(LegendPlace place);

// The y axis of the items that follow (Y2 only once it is set up; Y1 after beginPlot).
void setAxis(Axis yAxis);

// A line through count samples (xs[i], ys[i]), read strideBytes apart.
void plotLine(const char* label, const float* xs, const float* ys, int count,
              int strideBytes = static_cast<int>(sizeof(float)));
// Whether an item's values take part in fitting the axes (see the rules above).
enum class Fit { Widen, None };

// A marker at each sample.
void plotScatter(const char* label, const float* xs, const float* ys, int count,
                 int strideBytes = static_cast<int>(sizeof(float)), Fit fit = Fit::Widen);

enum class Orientation { Vertical, Horizontal };
// A line across the whole plot at each value: vertical at x values, horizontal at y values.
void plotInfLines(const char* label, const float* values, int count, Orientation orientation = Orientation::Vertical,
                  Fit fit = Fit::Widen);

// Text centred on a plot point moved by a pixel offset.
void plotText(const char* text, double x, double y, const ImVec2& pixelOffset = ImVec2(0.0f, 0.0f));

// A small box of the given colour with formatted text in black or white, anchored at a plot
// point with a pixel offset and kept inside the plot.
void annotation(double x, double y, const ImVec4& colour, const ImVec2& pixelOffset, const char* format, ...)
    IM_FMTARGS(5);

// Limits of the x axis and the current y axis as drawn this frame.
struct PlotLimits {
  Range x;
  Range y;
};
PlotLimits getPlotLimits();

// The colour the last item was drawn with (its line, or its markers' fill).
ImVec4 getLastItemColour();

}  // namespace aerovant::gui::plot
