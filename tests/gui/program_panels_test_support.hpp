#pragma once

// The five panels the visualizer creates, and the host through which its sessions add the editor,
// on an ImGui context without OpenGL at a screen size of the test's choosing, over a working root
// of the test's own. The session is the test's: it installs one before createProgramPanels and
// takes it out of the GUI context before these members go.

#include <imgui.h>

#include <string>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gfx/scene_camera.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/panel_manager.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/panels/main_menu/main_menu_panel.hpp"
#include "gui/panels/mouse_event_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/panels/utils_panels.hpp"

namespace aerovant::editortest {

class ProgramPanels {
 public:
  ProgramPanels(const std::string& rootName, ImVec2 screen) : root{rootName} {
    ImGui::GetIO().DisplaySize = screen;
    gui::editorProgramState() = gui::EditorProgramState{};
    panels.setGUIContext(&context);
    context.camera = &camera;
  }

  // In the visualizer's order, once the session is in place.
  void createProgramPanels() {
    panels.createPanel<gui::MouseEventPanel>();
    panels.createPanel<gui::PlotsPanel>();
    panels.createPanel<gui::SimPanels>();
    panels.createPanel<gui::MainMenuPanel>();
    panels.createPanel<gui::UtilsPanels>();
  }

  void frames(int count = 1) { gui.imgui.frames(count, [this] { panels.drawAll(); }); }
  // A click through ImGui's input, and the windows left to settle.
  void click(ImVec2 at) {
    testing::click(gui.imgui, at, [this] { panels.drawAll(); });
    frames(2);
  }

  testing::GuiFrame gui;
  testing::PlotLayerScope plotLayer;
  testing::TempRoot root;
  Context workspace{root.path()};
  gui::GUIContext context{workspace.getRuns(), workspace.getMissions()};
  gui::PanelManager panels;
  EditorHost host{panels};
  gfx::SceneCamera camera;
};

}  // namespace aerovant::editortest
