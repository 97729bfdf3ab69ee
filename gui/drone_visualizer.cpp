#include "gui/drone_visualizer.hpp"

#include <exception>
#include <string>

// clang-format off
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
// clang-format on
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/logging.hpp"
#include "core/stacktrace.hpp"
#include "gfx/theme.hpp"
#include "gui/plot/plot.hpp"
#include "gui/panels/main_menu_panel.hpp"
#include "gui/panels/utils_panels.hpp"

namespace aerovant::gui {

namespace {

std::string glText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

void logStacktrace(const stacktrace::Trace& trace) {
  // Rendering resolves symbols: only when the line is written.
  if (logging::traceEnabled()) {
    spdlog::trace("Stacktrace: {}", trace.toString());
  }
}

}  // namespace

DroneVisualizer::PlotLayer::PlotLayer() {
  plot::createContext();
  plot::Style& style = plot::getStyle();
  style[plot::Colour::FrameBg] = gfx::kPlotTheme.frameBg;
  style[plot::Colour::PlotBg] = gfx::kPlotTheme.plotBg;
  style[plot::Colour::PlotBorder] = gfx::kPlotTheme.plotBorder;
}

DroneVisualizer::PlotLayer::~PlotLayer() { plot::destroyContext(); }

DroneVisualizer::DroneVisualizer(Context& context)
    : Node(context, NodeType::DroneVisualizer),
      appContext(context),
      window(context, "Aerovant"),
      guiContext(context.getRuns(), context.getMissions()) {
  // A failure from here on takes the members down again, the window last.
  GLFWwindow* handle = window.getHandle();
  glfwSetWindowUserPointer(handle, this);
  glfwSetKeyCallback(handle, &DroneVisualizer::keyCallback);
  glfwSetScrollCallback(handle, &DroneVisualizer::scrollCallback);
  glfwSetWindowPosCallback(handle, &DroneVisualizer::windowPosCallback);

  spdlog::info("[{}] OpenGL Version: {}", name(), glText(GL_VERSION));
  spdlog::info("[{}] OpenGL Vendor: {}", name(), glText(GL_VENDOR));
  spdlog::info("[{}] OpenGL Renderer: {}", name(), glText(GL_RENDERER));
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    spdlog::error("[{}] OpenGL Error after context creation: {}", name(), static_cast<unsigned>(error));
  }

  guiContext.window = &window;
  guiContext.camera = &camera;
  guiContext.startSimulation = [this] { PrepareGUIForSimStart(); };
  guiContext.pauseSimulation = [this] { pauseSimulation(); };
  guiContext.resumeSimulation = [this] { resumeSimulation(); };
  guiContext.stopSimulation = [this] { stopSimulation(); };
  guiContext.resetSimulation = [this] { resetSimulation(); };

  panelManager.setGUIContext(&guiContext);

  initKeySessionCallbacks();
  initKeySceneCallbacks();
  initKeyGeneralCallbacks();
  initKeyFunctionalCallbacks();
  spdlog::info("[{}] Drone Visualizer initialized successfully", name());
}

DroneVisualizer::~DroneVisualizer() { spdlog::debug("[{}] Destroying service.", name()); }

void DroneVisualizer::run() {
  stacktrace::guardedCall(
      [this] {
        setup();
        mainLoop();
      },
      [](const stacktrace::Trace& trace, const std::exception& e) {
        logStacktrace(trace);
        spdlog::critical("{}Exception caught: {}{}", logging::kRed, e.what(), logging::kReset);
      },
      [](const stacktrace::Trace& trace) {
        logStacktrace(trace);
        spdlog::critical("{}Unknown exception caught:{}", logging::kRed, logging::kReset);
      });
  shutdown();
}

void DroneVisualizer::setup() {
  // The live session is built first (it registers its editor panel), then the panels, then the
  // renderer, which installs the scene reset; the GUI context learns of each.
  createPanels();
}

void DroneVisualizer::createPanels() {
  panelManager.createPanel<MainMenuPanel>();
  panelManager.createPanel<UtilsPanels>();
}

void DroneVisualizer::mainLoop() {
  while (window.isOpen() && !guiContext.exitRequested && !appContext.shutdownRequested.load()) {
    frame();
  }
}

void DroneVisualizer::frame() {
  window.clear();
  window.beginFrame();
  window.updateMetrics();

  updateSession();

  const ImGuiIO& io = ImGui::GetIO();
  if (!io.WantCaptureMouse) {
    handleMouseInput();
  }
  if (!io.WantCaptureKeyboard) {
    handleCameraKeys();
  }

  updateScene();

  if (!window.isMinimized()) {
    updateWaypointCursor();
    pickSceneObjects();
    renderScene();
    panelManager.drawAll();
  }

  window.endFrame();
}

void DroneVisualizer::shutdown() {
  spdlog::debug("[{}] Visualizer shutting down", name());
  // A live run still going is stopped here, summarized and joined before its session is destroyed.
}

// Steps of a frame that belong to the session and the scene. The visualizer holds no session yet
// (guiContext.session stays null), so they have nothing to act on.
void DroneVisualizer::updateSession() {}

void DroneVisualizer::updateScene() { followTime += ImGui::GetIO().DeltaTime; }

void DroneVisualizer::updateWaypointCursor() {}

void DroneVisualizer::pickSceneObjects() {}

void DroneVisualizer::renderScene() {}

// Run commands of the GUI context; each acts on the current session.
void DroneVisualizer::PrepareGUIForSimStart() {}

void DroneVisualizer::pauseSimulation() {}

void DroneVisualizer::resumeSimulation() {}

void DroneVisualizer::stopSimulation() {}

void DroneVisualizer::resetSimulation() {}

}  // namespace aerovant::gui
