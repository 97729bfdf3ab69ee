#pragma once

// What ImGui 1.86 does with a frame's keys: whether it can take a key's press, and whether it kept
// a press for itself, so that the window's key table acts only on the keys ImGui leaves.

namespace aerovant::gui {

// Whether ImGui can take a press of the GLFW key in the frame about to begin. On Escape it closes
// the top popup, reading that popup's window: a menu of the bar switched to from another is opened
// a frame before it has a window, and Escape read then would crash ImGui.
bool imguiCanTakePress(int key);

// Called after a frame's widgets, for a GLFW key whose press that frame read: whether ImGui kept it
// for a widget that takes keys. It did when a field, a modal window or the navigation cursor had
// the keyboard as the frame began, or when the key was Tab and moved the keyboard into a field
// (which takes it in the next frame).
bool keyKeptByImGui(int key);

}  // namespace aerovant::gui
