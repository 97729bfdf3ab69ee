// The "Mission & Run Manager" window and its two pop-ups, drawn among the simulation panels' windows.

#include "gui/panels/sim/sim_panels.hpp"

namespace aerovant::gui {

void SimPanels::drawManager() { manager.drawManager(); }
void SimPanels::drawSaveAsNewMission() { manager.drawSaveAsNewMission(); }
void SimPanels::drawConfirmOverwrite() { manager.drawConfirmOverwrite(); }

}  // namespace aerovant::gui
