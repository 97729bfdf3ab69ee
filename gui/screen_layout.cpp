#include "gui/screen_layout.hpp"

#include <cmath>

namespace aerovant::gui {

namespace {

// A rectangle given as fractions of the screen, in whole pixels (ImGui would floor a size).
ScreenRect ofScreen(float x, float y, float width, float height, float screenWidth, float screenHeight) {
  return {std::round(x * screenWidth), std::round(y * screenHeight), std::round(width * screenWidth),
          std::round(height * screenHeight)};
}

}  // namespace

ScreenRect screenPlace(ScreenWindow window, float w, float h) {
  // Each step from an opener to what it opens: the right edge 0.05 of the width to the left (more
  // than a close button and its padding at 1280 px) and the bottom 0.07 of the height up (an action
  // row, its padding and a gap at 720 px). The lowest bottom, 0.71, stays above the replay bar's top
  // once the bar has grown to hold its rows (0.72 of 720 px); the tops, 0.075, below the run badge.
  // The results open from the manager's Active Run tab, which has no row of its own at its foot
  // (its run controls are the overview's): they keep the manager's close button in sight and reach
  // as low. The editor opens from the Missions tab, above its row; it keeps its height of 0.6 and
  // starts just below the menu bar.
  switch (window) {
    case ScreenWindow::Manager:
      return ofScreen(0.20f, 0.075f, 0.60f, 0.635f, w, h);
    case ScreenWindow::Results:
      return ofScreen(0.20f, 0.075f, 0.55f, 0.635f, w, h);
    case ScreenWindow::Editor:
      return ofScreen(0.25f, 0.04f, 0.50f, 0.60f, w, h);
    case ScreenWindow::Plots:
      return ofScreen(0.15f, 0.075f, 0.55f, 0.565f, w, h);
    case ScreenWindow::StateHistory:
      return ofScreen(0.20f, 0.075f, 0.50f, 0.565f, w, h);
    case ScreenWindow::ReplayBar:
      return ofScreen(0.25f, 0.80f, 0.50f, 0.20f, w, h);
    case ScreenWindow::Controls:
      return ofScreen(0.35f, 0.25f, 0.30f, 0.50f, w, h);
    case ScreenWindow::SaveAsNew:
      return {(w - 400.0f) / 2.0f, (h - 300.0f) / 2.0f, 400.0f, 300.0f};
    case ScreenWindow::ConfirmOverwrite:
      return {(w - 400.0f) / 2.0f, (h - 400.0f) / 2.0f, 400.0f, 0.0f};
  }
  return {};
}

}  // namespace aerovant::gui
