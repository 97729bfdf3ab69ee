#pragma once

// What ImGui 1.86 does with a frame's keys: whether it can take a key's press, and which of the
// presses a frame read it kept for itself, so that the window's key table acts only on the keys
// ImGui leaves.

#include <vector>

namespace aerovant::gui {

// Whether ImGui can take a press of the GLFW key in the frame about to begin. On Escape it closes
// the top popup, reading that popup's window: a menu of the bar switched to from another is opened
// a frame before it has a window, and Escape read then would crash ImGui. An arrow waits while the
// navigation is between two places (see imgui_keys.cpp), where ImGui would lose it or read it
// elsewhere than after a pause.
bool imguiCanTakePress(int key);

// Judges the key presses of one frame by what ImGui did with them in that frame.
class FrameKeyJudge {
 public:
  // Right after ImGui's new frame, which read the frame's keys: notes how ImGui took them. With
  // capture by focus switched off, a navigation cursor that a key has shown keeps its keys: ImGui is
  // told it wants the keyboard.
  void frameBegun();

  // After the frame's widgets, for a GLFW key whose press the frame read: whether the key table acts
  // on it. ImGui kept it when a field or a modal window had the keyboard, or the navigation cursor
  // showed, as the frame began; when it was an arrow that ImGui's navigation took (it moved or showed
  // the navigation cursor, opened, closed or left a menu, or scrolled the window); or when it was Tab
  // and moved the keyboard into a field (which takes it in the next frame).
  bool acts(int key) const;

  // Calls `act` with each of the frame's presses the key table acts on, in the order pressed.
  template <typename Act>
  void actOn(const std::vector<int>& framePresses, Act&& act) const {
    for (const int key : framePresses) {
      if (acts(key)) act(key);
    }
  }

 private:
  // The direction (ImGuiDir) ImGui's navigation moves in with an arrow this frame read, or none (-1).
  int navigationMove_ = -1;
  // Whether the navigation had an item to show its cursor on or move from, or scrolled its window.
  bool navigationHadItem_ = false;
  bool navigationScrolled_ = false;
};

}  // namespace aerovant::gui
