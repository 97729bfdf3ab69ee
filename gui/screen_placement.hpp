#pragma once

#include <cstdint>

#include <imgui.h>

#include "gui/screen_layout.hpp"

namespace aerovant::gui {

// Hands a window its place on the screen (screen_layout.hpp) before its Begin: as it appears, or
// only the first time it is shown for a window that keeps where the user puts it; and again
// whenever the screen's size differs from the one it was last placed for, so that a window placed
// while the screen was tiny or huge does not keep a sliver or run off the screen.
class ScreenPlacement {
 public:
  enum class FirstPlaced : std::uint8_t { Appearing, Once };

  explicit ScreenPlacement(ScreenWindow window, FirstPlaced first = FirstPlaced::Appearing)
      : window_(window), first_(first) {}

  // Before the window's Begin, in every frame it is drawn. A place without a height sets the
  // position only.
  void next();

 private:
  ScreenWindow window_;
  FirstPlaced first_;
  bool placed_ = false;
  ImVec2 placedFor_;
};

// Inside a window that opens without taking the keyboard focus: as it appears, it goes in front of
// the other windows (the one whose button opened it among them), and the focus stays where it was.
void frontWhenAppearing();

}  // namespace aerovant::gui
