#include "gui/panels/editor/editor_widgets.hpp"

namespace aerovant::gui::editor {

namespace {

// What was typed into a field while one of its boxes is active, what the field stood for when it
// became active, and the frame it was last drawn.
struct TypedTriple {
  ImGuiID id = 0;
  int frame = 0;
  std::array<float, 3> values{};
  std::array<float, 3> given{};
};

// Only one item is active at a time, but in the frame a click moves from one field into another
// the field entered and the field left may both hold a triple.
std::array<TypedTriple, 2> typedTriples;

}  // namespace

bool inputFloat3Typed(const char* label, std::array<float, 3>& typed, const char* format, ImGuiInputTextFlags flags) {
  const ImGuiID id = ImGui::GetID(label);
  const int frame = ImGui::GetFrameCount();
  TypedTriple* held = nullptr;
  for (TypedTriple& triple : typedTriples) {
    // A field that was not drawn in the last frame is no longer being typed into.
    if (triple.id != 0 && triple.frame < frame - 1) triple.id = 0;
    if (triple.id == id) held = &triple;
  }
  const std::array<float, 3> given = held != nullptr ? held->given : typed;
  std::array<float, 3> values = held != nullptr ? held->values : typed;
  if (held == nullptr) {
    for (float& value : values) value = shownNumber(value, format);
  }
  const bool edited = ImGui::InputFloat3(label, values.data(), format, flags);
  if (ImGui::IsItemActive()) {
    if (held == nullptr) {
      held = &typedTriples[0];
      for (TypedTriple& triple : typedTriples) {
        if (triple.id == 0) held = &triple;
      }
      held->id = id;
      held->given = given;
    }
    held->values = values;
    held->frame = frame;
  } else if (held != nullptr) {
    held->id = 0;
  }
  if (edited) {
    // Boxes not typed into keep the values they stand for.
    for (std::size_t i = 0; i < 3; ++i) typed[i] = values[i] != shownNumber(given[i], format) ? values[i] : given[i];
  }
  return edited;
}

}  // namespace aerovant::gui::editor
