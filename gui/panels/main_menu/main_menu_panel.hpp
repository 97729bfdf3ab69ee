#pragma once

#include <functional>
#include <optional>

#include "gui/panel.hpp"
#include "gui/panels/main_menu/session_view.hpp"

namespace aerovant::gui {

// The menu bar along the top of the window: File, View, Edit, Simulation, Help. It only changes
// flags of the GUI context and calls its command callbacks.
class MainMenuPanel : public Panel {
 public:
  using SessionViewSource = std::function<std::optional<SessionView>()>;

  // The session is read through the GUI context unless a source is given.
  explicit MainMenuPanel(GUIContext* context, SessionViewSource sessionView = {});

  void draw() override;

 private:
  void drawFileMenu();
  void drawViewMenu();
  void drawEditMenu();
  void drawSimulationMenu();
  void drawHelpMenu();

  SessionViewSource sessionView;
};

}  // namespace aerovant::gui
