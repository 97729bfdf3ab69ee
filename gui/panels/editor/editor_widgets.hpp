#pragma once

// Widget helpers shared by the editor's sections: the input flags they use and one call per kind
// of field of the editor's field tables. Each returns true when the widget reported an edit, after
// the edited value was brought within the field's limits.

#include <imgui.h>

#include <array>
#include <span>

#include "gui/imgui_compat.hpp"
#include "gui/number_fields.hpp"
#include "gui/panels/editor/editor_rules.hpp"

namespace aerovant::gui::editor {

inline constexpr const char* kWarningIcon = "\uF071";
inline constexpr const char* kSlidersIcon = "\uF1DE";
inline constexpr const char* kCloseIcon = "\uF00D";

inline constexpr ImGuiInputTextFlags kScientific = ImGuiInputTextFlags_CharsScientific;
// The wide flags; clearing on Escape and eliding on the left have no flag in this ImGui.
inline constexpr ImGuiInputTextFlags kWideFlags = ImGuiInputTextFlags_CharsScientific | ImGuiInputTextFlags_AllowTabInput;

inline ImGuiInputTextFlags flagsOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::Scientific:
      return kScientific;
    case FieldKind::Wide:
      return kWideFlags;
    default:
      return ImGuiInputTextFlags_None;
  }
}

// A field's width that leaves room for its label beside it, whole.
inline float widthBesideLabel(const char* label) {
  return -(ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().ItemInnerSpacing.x);
}

// Tooltip while the item just drawn is hovered.
inline void tooltip(const char* text) {
  if (text != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A double slider clamped to its limits.
inline bool sliderDouble(const char* label, double& value, const Limits& limits, const char* format) {
  return sliderNumber(label, value, limits.min, limits.max, format);
}

// One field of a table: a slider or an input field without step, limited on edit.
template <typename Record>
bool drawField(const DoubleField<Record>& field, Record& record) {
  bool edited = false;
  if (field.kind == FieldKind::Slider) {
    edited = sliderDouble(field.label, record.*field.member, field.limits, field.format);
  } else {
    double shown = record.*field.member;
    if (inputNumber(field.label, shown, field.format, flagsOf(field.kind))) {
      field.apply(record, shown);
      edited = true;
    }
  }
  tooltip(field.tooltip);
  return edited;
}

template <typename Record>
bool drawFields(std::span<const DoubleField<Record>> fields, Record& record) {
  bool edited = false;
  for (const auto& field : fields) edited |= drawField(field, record);
  return edited;
}

// A three-float input; true when edited.
inline bool inputFloat3(const char* label, std::array<float, 3>& shown, const char* format,
                        ImGuiInputTextFlags flags) {
  return inputNumbers(label, shown, format, flags);
}

// A three-float field whose stored value is computed from the whole typed triple (a direction is
// normalised from it). Were the field to show the stored value between the boxes a person types
// into, each box would be combined with the last box's transform instead of with what was typed.
// So from its first edit until the person activates another item, the field shows and keeps what
// was typed into it, whether the boxes are left by Tab, a click or Enter; `typed` gives what the
// field stands for and receives the typed triple whenever it changes: the caller stores its
// transform of it.
bool inputFloat3Typed(const char* label, std::array<float, 3>& typed, const char* format, ImGuiInputTextFlags flags);
// Whether the field holds a triple typed into it, asked after the field in the same frame: false
// once the person has moved on.
bool typingInto(const char* label);

// Three doubles in one row without step.
inline bool inputDouble3(const char* label, double* values, const char* format, ImGuiInputTextFlags flags) {
  std::array<double, 3> row{values[0], values[1], values[2]};
  if (!inputNumbers(label, row, format, flags)) return false;
  for (std::size_t i = 0; i < 3; ++i) values[i] = row[i];
  return true;
}

}  // namespace aerovant::gui::editor
