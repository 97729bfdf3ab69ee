#pragma once

// Buttons and menu entries that show a window. A press shows the window when it is closed (in front,
// with the keyboard focus), brings it to the front when it is open but another window lies over it, and closes it (an entry that
// toggles it) only when it is open in front: a press on a window hidden behind another never
// closes what the person cannot see.

#include <cstdint>

namespace aerovant::gui {

enum class WindowEntry : std::uint8_t {
  Toggles,  // closes the window when it is in front ("Plots", "Results", View > Plots)
  Shows,    // never closes it (File > Runs Menu, Help > About)
};

enum class WindowPress : std::uint8_t { Open, BringToFront, Close, Nothing };

WindowPress windowPress(WindowEntry entry, bool open, bool covered);

// A window's rectangle on the screen, from its top-left to its bottom-right corner.
struct ScreenArea {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
};

// Whether the two rectangles share some area; edges that only touch share none.
bool overlap(const ScreenArea& a, const ScreenArea& b);

// Whether the named window, shown in the last frame, lies under another window shown in front of
// it. Pop-ups, menus, tooltips and notifications do not count: they go away by themselves or stay
// in front of every window.
bool windowCovered(const char* window);

// The part of windowButton after the item: remembers the cover as the press began, acts on a press.
void windowItemDrawn(bool pressed, bool& open, const char* window, WindowEntry entry, bool coveredBefore);

// Draws a button or menu entry that shows the named window through `open`: `item` draws it and
// returns whether it was pressed, which this returns too. A press opens the window (focused in the
// first frame it is drawn), brings it to the front or closes it, by whether it lay under another window as the windows stood before the
// press began: the click that begins a press brings the button's own window forward.
template <typename Item>
bool windowButton(bool& open, const char* window, WindowEntry entry, Item&& item) {
  const bool coveredBefore = windowCovered(window);
  const bool pressed = item();
  windowItemDrawn(pressed, open, window, entry, coveredBefore);
  return pressed;
}

}  // namespace aerovant::gui
