// The "State Search History" window: a time slider over the run's history and every telemetry
// value at the chosen time.

#include <algorithm>
#include <mutex>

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

void searchHeading(ImFont* bold, const char* heading) {
  const FontScope scope(bold);
  ImGui::TextUnformatted(heading);
}

// "Health Status: " and the health's name in its colour.
void searchHealthLine(const msg::MonitorStatus& monitor, msg::Subsystem subsystem) {
  const msg::Health health = monitor[subsystem].health;
  ImGui::TextUnformatted("Health Status: ");
  ImGui::SameLine();
  ImGui::TextColored(searchColour(healthColour(health)), "%s", healthName(health).data());
}

void searchLevelValue(ThresholdLevel level, float value) {
  switch (level) {
    case ThresholdLevel::Beyond: ImGui::TextColored(searchColour(kRed), "%.2f ", static_cast<double>(value)); break;
    case ThresholdLevel::Near: ImGui::TextColored(searchColour(kYellow), "%.2f ", static_cast<double>(value)); break;
    case ThresholdLevel::Plain: ImGui::Text("%.2f ", static_cast<double>(value)); break;
  }
}

double searchNum(float value) { return static_cast<double>(value); }

// The time slider's least width beside the check box, in font heights; narrower, it goes below.
constexpr float kLeastSliderEm = 8.0f;

// Puts the next item on the line of the last one, `spacing` after it, when `width` px of it fit
// there; else it starts the next line.
void sameLineIfRoom(float width, float spacing) {
  const float end = ImGui::GetItemRectMax().x + spacing + width;
  if (end <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine(0.0f, spacing);
}

}  // namespace

void SimPanels::resetSearch() {
  stateSearch.searchSnapshot = session::TelemetrySnapshot();
  stateSearch.searchSetpoint = session::SetpointSnapshot();
  stateSearch.searchTime = 0.0f;
  stateSearch.trackSimulationTime = true;
}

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
  ImGui::SameLine(w + style.WindowPadding.x - closeButtonWidth);
  if (ImGui::Button(icons::kClose, ImVec2(closeButtonWidth, 0.0f))) context->showStateHistory = false;
  ImGui::Separator();

  if (!stateSearch.taken) {
    {
      std::lock_guard lock(session->getDataMutex());
      stateSearch.searchSnapshot = session->getSnapshot();
      stateSearch.searchSetpoint = session->getSetpointSnapshot();
      stateSearch.searchProgress = session->getMissionProgress();
    }
    stateSearch.taken = true;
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

  if (!isReplay && runState == session::SessionRunState::Idle) {
    ImGui::BulletText("State History will be displayed here on an active run");
    ImGui::End();
    return;
  }

  const float now = session->getCurrentTime();
  if (stateSearch.trackSimulationTime && now != stateSearch.searchTime) {
    stateSearch.searchTime = now;
    sampleSearch();
  }
  const session::FloatRing& times = session->getHistory().time;
  // The oldest time the history still holds: after a long live run the ring has dropped the start.
  const float t0 = times.size > 0 ? times.at(0) : 0.0f;
  const float t1 = session->getEndTime() - 0.000001f;

  ImGui::Spacing();
  ImGui::Checkbox("Track Simulation Time", &stateSearch.trackSimulationTime);
  // The slider from a fifth of the width, or after the check box's label where that is longer,
  // as wide as the rest of the line leaves it beside its own label.
  constexpr const char* kSliderLabel = "Time [s]";
  const float boxEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x;
  const float sliderX = std::max(style.WindowPadding.x + 0.2f * w, boxEnd);
  const float sliderRoom =
      style.WindowPadding.x + w - sliderX - ImGui::CalcTextSize(kSliderLabel).x - style.ItemInnerSpacing.x;
  if (sliderRoom >= kLeastSliderEm * ImGui::GetFontSize()) {
    ImGui::SameLine(sliderX);
    ImGui::SetNextItemWidth(std::min(0.6f * w, sliderRoom));
  } else {
    ImGui::SetNextItemWidth(std::min(0.6f * w, w - ImGui::CalcTextSize(kSliderLabel).x - style.ItemInnerSpacing.x));
  }
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 15.0f);
  ImGui::PushStyleColor(ImGuiCol_SliderGrab, ImVec4(0.1f, 0.15f, 0.25f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ImVec4(0.15f, 0.25f, 0.35f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0.18f, 0.2f, 0.24f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0.2f, 0.25f, 0.3f, 1.0f));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0.42f, 0.45f, 0.48f, 1.0f));
  if (ImGui::SliderFloat(kSliderLabel, &stateSearch.searchTime, t0, t1, "%.2f s")) {
    stateSearch.searchTime = std::min(t1, std::max(t0, stateSearch.searchTime));
    sampleSearch();
    stateSearch.trackSimulationTime = false;
  }
  ImGui::PopStyleColor(5);
  ImGui::PopStyleVar();
  ImGui::Spacing();

  if (ImGui::BeginChild("Telemetry Table Container", ImVec2(-1.0f, -1.0f), true)) drawSearchColumns();
  ImGui::EndChild();
  ImGui::End();
}

void SimPanels::drawSearchColumns() {
  const msg::FlightStatus& flight = stateSearch.searchSnapshot.flightStatus;
  ImGui::TextColored(searchColour(flightModeColour(flight.mode)), "Flight Mode: %s", msg::toString(flight.mode).data());
  const std::string_view status = msg::toString(flight.status);
  sameLineIfRoom(
      ImGui::CalcTextSize("System Status: ").x + ImGui::CalcTextSize(status.data(), status.data() + status.size()).x,
      8.0f);
  ImGui::TextColored(searchColour(systemStatusColour(flight.status)), "System Status: %s", status.data());
  ImGui::Separator();
  // Side by side where both columns' lines fit their half of the width; one below the other where
  // not, so that no line is cut.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float half = 0.5f * (ImGui::GetContentRegionAvail().x - 1.0f) - 2.0f * style.CellPadding.x;
  const bool sideBySide = std::max(searchMiddleWidth, searchRightWidth) <= half;
  const auto measured = [](float& width, auto&& draw) {
    ImGui::BeginGroup();
    draw();
    ImGui::EndGroup();
    width = ImGui::GetItemRectSize().x;
  };
  if (!sideBySide) {
    if (ImGui::BeginChild("MiddleColumnSearchHistory", ImVec2(-1.0f, -1.0f), false)) {
      measured(searchMiddleWidth, [this] { drawSearchMiddleColumn(); });
      ImGui::Separator();
      measured(searchRightWidth, [this] { drawSearchRightColumn(); });
    }
    ImGui::EndChild();
    return;
  }
  constexpr ImGuiTableFlags kColumnsFlags =
      ImGuiTableFlags_Resizable | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchSame;
  if (!ImGui::BeginTable("Columns", 2, kColumnsFlags)) return;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  if (ImGui::BeginChild("MiddleColumnSearchHistory", ImVec2(-1.0f, -1.0f), false)) {
    measured(searchMiddleWidth, [this] { drawSearchMiddleColumn(); });
  }
  ImGui::EndChild();
  ImGui::TableNextColumn();
  if (ImGui::BeginChild("RightColumnSearchHistory", ImVec2(-1.0f, -1.0f), false)) {
    measured(searchRightWidth, [this] { drawSearchRightColumn(); });
  }
  ImGui::EndChild();
  ImGui::EndTable();
}

void SimPanels::drawSearchMiddleColumn() {
  const session::TelemetrySnapshot& s = stateSearch.searchSnapshot;
  const session::SetpointSnapshot& p = stateSearch.searchSetpoint;
  ImFont* bold = font(&gfx::Window::boldFont);

  searchHeading(bold, "Drone State");
  ImGui::Text("Position ENU [m]: %.2f, %.2f, %.2f", searchNum(s.truePosition[0]), searchNum(s.truePosition[1]), searchNum(s.truePosition[2]));
  ImGui::Text("(Yaw-Pitch-Roll) [°]: (%.1f, %.1f, %.1f)", searchNum(s.trueEuler[0]), searchNum(s.trueEuler[1]), searchNum(s.trueEuler[2]));
  ImGui::Text("Velocity ENU [m/s]: (%.2f, %.2f, %.2f)", searchNum(s.trueVelocity[0]), searchNum(s.trueVelocity[1]),
              searchNum(s.trueVelocity[2]));
  ImGui::Text("Acceleration ENU [m/s²]: (%.2f, %.2f, %.2f)", searchNum(s.trueAcceleration[0]), searchNum(s.trueAcceleration[1]),
              searchNum(s.trueAcceleration[2]));
  ImGui::Separator();

  searchHeading(bold, "Drone Estimate State");
  ImGui::Text("Pos. (ENU) [m]: %.2f, %.2f, %.2f", searchNum(s.estimatePosition[0]), searchNum(s.estimatePosition[1]),
              searchNum(s.estimatePosition[2]));
  ImGui::Text("(Yaw-Pitch-Roll) [°]: (%.1f, %.1f, %.1f)", searchNum(s.estimateEuler[0]), searchNum(s.estimateEuler[1]),
              searchNum(s.estimateEuler[2]));
  ImGui::Text("Velocity (ENU) [m/s]: (%.2f, %.2f, %.2f)", searchNum(s.estimateVelocity[0]), searchNum(s.estimateVelocity[1]),
              searchNum(s.estimateVelocity[2]));
  ImGui::Text("Gyroscope Bias [rad/s]: (%.4f, %.4f, %.4f)", searchNum(s.estimateGyroBias[0]), searchNum(s.estimateGyroBias[1]),
              searchNum(s.estimateGyroBias[2]));
  ImGui::Text("Accelerometer Bias [m/s²]: (%.4f, %.4f, %.4f)", searchNum(s.estimateAccelBias[0]), searchNum(s.estimateAccelBias[1]),
              searchNum(s.estimateAccelBias[2]));
  ImGui::Separator();

  searchHeading(bold, "Setpoint");
  ImGui::Text("Desired Pos (ENU) [m]: (%.2f, %.2f, %.2f)", searchNum(p.position[0]), searchNum(p.position[1]), searchNum(p.position[2]));
  ImGui::Text("Desired Vel (ENU) [m/s]: (%.2f, %.2f, %.2f)", searchNum(p.velocity[0]), searchNum(p.velocity[1]), searchNum(p.velocity[2]));

  searchHeading(bold, "Control Data");
  ImGui::Text("Overall Thrust [N]: (%.2f)", searchNum(s.thrust));
  ImGui::Text("Torques [N.m]: (%.2f, %.2f, %.2f)", searchNum(s.torque[0]), searchNum(s.torque[1]), searchNum(s.torque[2]));
  ImGui::Separator();

  const ActuatorParams& actuator = session->getConfig().drone().actuator;
  const float cutoff = static_cast<float>(actuator.esc_low_voltage_cutoff);
  const float maxTemperature = static_cast<float>(actuator.esc_max_temp);
  searchHeading(bold, "Actuator Data");
  ImGui::Text("ESC Threshold: %.2f [V], %.1f [ºC]", actuator.esc_low_voltage_cutoff, actuator.esc_max_temp);
  ImGui::TextUnformatted("Health Status: ");
  for (const msg::Subsystem motor : {msg::Subsystem::Actuator1, msg::Subsystem::Actuator2, msg::Subsystem::Actuator3,
                                     msg::Subsystem::Actuator4}) {
    const msg::Health health = s.monitorStatus[motor].health;
    ImGui::SameLine();
    ImGui::TextColored(searchColour(healthColour(health)), "%s ", healthName(health).data());
  }
  ImGui::Text("Speed [rad/s]: (%.2f, %.2f, %.2f, %.2f)", searchNum(s.motorSpeeds[0]), searchNum(s.motorSpeeds[1]), searchNum(s.motorSpeeds[2]),
              searchNum(s.motorSpeeds[3]));
  ImGui::Text("Currents [A]: (%.2f, %.2f, %.2f, %.2f)", searchNum(s.motorCurrents[0]), searchNum(s.motorCurrents[1]),
              searchNum(s.motorCurrents[2]), searchNum(s.motorCurrents[3]));
  ImGui::TextUnformatted("Voltage [V]: ");
  for (const float volts : s.motorVoltages) {
    ImGui::SameLine();
    searchLevelValue(escVoltageLevel(volts, cutoff), volts);
  }
  ImGui::TextUnformatted("Temperature [ºC]: ");
  for (const float celsius : s.motorTemperatures) {
    ImGui::SameLine();
    searchLevelValue(escTemperatureLevel(celsius, maxTemperature), celsius);
  }
}

void SimPanels::drawSearchRightColumn() {
  const session::TelemetrySnapshot& s = stateSearch.searchSnapshot;
  const msg::MonitorStatus& monitor = s.monitorStatus;
  ImFont* bold = font(&gfx::Window::boldFont);

  searchHeading(bold, "Battery");
  searchHealthLine(monitor, msg::Subsystem::Battery);
  ImGui::Text("SoC [%%]: (%.2f)", s.battery.soc);
  ImGui::Text("Voltage [V]: (%.1f)", s.battery.voltage);
  ImGui::Text("Current [A]: (%.3f)", s.battery.current);
  ImGui::Text("Temperature [ºC]: (%.1f)", s.battery.temperature);
  ImGui::Text("Power [W]: (%.1f)", s.battery.power);
  ImGui::Separator();

  searchHeading(bold, "IMU (Body NED)");
  searchHealthLine(monitor, msg::Subsystem::Imu);
  const msg::ImuData& imu = s.imu;
  ImGui::Text("Gyroscope [rad/s]: (%.2f, %.2f, %.2f)", imu.gyro.x(), imu.gyro.y(), imu.gyro.z());
  ImGui::Text("Gyro. Bias [rad/s]: (%.2f, %.2f, %.2f)", imu.gyroBias.x(), imu.gyroBias.y(), imu.gyroBias.z());
  ImGui::Text("Accelerometer [m/s²]: (%.2f, %.2f, %.2f)", imu.accel.x(), imu.accel.y(), imu.accel.z());
  ImGui::Text("Accel. Bias [m/s²]: (%.2f, %.2f, %.2f)", imu.accelBias.x(), imu.accelBias.y(), imu.accelBias.z());
  ImGui::Separator();

  searchHeading(bold, "GPS (ENU)");
  searchHealthLine(monitor, msg::Subsystem::Gps);
  ImGui::Text("Position [m]: (%.2f, %.2f, %.2f)", s.gps.position.y(), s.gps.position.x(), -s.gps.position.z());
  ImGui::Separator();

  searchHeading(bold, "Magnetometer (Body NED)");
  searchHealthLine(monitor, msg::Subsystem::Mag);
  ImGui::Text("Mag. field [uT]: (%.2f, %.2f, %.2f)", searchNum(s.magneticField[0]), searchNum(s.magneticField[1]),
              searchNum(s.magneticField[2]));
  ImGui::Separator();

  searchHeading(bold, "Barometer");
  const msg::Health barometer = monitor[msg::Subsystem::Barometer].health;
  ImGui::TextColored(searchColour(healthColour(barometer)), "%s", healthName(barometer).data());
  ImGui::Text("Pressure [Pa]: (%.2f)", searchNum(s.pressure));
}

}  // namespace aerovant::gui
