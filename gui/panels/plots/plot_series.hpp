#pragma once

// The time plots of the plots panel: a series is one line of a plot over one ring of the
// telemetry history, drawn against the history's time ring straight out of the rings' storage
// (one or two runs each, never copied), with the current-time cursor, horizontal reference
// lines and the session's event markers.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "telemetry/event_marker.hpp"
#include "telemetry/telemetry_history.hpp"

namespace aerovant::gui {

struct PlotSeries {
  const char* label = "";
  const session::FloatRing* channel = nullptr;
  std::uint8_t axis = 0;  // 0 the plot's first y axis, 1 its right-hand one
};

struct PlotCursor {
  double time = 0.0;  // s
  bool visible = false;
};

struct PlotReferenceLine {
  float value = 0.0f;  // in the units of the first y axis
  const char* label = "";
  std::array<float, 4> colour{};
};

inline constexpr std::size_t kPlotSeriesCount = 152;

// The panel's series table over one history, in index order.
std::vector<PlotSeries> buildPlotSeries(const session::TelemetryHistory& history);
// Same, into a vector whose storage is kept (cleared first).
void buildPlotSeries(const session::TelemetryHistory& history, std::vector<PlotSeries>& series);

// How a series is handed to the plot: a first slice from the rings' oldest slots and, once both
// have wrapped alike, a second slice from slot 0.
struct SeriesSlices {
  std::uint64_t timeOffset = 0;   // first slot of the time ring's first slice
  std::uint64_t valueOffset = 0;  // first slot of the value ring's first slice
  std::uint64_t firstCount = 0;
  std::uint64_t secondCount = 0;  // from slot 0 of both rings
  std::uint64_t timeRest = 0;     // what is left of each ring after its first run
  std::uint64_t valueRest = 0;
};
SeriesSlices seriesSlices(const session::FloatRing& time, const session::FloatRing& values);

// Opens a time plot (full width, default height) with its axes and, when the time ring holds
// samples, fills and ends it through plotSeries. events null: no markers.
void plotTimeSeries(const char* title, const session::FloatRing& time, std::span<const PlotSeries> series,
                    const std::vector<session::EventMarker>* events, const PlotCursor& cursor, const char* yLabel,
                    const char* y2Label, std::span<const PlotReferenceLine> references = {});

// Fills the open plot (markers, cursor, reference lines, series) and ends it. Called before any
// item of the plot, so that the axes of this frame reach the cursor (x) and the reference lines
// (y) as well as the series; the event markers take no part in the fit.
void plotSeries(const session::FloatRing& time, std::span<const PlotSeries> series,
                const std::vector<session::EventMarker>* events, const PlotCursor& cursor,
                std::span<const PlotReferenceLine> references = {});

// Event markers into the open plot: a vertical line, a point and an annotated label each.
void drawEventMarkers(const std::vector<session::EventMarker>& events);

// Height of a marker's point: its own plot height, or 95 % of the plot's top when that is 0.
double eventMarkerHeight(float plotHeight, double yAxisMax);

}  // namespace aerovant::gui
