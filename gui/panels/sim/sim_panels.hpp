#pragma once

// The panel that shows and steers the current session: the "Simulation Overview" with its status
// line, run controls, speed row and scene options; the start confirmation; the sensor status;
// the state search history; the live waypoint table and the mission results; the replay bar and
// overlays; and the mission and run manager.


#include <initializer_list>
#include <string_view>

#include <imgui.h>

#include "gui/panel.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/panels/replay_bar/replay_bar.hpp"
#include "gui/screen_placement.hpp"
#include "msg/mission_progress.hpp"
#include "session/session_run_state.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gfx {
class Window;
}

namespace aerovant::gui {

class SimPanels : public Panel {
 public:
  explicit SimPanels(GUIContext* context);
  ~SimPanels() override = default;

  void draw() override;

  void drawOverview();
  void drawStatusLine(bool details);
  void drawLiveRunActions();
  void drawReplayRunActions();
  void drawSpeedRow();
  void drawStartConfirmation();
  void drawSceneOptions();
  void drawSensorStatus();
  void drawStateSearchHistory();
  // The live waypoint table; true where it scrolls sideways.
  bool drawLiveWaypoints();
  void drawMissionComplete();
  void drawWaypointReview();
  // Mission and run manager.
  void drawManager();
  void drawSaveAsNewMission();
  void drawConfirmOverwrite();
  // Replay bar and screen overlays.
  void drawLoadingOverlay();
  void drawReplayBar();
  void drawRunStateBadge();

  session::VisualizerSession* getSession() const { return session; }

  // What the state search history shows; one record for the panel's life, reset by a session
  // listener for every new session.
  struct StateSearch {
    float searchTime = 0.0f;
    bool trackSimulationTime = true;
    bool taken = false;  // the copies below exist (first content frame on)
    session::TelemetrySnapshot searchSnapshot;
    session::SetpointSnapshot searchSetpoint;
    msg::MissionProgress searchProgress;
  };
  const StateSearch& getStateSearch() const { return stateSearch; }

 private:
  // The session, its replay flag and run state as the GUI context has them now. Called at the
  // start of the draw and after every callback that may replace the session.
  void refreshSession();
  ImFont* font(ImFont* gfx::Window::*member) const;
  float contentScale() const;
  bool requestPending() const;
  void resetSearch();
  void sampleSearch();
  void drawSearchColumns();
  void drawSensorCard(std::size_t card, bool switchesDisabled, float fontSize, float frameHeight, float dotAlpha,
                      const ImVec2& cardSize);

  session::VisualizerSession* session = nullptr;
  bool isReplay = false;
  session::SessionRunState runState = session::SessionRunState::Idle;
  float closeButtonWidth = 40.0f;
  float transportButtonWidth = 70.0f;

  // The "Mission & Run Manager" and its pop-ups; its "Active Run" tab draws this panel's pieces.
  MissionRunManager manager;
  ScreenPlacement resultsPlacement{ScreenWindow::Results, ScreenPlacement::FirstPlaced::Once};
  ScreenPlacement historyPlacement{ScreenWindow::StateHistory};
  ReplayBarState replayBar;
  float sensorPulseTime = 0.0f;
  // What the overview's rows below its waypoint table took when last drawn at the theme's spacing
  // and closed up, and its scene options in the last frame.
  std::array<float, 2> overviewBelowTable{};
  float sceneOptionsHeight = 0.0f;
  // What the overview's rows other than its waypoint table took when last drawn at the theme's
  // spacing (0 until then).
  float overviewRoomyRest = 0.0f;
  // Whether the overview's waypoint table scrolled sideways when last drawn.
  bool overviewTableSideways = true;
  // The least width of the live waypoint table that shows its columns up to "Status" whole beside
  // its vertical scroll bar, with the waypoints it held when last drawn.
  float liveWaypointsLeastWidth = 0.0f;
  // The least width of the status line's details that shows each of their ids on a line, as they
  // were last drawn.
  float statusDetailsLeastWidth = 0.0f;
  bool searchListenerAdded = false;
  StateSearch stateSearch;
};

// Stretch columns of a table row of buttons, each weighted by the widest label it holds, so that
// every label shows whole wherever the row is wide enough for all of them.
void setupButtonColumns(std::initializer_list<std::initializer_list<std::string_view>> columns);

// A filled rounded tag with its label centred, then a dummy item of its size.
void drawBadge(const char* label, const ImVec2& topLeft, const ImVec2& size, const ImVec4& colour);

}  // namespace aerovant::gui
