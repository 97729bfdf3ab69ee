// General, monitor, battery, PID tuning and service rates sections of the configuration editor.

#include <imgui.h>

#include <array>
#include <cstdint>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui {

void EditorPanel::drawGeneral() {
  using namespace editor;
  // The general section uses generalLock rather than standardLock, built from the same lock
  // inputs, so it can be open or locked under different run states from the other sections.
  const bool lock = generalLock(lockInputs());
  GeneralParams& general = config->general();
  bool edited = false;
  ImGui::BeginDisabled(lock);
  ImGui::SetNextItemWidth(100.0f);
  // Checkbox returns true only on the frame the box is toggled, so edited records a change, not
  // the current value.
  edited |= ImGui::Checkbox("Use Real State", &general.use_real_state);
  tooltip("Defines if simulation Dynamics, Guidance and Control use estimated state or true state");
  ImGui::SetNextItemWidth(100.0f);
  // The field shows and edits the seed cut to its low 32 bits as an unsigned value. An accepted
  // edit is merged back with withLow32 and then passed through limitSeed before it is stored.
  auto low = static_cast<std::uint32_t>(general.sensor_seed);
  if (scalarField("Seed", ImGuiDataType_U32, &low)) {
    general.sensor_seed = limitSeed(withLow32(general.sensor_seed, low));
    edited = true;
  }
  tooltip("Seed for stochastic events. A given seed will result in similar results across runs");
  ImGui::EndDisabled();
  // updateModified runs once per frame, and only when some field actually changed in it.
  if (edited) config->updateModified();
}

void EditorPanel::drawMonitor() {
  using namespace editor;
  MonitorParams& monitor = config->monitor();
  bool edited = false;
  ImGui::BeginDisabled(standardLock());
  // Each threshold pairs a label with a pointer to its MonitorParams member, so both go through
  // one input loop.
  struct SocField {
    const char* label;
    double MonitorParams::*member;
  };
  static constexpr SocField kSocFields[] = {
      {"Battery Failsafe threshold [%SOC]", &MonitorParams::battery_failsafe_soc},
      {"Battery Emergency threshold [%SOC]", &MonitorParams::battery_emergency_soc},
  };
  for (const SocField& field : kSocFields) {
    ImGui::SetNextItemWidth(100.0f);
    // The field edits a copy, so the stored threshold only ever receives the value after
    // kSocLimits.apply.
    double shown = monitor.*field.member;
    if (numberField(field.label, shown, "%.3f", kScientific)) {
      monitor.*field.member = kSocLimits.apply(shown);
      edited = true;
    }
  }
  for (const ToleranceField& field : toleranceFields()) {
    ImGui::SetNextItemWidth(100.0f);
    // The tolerance is shown through toleranceShownS and written back through toleranceStoredUs
    // with the field's seconds setting, so the stored value keeps its own form whatever the
    // display shows.
    double shown = toleranceShownS(monitor.*field.member);
    if (numberField(field.label, shown, "%.3f", kScientific)) {
      monitor.*field.member = toleranceStoredUs(shown, field.seconds);
      edited = true;
    }
  }
  ImGui::EndDisabled();
  if (edited) config->updateModified();
}

void EditorPanel::drawBattery() {
  using namespace editor;
  bool edited = false;
  ImGui::BeginDisabled(standardLock());
  ImGui::Indent();
  for (const auto& field : batteryFields()) {
    ImGui::SetNextItemWidth(100.0f);
    // drawField returns whether this field changed, and the result is OR-ed in so that one edit
    // marks the whole section.
    edited |= drawField(field, config->battery());
  }
  ImGui::Unindent();
  ImGui::EndDisabled();
  if (edited) config->updateModified();
}

void EditorPanel::drawControllerGains() {
  using namespace editor;
  struct Loop {
    const char* scope;
    const char* header;
    PIDGains ControllerParams::*gains;
  };
  static constexpr Loop kLoops[] = {
      {"position", "Position PID", &ControllerParams::position},
      {"velocity", "Velocity PID", &ControllerParams::velocity},
      {"attitude", "Attitude PID", &ControllerParams::attitude},
      {"angularRate", "Angular Rate PID", &ControllerParams::ang_vel},
  };
  const bool lock = standardLock();
  bool edited = false;
  for (const Loop& loop : kLoops) {
    // The four loops draw identical labels in drawPidGains, so the pushed scope gives each loop's
    // widgets distinct ImGui ids.
    ImGui::PushID(loop.scope);
    if (ImGui::CollapsingHeader(loop.header, ImGuiTreeNodeFlags_DefaultOpen)) {
      // The pointer to member picks which of the controller's gain sets this header edits in
      // place.
      edited |= drawPidGains(config->controller().*loop.gains, lock);
    }
    ImGui::PopID();
  }
  if (edited) config->updateModified();
}

bool EditorPanel::drawPidGains(PIDGains& gains, bool lock) {
  using namespace editor;
  bool edited = false;
  ImGui::Indent();
  ImGui::BeginDisabled(lock);
  struct Vector {
    const char* label;
    Eigen::Vector3d PIDGains::*member;
  };
  static constexpr Vector kVectors[] = {
      {"Kp [X,Y,Z]", &PIDGains::kp},
      {"Ki [X,Y,Z]", &PIDGains::ki},
      {"Kd [X,Y,Z]", &PIDGains::kd},
  };
  for (const Vector& vector : kVectors) {
    Eigen::Vector3d& values = gains.*vector.member;
    // inputDouble3 writes the three components straight into the vector, and on a change the whole
    // vector is passed through limitGains.
    if (inputDouble3(vector.label, values.data(), "%.3f", kScientific)) {
      values = limitGains(values);
      edited = true;
    }
  }
  edited |= sliderDouble("Max Integral", gains.max_integral, kMaxIntegralLimits, "%.2f");
  edited |= sliderDouble("Tau (Low Pass Filter)", gains.tau, kTauLimits, "%.4f");
  static constexpr const char* kModes[] = {"P only", "PD", "PI", "PID"};
  int mode = static_cast<int>(gains.mode);
  // The combo's item index starts from the mode's underlying value and is mapped back through
  // pidModeOfItem, so the stored mode always comes from that mapping.
  if (comboField("Mode", &mode, kModes, 4, -1)) {
    gains.mode = pidModeOfItem(mode);
    edited = true;
  }
  ImGui::EndDisabled();
  ImGui::Unindent();
  // Only reports the change: the caller decides whether to call updateModified.
  return edited;
}

void EditorPanel::drawRates() {
  using namespace editor;
  RateParams& rate = config->rate();
  bool edited = false;
  ImGui::BeginDisabled(standardLock());
  // Every rate is written back each frame, within its range, edited or not.
  for (const RateField& field : rateFields()) {
    // intField edits a working copy taken through rateWorkingCopy. rateStored then rebuilds the
    // stored rate from that copy and the field's maxHz.
    std::int32_t working = rateWorkingCopy(rate.*field.member);
    edited |= intField(field.label, &working, 1, 100);
    rate.*field.member = rateStored(working, field.maxHz);
  }
  ImGui::EndDisabled();
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
