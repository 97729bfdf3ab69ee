#pragma once

// The mouse buttons and the pointer as ImGui 1.86's frame reads them from the key relay.

#include <imgui.h>

#include "gui/key_event_relay.hpp"

namespace aerovant::gui {

// Between the backend's new frame and ImGui's: the buttons as the relay has handed them on, in place
// of those the backend read off the window, the frame's notches of the wheel, and the pointer at the
// frame's one place, where the relay's last pointer event was given, in place of where it is now.
// Where the backend found no pointer (the window neither focused nor under it) ImGui keeps none,
// unless the frame takes a button's change, which came at its place.
void takeRelayedPointer(const KeyEventRelay& relay, ImGuiIO& io);

// After ImGui's new frame: calls `zoom` with the vertical offset of each notch of the wheel the frame
// read, in order, unless ImGui takes them where they were given (a window under the frame's pointer,
// a drag begun over one, an open pop-up).
template <typename Zoom>
void zoomWhereImGuiLeavesTheWheel(const KeyEventRelay& relay, Zoom&& zoom) {
  if (ImGui::GetIO().WantCaptureMouse) return;
  for (const KeyEventRelay::Notch& notch : relay.frameWheel()) zoom(notch.y);
}

}  // namespace aerovant::gui
