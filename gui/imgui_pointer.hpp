#pragma once

// The mouse buttons and the pointer as ImGui 1.86's frame reads them from the key relay.

#include <imgui.h>

#include "gui/key_event_relay.hpp"

namespace aerovant::gui {

// Between the backend's new frame and ImGui's: the buttons as the relay has handed them on, in place
// of those the backend read off the window, and the pointer where the relay's last pointer event was
// given while the frame takes a button's change or pointer events wait; otherwise the pointer stays
// where the backend read it, where it is now.
void takeRelayedPointer(const KeyEventRelay& relay, ImGuiIO& io);

}  // namespace aerovant::gui
