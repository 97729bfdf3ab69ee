/*
 * Checks the table that maps a TelemetryHistory's rings to labelled plot series, and the tab
 * layouts that draw from it. buildPlotSeries returns 152 series, each pointing at a ring of the
 * history it was given and placed on the left (0) or right (1) axis. plotsOfTab describes each
 * plot as a stretch of that table, given by firstSeries and seriesCount. The other checks cover
 * seriesSlices, which splits a time ring and a value ring into runs; eventMarkerHeight; and
 * referenceLines, which builds horizontal lines from the actuator and monitor parameters.
 */
#include "gui/panels/plots/plot_series.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/panels/plots/plot_tabs.hpp"
#include "msg/params/actuator_params.hpp"
#include "msg/params/monitor_params.hpp"

namespace aerovant::gui {
namespace {

using session::FloatRing;
using session::TelemetryHistory;

TEST(PlotSeriesTable, LabelsChannelsAndAxesOfTheTable) {
  // The series hold pointers into h, so h must outlive them; the cases below compare those
  // pointers to the addresses of h's own rings.
  TelemetryHistory h(4, false);
  const std::vector<PlotSeries> series = buildPlotSeries(h);
  // ASSERT rather than EXPECT, so that a short table stops the test before the indexed lookups
  // below read past its end.
  ASSERT_EQ(series.size(), 152u);
  // PID series start at 64, with 15 per loop and 5 per axis, in the order Error, P, I, D, Output.
  // For example, 112 - 64 = 48 gives loop 3, axis 0, fourth slot "D", which is pid[3][3].
  const struct {
    std::size_t index;
    const char* label;
    const FloatRing* channel;
    int axis;
  } cases[] = {
      {0, "True", &h.truePosition[0], 0},
      {1, "Est", &h.estimatePosition[0], 0},
      {2, "Error", &h.estimatePositionError[0], 1},
      {8, "Error", &h.estimatePositionError[2], 1},
      {9, "True", &h.trueEuler[0], 0},
      {17, "Error", &h.eulerError[2], 1},
      {20, "Z", &h.trackingError[2], 0},
      {22, "IMU", &h.imuAngularRate[0], 0},
      {29, "Error", &h.imuRateError[2], 1},
      {31, "Est.", &h.estimateGyroBias[0], 0},
      {39, "X", &h.imuSpecificForce[0], 0},
      {47, "Error", &h.accelBiasError[1], 1},
      {51, "True", &h.truePosition[0], 0},
      {55, "GPS", &h.gpsPosition[1], 0},
      {59, "Error", &h.gpsPositionError[2], 1},
      {61, "MAG", &h.magneticField[1], 0},
      {63, "Pressure", &h.pressure, 0},
      {64, "Error", &h.pid[0][0], 0},
      {76, "I", &h.pid[0][12], 0},  // the position loop's z axis, slot 2
      {78, "Output", &h.pid[0][14], 0},
      {80, "P", &h.pid[1][1], 0},
      {112, "D", &h.pid[3][3], 0},
      {123, "Output", &h.pid[3][14], 0},
      {124, "T1", &h.control[1], 0},
      {126, "T3", &h.control[3], 0},
      {127, "f1", &h.motorThrustCommand[0], 0},
      {134, "v4", &h.motorSpeed[3], 0},
      {135, "I1", &h.motorCurrent[0], 0},
      {142, "T4", &h.motorTemperature[3], 0},
      {143, "V1", &h.motorVoltage[0], 0},
      {147, "Voltage [V]", &h.battery[0], 0},
      {149, "SoC [%]", &h.battery[2], 0},
      {150, "Temperature [ºC]", &h.battery[3], 0},
      {151, "Power [W]", &h.battery[4], 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_STREQ(series[c.index].label, c.label);
    EXPECT_EQ(series[c.index].channel, c.channel);
    EXPECT_EQ(series[c.index].axis, c.axis);
  }
  // Only the differences sit on the right-hand axis, and no channel but the true position is used twice.
  std::set<const FloatRing*> channels;
  for (const PlotSeries& s : series) {
    // Comparing addresses within the vector amounts to index < 64, so the PID "Error" series from
    // 64 on stay on the left axis.
    EXPECT_EQ(s.axis == 1, std::string(s.label) == "Error" && &s < &series[64]) << s.label;
    // The true position rings appear in more than one plot (index 51 reuses truePosition[0]), so
    // only those three are exempt from the uniqueness check.
    if (s.channel != &h.truePosition[0] && s.channel != &h.truePosition[1] && s.channel != &h.truePosition[2]) {
      // insert(...).second is false when the pointer is already in the set, which flags a channel
      // used twice.
      EXPECT_TRUE(channels.insert(s.channel).second) << s.label;
    }
  }
}

TEST(PlotSeriesSlices, RingsAreHandedOverInTheirRuns) {
  // Pushes 0, 1, 2, ... so that pushing more values than the capacity leaves the ring wrapped.
  const auto ring = [](std::uint64_t capacity, std::uint64_t pushes) {
    FloatRing r(capacity, false);
    for (std::uint64_t i = 0; i < pushes; ++i) r.push(static_cast<float>(i));
    return r;
  };
  const struct {
    const char* name;
    FloatRing time;
    FloatRing values;
    SeriesSlices expected;
  } cases[] = {
      {"ten samples, not wrapped", ring(20, 10), ring(20, 10), {0, 0, 10, 0, 0, 0}},
      {"full, not wrapped", ring(5, 5), ring(5, 5), {0, 0, 5, 0, 0, 0}},
      {"capacity 5 with tail 2", ring(5, 7), ring(5, 7), {2, 2, 3, 2, 2, 2}},
      {"no samples", ring(5, 0), ring(5, 0), {0, 0, 0, 0, 0, 0}},
      {"values empty", ring(5, 3), ring(5, 0), {0, 0, 0, 0, 0, 0}},
      {"different fill: the common first stretch", ring(5, 7), ring(5, 4), {2, 0, 3, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SeriesSlices s = seriesSlices(c.time, c.values);
    EXPECT_EQ(s.timeOffset, c.expected.timeOffset);
    EXPECT_EQ(s.valueOffset, c.expected.valueOffset);
    EXPECT_EQ(s.firstCount, c.expected.firstCount);
    EXPECT_EQ(s.secondCount, c.expected.secondCount);
    EXPECT_EQ(s.timeRest, c.expected.timeRest);
    EXPECT_EQ(s.valueRest, c.expected.valueRest);
  }
}

TEST(PlotEventMarkers, HeightIsTheMarkersOwnOrNearTheTopOfThePlot) {
  // A height of zero, or one as small as 5e-7, falls back to 95 % of the top: 0.95 × 10 = 9.5, and
  // 0.95 × -4 = -3.8 for a negative top. Any other height is returned unchanged, even a negative
  // one.
  EXPECT_DOUBLE_EQ(eventMarkerHeight(0.0f, 10.0), 9.5);
  EXPECT_DOUBLE_EQ(eventMarkerHeight(5e-7f, 10.0), 9.5);
  EXPECT_DOUBLE_EQ(eventMarkerHeight(3.0f, 10.0), 3.0);
  EXPECT_DOUBLE_EQ(eventMarkerHeight(-2.0f, 10.0), -2.0);
  EXPECT_DOUBLE_EQ(eventMarkerHeight(0.0f, -4.0), -3.8);
}

TEST(PlotTabsTable, EveryPlotDrawsItsOwnStretchOfTheTable) {
  TelemetryHistory h(2, false);
  const std::vector<PlotSeries> series = buildPlotSeries(h);
  // Counts how many plots draw each series, so that gaps and overlaps both show up.
  std::vector<int> uses(152, 0);
  // Walks the tabs by their enum values, from 0 up to Battery.
  for (int t = 0; t <= static_cast<int>(PlotTab::Battery); ++t) {
    for (const TimePlotSpec& plot : plotsOfTab(static_cast<PlotTab>(t))) {
      SCOPED_TRACE(plot.title);
      // Stops before uses[i] or series[i] could be indexed past the table.
      ASSERT_LE(plot.firstSeries + plot.seriesCount, 152);
      bool rightAxis = false;
      for (int i = plot.firstSeries; i < plot.firstSeries + plot.seriesCount; ++i) {
        ++uses[i];
        rightAxis = rightAxis || series[i].axis == 1;
      }
      // The second axis is set up exactly when a series asks for it.
      EXPECT_EQ(rightAxis, plot.y2Label[0] != '\0');
    }
  }
  // Every series is drawn by exactly one plot.
  for (std::size_t i = 0; i < uses.size(); ++i) EXPECT_EQ(uses[i], 1) << i;
}

TEST(PlotTabsTable, TitlesAndLabelsOfSomeTabs) {
  const auto titles = [](PlotTab tab) {
    std::vector<std::string> out;
    for (const TimePlotSpec& p : plotsOfTab(tab)) out.push_back(p.title);
    return out;
  };
  EXPECT_EQ(titles(PlotTab::StateHistory),
            (std::vector<std::string>{"X Over Time (ENU)", "Y Over Time (ENU)", "Z Over Time (ENU)", "Yaw Over Time",
                                      "Pitch Over Time", "Roll Over Time"}));
  EXPECT_EQ(titles(PlotTab::RateLoop), (std::vector<std::string>{"Angular Rate X", "Angular Rate Y", "Angular Rate Z"}));
  EXPECT_EQ(titles(PlotTab::Magnetometer),
            (std::vector<std::string>{"Magnetometer X (Local NED)", "Magnetometer Y (Local NED)",
                                      "Magnetometer Z (Local NED)"}));
  // The separator between position and attitude.
  EXPECT_TRUE(plotsOfTab(PlotTab::StateHistory)[3].separatorBefore);
  // The rate loop is loop 3, and its plot titles are the loop's name followed by the axis letter.
  EXPECT_EQ(std::string(loopName(3).name) + " " + "X", plotsOfTab(PlotTab::RateLoop)[0].title);
  for (std::size_t loop = 0; loop < 4; ++loop) {
    // The four loop tabs follow PositionLoop in the enum, one after another.
    const auto plots = plotsOfTab(static_cast<PlotTab>(static_cast<int>(PlotTab::PositionLoop) + loop));
    for (std::size_t axis = 0; axis < 3; ++axis) {
      // For example, loop 1, axis 2 starts at 64 + 15 + 10 = 89.
      EXPECT_EQ(plots[axis].firstSeries, 64 + 15 * loop + 5 * axis);
      EXPECT_EQ(plots[axis].seriesCount, 5);
      EXPECT_STREQ(plots[axis].yLabel, loopName(loop).unit);
    }
  }
  EXPECT_STREQ(plotsOfTab(PlotTab::Barometer)[0].yLabel, "Pressure [Pa]");
  EXPECT_STREQ(plotsOfTab(PlotTab::Actuators)[2].yLabel, "Temperature [ºC]");
}

TEST(PlotTabsTable, ReferenceLinesComeFromTheConfiguration) {
  ActuatorParams actuator;
  actuator.esc_max_temp = 85.5;
  actuator.esc_low_voltage_cutoff = 10.25;
  MonitorParams monitor;
  monitor.battery_failsafe_soc = 15.0;
  monitor.battery_emergency_soc = 30.0;  // above the failsafe line: drawn as configured
  const std::array<float, 4> red{1, 0, 0, 1};
  const std::array<float, 4> yellow{1, 1, 0, 1};

  // PlotReferences::None yields no lines.
  EXPECT_EQ(referenceLines(PlotReferences::None, actuator, monitor).count, 0u);
  const ReferenceLines temperature = referenceLines(PlotReferences::EscMaxTemperature, actuator, monitor);
  ASSERT_EQ(temperature.count, 1u);
  EXPECT_EQ(temperature.lines[0].value, 85.5f);
  // The text after "##" is Dear ImGui's hidden ID part; both ESC lines share the same label.
  EXPECT_STREQ(temperature.lines[0].label, "Esc Shutdown##hline");
  EXPECT_EQ(temperature.lines[0].colour, red);
  const ReferenceLines voltage = referenceLines(PlotReferences::EscLowVoltage, actuator, monitor);
  ASSERT_EQ(voltage.count, 1u);
  EXPECT_EQ(voltage.lines[0].value, 10.25f);
  EXPECT_STREQ(voltage.lines[0].label, "Esc Shutdown##hline");
  const ReferenceLines soc = referenceLines(PlotReferences::BatteryStateOfCharge, actuator, monitor);
  ASSERT_EQ(soc.count, 2u);
  // The failsafe line comes first, in yellow, and the emergency line second, in red, whatever
  // their values.
  EXPECT_EQ(soc.lines[0].value, 15.0f);
  EXPECT_STREQ(soc.lines[0].label, "Failsafe##hline");
  EXPECT_EQ(soc.lines[0].colour, yellow);
  EXPECT_EQ(soc.lines[1].value, 30.0f);
  EXPECT_STREQ(soc.lines[1].label, "Emergency##hline");
  EXPECT_EQ(soc.lines[1].colour, red);
  // The plots that carry them.
  EXPECT_EQ(plotsOfTab(PlotTab::Actuators)[2].references, PlotReferences::EscMaxTemperature);
  EXPECT_EQ(plotsOfTab(PlotTab::Actuators)[3].references, PlotReferences::EscLowVoltage);
  EXPECT_EQ(plotsOfTab(PlotTab::Battery)[2].references, PlotReferences::BatteryStateOfCharge);
}

}  // namespace
}  // namespace aerovant::gui
