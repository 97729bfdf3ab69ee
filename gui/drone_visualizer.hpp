#pragma once

#include <functional>
#include <unordered_map>

#include "core/node.hpp"
#include "gfx/scene_camera.hpp"
#include "gfx/window.hpp"
#include "gui/gui_context.hpp"
#include "gui/panel_manager.hpp"

struct GLFWwindow;

namespace aerovant {
class Context;
}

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

 private:
  void setup();
  void createPanels();
  void mainLoop();
  void frame();
  void shutdown();

  // Steps of a frame that read the session and the scene.
  void updateSession();
  void updateScene();
  void updateWaypointCursor();
  void pickSceneObjects();
  void renderScene();

  // Pointer and keyboard input outside the GUI windows.
  void initKeySessionCallbacks();
  void initKeySceneCallbacks();
  void initKeyGeneralCallbacks();
  void initKeyFunctionalCallbacks();
  void handleMouseInput();
  void handleCameraKeys();
  static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void scrollCallback(GLFWwindow* window, double xOffset, double yOffset);
  static void windowPosCallback(GLFWwindow* window, int x, int y);

  // Commands of the GUI context.
  void PrepareGUIForSimStart();
  void pauseSimulation();
  void resumeSimulation();
  void stopSimulation();
  void resetSimulation();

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
  PlotLayer plotLayer;
  gfx::SceneCamera camera;
  GUIContext guiContext;
  PanelManager panelManager;
  std::unordered_map<int, std::function<void()>> keyCallbacks;
  float followTime = 0.0f;
};

}  // namespace aerovant::gui
