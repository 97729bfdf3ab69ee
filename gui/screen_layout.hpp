#pragma once

// Where every window the program places by the screen's size goes, in pixels of a screen of the
// given size: the columns at the edges and the windows placed between them.
//
// The columns: at the right, the minimap under the menu bar, the notifications over it and the
// Overview Panel below it (a sixth of the width, widened to what the overview's rows need on a
// narrow screen); at the left, the sensor status (at least 300 px wide, from 0.32 of the height
// down to 0.68, raised where that is too short for its four cards); at the bottom, the replay bar
// (a fifth of the height, raised to hold its rows). The windows placed between them (the manager,
// the results, the editor, the plots, the telemetry, the controls and About) lie in the scene's free
// area: right of the sensor status and above the replay bar while they show, left of the right
// column, below the run badge; the controls and the About window keep their own places, moved and
// cut into that area. A window opened from another stands above and to the left of it,
// so that the first one's close button (top right) and action row (bottom) stay in sight: the
// manager opens the results, the editor, the plots and the telemetry; the results open the plots
// and the telemetry, the telemetry a step right of and below the plots so that neither hides the
// other. Where the free area is narrower than the results' buttons, the results take the width of
// their buttons, reaching left over the sensor status, and the plots shrink first.

#include <cstdint>

namespace aerovant::gui {

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool operator==(const ScreenRect&) const = default;
};

// What the layout takes from the fonts and the style: the base font's size and the theme's
// paddings and spacings, in pixels.
struct ScreenMetrics {
  float fontSize = 14.0f;
  float contentScale = 1.0f;
  float windowPaddingX = 12.0f;
  float windowPaddingY = 12.0f;
  float framePaddingX = 8.0f;
  float framePaddingY = 6.0f;
  float itemSpacingX = 8.0f;
  float itemSpacingY = 6.0f;

  float frameHeight() const { return fontSize + 2.0f * framePaddingY; }
};

// The columns that show now.
struct ScreenShows {
  bool sensorStatus = false;
  bool overview = true;
  bool replayBar = false;
};

enum class ScreenWindow : std::uint8_t {
  Manager,           // "Mission & Run Manager"
  Results,           // "Mission Complete"
  Editor,            // the configuration editor
  Plots,             // "Plots"
  StateHistory,      // "State Search History"
  ReplayBar,         // "Replay Bar"
  Controls,          // "Controls Panel"
  About,             // "About", put back in its place every frame
  SaveAsNew,         // the "Save As New Mission" pop-up, centred
  ConfirmOverwrite,  // the "Confirm Overwrite" pop-up: its place; its height follows its content
};

struct ScreenLayout {
  ScreenRect overview;       // "Simulation Overview"
  ScreenRect minimap;        // "Minimap"
  ScreenRect notifications;  // the notifications' column: its left edge, width and top
  ScreenRect sensorStatus;   // "Sensor Status"
  ScreenRect replayBar;      // "Replay Bar"
  ScreenRect free;           // the scene's free area between the columns that show
  bool overviewCompact = false;      // the overview too short for its rows at the theme's spacing (as
                                     // reckoned before the overview has measured them)
  bool sensorStatusCompact = false;  // the sensor status likewise, at the theme's padding

  ScreenRect place(ScreenWindow window) const;

  // Kept to compute the windows' places from the free area.
  float screenWidth = 0.0f;
  float screenHeight = 0.0f;
  ScreenMetrics metrics;
};

ScreenLayout screenLayout(float screenWidth, float screenHeight, const ScreenMetrics& metrics,
                          const ScreenShows& shows);

// The narrowest the right column may be: what the overview's widest row (its run buttons, the
// speed row) needs with the window's padding.
float rightColumnMinimumWidth(const ScreenMetrics& metrics);
// The least height of the sensor status: its two state lines and four cards of two lines each, at
// the theme's padding or at half of it.
float sensorStatusMinimumHeight(const ScreenMetrics& metrics, bool compact);
// The height of the replay bar's rows: close button, progress bar, transport, speed and time.
float replayBarRowsHeight(const ScreenMetrics& metrics);

}  // namespace aerovant::gui
