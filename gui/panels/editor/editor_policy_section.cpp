// Mission policy and management section of the configuration editor: the flight manager's
// initialization requirements, policy rules and event rules.

#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui {

namespace {

// Rule nodes are framed, and ImGui does not open them automatically while its logging is active.
constexpr ImGuiTreeNodeFlags kRuleNodeFlags = ImGuiTreeNodeFlags_Framed | ImGuiTreeNodeFlags_NoAutoOpenOnLog;
constexpr float kRuleIndent = 8.0f;

// The flight-mode items, from the modes' own texts; landing and disarming are not offered.
const std::array<const char*, 3>& flightModeItems() {
  // Both arrays are function-local statics built once on the first call, so the pointers in
  // `items` keep pointing into `texts` for the rest of the program. The combo index and the mode
  // are cast directly into each other, so the order here must match these three modes' enum
  // values.
  static const std::array<std::string, 3> texts = {std::string(msg::toString(msg::FlightMode::Loiter)),
                                                   std::string(msg::toString(msg::FlightMode::WaypointFollow)),
                                                   std::string(msg::toString(msg::FlightMode::ReturnToHome))};
  static const std::array<const char*, 3> items = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str()};
  return items;
}

// "Change System Status" / "Change Flight Mode" with their combo boxes, and "Priority".
template <typename Rule>
bool drawRuleChanges(Rule& rule, bool withChanges) {
  bool edited = false;
  // When `withChanges` is false, the status and mode controls are hidden and the rule's stored
  // changes are left as they are. The priority is drawn in every case.
  if (withChanges) {
    // The checkbox mirrors whether the optional holds a value. Checking it stores a default
    // status, and unchecking it clears the optional.
    bool changeStatus = rule.system_status_change.has_value();
    if (ImGui::Checkbox("Change System Status", &changeStatus)) {
      if (changeStatus) {
        rule.system_status_change = editor::kStatusWhenChecked;
      } else {
        rule.system_status_change.reset();
      }
      edited = true;
    }
    if (rule.system_status_change) {
      editor::sameLineIfFits("System Status", ImGui::CalcItemWidth());
      // The combo index is cast straight to `msg::SystemStatus`, so the order of this list must
      // follow that enum's values.
      static constexpr const char* kStatuses[] = {"initializing", "active",    "degraded",
                                                  "failsafe",     "emergency", "shutdown"};
      int status = static_cast<int>(*rule.system_status_change);
      if (editor::comboField("System Status", &status, kStatuses, 6)) {
        rule.system_status_change = static_cast<msg::SystemStatus>(status);
        edited = true;
      }
    }
    // Same pattern as the status: checking stores a default mode, and unchecking clears it.
    bool changeMode = rule.flight_mode_change.has_value();
    if (ImGui::Checkbox("Change Flight Mode", &changeMode)) {
      if (changeMode) {
        rule.flight_mode_change = editor::kModeWhenChecked;
      } else {
        rule.flight_mode_change.reset();
      }
      edited = true;
    }
    if (rule.flight_mode_change) {
      editor::sameLineIfFits("Flight Mode", ImGui::CalcItemWidth());
      const auto& modes = flightModeItems();
      int mode = static_cast<int>(*rule.flight_mode_change);
      if (editor::comboField("Flight Mode", &mode, modes.data(), static_cast<int>(modes.size()))) {
        rule.flight_mode_change = static_cast<msg::FlightMode>(mode);
        edited = true;
      }
    }
  }
  // The priority is 64-bit, but the field edits only its low 32 bits as a U32. `withLow32` puts
  // the typed value back over the stored high bits, and `limitPriority` then caps the result. For
  // example, typing 5000 stores 1000.
  auto low = static_cast<std::uint32_t>(rule.priority);
  if (editor::scalarField("Priority", ImGuiDataType_U32, &low, "%d")) {
    rule.priority = editor::limitPriority(editor::withLow32(rule.priority, low));
    edited = true;
  }
  return edited;
}


// One collapsible list of rules: a tree node per rule with its own fields (drawn by `fields`), the
// status and mode changes, the priority and a remove button; then "Add New Rule" while the list
// has room. Returns whether anything was edited.
template <typename Rule, typename Lock, typename Fields, typename WithChanges>
bool drawRuleList(const char* header, const char* id, std::vector<Rule>& rules, bool addLocked,
                  std::optional<std::string> (*capacityRefusal)(std::size_t), Rule (*makeRule)(),
                  GUIContext& context, Lock ruleLocked, Fields fields, WithChanges withChanges) {
  // A collapsed header draws nothing and reports no edit.
  if (!ImGui::CollapsingHeader(header)) return false;
  bool edited = false;
  // Both lists use the same labels ("Rule N", "Remove Rule", "Add New Rule"), so the pushed id
  // keeps their widget ids apart.
  ImGui::PushID(id);
  ImGui::Indent(kRuleIndent);
  // `number` advances on every pass, but `i` advances only when the rule stays. If "Rule 2" is
  // removed at i = 1, the rule that was third moves into index 1 and is drawn in the same frame
  // under "Rule 3".
  std::size_t number = 1;
  for (std::size_t i = 0; i < rules.size(); ++number) {
    bool remove = false;
    // The formatted label is also the node's id, so a node's open state follows its position
    // number, not the rule object.
    if (ImGui::TreeNodeEx(fmt::format("Rule {}", number).c_str(), kRuleNodeFlags)) {
      Rule& rule = rules[i];
      ImGui::Indent(kRuleIndent);
      // The disabled block also covers "Remove Rule", so a locked rule cannot be removed either.
      ImGui::BeginDisabled(ruleLocked(rule));
      edited |= fields(rule);
      // The 150 px width applies to the change combos and the priority field. `drawRuleChanges`
      // reads it through `CalcItemWidth` to decide whether a combo fits on the checkbox's line.
      ImGui::PushItemWidth(150.0f);
      edited |= drawRuleChanges(rule, withChanges(rule));
      remove = ImGui::Button("Remove Rule");
      ImGui::PopItemWidth();
      ImGui::EndDisabled();
      ImGui::Unindent(kRuleIndent);
      ImGui::TreePop();
    }
    // The erase happens only after the node is closed, when the `rule` reference is no longer
    // used. Without it, the index is stepped.
    if (remove) {
      rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(i));
      edited = true;
    } else {
      ++i;
    }
  }
  ImGui::BeginDisabled(addLocked);
  // The capacity is checked on the click. A refusal becomes a notification, and the list stays
  // unchanged.
  if (ImGui::Button("Add New Rule")) {
    if (const std::optional<std::string> refusal = capacityRefusal(rules.size())) {
      pushNotification(context, *refusal);
    } else {
      rules.push_back(makeRule());
      edited = true;
    }
  }
  ImGui::EndDisabled();
  ImGui::Unindent(kRuleIndent);
  ImGui::PopID();
  return edited;
}

}  // namespace

void EditorPanel::drawPolicyRules() {
  using namespace editor;
  // This one lock disables the manager checkboxes, every policy rule, and both lists' add buttons.
  // Event rules can additionally be locked one by one.
  const bool lock = standardLock();
  FlightManagerParams& manager = config->flightManager();
  bool edited = false;

  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 0.0f, 1.0f));
  ImGui::TextWrapped("%s  This section contains experimental and untested operational modes", kWarningIcon);
  ImGui::PopStyleColor();
  ImGui::BeginDisabled(lock);
  edited |= ImGui::Checkbox("Gps Required for initialization", &manager.gps_required);
  edited |= ImGui::Checkbox("Magnetometer Required for initialization", &manager.mag_required);
  ImGui::EndDisabled();

  // A policy rule is locked only by the section's lock and always shows its status and mode
  // changes.
  edited |= drawRuleList(
      "Policy Rules", "PolicyRules", manager.rules, lock, policyRuleCapacityRefusal, newPolicyRule, *context,
      [lock](const PolicyRule&) { return lock; },
      [](PolicyRule& rule) {
        bool changed = false;
        static constexpr const char* kSubsystems[] = {"Gps",       "Imu",       "Mag",       "Battery",
                                                      "Actuator1", "Actuator2", "Actuator3", "Actuator4"};
        // A subsystem with no combo item becomes -1, so the combo shows no selection.
        // `subsystemOfItem` maps the chosen item back to the enum, skipping its gap.
        int subsystem = subsystemItem(rule.subsystem).value_or(-1);
        if (comboField("Subsystem", &subsystem, kSubsystems, 8, -1)) {
          rule.subsystem = subsystemOfItem(subsystem);
          changed = true;
        }
        static constexpr const char* kHealths[] = {"Degraded", "Failed"};
        // Only Degraded and Failed are offered; any other stored health shows as -1.
        int health = healthItem(rule.trigger).value_or(-1);
        if (comboField("Health Trigger", &health, kHealths, 2)) {
          rule.trigger = healthOfItem(health);
          changed = true;
        }
        return changed;
      },
      [](const PolicyRule&) { return true; });

  edited |= drawRuleList(
      "Event Rules", "EventRules", manager.event_rules, lock, eventRuleCapacityRefusal, newEventRule, *context,
      [this](const EventRule& rule) { return eventRuleLock(lockInputs(), rule.locked); },
      [](EventRule& rule) {
        bool changed = false;
        static constexpr const char* kMilestones[] = {"System Initialized", "Waypoints Completed", "Waypoint Timeout",
                                                      "Home Reached",       "Home Timeout",        "Land Reached"};
        // The index is cast directly to and from `msg::FlightMilestone`, so the labels must follow
        // that enum's order.
        int milestone = static_cast<int>(rule.trigger);
        if (comboField("Trigger Event", &milestone, kMilestones, 6)) {
          rule.trigger = static_cast<msg::FlightMilestone>(milestone);
          changed = true;
        }
        changed |= ImGui::Checkbox("Terminate Simulation", &rule.terminate_simulation);
        return changed;
      },
      [](const EventRule& rule) { return !rule.terminate_simulation; });
  // The modified state is updated only in frames where some control reported an edit.
  if (edited) config->updateModified();
}

}  // namespace aerovant::gui
