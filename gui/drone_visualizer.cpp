/*
 * Builds the GUI application and runs its frame loop. The constructor wires GLFW's callbacks to
 * this object and the GUI context's commands to its methods. run then creates the session, panels
 * and renderer, loops frame until an exit condition, and shuts down by finishing any live run and
 * dropping the session. Each frame feeds input through keyRelay into ImGui, steps the session and
 * scene, draws the scene and panels, presents, and only then acts on the keys ImGui left, timing
 * each pass into FramePasses.
 */
#include "gui/drone_visualizer.hpp"

#include <exception>
#include <string>

// clang-format off
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
// clang-format on
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/logging.hpp"
#include "core/stacktrace.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/text_measurer.hpp"
#include "gfx/theme.hpp"
#include "gui/imgui_keys.hpp"
#include "gui/imgui_pointer.hpp"
#include "gui/panels/main_menu/main_menu_panel.hpp"
#include "gui/panels/mouse_event_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/panels/utils_panels.hpp"
#include "gui/plot/plot.hpp"
#include "session/live_session.hpp"

namespace aerovant::gui {

namespace {

// A null from glGetString becomes an empty text.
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
      keyRelay([this](int key, int scancode, int action,
                      int mods) { ImGui_ImplGlfw_KeyCallback(window.getHandle(), key, scancode, action, mods); },
               [this](unsigned int codepoint) { ImGui_ImplGlfw_CharCallback(window.getHandle(), codepoint); },
               {}, [](int key) { return imguiCanTakePress(key); }),
      guiContext(context.getRuns(), context.getMissions()),
      sessionHost(panelManager, guiContext) {
  // A failure from here on takes the members down again, the window last.
  GLFWwindow* handle = window.getHandle();
  // The static callbacks find this object through the window's user pointer; setting them replaces
  // those ImGui's backend installed, so ImGui gets these events only through keyRelay.
  glfwSetWindowUserPointer(handle, this);
  glfwSetKeyCallback(handle, &DroneVisualizer::keyCallback);
  glfwSetCharCallback(handle, &DroneVisualizer::charCallback);
  glfwSetMouseButtonCallback(handle, &DroneVisualizer::mouseButtonCallback);
  glfwSetCursorPosCallback(handle, &DroneVisualizer::cursorPosCallback);
  glfwSetCursorEnterCallback(handle, &DroneVisualizer::cursorEnterCallback);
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
  installCatalogueCommands();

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
  // Shut-down runs after a caught exception too, so a live run is still finished and the session
  // released.
  shutdown();
}

void DroneVisualizer::setup() {
  // The live session is built first (it registers its editor panel), then the panels, then the
  // renderer, which installs the scene reset; the GUI context learns of each.
  installSession(std::make_unique<session::LiveSession>(appContext, sessionHost, &appContext.config));
  createPanels();
  createRenderer();
  guiContext.renderer = renderer.get();
  guiContext.textMeasurer = textMeasurer.get();
}

void DroneVisualizer::createPanels() {
  panelManager.createPanel<MouseEventPanel>();
  panelManager.createPanel<PlotsPanel>();
  panelManager.createPanel<SimPanels>();
  panelManager.createPanel<MainMenuPanel>();
  panelManager.createPanel<UtilsPanels>();
}

void DroneVisualizer::mainLoop() {
  // Checked once per frame: the window's close flag, File > Exit via guiContext, and the Context's
  // atomic shut-down request, which another thread may set.
  while (window.isOpen() && !guiContext.exitRequested && !appContext.shutdownRequested.load()) {
    frame();
  }
}

void DroneVisualizer::frame() {
  FramePasses passes;
  FramePassClock clock(passes);
  window.clear();
  // The relay opens its frame before beginFrame, whose callback hands the relayed pointer to
  // ImGui's IO between the backends' NewFrame and ImGui::NewFrame.
  keyRelay.nextFrame();
  window.beginFrame([this] { takeRelayedPointer(keyRelay, ImGui::GetIO()); });
  keyJudge.frameBegun();
  window.updateMetrics();
  // Before the window has been told of any motion, the pointer is where GLFW finds it.
  if (const auto& place = keyRelay.framePointer()) {
    framePointer = *place;
  } else {
    const auto [x, y] = window.getCursorPosition();
    framePointer = {x, y};
  }
  // Both the opening work here and endFrame below are lapped into the present pass.
  clock.lap(&FramePasses::present);

  updateSession();
  clock.lap(&FramePasses::session);

  const ImGuiIO& io = ImGui::GetIO();
  // A drag that began over the scene is followed to its release, wherever the pointer goes.
  if (!io.WantCaptureMouse || guiContext.cameraDragging) {
    handleMouseInput();
  }
  zoomWithFrameWheel();
  if (!io.WantCaptureKeyboard) {
    handleCameraKeys();
  }

  updateScene();

  // With a zero framebuffer, picking, drawing and panels are skipped, while the session and scene
  // still advance.
  if (!window.isMinimized()) {
    updateWaypointCursor();
    pickSceneObjects();
    renderScene();
    clock.lap(&FramePasses::scene);
    panelManager.drawAll();
    clock.lap(&FramePasses::panels);
  }

  window.endFrame();
  clock.lap(&FramePasses::present);
  // Keys are acted on after presenting, once keyJudge knows what ImGui did with them.
  actOnFrameKeys();
  // Copied only at the end, so getFramePasses always shows a whole frame.
  lastFramePasses = passes;
}

void DroneVisualizer::shutdown() {
  spdlog::debug("[{}] Visualizer shutting down", name());
  // A replay still loading stops at once rather than reading the rest of its run.
  replayLoader.cancel();
  // A replay is never finished here; a live session is finished when it is not Idle or has
  // started.
  if (session && !session->isReplay() &&
      (session->getRunState() != session::SessionRunState::Idle || session->hasStarted())) {
    finishLiveRunAtShutdown();
  }
  // The GUI context's pointer is cleared before the session is destroyed, so it never points at a
  // freed session.
  guiContext.session = nullptr;
  session.reset();
}

}  // namespace aerovant::gui
