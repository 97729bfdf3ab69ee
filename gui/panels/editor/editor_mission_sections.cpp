// Waypoint editor and mission behaviour sections of the configuration editor.

#include <imgui.h>

#include <algorithm>

#include <array>
#include <optional>
#include <string>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/mission_waypoints.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

// Shown on hover of the waypoint margin field, but only while no range error is on display.
constexpr const char* kWaypointMarginTooltip =
    "Set tolerance margin for time allowed to reach a certain waypoint relative to its calculated convergence "
    "time.\n E.g. A convergence time of 5s with 30% margin means 6.5s allowance to reach it";
constexpr const char* kRtlMarginTooltip =
    "Set tolerance margin for time allowed to reach home target relative to its calculated convergence time.\n "
    "E.g. A convergence time of 5s with 30% margin means 6.5s allowance to reach it";

// The clearance margin in percent: refused outside its range, with the range shown for a while.
bool drawMarginField(double& margin, float& errorTimer, const char* hoverText) {
  bool edited = false;
  ImGui::SetNextItemWidth(100.0f);
  // The stored margin is edited as a percentage copy, so a refused value never reaches it.
  float percent = editor::marginShownPercent(margin);
  if (editor::numberField("Clearance tolerance margin [%]", percent, "%.3f", ImGuiInputTextFlags_None)) {
    // marginFromPercent returns no value for an out-of-range percentage. In that case the margin
    // keeps its old value and the range text is shown for 2 s.
    if (const std::optional<double> accepted = editor::marginFromPercent(percent)) {
      margin = *accepted;
      edited = true;
    } else {
      errorTimer = 2.0f;
    }
  }
  // Taken right after the input, because IsItemHovered refers to the last item and the range text
  // would become that item.
  const bool hovered = ImGui::IsItemHovered();
  if (errorTimer > 0.0f) {
    const std::string range = editor::marginRangeText();
    editor::sameLineIfFits(range.c_str(), 0.0f);
    ImGui::TextColored(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), "%s", range.c_str());
    // The timer counts down by the frame's time, so at 60 fps the range stays on screen for about
    // 120 frames; meanwhile the hover tooltip is suppressed.
    errorTimer -= ImGui::GetIO().DeltaTime;
  } else if (hovered) {
    ImGui::SetTooltip("%s", hoverText);
  }
  return edited;
}

// Reference speed and times shared by both behaviours.
template <typename Behaviour>
bool drawReferenceFields(Behaviour& behaviour) {
  bool edited = false;
  // The lambda captures edited by reference, so any of the three fields can mark the behaviour
  // changed.
  const auto field = [&](const char* label, double& value, const editor::Limits& limits) {
    ImGui::SetNextItemWidth(100.0f);
    double shown = value;
    if (editor::numberField(label, shown, "%.3f", editor::kScientific)) {
      value = limits.apply(shown);
      edited = true;
    }
  };
  field("Reference speed [m/s]", behaviour.nominal_speed, editor::kReferenceSpeedLimits);
  field("Minimum Reference Time [s]", behaviour.minimum_target_time, editor::kReferenceTimeLimits);
  // Both times pass through the same kReferenceTimeLimits range.
  field("Maximum Reference Time [s]", behaviour.maximum_target_time, editor::kReferenceTimeLimits);
  return edited;
}

}  // namespace

void EditorPanel::drawWaypoints() {
  using namespace editor;
  // The lock inputs are read once, then split into a lock for the add form and a lock for
  // removals, so that each can be disabled separately.
  const LockInputs in = lockInputs();
  const bool formLock = waypointFormLock(in);
  const bool removalLock = waypointRemovalLock(in);
  std::vector<msg::Waypoint>& waypoints = config->mission().waypoints;
  // The form lives in the function-static editorProgramState, so typed values persist from frame
  // to frame and past a section switch.
  WaypointForm& form = editorProgramState().newWaypoint;
  bool changed = false;

  // Records at most one removal per frame: a later click in the same frame replaces an earlier
  // one.
  std::optional<std::size_t> removeIndex;
  if (ImGui::BeginChild("WaypointList", ImVec2(0.0f, ImGui::GetContentRegionAvail().y * 0.55f), true)) {
    // Each column as wide as its weight gives it where there is room, and never narrower than its
    // header and its values; where the editor is too narrow for that the table scrolls sideways.
    static constexpr std::array<const char*, 7> kHeaders{"ID",       "Pos(x,y,z) [m]",
                                                         "Yaw[deg]", "Acceptance Radius [m]",
                                                         "Acceptance Yaw [deg]", "Hold Time [s]",
                                                         "Actions"};
    static constexpr std::array<float, 7> kWeights{0.3f, 2.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // The weights sum to 0.3 + 2.0 + 5 × 1.0 = 7.3, so each share is normalised. For example, the
    // position column gets 2.0 / 7.3 ≈ 0.27 of the room and the ID column 0.3 / 7.3 ≈ 0.04.
    static constexpr float kWeightSum = 7.3f;
    constexpr const char* kRemove = "Remove";
    std::array<ColumnNeed, 7> needs{};
    for (std::size_t c = 0; c < needs.size(); ++c) {
      // Each column starts from its normalised weight and its header's text width. The final flag
      // is set only for the position column.
      needs[c] = {kWeights[c] / kWeightSum, textWidth(kHeaders[c]), 0.0f, c == 1};
    }
    // The Actions column must hold the Remove button, which is the label's width plus frame
    // padding on both sides.
    needs[6].least = std::max(needs[6].least, textWidth(kRemove) + 2.0f * ImGui::GetStyle().FramePadding.x);
    // One row entry per waypoint: resize drops the entries of removed waypoints and adds entries
    // for new ones.
    waypointRows.resize(waypoints.size());
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      const WaypointRowTexts& row = waypointRows[i].of(
          waypointRowKey(i, waypoints[i]), [&](const WaypointRowKey&) { return waypointRow(i, waypoints[i]); });
      const std::array<const std::string*, 6> cells{
          &row.id, &row.position, &row.yaw, &row.acceptanceRadius, &row.acceptanceYaw, &row.holdTime};
      // Only the six text columns grow to fit their widest cell. The Actions column keeps its
      // button width.
      for (std::size_t c = 0; c < cells.size(); ++c) needs[c].least = std::max(needs[c].least, textWidth(*cells[c]));
    }
    // widest is set equal to least, so fit receives a single required width per column.
    for (ColumnNeed& need : needs) need.widest = need.least;
    waypointColumns.fit(needs, ImGui::GetContentRegionAvail().x);
    if (waypointColumns.beginTable("Mission Live Status", kHeaders, ImGuiTableFlags_None)) {
      for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const WaypointRowTexts& row = waypointRows[i].of(
            waypointRowKey(i, waypoints[i]), [&](const WaypointRowKey&) { return waypointRow(i, waypoints[i]); });
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.id.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.position.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.yaw.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.acceptanceRadius.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.acceptanceYaw.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.holdTime.c_str());
        ImGui::TableNextColumn();
        ImGui::BeginDisabled(removalLock);
        // Every button carries the same "Remove" label, so the row index keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(kRemove)) removeIndex = i;
        ImGui::PopID();
        ImGui::EndDisabled();
      }
      ImGui::EndTable();
    }
  }
  ImGui::EndChild();
  // Erased after the table, so no row reads past the shortened list.
  if (removeIndex && *removeIndex < waypoints.size()) {
    // A refusal from waypointRemovalRefusal is shown as a notification and the list is left as it
    // was.
    if (const std::optional<std::string> refusal = waypointRemovalRefusal(waypoints, *removeIndex)) {
      pushNotification(*context, *refusal);
    } else {
      waypoints.erase(waypoints.begin() + static_cast<std::ptrdiff_t>(*removeIndex));
      changed = true;
    }
  }

  ImGui::Separator();
  ImGui::BeginDisabled(formLock);
  // Fields share a row where the editor is wide enough for them and their labels whole.
  constexpr float kFieldWidth = 75.0f;
  ImGui::SetNextItemWidth(200.0f);
  if (inputDouble3("Position (XYZ Enu) [m]", form.positionEnu.data(), "%.3f", kScientific)) {
    form.positionEnu = limitFormPosition(form.positionEnu);
  }
  // Unlike the reference fields, this lambda edits the form value in place and then limits it.
  // Either way, only a limited value remains.
  const auto formField = [](const char* label, double& value, const Limits& limits, const char* format) {
    ImGui::SetNextItemWidth(kFieldWidth);
    if (numberField(label, value, format, kScientific)) value = limits.apply(value);
  };
  sameLineIfFits("Yaw [Deg]", kFieldWidth);
  formField("Yaw [Deg]", form.yawDeg, kFormYawDeg, "%.3f");
  formField("Tolerance Radius [m]", form.toleranceRadiusM, kToleranceRadius, "%.3f");
  sameLineIfFits("Yaw tolerance [deg]", kFieldWidth);
  formField("Yaw tolerance [deg]", form.yawToleranceDeg, kYawToleranceDeg, "%.3f");
  ImGui::SetNextItemWidth(75.0f);
  ImGui::Checkbox("Hold time", &form.hold);
  // The hold time field is hidden while Hold is unchecked, but the form keeps its value.
  if (form.hold) {
    sameLineIfFits("Time [s]", kFieldWidth);
    formField("Time [s]", form.holdTimeS, kWaypointHoldS, "%0.3f");
  }
  if (ImGui::Button("Load Waypoint")) {
    const msg::Waypoint waypoint = waypointFromForm(form);
    // The capacity check runs first, and the position check runs only when capacity allows, so
    // only the first refusal is reported.
    std::optional<std::string> refusal = waypointCapacityRefusal(waypoints.size());
    if (!refusal) refusal = waypointAdditionRefusal(waypoints, waypoint.position);
    if (refusal) {
      pushNotification(*context, *refusal);
    } else {
      // The new waypoint goes to the session rather than into the list here, yet the config is
      // still marked modified.
      session->handleGuiWaypoint(waypoint);
      changed = true;
    }
  }
  ImGui::EndDisabled();

  // Remove all sits on the same line as Load Waypoint but outside the form's disabled block, so
  // only the removal lock governs it.
  ImGui::SameLine();
  ImGui::BeginDisabled(removalLock);
  if (ImGui::Button("Remove all")) {
    // Clears the list without asking waypointRemovalRefusal, unlike the single removal above.
    waypoints.clear();
    changed = true;
  }
  ImGui::EndDisabled();
  if (changed) config->updateModified();
}

void EditorPanel::drawBehaviours() {
  using namespace editor;
  const bool lock = standardLock();
  MissionParams& mission = config->mission();
  EditorProgramState& state = editorProgramState();
  // The body height places the start relative to the home whenever RTL is switched or the home
  // moves.
  const double bodyHeight = config->drone().body_dimensions.z();
  bool edited = false;
  static constexpr const char* kStrategies[] = {"Polynomial - Minimum Jerk"};

  // Both headers draw fields with the same labels (strategy, margin, reference speed and times),
  // so "wp" and "rtl" keep their ids apart.
  ImGui::PushID("wp");
  if (ImGui::CollapsingHeader("Waypoint Behaviour Config")) {
    ImGui::Indent();
    ImGui::BeginDisabled(lock);
    WaypointBehaviourParams& behaviour = mission.waypoint_behaviour;
    // The strategy index is stored in editorProgramState, not in the config, so choosing it does
    // not count as an edit.
    comboField("Trajectory strategy", &state.waypointStrategy, kStrategies, 1);
    tooltip("Select active trajectory strategy");
    edited |= drawMarginField(behaviour.clearance_margin, state.waypointMarginErrorTimer, kWaypointMarginTooltip);
    edited |= drawReferenceFields(behaviour);
    ImGui::EndDisabled();
    ImGui::Unindent();
  }
  ImGui::PopID();

  ImGui::PushID("rtl");
  if (ImGui::CollapsingHeader("RTL Behaviour Configuration")) {
    ImGui::Indent();
    ImGui::BeginDisabled(lock);
    RtlBehaviourParams& rtl = mission.rtl_behaviour;
    Eigen::Vector3d& start = config->initialState().position;
    // RTL has no flag of its own: it is enabled exactly when a home position is stored.
    bool enabled = rtl.home_position.has_value();
    const bool switched = ImGui::Checkbox("RTL Enabled", &enabled);
    if (switched) {
      edited = true;
      if (enabled) {
        // Switching on stores the home from homeSwitchedOn and puts the start on it. Switching off
        // drops the home and recomputes the start from startWithoutHome.
        rtl.home_position = homeSwitchedOn();
        start = startOnHome(*rtl.home_position, bodyHeight);
      } else {
        rtl.home_position.reset();
        start = startWithoutHome(start, bodyHeight);
      }
      showDroneAtStart();
    }
    // Read after the checkbox, so the home fields appear or vanish in the same frame as the
    // switch.
    if (enabled) {
      std::array<double, 3> home = shownEnuDouble(*rtl.home_position);
      if (inputDouble3("Home Position (XYZ Enu) [m]", home.data(), "%.3f", kScientific)) {
        rtl.home_position = homeFromShown(home);
        start = startOnHome(*rtl.home_position, bodyHeight);
        showDroneAtStart();
        edited = true;
      }
      std::array<double, 3> target = shownEnuDouble(rtl.safe_target_offset);
      ImGui::BeginDisabled(true);
      // Shown read-only: the input's return value is ignored, and the copy is discarded.
      inputDouble3("Target relative to launch position (XYZ Enu) [m]", target.data(), "%.1f", ImGuiInputTextFlags_None);
      ImGui::EndDisabled();

      ImGui::SetNextItemWidth(100.0f);
      double radius = rtl.acceptance_radius;
      if (numberField("Tolerance Radius [m]", radius, "%.3f", kScientific)) {
        rtl.acceptance_radius = kToleranceRadius.apply(radius);
        edited = true;
      }
      sameLineIfFits("Yaw tolerance [deg]", 100.0f);
      ImGui::SetNextItemWidth(100.0f);
      double yawDeg = degreesShown(rtl.acceptance_yaw);
      if (numberField("Yaw tolerance [deg]", yawDeg, "%.3f", kScientific)) {
        // Edited in degrees. The previous radians and the degree limits go into the conversion
        // back.
        rtl.acceptance_yaw = radiansFromShownDegrees(rtl.acceptance_yaw, yawDeg, kYawToleranceDeg);
        edited = true;
      }
      sameLineIfFits("Hold Time [s]", 100.0f);
      ImGui::SetNextItemWidth(100.0f);
      double hold = rtl.hold_time;
      if (numberField("Hold Time [s]", hold, "%0.3f", kScientific)) {
        rtl.hold_time = kRtlHoldLimits.apply(hold);
        edited = true;
      }
      comboField("Trajectory strategy", &state.rtlStrategy, kStrategies, 1);
      tooltip("Select active trajectory strategy");
      // Each margin field has its own error timer, so a refused value in one does not show the
      // range beside the other.
      edited |= drawMarginField(rtl.clearance_margin, state.rtlMarginErrorTimer, kRtlMarginTooltip);
      edited |= drawReferenceFields(rtl);
    }
    ImGui::EndDisabled();
    ImGui::Unindent();
  }
  ImGui::PopID();
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
