#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui::editor {

namespace {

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
  const ImGuiID id = ImGui::GetID(label);
  const int frame = ImGui::GetFrameCount();
  TypedTriple& held = typedTriple;
  if (held.id == id) {
    const bool drawnLastFrame = held.frame >= frame - 1;
    // The caller stores its transform after an edit, so only a frame without one shows a change
    // made by something else.
    const bool changedElsewhere = !held.editedInFrame && held.standsFor != typed;
    if (!drawnLastFrame || changedElsewhere || activatedElsewhere(label)) held.id = 0;
  }
  const bool holding = held.id == id;
  std::array<float, 3> values = holding ? held.values : typed;
  // A box left by a click elsewhere applies its text in this frame still, to the held triple.
  const bool edited = inputNumbers(label, values, format, flags);
  if (edited) {
    held.id = id;
    held.values = values;
    typed = values;
  }
  if (held.id == id) {
    held.frame = frame;
    held.editedInFrame = edited;
    held.standsFor = typed;
    if (clickedElsewhere(label)) held.id = 0;
  }
  return edited;
}

bool typingInto(const char* label) { return typedTriple.id != 0 && typedTriple.id == ImGui::GetID(label); }

}  // namespace aerovant::gui::editor
