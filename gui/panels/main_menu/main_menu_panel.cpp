/*
 * Draws the menu bar along the top of the window, one menu after another. Each menu returns at
 * once when it is closed. Open menus toggle flags of the GUI context through pointers, open
 * windows through windowButton, or call the context's simulation commands. The Simulation menu's
 * entries come from simulationMenuEntries, which combines the session view read from `sessionView`
 * with the request still pending on the context.
 */
#include "gui/panels/main_menu/main_menu_panel.hpp"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <string>

#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/panels/main_menu/simulation_menu.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/window_button.hpp"
#include "gui/window_names.hpp"

namespace aerovant::gui {

MainMenuPanel::MainMenuPanel(GUIContext* context_, SessionViewSource sessionView_)
    : Panel(PanelId::MainMenu, context_), sessionView(std::move(sessionView_)) {
  if (!sessionView) {
    // The lambda reads `context->session` on each call, so a session replaced later is picked up.
    sessionView = [this] { return viewOfSession(context->session); };
  }
}

void MainMenuPanel::draw() {
  // EndMainMenuBar may only be called after BeginMainMenuBar returned true, so a closed bar
  // returns early. Each menu follows the same rule with BeginMenu and EndMenu.
  if (!ImGui::BeginMainMenuBar()) {
    return;
  }
  drawFileMenu();
  drawViewMenu();
  drawEditMenu();
  drawSimulationMenu();
  drawHelpMenu();
  ImGui::EndMainMenuBar();
}

void MainMenuPanel::drawFileMenu() {
  if (!ImGui::BeginMenu("File")) {
    return;
  }
  // All three entries open the same manager window. An entry that windowButton reports as chosen
  // also sets the tab that the window shows.
  const struct {
    const char* label;
    std::uint8_t tab;
  } managerEntries[] = {
      {"Mission Menu", kManagerTabMissions},
      {"Active Session Menu", kManagerTabActiveRun},
      {"Runs Menu", kManagerTabRunHistory},
  };
  for (const auto& entry : managerEntries) {
    if (windowButton(context->showManager, MissionRunManager::kWindowName, WindowEntry::Shows,
                     [&] { return ImGui::MenuItem(entry.label); })) {
      context->managerTab = entry.tab;
    }
  }
  ImGui::Separator();
  if (ImGui::MenuItem("Exit")) {
    // Exit only raises a flag, which other code acts on.
    context->exitRequested = true;
  }
  ImGui::EndMenu();
}

void MainMenuPanel::drawViewMenu() {
  if (!ImGui::BeginMenu("View")) {
    return;
  }
  // MenuItem with a bool pointer flips the context flag directly when the item is clicked.
  ImGui::MenuItem("Animate Camera", nullptr, &context->animateCamera);
  ImGui::MenuItem("World axes", nullptr, &context->showWorldAxes);
  ImGui::MenuItem("Drone axes (NED)", nullptr, &context->showDroneAxes);
  // Checked while the window is open.
  windowButton(context->showMinimap, windows::kMinimap, WindowEntry::Toggles, [&] {
    return ImGui::MenuItem(icons::withIcon(icons::kMap, "  Minimap").c_str(), nullptr, context->showMinimap);
  });
  windowButton(context->showPlots, windows::kPlots, WindowEntry::Toggles, [&] {
    return ImGui::MenuItem(icons::withIcon(icons::kChartLine, "  Plots").c_str(), nullptr, context->showPlots);
  });
  ImGui::EndMenu();
}

void MainMenuPanel::drawEditMenu() {
  if (!ImGui::BeginMenu("Edit")) {
    return;
  }
  windowButton(context->editorOpen, windows::kEditor, WindowEntry::Toggles, [&] {
    return ImGui::MenuItem(icons::withIcon(icons::kSliders, "  Simulation parameters").c_str(), nullptr,
                           context->editorOpen);
  });
  ImGui::EndMenu();
}

void MainMenuPanel::drawSimulationMenu() {
  if (!ImGui::BeginMenu("Simulation")) {
    return;
  }
  // The session is read on each frame that the menu is open, so the entries follow run state
  // changes right away.
  const std::optional<SessionView> session = sessionView();
  const SimulationMenuEntries entries = simulationMenuEntries(session, context->sessionRequest);
  for (const SimulationMenuEntry& entry : entries) {
    // A disabled MenuItem is drawn greyed out and never reports a click, so entries that are not
    // enabled fall through to `continue`.
    if (!ImGui::MenuItem(entry.label, nullptr, false, entry.enabled)) {
      continue;
    }
    switch (entry.command) {
      case SimulationCommand::Start:
        // With unsaved configuration changes, Start only asks for a confirmation instead of
        // starting. Without a session, it starts directly.
        if (session && session->configModified) {
          spdlog::debug("[{}] Displaying dirty confirmation to start mission.", name);
          context->startConfirmRequested = true;
        } else {
          spdlog::info("[{}] Start button pressed, starting simulation", name);
          context->startSimulation();
        }
        break;
      case SimulationCommand::Pause:
        context->pauseSimulation();
        break;
      case SimulationCommand::Resume:
        context->resumeSimulation();
        break;
      case SimulationCommand::Reset:
        context->resetSimulation();
        break;
    }
  }
  ImGui::EndMenu();
}

void MainMenuPanel::drawHelpMenu() {
  if (!ImGui::BeginMenu("Help")) {
    return;
  }
  windowButton(context->showAbout, windows::kAbout, WindowEntry::Shows,
               [] { return ImGui::MenuItem(icons::withIcon(icons::kInfo, "  About").c_str()); });
  windowButton(context->showControls, windows::kControls, WindowEntry::Shows,
               [] { return ImGui::MenuItem(icons::withIcon(icons::kGear, "  Controls").c_str()); });
  ImGui::EndMenu();
}

}  // namespace aerovant::gui
