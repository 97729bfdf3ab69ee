/*
 * Copies the relay's per-frame buttons, wheel notches and pointer place into ImGui's IO, before
 * ImGui's new frame reads them.
 */
#include "gui/imgui_pointer.hpp"

namespace aerovant::gui {

void takeRelayedPointer(const KeyEventRelay& relay, ImGuiIO& io) {
  for (int button = 0; button < KeyEventRelay::kMouseButtons; ++button) {
    io.MouseDown[button] = relay.frameButtonDown(button);
  }
  // Notches add to whatever the backend already put in the wheel fields.
  for (const KeyEventRelay::Notch& notch : relay.frameWheel()) {
    io.MouseWheelH += static_cast<float>(notch.x);
    io.MouseWheel += static_cast<float>(notch.y);
  }
  const auto& place = relay.framePointer();
  // A pointer the backend marked invalid stays invalid, unless a button changed this frame.
  if (place && (ImGui::IsMousePosValid(&io.MousePos) || relay.frameChangesButtons())) {
    io.MousePos = ImVec2(static_cast<float>(place->x), static_cast<float>(place->y));
  }
}

}  // namespace aerovant::gui
