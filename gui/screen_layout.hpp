#pragma once

// Where the windows that the program places by the screen's size go, in pixels of a screen of the
// given size. A window opened from another stands above and to the left of it, so that the first
// one's close button (top right) and action row (bottom) stay in sight: the manager opens the
// results, the editor, the plots and the telemetry; the results open the plots and the telemetry.
// All of them end above the replay bar, which keeps the bottom of the screen, start below the menu
// bar, the camera-mode indicator and the run badge, and stay left of the right-hand column of the
// minimap, the notifications and the overview.

#include <cstdint>

namespace aerovant::gui {

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
};

enum class ScreenWindow : std::uint8_t {
  Manager,           // "Mission & Run Manager"
  Results,           // "Mission Complete"
  Editor,            // the configuration editor
  Plots,             // "Plots"
  StateHistory,      // "State Search History"
  ReplayBar,         // "Replay Bar": grows upwards when its rows need more than its height
  Controls,          // "Controls Panel"
  SaveAsNew,         // the "Save As New Mission" pop-up, centred
  ConfirmOverwrite,  // the "Confirm Overwrite" pop-up: its place; its height follows its content
};

ScreenRect screenPlace(ScreenWindow window, float screenWidth, float screenHeight);

}  // namespace aerovant::gui
