/*
 * Builds the fixed table of plotted series and draws them into time plots straight from ring
 * storage; each series points at one ring of a telemetry history. buildPlotSeries lays the table
 * out in the index order that the tab tables' first-series numbers rely on. seriesSlices splits
 * each ring pair into at most two contiguous runs. plotTimeSeries opens a plot and hands it to
 * plotSeries, which widens the axes, draws markers, cursor, reference lines and series, and then
 * ends the plot. The table holds addresses of the history's rings, so it must not outlive that
 * history.
 */
#include "gui/panels/plots/plot_series.hpp"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "gui/plot/plot.hpp"

namespace aerovant::gui {

namespace {

using session::FloatRing;

ImVec4 toImVec4(const std::array<float, 4>& c) { return ImVec4(c[0], c[1], c[2], c[3]); }

// Three series per axis a: a true value, its measured or estimated counterpart and their
// difference on the right-hand axis.
void appendTriples(std::vector<PlotSeries>& out, const char* trueLabel, const session::Vec3Rings& truth,
                   const char* otherLabel, const session::Vec3Rings& other, const session::Vec3Rings& error) {
  // Each axis adds true, other and error in that order, so axis X of a group is entries 0–2, Y is
  // 3–5 and Z is 6–8. Only the error series goes on the right-hand axis.
  for (std::size_t a = 0; a < 3; ++a) {
    out.push_back({trueLabel, &truth[a], 0});
    out.push_back({otherLabel, &other[a], 0});
    out.push_back({"Error", &error[a], 1});
  }
}

void appendAxes(std::vector<PlotSeries>& out, const char* const (&labels)[3], const session::Vec3Rings& rings) {
  for (std::size_t a = 0; a < 3; ++a) out.push_back({labels[a], &rings[a], 0});
}

// Takes N rings starting at ring first. The torque call starts at 1, so ring 0 of the control
// rings is left out of the table.
template <std::size_t N>
void appendMotors(std::vector<PlotSeries>& out, const char* const (&labels)[N], const session::Vec4Rings& rings,
                  std::size_t first = 0) {
  for (std::size_t m = 0; m < N; ++m) out.push_back({labels[m], &rings[first + m], 0});
}

}  // namespace

void buildPlotSeries(const session::TelemetryHistory& h, std::vector<PlotSeries>& out) {
  static constexpr const char* kXyz[3] = {"X", "Y", "Z"};
  static constexpr const char* kMag[3] = {"MAG", "MAG", "MAG"};
  static constexpr const char* kPidTerms[5] = {"Error", "P", "I", "D", "Output"};
  static constexpr const char* kTorques[3] = {"T1", "T2", "T3"};
  static constexpr const char* kThrusts[4] = {"f1", "f2", "f3", "f4"};
  static constexpr const char* kSpeeds[4] = {"v1", "v2", "v3", "v4"};
  static constexpr const char* kCurrents[4] = {"I1", "I2", "I3", "I4"};
  static constexpr const char* kTemperatures[4] = {"T1", "T2", "T3", "T4"};
  static constexpr const char* kVoltages[4] = {"V1", "V2", "V3", "V4"};
  static constexpr const char* kBattery[5] = {"Voltage [V]", "Current [A]", "SoC [%]", "Temperature [ºC]",
                                              "Power [W]"};

  // Clearing keeps the vector's storage, so rebuilding into the same vector on every frame reuses
  // it.
  out.clear();
  appendTriples(out, "True", h.truePosition, "Est", h.estimatePosition, h.estimatePositionError);  // 0
  appendTriples(out, "True", h.trueEuler, "Est", h.estimateEuler, h.eulerError);                  // 9
  appendAxes(out, kXyz, h.trackingError);                                                         // 18
  appendTriples(out, "True", h.trueAngularVelocity, "IMU", h.imuAngularRate, h.imuRateError);     // 21
  appendTriples(out, "True", h.trueGyroBias, "Est.", h.estimateGyroBias, h.gyroBiasError);        // 30
  appendAxes(out, kXyz, h.imuSpecificForce);                                                      // 39
  appendTriples(out, "True", h.trueAccelBias, "Est.", h.estimateAccelBias, h.accelBiasError);     // 42
  appendTriples(out, "True", h.truePosition, "GPS", h.gpsPosition, h.gpsPositionError);           // 51
  appendAxes(out, kMag, h.magneticField);                                                         // 60
  out.push_back({"Pressure", &h.pressure, 0});                                                    // 63
  // Each loop adds its channels in groups of five terms, so channel 7 is term 7 % 5 = 2, which is
  // "I". The offsets 64 to 124 leave 60 entries here: four loops of fifteen channels, three axes
  // each.
  for (const session::PidRings& loop : h.pid) {                                                   // 64
    for (std::size_t channel = 0; channel < loop.size(); ++channel) {
      out.push_back({kPidTerms[channel % 5], &loop[channel], 0});
    }
  }
  appendMotors(out, kTorques, h.control, 1);         // 124
  appendMotors(out, kThrusts, h.motorThrustCommand);  // 127
  appendMotors(out, kSpeeds, h.motorSpeed);           // 131
  appendMotors(out, kCurrents, h.motorCurrent);       // 135
  appendMotors(out, kTemperatures, h.motorTemperature);  // 139
  appendMotors(out, kVoltages, h.motorVoltage);       // 143
  // Labels come from a five-entry table, so there must be at most five battery rings. With five,
  // the last index is 151 and the table holds kPlotSeriesCount = 152 entries.
  for (std::size_t i = 0; i < h.battery.size(); ++i) out.push_back({kBattery[i], &h.battery[i], 0});  // 147
}

std::vector<PlotSeries> buildPlotSeries(const session::TelemetryHistory& history) {
  std::vector<PlotSeries> series;
  // Reserving the full count makes the build a single allocation.
  series.reserve(kPlotSeriesCount);
  buildPlotSeries(history, series);
  return series;
}

// Example: capacity 100, tail 90, both rings holding 30 samples. Each first run is min(30, 100 −
// 90) = 10 slots from slot 90 and the rest is 20, so firstCount is 10 and secondCount is 20, taken
// from slot 0. Before a wrap (tail 0, size 30) the first run is all 30 samples and nothing
// remains.
SeriesSlices seriesSlices(const FloatRing& time, const FloatRing& values) {
  SeriesSlices s;
  s.timeOffset = time.tail;
  s.valueOffset = values.tail;
  const std::uint64_t m = std::min(time.size, time.capacity - time.tail);
  const std::uint64_t w = std::min(values.size, values.capacity - values.tail);
  s.timeRest = time.size - m;
  s.valueRest = values.size - w;
  if (values.size == 0) return s;
  if (m != w) {
    // Rings of different fill: only their common first stretch lines up in time.
    s.firstCount = std::min(m, w);
    return s;
  }
  s.firstCount = w;
  // A second run is taken only when both rings continue from slot 0, and only as far as the
  // shorter of the two continuations.
  if (s.timeRest > 0 && s.valueRest > 0) s.secondCount = std::min(s.timeRest, s.valueRest);
  return s;
}

double eventMarkerHeight(float plotHeight, double yAxisMax) {
  // A height of zero (within 1e-6) means none was given, so with a y-axis top of 20 the point sits
  // at 19. Any other value, negative ones too, is used as given.
  if (std::fabs(plotHeight) < 1e-6f) return 0.95 * yAxisMax;
  return plotHeight;
}

void drawEventMarkers(const std::vector<session::EventMarker>& events) {
  for (const session::EventMarker& marker : events) {
    const double y = eventMarkerHeight(marker.plotHeight, plot::getPlotLimits().y.max);
    const ImVec4 colour = toImVec4(marker.colour);
    plot::pushStyleColour(plot::Colour::Line, colour);
    // A marker is placed from the limits it is drawn in: fitting it would move the next frame's axes.
    plot::plotInfLines("##vline", &marker.time, 1, plot::Orientation::Vertical, plot::Fit::None);
    plot::popStyleColour();
    plot::pushStyleColour(plot::Colour::MarkerFill, colour);
    plot::setNextMarkerStyle(plot::Marker::Circle, 6.0f, plot::kAutoColour, -1.0f, plot::kAutoColour);
    const float yPoint = static_cast<float>(y);
    plot::plotScatter("##marker", &marker.time, &yPoint, 1, static_cast<int>(sizeof(float)), plot::Fit::None);
    plot::popStyleColour();
    // The annotation takes the colour of the point just drawn. Its text goes through "%s", so a
    // label containing percent signs prints as written.
    plot::annotation(marker.time, y, plot::getLastItemColour(), ImVec2(1.0f, 5.0f), "%s", marker.label.c_str());
  }
}

void plotSeries(const FloatRing& time, std::span<const PlotSeries> series,
                const std::vector<session::EventMarker>* events, const PlotCursor& cursor,
                std::span<const PlotReferenceLine> references) {
  // The cursor moves on every frame of a live run and a reference line may lie far from the data:
  // both are in the axes of the frame that draws them, not only of the next.
  if (cursor.visible) plot::setupAxisInclude(plot::Axis::X1, static_cast<float>(cursor.time));
  // Reference lines widen only the left-hand y axis, since their values are in that axis's units.
  for (const PlotReferenceLine& line : references) plot::setupAxisInclude(plot::Axis::Y1, line.value);
  if (events != nullptr) drawEventMarkers(*events);
  if (cursor.visible) {
    const float at = static_cast<float>(cursor.time);
    plot::pushStyleColour(plot::Colour::Line, ImVec4(1.0f, 1.0f, 0.0f, 1.0f));
    plot::plotInfLines("##vline", &at, 1);
    plot::popStyleColour();
  }
  for (const PlotReferenceLine& line : references) {
    plot::pushStyleColour(plot::Colour::Line, toImVec4(line.colour));
    plot::plotInfLines(line.label, &line.value, 1, plot::Orientation::Horizontal);
    plot::popStyleColour();
  }
  for (const PlotSeries& s : series) {
    // Axis 1 goes on the right-hand y axis and any other value on the left. Entries with no ring
    // are skipped.
    plot::setAxis(s.axis == 1 ? plot::Axis::Y2 : plot::Axis::Y1);
    if (s.channel == nullptr) continue;
    const FloatRing& values = *s.channel;
    const SeriesSlices slices = seriesSlices(time, values);
    if (slices.firstCount > 0) {
      plot::plotLine(s.label, time.values.data() + slices.timeOffset, values.values.data() + slices.valueOffset,
                     static_cast<int>(slices.firstCount));
    }
    // The wrapped remainder is drawn as a second line under the same label, starting at slot 0 of
    // both rings. Each such draw also writes an info log entry with the remainders.
    if (slices.secondCount > 0) {
      spdlog::info("Plotting 2nd slice! label = {} 2nd count = {}, {}", s.label, slices.timeRest, slices.valueRest);
      plot::plotLine(s.label, time.values.data(), values.values.data(), static_cast<int>(slices.secondCount));
    }
  }
  plot::endPlot();
}

void plotTimeSeries(const char* title, const FloatRing& time, std::span<const PlotSeries> series,
                    const std::vector<session::EventMarker>* events, const PlotCursor& cursor, const char* yLabel,
                    const char* y2Label, std::span<const PlotReferenceLine> references) {
  // When the plot does not open, nothing else is called, endPlot included.
  if (!plot::beginPlot(title, ImVec2(-1.0f, 0.0f))) return;
  plot::setupAxes("Elapsed Time [s]", yLabel);
  if (y2Label != nullptr && y2Label[0] != '\0') plot::setupAxis(plot::Axis::Y2, y2Label);
  // With no time samples the plot is ended empty: no cursor, reference lines or markers are drawn.
  if (time.size == 0) {
    plot::endPlot();
    return;
  }
  plotSeries(time, series, events, cursor, references);
}

}  // namespace aerovant::gui
