#include "gui/panels/editor/editor_widgets.hpp"

#include <algorithm>
#include <cstdio>

namespace aerovant::gui::editor {

namespace {

// The least room a wrapped label is given beside its field, in font heights; with less, it goes
// above the field.
constexpr float kLeastWrapEm = 5.0f;

float labelWidth(const char* label, const char* end) { return ImGui::CalcTextSize(label, end).x; }

// The triple a person is typing into a field: held from the first edit of one of its boxes until
// the person moves on (activates another item or clicks anywhere but on the field), the field is
// not drawn for a frame, or what it stands for is changed by something else. Boxes are left by
// Tab, by a click or by Enter; only the first two move the activation straight into the next box,
// so a field cannot tell its end from a pause between boxes by whether a box is active.
struct TypedTriple {
  ImGuiID id = 0;
  int frame = 0;
  bool editedInFrame = false;
  std::array<float, 3> values{};
  std::array<float, 3> standsFor{};  // what the caller gave in that frame
};

// Only one field is typed into at a time.
TypedTriple typedTriple;

bool isBoxOf(const char* label, ImGuiID id) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (numberBoxId(label, i) == id) return true;
  }
  return false;
}

// Another item was activated since the field's boxes.
bool activatedElsewhere(const char* label) {
  const ImGuiID last = GImGui->LastActiveId;
  return last != 0 && !isBoxOf(label, last);
}

// A click where the pointer rested on none of the boxes: on another window or outside them all.
bool clickedElsewhere(const char* label) {
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !isBoxOf(label, GImGui->HoveredIdPreviousFrame);
}

}  // namespace

bool inputFloat3Typed(const char* label, std::array<float, 3>& typed, const char* format, ImGuiInputTextFlags flags) {
  FieldLabel fitted(label, kLeastTripleEm);
  // The field is known by the label it is given; its boxes by the label they are drawn with.
  const char* boxes = fitted.widget();
  const ImGuiID id = ImGui::GetID(label);
  const int frame = ImGui::GetFrameCount();
  TypedTriple& held = typedTriple;
  if (held.id == id) {
    const bool drawnLastFrame = held.frame >= frame - 1;
    // The caller stores its transform after an edit, so only a frame without one shows a change
    // made by something else.
    const bool changedElsewhere = !held.editedInFrame && held.standsFor != typed;
    if (!drawnLastFrame || changedElsewhere || activatedElsewhere(boxes)) held.id = 0;
  }
  const bool holding = held.id == id;
  std::array<float, 3> values = holding ? held.values : typed;
  // A box left by a click elsewhere applies its text in this frame still, to the held triple.
  const bool edited = inputNumbers(boxes, values, format, flags);
  if (edited) {
    held.id = id;
    held.values = values;
    typed = values;
  }
  if (held.id == id) {
    held.frame = frame;
    held.editedInFrame = edited;
    held.standsFor = typed;
    if (clickedElsewhere(boxes)) held.id = 0;
  }
  fitted.done();
  return edited;
}

bool typingInto(const char* label) { return typedTriple.id != 0 && typedTriple.id == ImGui::GetID(label); }

FieldLabel::FieldLabel(const char* label, float leastEm) : label_(label), labelEnd_(ImGui::FindRenderedTextEnd(label)) {
  std::snprintf(hidden_, sizeof hidden_, "##%s", label);
  if (labelEnd_ == label_) return;
  // A glyph may reach a pixel past its advance.
  const float text = labelWidth(label_, labelEnd_) + 1.0f;
  const ImGuiStyle& style = ImGui::GetStyle();
  const float room = ImGui::GetContentRegionAvail().x;
  const float asked = ImGui::CalcItemWidth();
  const float least = std::min(asked, leastEm * ImGui::GetFontSize());
  if (asked + style.ItemInnerSpacing.x + text <= room) return;
  const float narrowed = room - style.ItemInnerSpacing.x - text;
  if (narrowed >= least) {
    ImGui::SetNextItemWidth(narrowed);
    return;
  }
  ImGui::BeginGroup();
  wrapRoom_ = room - least - style.ItemInnerSpacing.x;
  if (wrapRoom_ >= kLeastWrapEm * ImGui::GetFontSize()) {
    place_ = Place::Wrapped;
    ImGui::SetNextItemWidth(least);
    return;
  }
  place_ = Place::Above;
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(label_, labelEnd_);
  ImGui::PopTextWrapPos();
  ImGui::SetNextItemWidth(std::min(asked, room));
}

void FieldLabel::done() {
  if (place_ == Place::Beside) return;
  if (place_ == Place::Wrapped) {
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrapRoom_);
    ImGui::TextUnformatted(label_, labelEnd_);
    ImGui::PopTextWrapPos();
  }
  ImGui::EndGroup();
}

bool sameLineIfFits(const char* label, float width) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float end = ImGui::GetItemRectMax().x + style.ItemSpacing.x + width + style.ItemInnerSpacing.x +
                    labelWidth(label, ImGui::FindRenderedTextEnd(label)) + 1.0f;
  if (end > ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) return false;
  ImGui::SameLine();
  return true;
}

bool comboField(const char* label, int* current, const char* const items[], int count, int popupItems) {
  FieldLabel fitted(label, kLeastBoxEm);
  const bool edited = ImGui::Combo(fitted.widget(), current, items, count, popupItems);
  fitted.done();
  return edited;
}

bool scalarField(const char* label, ImGuiDataType type, void* value, const char* format) {
  FieldLabel fitted(label, kLeastBoxEm);
  const bool edited = ImGui::InputScalar(fitted.widget(), type, value, nullptr, nullptr, format);
  fitted.done();
  return edited;
}

bool intField(const char* label, int* value, int step, int stepFast) {
  FieldLabel fitted(label, kLeastBoxEm);
  const bool edited = ImGui::InputInt(fitted.widget(), value, step, stepFast);
  fitted.done();
  return edited;
}

}  // namespace aerovant::gui::editor
