#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "config/context.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/scene_camera.hpp"
#include "gfx/theme.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/plot/plot.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;

// The visualizer on a working root with the build's fonts, its log captured.
class OnScreenVisualizer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::create_directories(root / "assets");
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts", root / "assets" / "fonts",
             fs::copy_options::recursive);
    context.emplace(root.path());
    log.emplace();
  }

  // Index of the first captured line starting with the text; -1 when none does.
  long lineStartingWith(const std::string& start) const {
    const auto lines = log->lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(start, 0) == 0) return static_cast<long>(i);
    }
    return -1;
  }

  testing::TempRoot root;
  std::optional<Context> context;
  std::optional<testing::LogCapture> log;
};

TEST_F(OnScreenVisualizer, ConstructionReportsOpenGlAndPreparesTheGuiContext) {
  {
    DroneVisualizer visualizer(*context);
    EXPECT_EQ(visualizer.name(), "DroneVisualizer");
    GUIContext& gui = visualizer.getGUIContext();
    EXPECT_EQ(gui.window, &visualizer.getWindow());
    ASSERT_NE(gui.camera, nullptr);
    EXPECT_EQ(gui.camera->getMode(), gfx::CameraMode::Orbit);
    EXPECT_TRUE(gui.startSimulation && gui.pauseSimulation && gui.resumeSimulation && gui.stopSimulation &&
                gui.resetSimulation);
    EXPECT_EQ(visualizer.getPanelManager().getGUIContext(), &gui);
    // The plot layer is ready, in the theme's plot colours.
    ASSERT_NE(plot::currentContext(), nullptr);
    const plot::Style& style = plot::getStyle();
    for (const auto& [slot, colour] : {std::pair{plot::Colour::FrameBg, gfx::kPlotTheme.frameBg},
                                       std::pair{plot::Colour::PlotBg, gfx::kPlotTheme.plotBg},
                                       std::pair{plot::Colour::PlotBorder, gfx::kPlotTheme.plotBorder}}) {
      EXPECT_EQ(style[slot].x, colour.x);
      EXPECT_EQ(style[slot].y, colour.y);
      EXPECT_EQ(style[slot].z, colour.z);
      EXPECT_EQ(style[slot].w, colour.w);
    }
    for (const char* line : {"info|[DroneVisualizer] OpenGL Version: ", "info|[DroneVisualizer] OpenGL Vendor: ",
                             "info|[DroneVisualizer] OpenGL Renderer: ",
                             "info|[DroneVisualizer] Drone Visualizer initialized successfully"}) {
      EXPECT_GE(lineStartingWith(line), 0) << line;
    }
    EXPECT_LT(lineStartingWith("info|[DroneVisualizer] OpenGL Version: "),
              lineStartingWith("info|[DroneVisualizer] OpenGL Renderer: "));
    EXPECT_EQ(lineStartingWith("error|"), -1);
  }
  EXPECT_GE(lineStartingWith("debug|[DroneVisualizer] Destroying service."), 0);
  EXPECT_GE(lineStartingWith("debug|[DroneVisualizer] Has been destroyed."), 0);
  // The window went down with it: no ImGui or plot context is left.
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
  EXPECT_EQ(plot::currentContext(), nullptr);
}

TEST_F(OnScreenVisualizer, ExitRequestEndsTheLoopAfterThatFrame) {
  DroneVisualizer visualizer(*context);
  int frames = 0;
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    if (++frames == 3) visualizer.getGUIContext().exitRequested = true;
  });
  visualizer.run();
  EXPECT_EQ(frames, 3);
  // Set-up created the menu and the utility panels.
  EXPECT_NE(visualizer.getPanelManager().getPanel(PanelId::MainMenu), nullptr);
  EXPECT_NE(visualizer.getPanelManager().getPanel(PanelId::Utility), nullptr);
  EXPECT_GE(lineStartingWith("debug|[DroneVisualizer] Visualizer shutting down"), 0);
  EXPECT_EQ(lineStartingWith("critical|"), -1);
}

TEST_F(OnScreenVisualizer, ShutdownFlagOfTheContextEndsTheLoopBeforeTheNextFrame) {
  DroneVisualizer visualizer(*context);
  int frames = 0;
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    ++frames;
    context->shutdownRequested = true;
  });
  visualizer.run();
  EXPECT_EQ(frames, 1);
}

TEST_F(OnScreenVisualizer, ClosedWindowEndsTheLoop) {
  DroneVisualizer visualizer(*context);
  int frames = 0;
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    if (++frames == 2) glfwSetWindowShouldClose(visualizer.getWindow().getHandle(), GLFW_TRUE);
  });
  visualizer.run();
  EXPECT_EQ(frames, 2);
}

TEST_F(OnScreenVisualizer, ExceptionInAFrameIsReportedAndTheShutDownStillRuns) {
  const struct {
    const char* name;
    std::function<void()> fail;
    std::string report;
  } cases[] = {
      {"standard", [] { throw std::runtime_error("panel failed"); },
       "critical|\x1b[31mException caught: panel failed\x1b[0m"},
      {"unknown", [] { throw 42; }, "critical|\x1b[31mUnknown exception caught:\x1b[0m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log->clear();
    {
      DroneVisualizer visualizer(*context);
      visualizer.getPanelManager().addPanel(PanelId::Dynamic, c.fail);
      visualizer.run();  // returns normally
    }
    const long trace = lineStartingWith("trace|Stacktrace: ");
    const long report = lineStartingWith(c.report);
    const long shutdown = lineStartingWith("debug|[DroneVisualizer] Visualizer shutting down");
    EXPECT_GE(trace, 0);
    EXPECT_GT(report, trace);
    EXPECT_GT(shutdown, report);
  }
}

TEST_F(OnScreenVisualizer, SceneKeysActOnPressOnlyAndScrollZooms) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  // The visualizer's own callbacks, as GLFW calls them from the event polling.
  const GLFWkeyfun key = glfwSetKeyCallback(handle, nullptr);
  glfwSetKeyCallback(handle, key);
  const GLFWscrollfun scroll = glfwSetScrollCallback(handle, nullptr);
  glfwSetScrollCallback(handle, scroll);
  ASSERT_NE(key, nullptr);
  ASSERT_NE(scroll, nullptr);

  const struct {
    int key;
    std::function<bool()> flag;
  } toggles[] = {
      {GLFW_KEY_1, [&] { return gui.showDroneAxes; }},
      {GLFW_KEY_2, [&] { return gui.showWorldAxes; }},
      {GLFW_KEY_3, [&] { return gui.animateCamera; }},
      {GLFW_KEY_T, [&] { return gui.waypointMode; }},
      {GLFW_KEY_TAB, [&] { return gui.camera->getMode() == gfx::CameraMode::Free; }},
  };
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.key);
    const bool before = t.flag();
    key(handle, t.key, 0, GLFW_PRESS, 0);
    EXPECT_NE(t.flag(), before);
    // Holding and releasing do nothing more.
    key(handle, t.key, 0, GLFW_REPEAT, 0);
    key(handle, t.key, 0, GLFW_RELEASE, 0);
    EXPECT_NE(t.flag(), before);
    key(handle, t.key, 0, GLFW_PRESS, 0);
    EXPECT_EQ(t.flag(), before);
  }
  // Unbound keys change nothing.
  key(handle, GLFW_KEY_Z, 0, GLFW_PRESS, 0);
  EXPECT_TRUE(gui.showDroneAxes && gui.showWorldAxes && !gui.animateCamera && !gui.waypointMode);

  const float distance = glm::length(gui.camera->getOrbitOffset());
  scroll(handle, 0.0, 1.0);
  EXPECT_NEAR(glm::length(gui.camera->getOrbitOffset()), distance - 1.0f, 1e-5f);
}

}  // namespace
}  // namespace aerovant::gui
