// The "State Search History" window: a time slider over the run's history and every telemetry
// value at the chosen time.

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "config/config.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/panels/sim/sim_panel_rules.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"
#include "telemetry/replay_data.hpp"

namespace aerovant::gui {

namespace {

ImVec4 searchColour(const Rgba& c) { return ImVec4(c[0], c[1], c[2], c[3]); }

double searchNum(float value) { return static_cast<double>(value); }

// The time slider's least width beside the check box, in font heights; narrower, it goes below.
constexpr float kLeastSliderEm = 8.0f;

// The lines of the table's columns, drawn, or measured as they would be drawn (a line's items side
// by side with the item spacing between them) to find the widest.
class SearchLines {
 public:
  // With measuring true, no call draws anything; each one adds widths instead. The column
  // functions run once in each mode, so the text measured is the text drawn.
  explicit SearchLines(bool measuring) : measuring_(measuring) {}

  // Measured in the bold font as well, through FontScope, so that the width matches the drawn
  // heading.
  void heading(ImFont* bold, const char* text) {
    const FontScope scope(bold);
    if (measuring_) {
      add(ImGui::CalcTextSize(text).x);
    } else {
      ImGui::TextUnformatted(text);
    }
  }
  // IM_FMTARGS checks the format against the arguments. The index is 2 because the hidden this
  // pointer is argument 1.
  void text(const char* format, ...) IM_FMTARGS(2) {
    va_list args;
    // The va_list is used in exactly one branch, so a single va_start/va_end pair is enough.
    va_start(args, format);
    if (measuring_) {
      addFormatted(format, args);
    } else {
      ImGui::TextV(format, args);
    }
    va_end(args);
  }
  void coloured(const Rgba& colour, const char* format, ...) IM_FMTARGS(3) {
    va_list args;
    va_start(args, format);
    if (measuring_) {
      addFormatted(format, args);
    } else {
      ImGui::TextColoredV(searchColour(colour), format, args);
    }
    va_end(args);
  }
  // The health's name in its colour and `after`; measured at the longest name.
  void health(msg::Health health, const char* after) {
    // Measured at the widest of the four names, so the column's layout does not change when a
    // health changes.
    if (!measuring_) {
      ImGui::TextColored(searchColour(healthColour(health)), "%s%s", healthName(health).data(), after);
      return;
    }
    float widest = 0.0f;
    for (const msg::Health any : {msg::Health::Ok, msg::Health::Degraded, msg::Health::Failed, msg::Health::Unknown}) {
      const std::string_view name = healthName(any);
      char line[64];
      // A text longer than 63 bytes would be cut by snprintf and measured short.
      std::snprintf(line, sizeof(line), "%.*s%s", static_cast<int>(name.size()), name.data(), after);
      widest = std::max(widest, ImGui::CalcTextSize(line).x);
    }
    add(widest);
  }
  // "Health Status: " and the health's name in its colour.
  void healthLine(msg::Health health) {
    text("Health Status: ");
    // With sameLine, the name's width adds to the label's instead of starting a new line.
    sameLine();
    this->health(health, "");
  }
  void sameLine() {
    if (measuring_) {
      // While measuring, this marks that the next add extends the current line rather than
      // starting a new one.
      joined_ = true;
    } else {
      ImGui::SameLine();
    }
  }
  void separator() {
    // A separator has no width to measure.
    if (!measuring_) ImGui::Separator();
  }
  float widest() const { return widest_; }

 private:
  void addFormatted(const char* format, va_list args) {
    char line[256];
    // Formatted into 256 bytes. A longer line would be cut and measured short.
    std::vsnprintf(line, sizeof(line), format, args);
    add(ImGui::CalcTextSize(line).x);
  }
  void add(float width) {
    // Adds to a joined line, with the item spacing before it, or starts a new one. Example:
    // "Voltage [V]: " at 90 with four values of 50 and a spacing of 7 gives 90 + 4 × 57 = 318.
    line_ = joined_ ? line_ + ImGui::GetStyle().ItemSpacing.x + width : width;
    joined_ = false;
    widest_ = std::max(widest_, line_);
  }

  // Fixed when the object is made: one object either draws or measures, never both.
  bool measuring_;
  bool joined_ = false;
  float line_ = 0.0f;
  float widest_ = 0.0f;
};

// Red beyond the threshold, yellow near it, plain otherwise. Each value has a trailing space,
// since the values of a line are joined one after another.
void searchLevelValue(SearchLines& lines, ThresholdLevel level, float value) {
  switch (level) {
    case ThresholdLevel::Beyond: lines.coloured(kRed, "%.2f ", searchNum(value)); break;
    case ThresholdLevel::Near: lines.coloured(kYellow, "%.2f ", searchNum(value)); break;
    case ThresholdLevel::Plain: lines.text("%.2f ", searchNum(value)); break;
  }
}

// Runs both for measuring and for drawing, so any line added here is counted in the side-by-side
// choice without further change.
void searchMiddleColumn(SearchLines& lines, ImFont* bold, const session::TelemetrySnapshot& s,
                        const session::SetpointSnapshot& p, double escCutoff, double escMaxTemperature) {
  lines.heading(bold, "Drone State");
  lines.text("Position ENU [m]: %.2f, %.2f, %.2f", searchNum(s.truePosition[0]), searchNum(s.truePosition[1]),
             searchNum(s.truePosition[2]));
  lines.text("(Yaw-Pitch-Roll) [°]: (%.1f, %.1f, %.1f)", searchNum(s.trueEuler[0]), searchNum(s.trueEuler[1]),
             searchNum(s.trueEuler[2]));
  lines.text("Velocity ENU [m/s]: (%.2f, %.2f, %.2f)", searchNum(s.trueVelocity[0]), searchNum(s.trueVelocity[1]),
             searchNum(s.trueVelocity[2]));
  lines.text("Acceleration ENU [m/s²]: (%.2f, %.2f, %.2f)", searchNum(s.trueAcceleration[0]),
             searchNum(s.trueAcceleration[1]), searchNum(s.trueAcceleration[2]));
  lines.separator();

  lines.heading(bold, "Drone Estimate State");
  lines.text("Pos. (ENU) [m]: %.2f, %.2f, %.2f", searchNum(s.estimatePosition[0]), searchNum(s.estimatePosition[1]),
             searchNum(s.estimatePosition[2]));
  lines.text("(Yaw-Pitch-Roll) [°]: (%.1f, %.1f, %.1f)", searchNum(s.estimateEuler[0]), searchNum(s.estimateEuler[1]),
             searchNum(s.estimateEuler[2]));
  lines.text("Velocity (ENU) [m/s]: (%.2f, %.2f, %.2f)", searchNum(s.estimateVelocity[0]),
             searchNum(s.estimateVelocity[1]), searchNum(s.estimateVelocity[2]));
  lines.text("Gyroscope Bias [rad/s]: (%.4f, %.4f, %.4f)", searchNum(s.estimateGyroBias[0]),
             searchNum(s.estimateGyroBias[1]), searchNum(s.estimateGyroBias[2]));
  lines.text("Accelerometer Bias [m/s²]: (%.4f, %.4f, %.4f)", searchNum(s.estimateAccelBias[0]),
             searchNum(s.estimateAccelBias[1]), searchNum(s.estimateAccelBias[2]));
  lines.separator();

  lines.heading(bold, "Setpoint");
  lines.text("Desired Pos (ENU) [m]: (%.2f, %.2f, %.2f)", searchNum(p.position[0]), searchNum(p.position[1]),
             searchNum(p.position[2]));
  lines.text("Desired Vel (ENU) [m/s]: (%.2f, %.2f, %.2f)", searchNum(p.velocity[0]), searchNum(p.velocity[1]),
             searchNum(p.velocity[2]));

  lines.heading(bold, "Control Data");
  lines.text("Overall Thrust [N]: (%.2f)", searchNum(s.thrust));
  lines.text("Torques [N.m]: (%.2f, %.2f, %.2f)", searchNum(s.torque[0]), searchNum(s.torque[1]),
             searchNum(s.torque[2]));
  lines.separator();

  const float cutoff = static_cast<float>(escCutoff);
  const float maxTemperature = static_cast<float>(escMaxTemperature);
  lines.heading(bold, "Actuator Data");
  lines.text("ESC Threshold: %.2f [V], %.1f [ºC]", escCutoff, escMaxTemperature);
  // The label is followed on the same line by one health name per motor, each followed by a space.
  lines.text("Health Status: ");
  for (const msg::Subsystem motor : {msg::Subsystem::Actuator1, msg::Subsystem::Actuator2, msg::Subsystem::Actuator3,
                                     msg::Subsystem::Actuator4}) {
    lines.sameLine();
    lines.health(s.monitorStatus[motor].health, " ");
  }
  lines.text("Speed [rad/s]: (%.2f, %.2f, %.2f, %.2f)", searchNum(s.motorSpeeds[0]), searchNum(s.motorSpeeds[1]),
             searchNum(s.motorSpeeds[2]), searchNum(s.motorSpeeds[3]));
  lines.text("Currents [A]: (%.2f, %.2f, %.2f, %.2f)", searchNum(s.motorCurrents[0]), searchNum(s.motorCurrents[1]),
             searchNum(s.motorCurrents[2]), searchNum(s.motorCurrents[3]));
  // The label, then four voltages on its line, each coloured against the low-voltage cutoff.
  lines.text("Voltage [V]: ");
  for (const float volts : s.motorVoltages) {
    lines.sameLine();
    searchLevelValue(lines, escVoltageLevel(volts, cutoff), volts);
  }
  lines.text("Temperature [ºC]: ");
  for (const float celsius : s.motorTemperatures) {
    lines.sameLine();
    searchLevelValue(lines, escTemperatureLevel(celsius, maxTemperature), celsius);
  }
}

void searchRightColumn(SearchLines& lines, ImFont* bold, const session::TelemetrySnapshot& s) {
  const msg::MonitorStatus& monitor = s.monitorStatus;
  lines.heading(bold, "Battery");
  lines.healthLine(monitor[msg::Subsystem::Battery].health);
  lines.text("SoC [%%]: (%.2f)", s.battery.soc);
  lines.text("Voltage [V]: (%.1f)", s.battery.voltage);
  lines.text("Current [A]: (%.3f)", s.battery.current);
  lines.text("Temperature [ºC]: (%.1f)", s.battery.temperature);
  lines.text("Power [W]: (%.1f)", s.battery.power);
  lines.separator();

  lines.heading(bold, "IMU (Body NED)");
  lines.healthLine(monitor[msg::Subsystem::Imu].health);
  const msg::ImuData& imu = s.imu;
  lines.text("Gyroscope [rad/s]: (%.2f, %.2f, %.2f)", imu.gyro.x(), imu.gyro.y(), imu.gyro.z());
  lines.text("Gyro. Bias [rad/s]: (%.2f, %.2f, %.2f)", imu.gyroBias.x(), imu.gyroBias.y(), imu.gyroBias.z());
  lines.text("Accelerometer [m/s²]: (%.2f, %.2f, %.2f)", imu.accel.x(), imu.accel.y(), imu.accel.z());
  lines.text("Accel. Bias [m/s²]: (%.2f, %.2f, %.2f)", imu.accelBias.x(), imu.accelBias.y(), imu.accelBias.z());
  lines.separator();

  lines.heading(bold, "GPS (ENU)");
  lines.healthLine(monitor[msg::Subsystem::Gps].health);
  // Shown with x and y swapped and z negated, as the mission tables show waypoints.
  lines.text("Position [m]: (%.2f, %.2f, %.2f)", s.gps.position.y(), s.gps.position.x(), -s.gps.position.z());
  lines.separator();

  lines.heading(bold, "Magnetometer (Body NED)");
  lines.healthLine(monitor[msg::Subsystem::Mag].health);
  lines.text("Mag. field [uT]: (%.2f, %.2f, %.2f)", searchNum(s.magneticField[0]), searchNum(s.magneticField[1]),
             searchNum(s.magneticField[2]));
  lines.separator();

  lines.heading(bold, "Barometer");
  lines.health(monitor[msg::Subsystem::Barometer].health, "");
  lines.text("Pressure [Pa]: (%.2f)", searchNum(s.pressure));
}

// Every value as wide as a flight makes it, with its sign: positions within a kilometre (the
// world is 400 m across), speeds under 100 m/s, accelerations under 1000 m/s², biases under 10,
// motor speeds under 10,000 rad/s, a battery's power under 10 kW and pressures under 1 MPa. The
// digits of the program's fonts are all of one width.
struct WidestValues {
  // Values chosen for the width of their text, not as real readings. Negative values carry a minus
  // sign, which takes the width of a character.
  session::TelemetrySnapshot snapshot;
  session::SetpointSnapshot setpoint;
  // The threshold line prints both numbers, so these give its widest text: 99.99 V and −999.9 ºC.
  double escCutoff = 99.99;
  double escMaxTemperature = -999.9;
};

const WidestValues& widestValues() {
  // Built once, on the first call, and reused by every later layout.
  static const WidestValues widest = [] {
    WidestValues v;
    session::TelemetrySnapshot& s = v.snapshot;
    const session::Vec3f position{-999.99f, -999.99f, -999.99f};
    const session::Vec3f velocity{-99.99f, -99.99f, -99.99f};
    const session::Vec3f acceleration{-999.99f, -999.99f, -999.99f};
    const session::Vec3f angles{-180.0f, -180.0f, -180.0f};
    const session::Vec3f bias{-9.9999f, -9.9999f, -9.9999f};
    s.truePosition = position;
    s.trueEuler = angles;
    s.trueVelocity = velocity;
    s.trueAcceleration = acceleration;
    s.estimatePosition = position;
    s.estimateEuler = angles;
    s.estimateVelocity = velocity;
    s.estimateGyroBias = bias;
    s.estimateAccelBias = bias;
    v.setpoint.position = position;
    v.setpoint.velocity = velocity;
    s.thrust = -999.99f;
    s.torque = {-99.99f, -99.99f, -99.99f};
    s.motorSpeeds = {-9999.99f, -9999.99f, -9999.99f, -9999.99f};
    s.motorCurrents = {-99.99f, -99.99f, -99.99f, -99.99f};
    s.motorVoltages = {-99.99f, -99.99f, -99.99f, -99.99f};
    s.motorTemperatures = {-999.99f, -999.99f, -999.99f, -999.99f};
    s.battery = msg::BatteryData{-99.9, -999.999, -100.0, -999.9, -9999.9, 0};
    s.imu.gyro = Eigen::Vector3d(-99.99, -99.99, -99.99);
    s.imu.gyroBias = Eigen::Vector3d(-9.99, -9.99, -9.99);
    s.imu.accel = Eigen::Vector3d(-999.99, -999.99, -999.99);
    s.imu.accelBias = Eigen::Vector3d(-9.99, -9.99, -9.99);
    // z is positive because the GPS line prints −z, which shows −999.99, the widest case.
    s.gps.position = Eigen::Vector3d(-999.99, -999.99, 999.99);
    s.magneticField = {-999.99f, -999.99f, -999.99f};
    // Positive, since pressures are read as positive: nine digits below 1 MPa.
    s.pressure = 999999.99f;
    return v;
  }();
  return widest;
}

// The widest of the texts "<prefix><name>" for the given names.
template <typename Enum, std::size_t N>
float widestNamed(const char* prefix, const std::array<Enum, N>& values) {
  // Starts at zero, so the result is never negative. A text longer than 63 bytes would be cut and
  // measured short.
  float widest = 0.0f;
  for (const Enum value : values) {
    const std::string_view name = msg::toString(value);
    char line[64];
    std::snprintf(line, sizeof(line), "%s%.*s", prefix, static_cast<int>(name.size()), name.data());
    widest = std::max(widest, ImGui::CalcTextSize(line).x);
  }
  return widest;
}
}  // namespace

// Returns the search to its defaults and turns tracking back on, so the next frame samples the
// session's current time again. taken and searchProgress are left as they are.
void SimPanels::resetSearch() {
  stateSearch.searchSnapshot = session::TelemetrySnapshot();
  stateSearch.searchSetpoint = session::SetpointSnapshot();
  stateSearch.searchTime = 0.0f;
  stateSearch.trackSimulationTime = true;
}

// Samples the history at searchTime, passing the rate 1/period (a period of 0.01 gives 100). A
// period of zero or below passes 0 rather than dividing by it. The mission progress is then moved
// to the same time.
void SimPanels::sampleSearch() {
  const float period = session->getSamplePeriod();
  session->getHistory().sampleAt(stateSearch.searchSnapshot, stateSearch.searchSetpoint, stateSearch.searchTime,
                                 period > 0.0f ? 1.0f / period : 0.0f);
  session::seekMissionProgress(stateSearch.searchProgress, stateSearch.searchTime);
}

void SimPanels::drawStateSearchHistory() {
  if (!context->showStateHistory) return;
  historyPlacement.next(*context);
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
      ImGuiWindowFlags_NoNavInputs;
  if (!ImGui::Begin(windows::kStateHistory, nullptr, kFlags)) {
    ImGui::End();
    return;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float w = ImGui::GetContentRegionAvail().x;
  {
    const FontScope big(font(&gfx::Window::bigBoldFont));
    ImGui::TextColored(searchColour(kAmber), "  Simulation Telemetry & Data");
  }
  // Puts the close button against the content's right edge: width plus padding, less the button.
  ImGui::SameLine(w + style.WindowPadding.x - closeButtonWidth);
  if (ImGui::Button(icons::kClose, ImVec2(closeButtonWidth, 0.0f))) context->showStateHistory = false;
  ImGui::Separator();

  // On the first draw the search starts from the session's current data, copied under its mutex.
  if (!stateSearch.taken) {
    {
      std::lock_guard lock(session->getDataMutex());
      stateSearch.searchSnapshot = session->getSnapshot();
      stateSearch.searchSetpoint = session->getSetpointSnapshot();
      stateSearch.searchProgress = session->getMissionProgress();
    }
    stateSearch.taken = true;
    // Registered only once. When the session is replaced, the search resets; a non-null new
    // session also gives its mission progress, read under that session's own lock.
    if (!searchListenerAdded) {
      searchListenerAdded = true;
      context->sessionListeners.push_back([this](session::VisualizerSession* next) {
        resetSearch();
        if (next != nullptr) {
          std::lock_guard lock(next->getDataMutex());
          stateSearch.searchProgress = next->getMissionProgress();
        }
      });
    }
  }

  // End must still be called before returning from the idle message.
  if (!isReplay && runState == session::SessionRunState::Idle) {
    ImGui::BulletText("State History will be displayed here on an active run");
    ImGui::End();
    return;
  }

  const float now = session->getCurrentTime();
  // While tracking, the history is sampled again only when the time has moved, not on every frame.
  if (stateSearch.trackSimulationTime && now != stateSearch.searchTime) {
    stateSearch.searchTime = now;
    sampleSearch();
  }
  const session::FloatRing& times = session->getHistory().time;
  // The oldest time the history still holds: after a long live run the ring has dropped the start.
  const float t0 = times.size > 0 ? times.at(0) : 0.0f;
  // The slider's upper end sits just below the session's end time.
  const float t1 = session->getEndTime() - 0.000001f;

  ImGui::Spacing();
  ImGui::Checkbox("Track Simulation Time", &stateSearch.trackSimulationTime);
  // The slider from a fifth of the width, or after the check box's label where that is longer,
  // as wide as the rest of the line leaves it beside its own label.
  constexpr const char* kSliderLabel = "Time [s]";
  // The check box's right edge, in window coordinates, plus the item spacing.
  const float boxEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x;
  // Example: w = 600 and a padding of 8 give 128. If the check box ends at 200, the slider starts
  // at 200.
  const float sliderX = std::max(style.WindowPadding.x + 0.2f * w, boxEnd);
  const float sliderRoom =
      style.WindowPadding.x + w - sliderX - ImGui::CalcTextSize(kSliderLabel).x - style.ItemInnerSpacing.x;
  // Beside the check box only with room for eight font heights, 128 pixels at a 16-pixel font.
  // Otherwise it goes on a line of its own, capped at 60 % of the width.
  if (sliderRoom >= kLeastSliderEm * ImGui::GetFontSize()) {
    ImGui::SameLine(sliderX);
    ImGui::SetNextItemWidth(std::min(0.6f * w, sliderRoom));
  } else {
    ImGui::SetNextItemWidth(std::min(0.6f * w, w - ImGui::CalcTextSize(kSliderLabel).x - style.ItemInnerSpacing.x));
  }
  // One variable and five colours pushed, matched by the pops after the slider.
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 15.0f);
  ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(0.1f, 0.15f, 0.25f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ImVec4(0.15f, 0.25f, 0.35f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.18f, 0.2f, 0.24f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0.2f, 0.25f, 0.3f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0.42f, 0.45f, 0.48f, 1.0f));
  if (ImGui::SliderFloat(kSliderLabel, &stateSearch.searchTime, t0, t1, "%.2f s")) {
    // Clamped to [t0, t1], since a value typed into the slider can lie outside its range. Moving
    // the slider by hand stops the tracking.
    stateSearch.searchTime = std::min(t1, std::max(t0, stateSearch.searchTime));
    sampleSearch();
    stateSearch.trackSimulationTime = false;
  }
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar();
  ImGui::Spacing();

  // The container takes the rest of the window and scrolls when its contents do not fit.
  if (ImGui::BeginChild("Telemetry Table Container", ImVec2(-1.0f, -1.0f), true)) drawSearchColumns();
  ImGui::EndChild();
  ImGui::End();
}

void SimPanels::drawSearchColumns() {
  // The layout follows the window's size alone, so that it holds while the values change: each
  // choice is made for the longest text the values can show, in the container's width whether or
  // not it shows a scroll bar.
  const ImGuiStyle& style = ImGui::GetStyle();
  // The width comes from the window's own width, not the room available, so a scroll bar appearing
  // does not change the layout.
  const float width = ImGui::GetWindowWidth() - 2.0f * style.WindowPadding.x;
  constexpr float kStatusSpacing = 8.0f;
  // The widest flight-mode text, the spacing and the widest system-status text: both lines fit on
  // one line only if all three fit.
  const float headerWidth =
      widestNamed("Flight Mode: ", std::array{msg::FlightMode::Loiter, msg::FlightMode::WaypointFollow,
                                              msg::FlightMode::ReturnToHome, msg::FlightMode::Land,
                                              msg::FlightMode::Disarm}) +
      kStatusSpacing +
      widestNamed("System Status: ", std::array{msg::SystemStatus::Initializing, msg::SystemStatus::Active,
                                                msg::SystemStatus::Degraded, msg::SystemStatus::Failsafe,
                                                msg::SystemStatus::Emergency, msg::SystemStatus::Shutdown});
  const bool statusBeside = headerWidth <= width;
  const msg::FlightStatus& flight = stateSearch.searchSnapshot.flightStatus;
  ImGui::TextColored(searchColour(flightModeColour(flight.mode)), "Flight Mode: %s", msg::toString(flight.mode).data());
  if (statusBeside) ImGui::SameLine(0.0f, kStatusSpacing);
  ImGui::TextColored(searchColour(systemStatusColour(flight.status)), "System Status: %s",
                     msg::toString(flight.status).data());
  ImGui::Separator();

  // Side by side where every line of both columns, at its widest, fits its half of the width
  // beside the column's scroll bar; one below the other where not.
  ImFont* bold = font(&gfx::Window::boldFont);
  const WidestValues& widest = widestValues();
  SearchLines middleWidest(true);
  searchMiddleColumn(middleWidest, bold, widest.snapshot, widest.setpoint, widest.escCutoff, widest.escMaxTemperature);
  SearchLines rightWidest(true);
  searchRightColumn(rightWidest, bold, widest.snapshot);
  // The width less the 1-pixel border between the columns, halved, less the cell padding on both
  // sides and a scroll bar. Example: 800 wide with a padding of 4 and a scroll bar of 14 gives
  // 399.5 − 8 − 14 = 377.5.
  const float half = 0.5f * (width - 1.0f) - 2.0f * style.CellPadding.x - style.ScrollbarSize;
  const bool sideBySide = std::max(middleWidest.widest(), rightWidest.widest()) <= half;

  const session::TelemetrySnapshot& s = stateSearch.searchSnapshot;
  const ActuatorParams& actuator = session->getConfig().drone().actuator;
  SearchLines lines(false);
  const auto middle = [&] {
    searchMiddleColumn(lines, bold, s, stateSearch.searchSetpoint, actuator.esc_low_voltage_cutoff,
                       actuator.esc_max_temp);
  };
  // Stacked, both columns share one child and scroll together.
  if (!sideBySide) {
    if (ImGui::BeginChild("MiddleColumnSearchHistory", ImVec2(-1.0f, -1.0f), false)) {
      middle();
      ImGui::Separator();
      searchRightColumn(lines, bold, s);
    }
    ImGui::EndChild();
    return;
  }
  constexpr ImGuiTableFlags kColumnsFlags =
      ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchSame;
  // When BeginTable returns false, EndTable must not be called, so the function returns at once.
  if (!ImGui::BeginTable("Columns", 2, kColumnsFlags)) return;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  // The cells' padding below the columns stays inside the container, which then has nothing to
  // scroll.
  const ImVec2 column(-1.0f, -1.0f - style.CellPadding.y);
  if (ImGui::BeginChild("MiddleColumnSearchHistory", column, false)) middle();
  ImGui::EndChild();
  ImGui::TableNextColumn();
  if (ImGui::BeginChild("RightColumnSearchHistory", column, false)) searchRightColumn(lines, bold, s);
  ImGui::EndChild();
  ImGui::EndTable();
}

}  // namespace aerovant::gui
