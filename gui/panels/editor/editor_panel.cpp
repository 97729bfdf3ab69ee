#include "gui/panels/editor/editor_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <string>

#include "config/config.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/imgui_compat.hpp"
#include "gui/mission_save.hpp"
#include "gui/panels/editor/editor_widgets.hpp"
#include "gui/window_names.hpp"
#include "msg/frames.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

struct SectionEntry {
  const char* label;
  const char* heading;
};

constexpr std::array<SectionEntry, kEditorSectionCount> kSections{{
    {"General", "General Simulation Parameters"},
    {"Policy/Management", "Mission Policy and Management"},
    {"Behaviours", "Mission Behaviour"},
    {"Monitor/Diagnostics", "Monitor & Diagnostics"},
    {"Waypoints", "Waypoint Editor"},
    {"Drone Parameters", "Drone Properties"},
    {"Actuator Parameters", "Drone Actuator Configuration"},
    {"Battery", "Battery Configuration"},
    {"Control Gains", "PID Tuning"},
    {"Service Rates", "Service Rates [Hz]"},
    {"Sensor", "Sensor tuning"},
    {"Estimator", "Estimator tuning"},
    {"Environment", "Wind Environment"},
}};

constexpr float kCloseButtonWidth = 40.0f;
constexpr std::string_view kCopySuffix = " (Copy)";

// Tooltip of a disabled button, also while disabled.
void disabledTooltip(const editor::ButtonState& state) {
  if (!state.enabled && !state.tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%.*s", static_cast<int>(state.tooltip.size()), state.tooltip.data());
  }
}

}  // namespace

EditorProgramState& editorProgramState() {
  static EditorProgramState state;
  return state;
}

const char* EditorPanel::sectionLabel(std::size_t index) {
  return index < kSections.size() ? kSections[index].label : "";
}

const char* EditorPanel::sectionHeading(std::size_t index) {
  return index < kSections.size() ? kSections[index].heading : "";
}

EditorPanel::EditorPanel(GUIContext* context, session::VisualizerSession* session)
    : Panel(PanelId::DroneEditor, context),
      session(session),
      config(&session->getConfig()),
      replayFlag(session->isReplay()),
      runState(session->getRunState()),
      closeButtonWidth(kCloseButtonWidth) {}

void EditorPanel::draw() {
  replayFlag = session->isReplay();
  runState = session->getRunState();
  const float scale = context->window != nullptr ? context->window->getContentScale() : 1.0f;
  closeButtonWidth = kCloseButtonWidth * scale;
  drawWindow();
}

editor::LockInputs EditorPanel::lockInputs() const {
  editor::LockInputs in;
  in.replay = replayFlag;
  in.runIdle = runState == session::SessionRunState::Idle;
  in.runStopped = runState == session::SessionRunState::Stopped;
  in.requestPending = context->sessionRequest != SessionRequest::None;
  return in;
}

bool EditorPanel::standardLock() const { return editor::standardLock(lockInputs()); }

void EditorPanel::drawWindow() {
  if (!context->editorOpen) return;
  editorProgramState().placement.next(*context);
  // Resized no further than the program's window reaches right of and below its corner: dragged
  // taller, its foot with the save buttons went below the window until it was opened again.
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX), [](ImGuiSizeCallbackData* data) {
    const ImVec2 screen = ImGui::GetMainViewport()->Size;
    data->DesiredSize.x = std::min(data->DesiredSize.x, std::max(screen.x - data->Pos.x, data->CurrentSize.x));
    data->DesiredSize.y = std::min(data->DesiredSize.y, std::max(screen.y - data->Pos.y, data->CurrentSize.y));
  });
  if (!ImGui::Begin(windows::kEditor, nullptr,
                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse)) {
    ImGui::End();
    return;
  }

  // Header: title, and the close button at the right edge.
  const ImVec2 available = ImGui::GetContentRegionAvail();
  {
    const FontScope big(windowFont(*context, &gfx::Window::bigFont));
    ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "%s  Editor", editor::kSlidersIcon);
    ImGui::SameLine(available.x + ImGui::GetStyle().WindowPadding.x - closeButtonWidth);
    if (ImGui::Button(editor::kCloseIcon, ImVec2(closeButtonWidth, 0.0f))) context->editorOpen = false;
  }
  ImGui::Separator();

  // The list and the section stand in the window's own frame: a second frame inside it took 24 px of
  // the section's width, which left the headings cut (in the big bold font, "General Simulation
  // Parameters" takes 209 px) where the sensor status narrows the editor (1024 x 576 in a run).
  if (ImGui::BeginChild("EditorContainer", ImVec2(-1.0f, -1.0f), false)) {
    // The section list takes its share of the width, or more where its widest entry needs more
    // beside a scroll bar.
    float widestEntry = 0.0f;
    for (const SectionEntry& entry : kSections) widestEntry = std::max(widestEntry, ImGui::CalcTextSize(entry.label).x);
    const float listWidth = std::max(available.x * 0.22f, widestEntry + ImGui::GetStyle().ScrollbarSize + 2.0f);
    if (ImGui::BeginChild("Layout", ImVec2(listWidth, -1.0f), false)) {
      drawSectionList(available.y);
    }
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    compat::VerticalSeparator();
    ImGui::PopStyleVar();
    ImGui::SameLine();
    if (ImGui::BeginChild("EdidorTabAndGeneralOptions", ImVec2(-1.0f, -1.0f), false)) {
      const ImVec2 body = ImGui::GetContentRegionAvail();
      // The section's heading stands above its body, which scrolls below it: it stays in sight, and
      // has the whole width, where the body's scroll bar took 14 px of its line.
      const std::uint8_t section = context->editorSection;
      if (section < kEditorSectionCount) {
        {
          const FontScope bold(windowFont(*context, &gfx::Window::bigBoldFont));
          ImGui::Text("%s", kSections[section].heading);
        }
        ImGui::Separator();
      }
      const float heading = body.y - ImGui::GetContentRegionAvail().y;
      // The section takes most of the height, and leaves the foot's rows whole below the separator
      // (its line of 1 px and the spacing on either side: without the line's pixel the foot lacked
      // one and scrolled, in a replay at 1024 x 576 and 1092 x 614).
      const float footRoom = footHeight + 2.0f * ImGui::GetStyle().ItemSpacing.y + 1.0f;
      if (ImGui::BeginChild("TabEdit", ImVec2(-1.0f, std::min(body.y * 0.85f, body.y - footRoom) - heading), false)) {
        if (section < kEditorSectionCount) drawSectionBody(section);
      }
      ImGui::EndChild();
      ImGui::Separator();
      if (ImGui::BeginChild("Section&Options", ImVec2(-1.0f, -1.0f), false)) {
        drawFoot();
        footHeight = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
      }
      ImGui::EndChild();
    }
    ImGui::EndChild();
  }
  ImGui::EndChild();
  ImGui::End();
}

void EditorPanel::drawSectionList(float availableHeight) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, style.Colors[ImGuiCol_HeaderHovered]);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, style.Colors[ImGuiCol_HeaderActive]);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, availableHeight * 0.025f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, availableHeight * 0.015f));
  for (std::size_t i = 0; i < kSections.size(); ++i) {
    const bool selected = context->editorSection == i;
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_HeaderActive]);
    if (ImGui::Button(kSections[i].label, ImVec2(-1.0f, 0.0f))) context->editorSection = static_cast<std::uint8_t>(i);
    if (selected) ImGui::PopStyleColor();
    if (i + 1 < kSections.size()) ImGui::Separator();
  }
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(3);
}

void EditorPanel::drawSectionBody(std::uint8_t section) {
  switch (section) {
    case 0:
      drawGeneral();
      break;
    case 1:
      drawPolicyRules();
      break;
    case 2:
      drawBehaviours();
      break;
    case 3:
      drawMonitor();
      break;
    case 4:
      drawWaypoints();
      break;
    case 5:
      drawDrone();
      break;
    case 6:
      drawActuator();
      break;
    case 7:
      drawBattery();
      break;
    case 8:
      drawControllerGains();
      break;
    case 9:
      drawRates();
      break;
    case 10:
      drawSensors();
      break;
    case 11:
      drawEstimator();
      break;
    case 12:
      drawWindRegions();
      break;
    default:
      break;
  }
}

void EditorPanel::drawFoot() {
  editor::FootInputs in;
  in.lock = lockInputs();
  in.modified = config->isModified();
  in.missionLoaded = context->loadedMissionIndex.has_value() && *context->loadedMissionIndex < context->missions.size();
  in.overwritable = canOverwriteMission(context->loadedMissionIndex, context->missions);
  const editor::FootButtons buttons = editor::footButtons(in);
  EditorProgramState& state = editorProgramState();
  // What does not fit the rest of the line starts the next one.
  const auto sameLineIfRoom = [](float width) {
    const float end = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width;
    if (end <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
  };
  const auto buttonWidth = [](const char* label) {
    return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  };

  ImGui::BeginDisabled(!buttons.saveAsNew.enabled);
  if (ImGui::Button("Save As New")) {
    // Without a loaded mission the dialog keeps what its fields hold.
    if (in.missionLoaded) {
      const MissionMetadata& mission = context->missions[*context->loadedMissionIndex];
      const std::u8string path = mission.path.u8string();
      editor::copyToBuffer(context->missionNameBuffer, mission.mission_name + std::string(kCopySuffix));
      editor::copyToBuffer(context->missionFilenameBuffer,
                           editor::fileStemUtf8(std::string(path.begin(), path.end())) + std::string(kCopySuffix));
      editor::copyToBuffer(context->missionDescriptionBuffer, mission.description);
    }
    context->saveAsRequested = true;
  }
  ImGui::EndDisabled();
  disabledTooltip(buttons.saveAsNew);

  sameLineIfRoom(buttonWidth("Overwrite"));
  ImGui::BeginDisabled(!buttons.overwrite.enabled);
  if (ImGui::Button("Overwrite")) context->overwriteRequested = true;
  ImGui::EndDisabled();
  disabledTooltip(buttons.overwrite);

  sameLineIfRoom(buttonWidth("Reset All"));
  ImGui::BeginDisabled(!buttons.resetAll.enabled);
  if (ImGui::Button("Reset All")) {
    config->resetToCommitted();
    showDroneAtStart();
    state.resetAppliedTimer = 2.0f;
  }
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%.*s", static_cast<int>(buttons.resetAll.tooltip.size()), buttons.resetAll.tooltip.data());
  }

  if (config->isModified()) {
    sameLineIfRoom(ImGui::CalcTextSize(editor::kWarningIcon).x + ImGui::CalcTextSize(" Unsaved changes").x);
    ImGui::TextColored(ImVec4(1.0f, 1.0f, 0.0f, 1.0f), "%s Unsaved changes", editor::kWarningIcon);
  }
  if (state.resetAppliedTimer > 0.000001f) {
    sameLineIfRoom(ImGui::CalcTextSize("Reset applied").x);
    ImGui::TextColored(ImVec4(0.2f, 0.8f, 0.2f, 1.0f), "Reset applied");
    state.resetAppliedTimer -= ImGui::GetIO().DeltaTime;
  }
}

void EditorPanel::showDroneAtStart() {
  const Eigen::Vector3d& start = config->initialState().position;
  const auto enu = nedToEnu(start.x(), start.y(), start.z());
  session->getSnapshot().truePosition = {static_cast<float>(enu[0]), static_cast<float>(enu[1]),
                                         static_cast<float>(enu[2])};
}

}  // namespace aerovant::gui
