#include "gui/screen_layout.hpp"

#include <algorithm>
#include <cmath>

namespace aerovant::gui {

namespace {

// The columns' shares of the screen, and the room their rows need in base-font sizes (measured
// on the program's fonts: the overview's run buttons and speed row; the results' action row and the
// manager's mission actions).
constexpr float kRightColumnShare = 0.17f;
constexpr float kRightColumnRowEm = 16.8f;
constexpr float kResultsRowEm = 24.0f;
constexpr float kManagerRowEm = 28.0f;
constexpr float kOverviewTop = 0.33f;
// The overview's rows at the theme's spacing, with its waypoint table as tall as when closed up.
constexpr float kOverviewRoomyEm = 41.5f;
constexpr float kMinimapShare = 0.215f;
constexpr float kSensorWidthShare = 0.13f;
constexpr float kSensorMinimumWidth = 300.0f;
constexpr float kSensorTop = 0.32f;
constexpr float kSensorBottom = 0.68f;
constexpr float kReplayBarShare = 0.2f;
// The sensor status's own item spacing, its tags' and switches' height.
constexpr float kSensorSpacing = 9.0f;
constexpr float kSensorTagHeight = 30.0f;
// The replay bar's frame padding, progress bar, spacers and button width.
constexpr float kBarFramePaddingY = 6.0f;
constexpr float kBarProgressHeight = 40.0f;
constexpr float kBarSpacer = 12.0f;
// The minimap's legend: up to eight entries, each a text line and a gap, inside padding; the
// plot's own padding around it.
constexpr int kMinimapLegendEntries = 8;
constexpr float kLegendPadding = 5.0f;
constexpr float kLegendRowGap = 2.0f;
constexpr float kPlotPadding = 6.0f;
// The close button of a window, before the content scale.
constexpr float kCloseButtonWidth = 40.0f;

float whole(float v) { return std::round(v); }

ScreenRect wholeRect(float x, float y, float width, float height) {
  return {whole(x), whole(y), whole(std::max(width, 0.0f)), whole(std::max(height, 0.0f))};
}

ScreenRect between(float left, float top, float right, float bottom) {
  const float x = whole(left);
  const float y = whole(top);
  return {x, y, std::max(whole(right) - x, 0.0f), std::max(whole(bottom) - y, 0.0f)};
}

}  // namespace

float rightColumnMinimumWidth(const ScreenMetrics& m) {
  return kRightColumnRowEm * m.fontSize + 2.0f * m.windowPaddingX;
}

float sensorStatusMinimumHeight(const ScreenMetrics& m, bool compact) {
  // Two state lines and a separator; four cards of a title and a subtitle (or a tag, whichever is
  // taller) inside the window's padding, with the panel's spacing between them.
  const float padding = compact ? 0.5f * m.windowPaddingY : m.windowPaddingY;
  const float card = std::max(2.0f * m.fontSize + kSensorSpacing, kSensorTagHeight) + 2.0f * padding;
  return 2.0f * padding + 2.0f * (m.fontSize + kSensorSpacing) + (1.0f + kSensorSpacing) + 4.0f * card +
         3.0f * kSensorSpacing;
}

float replayBarRowsHeight(const ScreenMetrics& m) {
  // Close button, progress bar, transport row, speed row (buttons of the bar's frame padding) and
  // the time line, with the spacings between the first rows and the two spacers.
  const float button = m.fontSize + 2.0f * kBarFramePaddingY;
  return 2.0f * m.windowPaddingY + 3.0f * button + kBarProgressHeight + m.fontSize + 4.0f * m.itemSpacingY +
         2.0f * kBarSpacer;
}

ScreenLayout screenLayout(float w, float h, const ScreenMetrics& m, const ScreenShows& shows) {
  ScreenLayout layout;
  layout.screenWidth = w;
  layout.screenHeight = h;
  layout.metrics = m;
  const float gap = m.itemSpacingX;
  const float menuBar = m.frameHeight();

  // The right column: the overview below a third of the height, the minimap above it (tall enough
  // for its legend beside the map, never into the overview), the notifications over the minimap.
  const float column = whole(std::max(kRightColumnShare * w, rightColumnMinimumWidth(m)));
  const float columnX = w - column;
  layout.overview = wholeRect(columnX, kOverviewTop * h, column, h - whole(kOverviewTop * h));
  layout.overviewCompact = layout.overview.height < kOverviewRoomyEm * m.fontSize;
  const float legend = 2.0f * kLegendPadding + kMinimapLegendEntries * m.fontSize +
                       (kMinimapLegendEntries - 1) * kLegendRowGap + 2.0f * kPlotPadding;
  const float minimapHeight =
      std::min(std::max(kMinimapShare * h, legend), layout.overview.y - gap / 2.0f - menuBar);
  layout.minimap = wholeRect(columnX, menuBar, column, minimapHeight);
  layout.notifications = wholeRect(columnX + 0.01f * w, 0.05f * h, column - 0.02f * w, 0.0f);

  // The sensor status keeps its bottom above the camera's picture and grows upwards, not past the
  // camera-mode indicator below the menu bar; where even that is too short its paddings close up.
  const float sensorWidth = std::max(kSensorMinimumWidth, kSensorWidthShare * w);
  const float indicatorBottom = menuBar + m.fontSize + 2.0f * m.windowPaddingY + gap / 2.0f;
  layout.sensorStatusCompact = kSensorBottom * h - sensorStatusMinimumHeight(m, false) < indicatorBottom;
  const float sensorHeight =
      std::max((kSensorBottom - kSensorTop) * h, sensorStatusMinimumHeight(m, layout.sensorStatusCompact));
  const float sensorTop = std::max(kSensorBottom * h - sensorHeight, indicatorBottom);
  layout.sensorStatus = wholeRect(0.0f, sensorTop, sensorWidth, sensorHeight);

  // The replay bar keeps the bottom of the screen and grows upwards to hold its rows; it keeps
  // clear of the overview and, once grown beside it, of the sensor status.
  const float barHeight = std::max(kReplayBarShare * h, replayBarRowsHeight(m));
  const float barLeft = h - barHeight < layout.sensorStatus.bottom()
                            ? std::max(0.25f * w, layout.sensorStatus.right() + gap)
                            : 0.25f * w;
  layout.replayBar = between(barLeft, h - barHeight, std::min(0.75f * w, columnX - gap), h);

  // The free area: the middle three fifths of the width, as far as the columns that show leave
  // it; below the run badge (under the menu bar, centred); above the replay bar, or where the bar
  // would start.
  const float badgeBottom = menuBar + 2.0f * m.framePaddingY + 0.5f * m.fontSize + 4.0f;
  const float top = std::max(0.075f * h, badgeBottom + gap / 2.0f);
  const float bottom = (shows.replayBar ? layout.replayBar.y : (1.0f - kReplayBarShare) * h) - gap;
  const float left = std::max(0.2f * w, shows.sensorStatus ? layout.sensorStatus.right() + gap : 0.0f);
  layout.free = between(left, top, std::min(0.8f * w, columnX - gap), bottom);
  return layout;
}

ScreenRect ScreenLayout::place(ScreenWindow window) const {
  const ScreenMetrics& m = metrics;
  const float w = screenWidth;
  const float h = screenHeight;
  const float left = free.x;
  const float top = free.y;
  const float right = free.right();
  const float bottom = free.bottom();
  // Each step from an opener to what it opens: the right edge left of the opener's close button,
  // the bottom above its action row (a table row of buttons) and a gap.
  const float stepX = kCloseButtonWidth * m.contentScale + m.windowPaddingX + m.itemSpacingX;
  const float stepY = m.frameHeight() + m.windowPaddingY + m.itemSpacingY + m.itemSpacingX;
  // A place of its own in the middle of the screen, moved and cut into the free area.
  const auto inFree = [&](float x, float y, float width, float height) {
    width = std::min(width, free.width);
    height = std::min(height, free.height);
    return wholeRect(std::clamp(x, left, right - width), std::clamp(y, top, bottom - height), width, height);
  };
  // A window narrower than it may be reaches further left from its right edge.
  const auto atLeast = [](float l, float t, float r, float b, float width) {
    return between(std::max(0.0f, std::min(l, r - width)), t, r, b);
  };
  switch (window) {
    case ScreenWindow::Manager:
      // Its mission actions read whole, as the results' buttons do.
      return atLeast(left, top, right, bottom, kManagerRowEm * m.fontSize + 2.0f * m.windowPaddingX);
    case ScreenWindow::Results:
      // Its buttons read whole before any column is kept clear.
      return atLeast(left, top, right - stepX, bottom, kResultsRowEm * m.fontSize + 2.0f * m.windowPaddingX);
    case ScreenWindow::Editor:
      return between(left, top, right - stepX, bottom - stepY);
    case ScreenWindow::Plots:
      // The telemetry a step right of and below the plots: the one behind shows its title and
      // close button beside the one in front.
      return atLeast(left, top, right - 2.0f * stepX, bottom - stepY, 0.2f * w);
    case ScreenWindow::StateHistory:
      return atLeast(left + stepX, top + stepY, right - stepX, bottom - stepY, 0.2f * w);
    case ScreenWindow::ReplayBar:
      return replayBar;
    case ScreenWindow::Controls:
      return inFree(0.35f * w, 0.25f * h, 0.3f * w, 0.5f * h);
    case ScreenWindow::About:
      return inFree(0.3f * w, 0.25f * h, 0.4f * w, 0.5f * h);
    case ScreenWindow::SaveAsNew:
      return {(w - 400.0f) / 2.0f, (h - 300.0f) / 2.0f, 400.0f, 300.0f};
    case ScreenWindow::ConfirmOverwrite:
      return {(w - 400.0f) / 2.0f, (h - 400.0f) / 2.0f, 400.0f, 0.0f};
  }
  return {};
}

}  // namespace aerovant::gui
