/*
 * Draws the scene's mouse overlays every frame: the waypoint-mode badge and a coordinate tooltip
 * at the cursor, the "Confirm Waypoint" dialog that builds and adds a waypoint, a right-click
 * pop-up that deletes a picked waypoint, and a drone pop-up that opens other windows. draw() first
 * stores the context's session and its run state in members, and returns on a null session, so the
 * three pop-up functions may rely on both. Other code raises flags on the context and the session
 * (pending, right-clicked, hovered); this code turns them into ImGui pop-ups and clears the "open"
 * flags once a pop-up is gone. The dialog's settings and the badge's timer are file-scope state
 * kept across frames.
 */
#include "gui/panels/mouse_event_panel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <fmt/format.h>
#include <imgui.h>

#include "core/units.hpp"
#include "gui/gui_context.hpp"
#include "gui/imgui_compat.hpp"
#include "gui/mission_waypoints.hpp"
#include "gui/number_fields.hpp"
#include "gui/scene_interaction.hpp"
#include "gui/window_button.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

// The dialog keeps its settings from one waypoint to the next, for the whole program run.
WaypointDialogValues dialogValues;
// Drives the indicator's pulse.
float indicatorTimerS = 0.0f;

// Puts the tooltip's top-left corner just right of and below the mouse.
const ImVec2 kTooltipOffset{4.0f, 1.0f};

// Rejects negative indices as well as those past the end, before any cast to size_t.
bool validIndex(const MissionParams& mission, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < mission.waypoints.size();
}

}  // namespace

// Ranges the dialog keeps: yaw within ±360°, tolerance radius 0.00001–5 m, yaw tolerance
// -0.01–90°, hold time 0.1–60 s. Example: a yaw tolerance typed as 120 becomes 90.
double clampWaypointYawDeg(double yawDeg) { return std::clamp(yawDeg, -360.0, 360.0); }
double clampToleranceRadiusM(double radiusM) { return std::clamp(radiusM, 0.00001, 5.0); }
double clampYawToleranceDeg(double toleranceDeg) { return std::clamp(toleranceDeg, -0.01, 90.0); }
double clampHoldTimeS(double holdS) { return std::clamp(holdS, 0.1, 60.0); }

msg::Waypoint placedWaypoint(const glm::vec3& pointEnu, double yawDeg, const WaypointDialogValues& values) {
  msg::Waypoint waypoint;
  // The stored position takes the point's y, x and negated z; e.g. (1, 2, 3) becomes (2, 1, -3).
  // The hover tooltip in drawWaypointPopup applies the inverse to show scene axes again.
  waypoint.position = {static_cast<double>(pointEnu.y), static_cast<double>(pointEnu.x),
                       -static_cast<double>(pointEnu.z)};
  // The dialog works in degrees and the waypoint stores radians.
  waypoint.yaw = yawDeg * kDegToRad;
  waypoint.acceptance_radius = values.toleranceRadiusM;
  waypoint.acceptance_yaw = values.yawToleranceDeg * kDegToRad;
  // Without hold, hold_time keeps whatever msg::Waypoint starts with.
  if (values.holdEnabled) {
    waypoint.hold_time = values.holdTimeS;
  }
  waypoint.id = 0;
  return waypoint;
}

MouseEventPanel::MouseEventPanel(GUIContext* context) : Panel(PanelId::MouseEvents, context) {}

void MouseEventPanel::draw() {
  session = context->session;
  if (session == nullptr) {
    return;
  }
  runState = session->getRunState();
  if (context->waypointMode) {
    drawModeIndicator();
    // The hand cursor and coordinate tooltip appear only while no ImGui window wants the mouse,
    // i.e. over the bare scene.
    if (!ImGui::GetIO().WantCaptureMouse) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      const ImVec2 mouse = ImGui::GetMousePos();
      ImGui::SetNextWindowPos(ImVec2(mouse.x + kTooltipOffset.x, mouse.y + kTooltipOffset.y), ImGuiCond_Always,
                              ImVec2(0.0f, 0.0f));
      ImGui::BeginTooltip();
      const glm::vec3& point = context->cursorPoint;
      ImGui::Text("%.2f, %.2f, %.2f", shownNumber(point.x, "%.2f"), shownNumber(point.y, "%.2f"),
                  shownNumber(point.z, "%.2f"));
      ImGui::EndTooltip();
    }
  }
  // The pop-ups are drawn even outside waypoint mode, so an open one keeps working after the mode
  // is left.
  drawConfirmWaypoint();
  drawWaypointPopup();
  drawDronePopup();
}

void MouseEventPanel::drawModeIndicator() {
  // The alpha swings between 0.45 and 0.75, one cycle every π seconds (sin(2t)).
  indicatorTimerS += ImGui::GetIO().DeltaTime;
  const float pulse = std::sin(2.0f * indicatorTimerS);
  ImGui::SetNextWindowPos(ImVec2(10.0f, 100.0f), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.0f, 1.0f, 0.0f, 0.6f + 0.15f * pulse));
  ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1.0f, 0.8f, 0.0f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 2.0f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoFocusOnAppearing |
                                      ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus;
  if (ImGui::Begin("ModeIndicator", nullptr, kFlags)) {
    ImGui::TextUnformatted("Waypoint Mode Enabled.");
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip(
          "Left click anywhere on the scene to add new waypoints to a live session, or to the next session.");
    }
  }
  // ImGui requires End() whatever Begin() returned, so it is called outside the if.
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  ImGui::End();
}

void MouseEventPanel::drawConfirmWaypoint() {
  // The pending flag is consumed so that OpenPopup runs only once. confirmWaypointOpen stays set
  // while the dialog is up.
  if (context->confirmWaypointOpen && context->confirmWaypointPending) {
    context->confirmWaypointPending = false;
    ImGui::OpenPopup("Confirm Waypoint");
  }
  if (!ImGui::BeginPopup("Confirm Waypoint")) {
    // Closed (Confirm, Cancel, Escape or a click outside): the cursor follows the mouse again.
    context->confirmWaypointOpen = false;
    return;
  }

  // The field edits a copy, and the result passes through clampWaypointCursor before it replaces
  // the cursor point.
  std::array<float, 3> point{context->cursorPoint.x, context->cursorPoint.y, context->cursorPoint.z};
  if (inputNumbers("Position [m]", point, "%.3f", ImGuiInputTextFlags_CharsScientific)) {
    context->cursorPoint = clampWaypointCursor(glm::vec3(point[0], point[1], point[2]));
  }
  // This width applies to yaw, both tolerances and hold time, up to the PopItemWidth below; the
  // position field keeps the default width.
  ImGui::PushItemWidth(75.0f);
  ImGui::SameLine();
  if (inputNumber("Yaw [Deg]", context->waypointYaw, "%.3f", ImGuiInputTextFlags_CharsScientific)) {
    context->waypointYaw = clampWaypointYawDeg(context->waypointYaw);
  }
  if (inputNumber("Tolerance Radius [m]", dialogValues.toleranceRadiusM, "%.3f", ImGuiInputTextFlags_None)) {
    dialogValues.toleranceRadiusM = clampToleranceRadiusM(dialogValues.toleranceRadiusM);
  }
  ImGui::SameLine();
  if (inputNumber("Yaw tolerance [deg]", dialogValues.yawToleranceDeg, "%.3f", ImGuiInputTextFlags_None)) {
    dialogValues.yawToleranceDeg = clampYawToleranceDeg(dialogValues.yawToleranceDeg);
  }
  ImGui::Checkbox("Hold time", &dialogValues.holdEnabled);
  if (dialogValues.holdEnabled) {
    ImGui::SameLine();
    if (inputNumber("Time [s]", dialogValues.holdTimeS, "%0.3f", ImGuiInputTextFlags_None)) {
      dialogValues.holdTimeS = clampHoldTimeS(dialogValues.holdTimeS);
    }
  }
  ImGui::PopItemWidth();

  // A replay or a finished run takes no waypoints.
  const bool canPlace = !session->isReplay() && runState != session::SessionRunState::Stopped;
  ImGui::BeginDisabled(!canPlace);
  if (ImGui::Button("Confirm")) {
    Config& config = session->getConfig();
    const msg::Waypoint waypoint = placedWaypoint(context->cursorPoint, context->waypointYaw, dialogValues);
    // The capacity check comes before the spacing or other refusals from waypointAdditionRefusal.
    // On any refusal the dialog stays open so the values can be changed.
    if (config.mission().waypoints.size() >= kMaxPlacedWaypoints) {
      pushNotification(*context, fmt::format("Cannot load waypoint: reached capacity ({})", kMaxPlacedWaypoints));
    } else if (const auto refusal = waypointAdditionRefusal(config.mission().waypoints, waypoint.position)) {
      pushNotification(*context, *refusal);
    } else {
      // The waypoint was already built with the typed yaw, so resetting it here only affects the
      // next placement. The tolerances and hold settings are kept.
      context->waypointYaw = 0.0;
      session->handleGuiWaypoint(waypoint);
      config.updateModified();
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) {
    ImGui::CloseCurrentPopup();
  }
  // Escape closes the dialog even while Confirm is disabled.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void MouseEventPanel::drawWaypointPopup() {
  MissionParams& mission = session->getConfig().mission();
  // waypointPopupOpen stops a right-click flag that stays set from reopening the pop-up every
  // frame.
  if (!session->waypointPopupOpen && session->waypointRightClicked) {
    session->waypointPopupOpen = true;
    ImGui::OpenPopup("WaypointPopUp");
  }
  if (ImGui::BeginPopup("WaypointPopUp")) {
    ImGui::BulletText("Actions:");
    // Deleting is allowed only while Idle, whereas the Confirm dialog adds waypoints in any live
    // state except Stopped.
    const bool idle = runState == session::SessionRunState::Idle;
    ImGui::BeginDisabled(!idle);
    // The button is evaluated first, so it is drawn every frame. The index check only guards a
    // stale pick, and with an invalid pick the press does nothing and the pop-up stays open.
    if (ImGui::Button("Delete") && validIndex(mission, session->pickedWaypointIndex)) {
      const auto index = static_cast<std::size_t>(session->pickedWaypointIndex);
      if (const auto refusal = waypointRemovalRefusal(mission.waypoints, index)) {
        pushNotification(*context, *refusal);
      } else {
        mission.waypoints.erase(mission.waypoints.begin() + session->pickedWaypointIndex);
        session->getConfig().updateModified();
      }
      // Closes after the attempt, whether the removal was refused or done.
      session->waypointPopupOpen = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndDisabled();
    // AllowWhenDisabled is needed because the disabled button would otherwise report no hover.
    if (!idle && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      ImGui::SetTooltip("Waypoints cannot be removed on a running session");
    }
    ImGui::EndPopup();
    return;
  }
  // The pop-up was closed without an action (click outside or Escape), so the flag is cleared and
  // the next right-click can open it again.
  if (session->waypointPopupOpen) {
    session->waypointPopupOpen = false;
    ImGui::CloseCurrentPopup();
  }
  // Reached only while the pop-up is closed. The tooltip shows the picked index as its id and
  // converts the position and yaw back to scene axes and degrees.
  if (session->waypointHovered && validIndex(mission, session->pickedWaypointIndex)) {
    const msg::Waypoint& waypoint = mission.waypoints[static_cast<std::size_t>(session->pickedWaypointIndex)];
    ImGui::SetNextWindowPos(ImGui::GetMousePos(), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::BeginTooltip();
    ImGui::Text("[id%d] Pos [m]: %.2f, %.2f, %.2f | Yaw [deg]: %.2f", session->pickedWaypointIndex,
                shownNumber(waypoint.position.y(), "%.2f"), shownNumber(waypoint.position.x(), "%.2f"),
                shownNumber(-waypoint.position.z(), "%.2f"), shownNumber(waypoint.yaw * kRadToDeg, "%.2f"));
    ImGui::EndTooltip();
  }
}

void MouseEventPanel::drawDronePopup() {
  const bool mouseTaken = ImGui::GetIO().WantCaptureMouse;
  // No right-click opens the pop-up while ImGui holds the mouse.
  if (!session->dronePopupOpen && session->droneRightClicked && !mouseTaken) {
    session->dronePopupOpen = true;
    ImGui::OpenPopup("DronePopUp");
  }
  if (ImGui::BeginPopup("DronePopUp")) {
    ImGui::TextUnformatted("Actions:");
    ImGui::PushItemWidth(70.0f);
    if (windowButton(context->editorOpen, windows::kEditor, WindowEntry::Shows, [] { return ImGui::Button("Edit"); })) {
      // Edit clears dronePopupOpen at once. Info and Plots only close the pop-up, so their flag is
      // cleared on the next frame by the branch below.
      context->editorSection = 0;
      session->dronePopupOpen = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (windowButton(context->showStateHistory, windows::kStateHistory, WindowEntry::Toggles,
                     [] { return ImGui::Button("Info"); })) {
      ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (windowButton(context->showPlots, windows::kPlots, WindowEntry::Toggles,
                     [] { return ImGui::Button("Plots"); })) {
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopItemWidth();
    ImGui::EndPopup();
    return;
  }
  if (session->dronePopupOpen) {
    ImGui::CloseCurrentPopup();
    session->dronePopupOpen = false;
  }
  if (session->droneHovered && !mouseTaken) {
    // The lock is held to the end of the block, so the snapshot's position is not touched by a
    // writer while the tooltip reads it.
    const std::lock_guard lock(session->getDataMutex());
    const session::Vec3f& position = session->getSnapshot().truePosition;
    ImGui::SetNextWindowPos(ImGui::GetMousePos(), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::BeginTooltip();
    ImGui::TextUnformatted("Drone Info:");
    ImGui::Text("Position [m]: %.2f, %.2f, %.2f", shownNumber(position[0], "%.2f"), shownNumber(position[1], "%.2f"),
                shownNumber(position[2], "%.2f"));
    ImGui::EndTooltip();
  }
}

}  // namespace aerovant::gui
