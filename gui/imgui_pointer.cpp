#include "gui/imgui_pointer.hpp"

namespace aerovant::gui {

void takeRelayedPointer(const KeyEventRelay& relay, ImGuiIO& io) {
  for (int button = 0; button < KeyEventRelay::kMouseButtons; ++button) {
    io.MouseDown[button] = relay.frameButtonDown(button);
  }
  if (const auto& place = relay.framePointer()) {
    io.MousePos = ImVec2(static_cast<float>(place->x), static_cast<float>(place->y));
  }
}

}  // namespace aerovant::gui
