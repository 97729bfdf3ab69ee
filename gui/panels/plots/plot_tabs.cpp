/*
 * Holds a constant table of time plots for each tab of the plots window. Each plot names a run of
 * entries in the buildPlotSeries table by first index and length, with optional reference lines
 * and a separator. plotsOfTab maps a tab to its table, and loopName gives a controller loop's name
 * and unit. referenceLines turns a plot's reference kind into lines drawn from the current
 * actuator and monitor parameters. The first-series numbers must stay in step with that table's
 * order: moving an entry there shifts what every later plot draws.
 */
#include "gui/panels/plots/plot_tabs.hpp"

#include "msg/params/actuator_params.hpp"
#include "msg/params/monitor_params.hpp"

namespace aerovant::gui {

namespace {

using enum PlotReferences;

// Each plot takes one true/estimate/error triple, X being entries 0–2, so each following axis
// starts 3 further on. The error series sit on the right-hand axis named by the third label, and
// Yaw is preceded by a separator.
constexpr TimePlotSpec kStateHistory[] = {
    {"X Over Time (ENU)", "X [m]", "Error [m]", 0, 3},
    {"Y Over Time (ENU)", "Y [m]", "Error [m]", 3, 3},
    {"Z Over Time (ENU)", "Z [m]", "Error [m]", 6, 3},
    {"Yaw Over Time", "Yaw [deg]", "Error [deg]", 9, 3, None, true},
    {"Pitch Over Time", "Pitch [deg]", "Error [deg]", 12, 3},
    {"Roll Over Time", "Roll [deg]", "Error [deg]", 15, 3},
};
constexpr TimePlotSpec kErrors[] = {
    {"Position Error Over Time", "Position Error [m]", "", 18, 3},
};
// The gyroscope and bias plots are triples too. The accelerometer plot instead shows the three
// specific-force axes, 39–41, together and has no error axis.
constexpr TimePlotSpec kImu[] = {
    {"Gyroscope X", "Omega [deg/s]", "Error [deg/s]", 21, 3},
    {"Gyroscope Y", "Omega [deg/s]", "Error [deg/s]", 24, 3},
    {"Gyroscope Z", "Omega [deg/s]", "Error [deg/s]", 27, 3},
    {"Gyroscope Bias X", "Omega [deg/s]", "Error [deg/s]", 30, 3},
    {"Gyroscope Bias Y", "Omega [deg/s]", "Error [deg/s]", 33, 3},
    {"Gyroscope Bias Z", "Omega [deg/s]", "Error [deg/s]", 36, 3},
    {"Accelerometer (Local NED)", "Acceleration [m/s^2]", "", 39, 3},
    {"Accelerometer Bias X", "Acceleration [m/s^2]", "Error [m/s^2]", 42, 3},
    {"Accelerometer Bias Y", "Acceleration [m/s^2]", "Error [m/s^2]", 45, 3},
    {"Accelerometer Bias Z", "Acceleration [m/s^2]", "Error [m/s^2]", 48, 3},
};
constexpr TimePlotSpec kGps[] = {
    {"GPS X (ENU)", "Position [m]", "Error [m]", 51, 3},
    {"GPS Y (ENU)", "Position [m]", "Error [m]", 54, 3},
    {"GPS Z (ENU)", "Position [m]", "Error [m]", 57, 3},
};
// One series per plot, since each magnetometer entry is a single axis.
constexpr TimePlotSpec kMagnetometer[] = {
    {"Magnetometer X (Local NED)", "Magnetic Field [uT]", "", 60, 1},
    {"Magnetometer Y (Local NED)", "Magnetic Field [uT]", "", 61, 1},
    {"Magnetometer Z (Local NED)", "Magnetic Field [uT]", "", 62, 1},
};
constexpr TimePlotSpec kBarometer[] = {
    {"Barometer Pressure Reading", "Pressure [Pa]", "", 63, 1},
};
// Each loop plot shows the five pid channels of one axis: error, P, I, D, output.
constexpr TimePlotSpec kLoops[4][3] = {
    {{"Position X", "[m]", "", 64, 5}, {"Position Y", "[m]", "", 69, 5}, {"Position Z", "[m]", "", 74, 5}},
    {{"Velocity X", "[m/s]", "", 79, 5}, {"Velocity Y", "[m/s]", "", 84, 5}, {"Velocity Z", "[m/s]", "", 89, 5}},
    {{"Attitude X", "[rad]", "", 94, 5}, {"Attitude Y", "[rad]", "", 99, 5}, {"Attitude Z", "[rad]", "", 104, 5}},
    {{"Angular Rate X", "[rad/s]", "", 109, 5},
     {"Angular Rate Y", "[rad/s]", "", 114, 5},
     {"Angular Rate Z", "[rad/s]", "", 119, 5}},
};
// The torque plot has three series, taken from control rings 1–3.
constexpr TimePlotSpec kControlCommands[] = {
    {"Control Torque commands", "tau [N.m]", "", 124, 3},
    {"Motor thrust commands", "T [N]", "", 127, 4},
};
// The last two plots also draw a shutdown line taken from the actuator parameters.
constexpr TimePlotSpec kActuators[] = {
    {"Motor Speed", "V [rad/s]", "", 131, 4},
    {"Motor Currents", "Current [A]", "", 135, 4},
    {"Motors Temperature", "Temperature [ºC]", "", 139, 4, EscMaxTemperature},
    {"Motors ESC Voltage", "ESC Voltage [V]", "", 143, 4, EscLowVoltage},
};
// One battery ring per plot, 147 to 151. The highest index must stay within the uint8_t range of
// firstSeries.
constexpr TimePlotSpec kBattery[] = {
    {"Voltage", "Voltage [V]", "", 147, 1},
    {"Current", "Current [A]", "", 148, 1},
    {"State of Charge", "SoC [%]", "", 149, 1, BatteryStateOfCharge},
    {"Temperature", "Temperature [ºC]", "", 150, 1},
    {"Power Consumption", "Power [W]", "", 151, 1},
};

constexpr LoopName kLoopNames[4] = {
    {"Position", "[m]"}, {"Velocity", "[m/s]"}, {"Attitude", "[rad]"}, {"Angular Rate", "[rad/s]"}};

constexpr std::array<float, 4> kReferenceRed{1.0f, 0.0f, 0.0f, 1.0f};
constexpr std::array<float, 4> kReferenceYellow{1.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

// Every enumerator has a case; the four loop tabs each return one row of three plots.
std::span<const TimePlotSpec> plotsOfTab(PlotTab tab) {
  switch (tab) {
    case PlotTab::StateHistory: return kStateHistory;
    case PlotTab::Errors: return kErrors;
    case PlotTab::Imu: return kImu;
    case PlotTab::Gps: return kGps;
    case PlotTab::Magnetometer: return kMagnetometer;
    case PlotTab::Barometer: return kBarometer;
    case PlotTab::PositionLoop: return kLoops[0];
    case PlotTab::VelocityLoop: return kLoops[1];
    case PlotTab::AttitudeLoop: return kLoops[2];
    case PlotTab::RateLoop: return kLoops[3];
    case PlotTab::ControlCommands: return kControlCommands;
    case PlotTab::Actuators: return kActuators;
    case PlotTab::Battery: return kBattery;
  }
  // Reached only for a value outside the enumeration, giving an empty tab.
  return {};
}

// Indices past the table fall back to the last entry, so loopName(7) gives Angular Rate in rad/s.
LoopName loopName(std::size_t loop) { return kLoopNames[loop < 4 ? loop : 3]; }

// Values are read at call time, so a changed parameter moves the line the next time it is built.
// None gives count 0 and an empty view.
ReferenceLines referenceLines(PlotReferences kind, const ActuatorParams& actuator, const MonitorParams& monitor) {
  ReferenceLines out;
  switch (kind) {
    case None:
      break;
    case EscMaxTemperature:
      out.lines[0] = {static_cast<float>(actuator.esc_max_temp), "Esc Shutdown##hline", kReferenceRed};
      out.count = 1;
      break;
    case EscLowVoltage:
      out.lines[0] = {static_cast<float>(actuator.esc_low_voltage_cutoff), "Esc Shutdown##hline", kReferenceRed};
      out.count = 1;
      break;
    // Two lines: the failsafe line in yellow and the emergency line in red, in that drawing order.
    case BatteryStateOfCharge:
      out.lines[0] = {static_cast<float>(monitor.battery_failsafe_soc), "Failsafe##hline", kReferenceYellow};
      out.lines[1] = {static_cast<float>(monitor.battery_emergency_soc), "Emergency##hline", kReferenceRed};
      out.count = 2;
      break;
  }
  return out;
}

}  // namespace aerovant::gui
