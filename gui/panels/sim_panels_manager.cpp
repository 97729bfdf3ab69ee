// The "Mission & Run Manager" window and its pop-ups. Not built yet: they draw nothing.

#include "gui/panels/sim_panels.hpp"

namespace aerovant::gui {

void SimPanels::drawManager() {}
void SimPanels::drawSaveAsNewMission() {}
void SimPanels::drawConfirmOverwrite() {}

}  // namespace aerovant::gui
