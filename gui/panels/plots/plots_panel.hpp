#pragma once

// The "Plots" window (tabs of time plots over the session's telemetry history) and the
// "Minimap" (the drone's surroundings from above). Follows the sessions through a session
// listener: the series table is rebuilt over each new session's history.

#include <vector>

#include "gui/panel.hpp"
#include "gui/screen_placement.hpp"
#include "gui/panels/plots/plot_series.hpp"
#include "gui/panels/plots/plot_tabs.hpp"

namespace aerovant::session {
class TelemetryHistory;
class VisualizerSession;
}  // namespace aerovant::session

namespace aerovant::gui {

class PlotsPanel : public Panel {
 public:
  explicit PlotsPanel(GUIContext* context);
  ~PlotsPanel() override = default;

  void draw() override;

  // The session listener: series over the new session's history.
  void onSessionChanged(session::VisualizerSession* newSession);
  void buildSeries();

  const std::vector<PlotSeries>& getSeries() const { return series; }
  const session::TelemetryHistory* getHistory() const { return history; }

 private:
  void drawPlotsWindow();
  void drawTabs();
  void drawTabPlots(PlotTab tab);
  void drawLoopPlots(std::size_t loop);
  void drawMinimap();
  void drawMinimapWaypoints();

  session::TelemetryHistory* history = nullptr;
  session::VisualizerSession* session = nullptr;
  std::vector<PlotSeries> series;
  float closeButtonWidth = 40.0f;
  ScreenPlacement plotsPlacement{ScreenWindow::Plots, ScreenPlacement::FirstPlaced::Once};
  // East and north of the waypoints for the minimap's markers, refilled every frame; sized to the
  // mission (room for the editor's 1000 waypoints from the start).
  std::vector<float> waypointEast;
  std::vector<float> waypointNorth;
};

}  // namespace aerovant::gui
