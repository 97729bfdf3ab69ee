#pragma once

#include <string>

#include "gui/panel.hpp"
#include "gui/screen_placement.hpp"

struct ImFont;

namespace aerovant::gui {

// The small windows of no subject area: notification toasts, the list of controls, the About window,
// the camera-mode indicator below the menu bar and the camera coordinates in the bottom-left corner.
class UtilsPanels : public Panel {
 public:
  static constexpr float kToastLifetimeS = 3.0f;
  static constexpr float kButtonHeight = 22.0f;
  static constexpr float kButtonWidth = 40.0f;

  explicit UtilsPanels(GUIContext* context);

  void draw() override;

 private:
  void drawNotifications();
  void drawControls();
  void drawAbout();
  void drawCameraModeIndicator();
  void drawTelemetryInfo();

  float contentScale() const;
  ImFont* bigFont() const;

  float buttonHeight = kButtonHeight;
  float buttonWidth = kButtonWidth;
  std::string openGlVersion;  // read from the driver the first time About is drawn
  // A toast's text with its line breaks; its storage is kept from frame to frame.
  std::string wrappedText;
  ScreenPlacement controlsPlacement{ScreenWindow::Controls};
};

}  // namespace aerovant::gui
