#pragma once

// The one record of GUI state shared by the visualizer, the panels, the renderer and the sessions.
// GUI thread only; nothing here is locked. Fields are used directly, there are no accessors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/metadata.hpp"
#include "config/result.hpp"
#include "config/workspace_catalogue.hpp"
#include "msg/params/drone_parameters.hpp"

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gfx {
class Window;
class SceneCamera;
class DroneRenderer;
class TextMeasurer;
}  // namespace aerovant::gfx

namespace aerovant::gui {

// The session operation the frame loop waits to see completed.
enum class SessionRequest : std::uint8_t {
  None = 0,
  Start = 1,
  Pause = 2,
  Resume = 3,
  Stop = 4,
  Reset = 5,
  LoadReplay = 6,
};

// A message shown briefly to the user; age in seconds since it was pushed.
struct Notification {
  std::string text;
  float age = 0.0f;
};

// Tabs of the "Mission & Run Manager" window; kNoManagerTab forces none.
inline constexpr std::uint8_t kManagerTabMissions = 0;
inline constexpr std::uint8_t kManagerTabActiveRun = 1;
inline constexpr std::uint8_t kManagerTabRunHistory = 2;
inline constexpr std::uint8_t kNoManagerTab = 3;

struct GUIContext {
  using SaveConfigurationFn = std::function<Result<std::size_t>(std::string name, std::string description,
                                                                std::string filename, bool overwrite)>;
  using LoadReplayFn = std::function<Result<void>(const RunMetadata& run, std::uint64_t index)>;
  using LoadMissionFn =
      std::function<Result<session::VisualizerSession*>(const MissionMetadata& mission, std::uint64_t index)>;
  using EndReplayFn = std::function<session::VisualizerSession*()>;
  using CommandFn = std::function<void()>;
  using SessionListener = std::function<void(session::VisualizerSession*)>;
  using ResetSceneFn = std::function<void(const msg::DroneParameters&)>;

  // Takes over the Context's run list; copies its mission catalogue.
  GUIContext(std::vector<RunMetadata> runList, const MissionList& missionCatalogue);

  // Command callbacks, installed by the visualizer.
  SaveConfigurationFn saveConfiguration;
  LoadReplayFn loadReplay;
  LoadMissionFn loadMission;
  // Leaves a replay for a new live session, which it returns: on the loaded mission (as loadMission
  // does), or on a copy of the start-up configuration when no mission is loaded or it can no longer
  // be loaded (said in a notification).
  EndReplayFn endReplay;
  CommandFn startSimulation;
  CommandFn pauseSimulation;
  CommandFn resumeSimulation;
  CommandFn stopSimulation;
  CommandFn resetSimulation;

  std::vector<SessionListener> sessionListeners;
  ResetSceneFn resetScene;
  bool exitRequested = false;
  gfx::Window* window = nullptr;
  gfx::SceneCamera* camera = nullptr;
  bool animateCamera = false;
  gfx::DroneRenderer* renderer = nullptr;
  gfx::TextMeasurer* textMeasurer = nullptr;
  session::VisualizerSession* session = nullptr;
  SessionRequest sessionRequest = SessionRequest::None;
  std::uint8_t managerTab = kNoManagerTab;
  bool editorOpen = false;
  std::uint8_t editorSection = 0;
  bool cameraDragging = false;
  bool waypointMode = false;
  bool confirmWaypointOpen = false;
  bool confirmWaypointPending = true;
  bool showPlots = false;
  bool showMinimap = true;
  bool showStateHistory = false;
  bool showOverview = true;
  bool showControls = false;
  bool showAbout = false;
  bool showManager = false;
  bool startConfirmRequested = false;
  bool saveAsRequested = false;
  bool overwriteRequested = false;
  // Text buffers of the save dialog; each always holds a terminating zero.
  std::array<char, 128> missionNameBuffer{};
  std::array<char, 128> missionFilenameBuffer{};
  std::array<char, 512> missionDescriptionBuffer{};
  bool showResults = false;
  bool showReplayBar = true;
  bool displayEvents = true;
  bool showDroneAxes = true;
  bool showWorldAxes = true;
  bool showEstimate = true;
  bool showCovariance = true;
  bool showWind = true;
  glm::vec3 cursorPoint{0.0f, 0.0f, 0.0f};  // east-north-up metres
  double waypointYaw = 0.0;                 // degrees
  std::vector<Notification> notifications;
  std::vector<RunMetadata> runs;
  std::vector<MissionMetadata> missions;
  std::unordered_map<std::string, std::size_t> missionIndexById;
  std::optional<std::uint64_t> loadedMissionIndex;
  std::optional<std::uint64_t> replayRunIndex;
  std::optional<std::uint64_t> liveRunIndex;
};

// Appends a notification of age 0.
void pushNotification(GUIContext& context, std::string text);

// Fills missionIndexById from the missions list.
void indexMissionsById(GUIContext& context);

// Tells the GUI context, the scene (resetScene) and the session listeners, in the order of their
// registration, of the session just installed.
void announceSession(GUIContext& context, session::VisualizerSession* session);

}  // namespace aerovant::gui
