#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "core/node.hpp"
#include "gfx/picking.hpp"
#include "gfx/scene_camera.hpp"
#include "gfx/window.hpp"
#include "gui/frame_passes.hpp"
#include "gui/gui_context.hpp"
#include "gui/imgui_keys.hpp"
#include "gui/key_event_relay.hpp"
#include "gui/mission_commands.hpp"
#include "gui/panel_manager.hpp"
#include "gui/visualizer_host.hpp"
#include "session/replay_loader.hpp"
#include "session/visualizer_session.hpp"

struct GLFWwindow;

namespace aerovant {
class Context;
}

namespace aerovant::gfx {
class DroneRenderer;
class TextMeasurer;
}  // namespace aerovant::gfx

namespace aerovant::gui {

// The application object of GUI mode: owns the window, the scene camera, the GUI context and the
// panels, and drives them from one frame loop on the main thread until the window closes, File > Exit
// is chosen or the Context asks to shut down.
class DroneVisualizer : public Node {
 public:
  // Opens the window (exceptions::InitializationException when it cannot) and prepares the GUI.
  explicit DroneVisualizer(Context& context);
  ~DroneVisualizer() override;

  // Set-up and frame loop; what escapes them is logged with its stack trace, then the shut-down runs.
  // Returns normally (an exception of the shut-down itself is not caught).
  void run();

  GUIContext& getGUIContext() { return guiContext; }
  PanelManager& getPanelManager() { return panelManager; }
  gfx::Window& getWindow() { return window; }
  // The session shown now; null before set-up and after shut-down.
  session::VisualizerSession* getSession() const { return session.get(); }
  gfx::DroneRenderer* getRenderer() const { return renderer.get(); }
  // GUI-thread CPU time of each pass of the last whole frame.
  const FramePasses& getFramePasses() const { return lastFramePasses; }

  // Shader sources below the working root, each file falling back to the built-in program.
  static std::string readShaderFile(const std::string& path);
  std::string loadShaderSource(const std::filesystem::path& file, std::string_view fallback, std::string_view kind,
                               std::string_view tag) const;

 private:
  void setup();
  void createPanels();
  void createRenderer();
  void mainLoop();
  void frame();
  void shutdown();

  // Steps of a frame that read the session and the scene.
  void updateSession();
  void updateLiveSession();
  // Acts on the pending session request once the run state shows its effect.
  void settleSessionRequest();
  void settleReplayLoad();
  // A loaded replay takes the place of the current session.
  void switchToReplay();
  static bool runFolderExists(const RunMetadata& run);
  // Takes a run whose folder has gone out of the Context's and the GUI's run lists.
  void forgetRun(const std::filesystem::path& folder);
  static constexpr const char* kRunDroppedText = "It has been removed from the run list.";
  // RIGHT and LEFT: the session's speed one step faster or slower, within the simulator's range.
  void stepSpeed(float step);
  void updateScene();
  void updateWaypointCursor();
  void pickSceneObjects();
  void renderScene();
  // The ray from the eye through the frame's pointer.
  gfx::Ray cursorRay() const;

  // Pointer and keyboard input outside the GUI windows.
  void initKeySessionCallbacks();
  void initKeySceneCallbacks();
  void initKeyGeneralCallbacks();
  void initKeyFunctionalCallbacks();
  void handleMouseInput();
  void handleCameraKeys();
  static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
  // After a frame has been drawn: the key table acts on the presses the frame read that ImGui left.
  void actOnFrameKeys();
  static void charCallback(GLFWwindow* window, unsigned int codepoint);
  static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
  static void cursorPosCallback(GLFWwindow* window, double x, double y);
  static void cursorEnterCallback(GLFWwindow* window, int entered);
  static void scrollCallback(GLFWwindow* window, double xOffset, double yOffset);
  // The wheel's notches of the frame zoom the camera where ImGui does not take them.
  void zoomWithFrameWheel();
  static void windowPosCallback(GLFWwindow* window, int x, int y);

  // Commands of the GUI context.
  void PrepareGUIForSimStart();
  void pauseSimulation();
  void resumeSimulation();
  void stopSimulation();
  void resetSimulation();

  // Session lifecycle.
  void writeSummary();
  void resetSession(bool recreate);
  void resetStoppedSession();
  // Stores the new session, tells the GUI context, the scene and the session listeners.
  void installSession(std::unique_ptr<session::VisualizerSession> next);
  // A live run that is still going at shut-down: stopped, waited for, summarized and joined.
  void finishLiveRunAtShutdown();

  // Commands on missions, configurations and recorded runs (visualizer_commands.cpp).
  void installCatalogueCommands();
  Result<std::size_t> saveConfiguration(const std::string& name, const std::string& description,
                                        const std::string& fileName, bool overwrite);
  Result<void> loadReplay(const RunMetadata& run, std::uint64_t index);
  // The current session replaced by an idle live session on a copy of the configuration.
  void replaceWithLiveSession(const Config& configuration);

  // The window outlives every other member: its shut-down (ImGui and GLFW down) comes after them.
  struct OwnedWindow : gfx::Window {
    using gfx::Window::Window;
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    ~OwnedWindow() { shutdown(); }
  };

  // The plot layer's context, made right after the window with the plot colours of the theme, and
  // destroyed before the window's ImGui context.
  struct PlotLayer {
    PlotLayer();
    PlotLayer(const PlotLayer&) = delete;
    PlotLayer& operator=(const PlotLayer&) = delete;
    ~PlotLayer();
  };

  Context& appContext;
  OwnedWindow window;
  // The window's keys, characters, mouse buttons and pointer motions on their way to ImGui's backend.
  KeyEventRelay keyRelay;
  // Where GLFW last said the pointer moved to: a button's change came there.
  std::optional<KeyEventRelay::PointerPlace> pointerPlace;
  // The frame's one pointer place, as ImGui reads it, for the scene and the camera.
  KeyEventRelay::PointerPlace framePointer;
  // What ImGui did with the frame's keys, for the key table.
  FrameKeyJudge keyJudge;
  PlotLayer plotLayer;
  gfx::SceneCamera camera;
  GUIContext guiContext;
  PanelManager panelManager;
  // What the sessions need of the window; outlives every session.
  VisualizerHost sessionHost;
  session::ReplayLoader replayLoader;
  std::unique_ptr<session::VisualizerSession> session;
  bool summaryWritten = false;
  // Loading missions and ending replays; keeps the configuration the program started with.
  std::unique_ptr<MissionCommands> missionCommands;
  std::unique_ptr<gfx::DroneRenderer> renderer;
  std::unique_ptr<gfx::TextMeasurer> textMeasurer;
  std::unordered_map<int, std::function<void()>> keyCallbacks;
  float followTime = 0.0f;
  // What the scene draws in this frame, copied from the session under its data lock.
  session::TelemetrySnapshot sceneSnapshot;
  msg::MissionProgress sceneProgress;
  // Scene positions of the configured waypoints, refilled by each picking step.
  std::vector<glm::vec3> pickedWaypointPositions;
  FramePasses lastFramePasses;
};

}  // namespace aerovant::gui
