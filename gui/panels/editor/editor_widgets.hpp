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

// The least width of a field of one box and of a row of three, in font heights: room for a
// number in each box.
inline constexpr float kLeastBoxEm = 7.0f;
inline constexpr float kLeastTripleEm = 15.0f;

// A field's label, read whole: beside the field at the width asked for (the item width in force)
// where both fit; else beside the field narrowed, down to its least width; else wrapped beside a
// field of its least width; and where even that leaves too little room, on its own line above the
// field. Made just before the field, once its width is set; the field is drawn with widget() as its
// label, then done() is called. A label that does not stand beside its field as ImGui draws it is
// drawn here, and the field and its label are then one item for the tooltip that may follow.
class FieldLabel {
 public:
  FieldLabel(const char* label, float leastEm);
  FieldLabel(const FieldLabel&) = delete;
  FieldLabel& operator=(const FieldLabel&) = delete;

  // The label for the field: the one given, or one that hides it (the same id is not kept).
  const char* widget() const { return place_ == Place::Beside ? label_ : hidden_; }
  void done();

 private:
  enum class Place { Beside, Wrapped, Above };
  const char* label_;
  const char* labelEnd_;
  Place place_ = Place::Beside;
  float wrapRoom_ = 0.0f;
  char hidden_[192];
};

// Whether the next field, `width` px with its label beside it, fits on the line of the item drawn
// last; if so the line is continued, else the field starts the next line.
bool sameLineIfFits(const char* label, float width);

// Tooltip while the item just drawn is hovered.
inline void tooltip(const char* text) {
  if (text != nullptr && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A double slider clamped to its limits.
inline bool sliderDouble(const char* label, double& value, const Limits& limits, const char* format) {
  FieldLabel fitted(label, kLeastBoxEm);
  const bool edited = sliderNumber(fitted.widget(), value, limits.min, limits.max, format);
  fitted.done();
  return edited;
}

// One number box without step buttons.
template <typename T>
bool numberField(const char* label, T& value, const char* format, ImGuiInputTextFlags flags) {
  FieldLabel fitted(label, kLeastBoxEm);
  const bool edited = inputNumber(fitted.widget(), value, format, flags);
  fitted.done();
  return edited;
}

// A combo box over `count` items.
bool comboField(const char* label, int* current, const char* const items[], int count, int popupItems = -1);

// ImGui's own input of one scalar (with its step buttons where it has them).
bool scalarField(const char* label, ImGuiDataType type, void* value, const char* format = nullptr);
bool intField(const char* label, int* value, int step, int stepFast);

// One field of a table: a slider or an input field without step, limited on edit.
template <typename Record>
bool drawField(const DoubleField<Record>& field, Record& record) {
  bool edited = false;
  FieldLabel fitted(field.label, kLeastBoxEm);
  if (field.kind == FieldKind::Slider) {
    edited = sliderNumber(fitted.widget(), record.*field.member, field.limits.min, field.limits.max, field.format);
  } else {
    double shown = record.*field.member;
    if (inputNumber(fitted.widget(), shown, field.format, flagsOf(field.kind))) {
      field.apply(record, shown);
      edited = true;
    }
  }
  fitted.done();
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
  FieldLabel fitted(label, kLeastTripleEm);
  const bool edited = inputNumbers(fitted.widget(), shown, format, flags);
  fitted.done();
  return edited;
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
  FieldLabel fitted(label, kLeastTripleEm);
  const bool edited = inputNumbers(fitted.widget(), row, format, flags);
  fitted.done();
  if (!edited) return false;
  for (std::size_t i = 0; i < 3; ++i) values[i] = row[i];
  return true;
}

}  // namespace aerovant::gui::editor
