#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/metadata.hpp"
#include "gui/cached_text.hpp"
#include "gui/panels/table_cells.hpp"
#include "gui/screen_placement.hpp"
#include "session/session_run_state.hpp"

struct ImFont;

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gui {

struct GUIContext;

// The "Mission & Run Manager" window with its "Missions", "Active Run" and "Run History" tabs, and
// the two pop-ups that saving goes through ("Save As New Mission", "Confirm Overwrite"), which the
// configuration editor raises too. Part of the simulation panels, which draw it every frame; it acts
// only through the GUI context's fields and commands and the current session's operations.
class MissionRunManager {
 public:
  static constexpr const char* kWindowName = "Mission & Run Manager";
  static constexpr const char* kSaveAsPopup = "Save As New Mission";
  static constexpr const char* kOverwritePopup = "Confirm Overwrite";
  static constexpr float kCloseButtonWidth = 40.0f;

  // Pieces of the "Active Run" tab that the simulation panel draws (its status line, run controls,
  // scene options and live waypoint table); a piece left empty draws nothing.
  struct ActiveRunParts {
    std::function<void(bool details)> statusLine;
    std::function<void()> liveRunActions;
    std::function<void()> replayRunActions;
    std::function<void()> sceneOptions;
    std::function<void()> liveWaypoints;
    // The least widths of the live waypoint table that shows its ids and statuses whole, and of the
    // status line's details that shows each id on a line.
    std::function<float()> liveWaypointsLeastWidth;
    std::function<float()> statusDetailsLeastWidth;
  };

  explicit MissionRunManager(GUIContext* context);

  // The window while it is shown, then the pop-ups while they are asked for.
  void draw();
  // The three parts of draw(), for a panel that draws them among its own windows. Each reads the
  // GUI context's session afresh.
  void drawManager();
  void drawSaveAsNewMission();
  void drawConfirmOverwrite();

  ActiveRunParts activeRunParts;

  // The mission shown in the details (starts at the loaded one) and the run shown in the run
  // details (starts at the newest run); indices into the GUI context's lists.
  std::optional<std::uint64_t> selectedMissionIndex;
  std::optional<std::uint64_t> selectedRunIndex;
  std::array<char, 128> missionSearchBuffer{};
  std::array<char, 128> runSearchBuffer{};

 private:
  void drawMissionTable();
  void drawMissionDetails(const MissionMetadata& mission);
  void drawMissionActions(const MissionMetadata& mission);
  void drawActiveRun();
  void drawRunHistory();
  void drawRunRow(const RunMetadata& run, std::size_t index);
  // The details of the selected run in a pane of that size and padding, and the least height that
  // shows their title line and the first two lines below it at a vertical padding.
  void drawRunDetails(const RunMetadata& run, ImVec2 size, ImVec2 padding);
  float runDetailsLeastHeight(const RunMetadata& run, float padding) const;
  // "Load Replay" for the selected run; true when pressed (a load was asked for).
  bool drawLoadReplay(const RunMetadata& run, const RunSummary& summary);
  // The tables' column widths from the headers and the values they hold, for a table that width.
  void fitMissionColumns(float tableWidth);
  void fitRunColumns(float tableWidth);

  // The session and its kind and state, taken from the GUI context.
  void readSession();
  void resetToLoadedConfiguration();
  ImFont* bigFont() const;
  ImFont* boldFont() const;
  ImFont* italicFont() const;

  // The mission and the run the details showed last, so that each selection stays on its entry
  // when an entry before it leaves the list (its file or folder gone), and goes when it leaves
  // itself.
  void followSelectedMission();
  void followSelectedRun();
  struct ShownEntry {
    std::uint64_t index = 0;
    std::filesystem::path path;
  };
  std::optional<ShownEntry> shownMission;
  std::optional<ShownEntry> shownRun;

  // Texts of the run table's rows (one per run, by index) and of the run details.
  struct RunRowTexts {
    CachedText<std::uint64_t> number;
    CachedText<std::int64_t> simTime;
  };
  std::vector<RunRowTexts> runRowTexts;
  FittedColumns<5> missionColumns;
  FittedColumns<7> runColumns;
  CachedText<std::string> missionIdLink;
  CachedText<std::int64_t> detailsSimTime;

  GUIContext* context;
  session::VisualizerSession* session = nullptr;
  bool isReplay = false;
  session::SessionRunState runState = session::SessionRunState::Idle;
  float closeButtonWidth = kCloseButtonWidth;
  ScreenPlacement managerPlacement{ScreenWindow::Manager};
  ScreenPlacement saveAsPlacement{ScreenWindow::SaveAsNew};
  ScreenPlacement overwritePlacement{ScreenWindow::ConfirmOverwrite};
  // Seconds the "Reset applied" note stays.
  float resetAppliedTimer = 0.0f;
  // What the Active Run tab's run details and run actions took when last drawn, padding included.
  float activeRunDetailsHeight = 0.0f;
  float activeRunActionsHeight = 0.0f;
};

}  // namespace aerovant::gui
