// The replay bar, the loading window and the run-state badge of the simulation panels.

#include "gui/panels/replay_bar/replay_bar.hpp"
#include "gui/panels/sim/sim_panels.hpp"

namespace aerovant::gui {

void SimPanels::drawLoadingOverlay() { gui::drawLoadingOverlay(*context); }
void SimPanels::drawReplayBar() { gui::drawReplayBar(*context, transportButtonWidth, replayBar); }
void SimPanels::drawRunStateBadge() { gui::drawRunStateBadge(*context); }

}  // namespace aerovant::gui
