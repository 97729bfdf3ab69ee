#pragma once

#include <cstdint>

#include <imgui.h>

#include "gui/screen_layout.hpp"

namespace aerovant::gui {

struct GUIContext;

// The layout of the screen as it is now: its size, the fonts and the style, and the columns that
// show (the sensor status during a run or a replay, the overview unless hidden, the replay bar of
// a replay unless closed).
ScreenLayout currentScreenLayout(const GUIContext& context);

// Hands a window its place on the screen (screen_layout.hpp) before its Begin: as it appears, or
// only the first time it is shown for a window that keeps where the user puts it; and again
// whenever its place differs from the one it was last given (the screen's size changed, or a
// column showed or went), so that a window placed while the screen was tiny or huge does not keep
// a sliver or run off the screen, and none stays under a column that has come.
class ScreenPlacement {
 public:
  enum class FirstPlaced : std::uint8_t { Appearing, Once };

  explicit ScreenPlacement(ScreenWindow window, FirstPlaced first = FirstPlaced::Appearing)
      : window_(window), first_(first) {}

  // Before the window's Begin, in every frame it is drawn. A place without a height sets the
  // position only.
  void next(const GUIContext& context);

 private:
  ScreenWindow window_;
  FirstPlaced first_;
  bool placed_ = false;
  ScreenRect placedAt_;
};

// Inside a window that opens without taking the keyboard focus: as it appears, it goes in front of
// the other windows (the one whose button opened it among them), and the focus stays where it was.
void frontWhenAppearing();

}  // namespace aerovant::gui
