#pragma once

// What each tab of the "Plots" window shows: its time plots in order, with titles, axis labels,
// the stretch of the series table each plot draws and its reference lines.

#include <array>
#include <cstdint>
#include <span>

#include "gui/panels/plots/plot_series.hpp"

namespace aerovant {
struct MonitorParams;
struct ActuatorParams;
}  // namespace aerovant

namespace aerovant::gui {

// Reference lines a plot takes from the session's configuration.
enum class PlotReferences : std::uint8_t { None, EscMaxTemperature, EscLowVoltage, BatteryStateOfCharge };

struct TimePlotSpec {
  const char* title;
  const char* yLabel;
  const char* y2Label;  // "" for none
  std::uint8_t firstSeries;
  std::uint8_t seriesCount;
  PlotReferences references = PlotReferences::None;
  bool separatorBefore = false;
};

enum class PlotTab : std::uint8_t {
  StateHistory,
  Errors,
  Imu,
  Gps,
  Magnetometer,
  Barometer,
  PositionLoop,
  VelocityLoop,
  AttitudeLoop,
  RateLoop,
  ControlCommands,
  Actuators,
  Battery,
};

// The plots of one tab, top to bottom.
std::span<const TimePlotSpec> plotsOfTab(PlotTab tab);

// Name and y-axis unit of controller loop L (0 position, 1 velocity, 2 attitude, 3 angular rate).
struct LoopName {
  const char* name;
  const char* unit;
};
LoopName loopName(std::size_t loop);

// At most two lines; count says how many of them the plot draws.
struct ReferenceLines {
  std::array<PlotReferenceLine, 2> lines{};
  std::size_t count = 0;
  std::span<const PlotReferenceLine> view() const { return {lines.data(), count}; }
};
// The lines of a plot from the configuration as it is now (values converted to float).
ReferenceLines referenceLines(PlotReferences kind, const ActuatorParams& actuator, const MonitorParams& monitor);

}  // namespace aerovant::gui
