#pragma once

// The configuration editor: one window in which the configuration copy of the shown session is
// edited section by section, then saved as a new mission, over the loaded one, or reset.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <imgui.h>

#include "gui/cached_text.hpp"
#include "gui/panel.hpp"
#include "gui/panels/editor/editor_rules.hpp"
#include "gui/panels/table_cells.hpp"
#include "gui/screen_placement.hpp"
#include "session/session_run_state.hpp"

namespace aerovant {
class Config;
struct PIDGains;
struct ImuNoiseParams;
struct GpsNoiseParams;
struct MagnetometerParams;
struct BarometerParams;
}  // namespace aerovant

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gui {

struct GUIContext;

// Number of entries of the section list; an `editorSection` at or above it selects none.
inline constexpr std::uint8_t kEditorSectionCount = 13;

// Values kept for the whole program, whatever session and editor are shown.
struct EditorProgramState {
  float resetAppliedTimer = 0.0f;
  editor::WaypointForm newWaypoint;
  int waypointStrategy = 0;
  int rtlStrategy = 0;
  float waypointMarginErrorTimer = 0.0f;
  float rtlMarginErrorTimer = 0.0f;
  int estimatorChoice = 0;
  // A gust direction being typed (the field's ImGui id) and the direction it had before, kept
  // while what is typed has none; the field whose refusal stays in sight for a while once the
  // person has moved on.
  ImGuiID gustDirectionTyped = 0;
  Eigen::Vector3d gustDirectionBefore = Eigen::Vector3d::UnitX();
  bool gustDirectionNone = false;
  ImGuiID gustDirectionRefused = 0;
  float gustDirectionRefusalTimer = 0.0f;
  // The editor window's place, which each session's editor draws in turn: a new one sees where the
  // last was placed, and places the window again where the screen's layout has changed since (a
  // replay ended, its bar gone).
  ScreenPlacement placement{ScreenWindow::Editor};
};
EditorProgramState& editorProgramState();

class EditorPanel : public Panel {
 public:
  EditorPanel(GUIContext* context, session::VisualizerSession* session);
  ~EditorPanel() override = default;

  void draw() override;

  // The section list: label and heading of entry `index`.
  static const char* sectionLabel(std::size_t index);
  static const char* sectionHeading(std::size_t index);

 private:
  void drawWindow();
  void drawSectionList(float availableHeight);
  void drawSectionBody(std::uint8_t section);
  void drawFoot();
  editor::LockInputs lockInputs() const;
  bool standardLock() const;

  void drawGeneral();
  void drawMonitor();
  void drawBattery();
  void drawControllerGains();
  bool drawPidGains(PIDGains& gains, bool lock);
  void drawRates();

  bool drawImuNoise(ImuNoiseParams& noise, bool* activated);
  bool drawGpsNoise(GpsNoiseParams& noise, bool* activated);
  bool drawMagnetometerParams(MagnetometerParams& params, bool* activated, bool withBias);
  bool drawBarometerParams(BarometerParams& params, bool* activated, bool reduced);
  void drawSensors();
  void drawEstimator();

  void drawDrone();
  void drawActuator();

  void drawWaypoints();
  void drawBehaviours();

  void drawPolicyRules();
  void drawWindRegions();

  // Moves the drone shown in the scene to the configuration's start position.
  void showDroneAtStart();

  session::VisualizerSession* session;
  Config* config;
  bool replayFlag;
  session::SessionRunState runState;
  float closeButtonWidth;
  // The height of the foot's rows when last drawn.
  float footHeight = 0.0f;
  // The waypoint table's rows, by index, and its columns' widths.
  std::vector<CachedText<editor::WaypointRowKey, editor::WaypointRowTexts>> waypointRows;
  FittedColumns<7> waypointColumns;
};

}  // namespace aerovant::gui
