// The replay bar, the loading window and the run-state badge. Not built yet: they draw nothing.

#include "gui/panels/sim_panels.hpp"

namespace aerovant::gui {

void SimPanels::drawLoadingOverlay() {}
void SimPanels::drawReplayBar() {}
void SimPanels::drawRunStateBadge() {}

}  // namespace aerovant::gui
