#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "config/context.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/scene_camera.hpp"
#include "gfx/theme.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/plot/plot.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;

// The visualizer on a working root with the build's fonts, its log captured.
class OnScreenVisualizer : public testing::VisualizerOnRootTest {
 protected:
  void SetUp() override {
    VisualizerOnRootTest::SetUp();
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
  const GLFWkeyfun key = testing::windowCallback(handle, glfwSetKeyCallback);
  const GLFWscrollfun scroll = testing::windowCallback(handle, glfwSetScrollCallback);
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
  // The scene has the keyboard: no panel has the focus.
  testing::FrameScript::Steps steps{{"the scene has the keyboard", [] {
                                       ImGui::FocusWindow(nullptr);
                                       return true;
                                     }}};
  // A key acts once the frame that read its press has been drawn: each check comes frames later.
  constexpr int kFrames = 4;
  for (const auto& t : toggles) {
    auto before = std::make_shared<bool>();
    const std::string name = "key " + std::to_string(t.key);
    testing::append(
        steps,
        {{name + " pressed",
          [&, before] {
            *before = t.flag();
            key(handle, t.key, 0, GLFW_PRESS, 0);
            return true;
          }},
         {name + " toggles, held and released",
          testing::afterFrames(kFrames,
                               [&, before] {
                                 EXPECT_NE(t.flag(), *before) << name;
                                 // Holding and releasing do nothing more.
                                 key(handle, t.key, 0, GLFW_REPEAT, 0);
                                 key(handle, t.key, 0, GLFW_RELEASE, 0);
                               })},
         {name + " pressed again",
          testing::afterFrames(kFrames,
                               [&, before] {
                                 EXPECT_NE(t.flag(), *before) << name << " after its repeat and release";
                                 key(handle, t.key, 0, GLFW_PRESS, 0);
                                 key(handle, t.key, 0, GLFW_RELEASE, 0);
                               })},
         {name + " back", testing::afterFrames(kFrames, [&, before] { EXPECT_EQ(t.flag(), *before) << name; })}});
  }
  // Unbound keys change nothing.
  steps.push_back({"an unbound key", [&] {
                     key(handle, GLFW_KEY_Z, 0, GLFW_PRESS, 0);
                     key(handle, GLFW_KEY_Z, 0, GLFW_RELEASE, 0);
                     return true;
                   }});
  steps.push_back({"nothing changed", testing::afterFrames(kFrames, [&] {
                     EXPECT_TRUE(gui.showDroneAxes && gui.showWorldAxes && !gui.animateCamera && !gui.waypointMode);
                     EXPECT_EQ(gui.camera->getMode(), gfx::CameraMode::Orbit);
                   })});
  // The wheel zooms with the pointer over the scene.
  testing::ScreenPointer pointer(visualizer);
  steps.push_back({"the pointer rests over the scene", [&] {
                     const ImVec2 middle(ImGui::GetIO().DisplaySize.x / 2.0f, ImGui::GetIO().DisplaySize.y / 2.0f);
                     pointer.moveTo(middle.x, middle.y);
                     return testing::pointerAt(middle) && !ImGui::GetIO().WantCaptureMouse;
                   }});
  float distance = 0.0f;
  steps.push_back({"a notch of the wheel", [&] {
                     distance = glm::length(gui.camera->getOrbitOffset());
                     scroll(handle, 0.0, 1.0);
                     return true;
                   }});
  // The frame that reads the notch zooms.
  steps.push_back({"the wheel zooms", testing::afterFrames(2, [&] {
                     EXPECT_NEAR(glm::length(gui.camera->getOrbitOffset()), distance - 1.0f, 1e-5f);
                   })});
  testing::FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

// Every reader of the pointer in a frame reads the one place the window's events put it at, never
// where the pointer has gone since they were polled: a drag of a scroll bar ends where it was
// released, a notch of the wheel scrolls the window it was given over and the camera zooms only for
// a notch no window takes, the camera's middle-button drag turns by the motions given, and a click in
// waypoint mode places the cursor under the click. The pointer is put elsewhere between the steps
// with no motion told to the window, as a person's hand moves on while a slow frame is drawn and
// before the window polls its events; the events follow in a later poll.
TEST_F(OnScreenVisualizer, EveryReaderOfThePointerReadsTheFramesOnePlace) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  gfx::SceneCamera& camera = *gui.camera;
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  const GLFWmousebuttonfun button = testing::windowCallback(handle, glfwSetMouseButtonCallback);
  const GLFWscrollfun scroll = testing::windowCallback(handle, glfwSetScrollCallback);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(scroll, nullptr);
  testing::ScreenPointer pointer(visualizer);
  const auto movedUnpolled = [&](ImVec2 p) { glfwSetCursorPos(handle, p.x, p.y); };
  const auto give = [&](int which, int action) { button(handle, which, action, 0); };

  // A list longer than its window, clear of the program's windows, and its scroll as drawn.
  struct Probe {
    ImRect bar;
    ImVec2 rows;
    float scroll = 0.0f;
    std::vector<float> drawn;
  } probe;
  const auto drawProbe = [&] {
    ImGui::SetNextWindowPos(ImVec2(200.0f, 150.0f));
    ImGui::SetNextWindowSize(ImVec2(260.0f, 180.0f));
    ImGui::Begin("Scroll Probe", nullptr,
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings);
    for (int row = 0; row < 60; ++row) ImGui::Text("Row %d", row);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->ScrollbarY) probe.bar = ImGui::GetWindowScrollbarRect(window, ImGuiAxis_Y);
    probe.rows = ImVec2(window->Pos.x + 60.0f, window->Pos.y + 90.0f);
    probe.scroll = ImGui::GetScrollY();
    probe.drawn.push_back(probe.scroll);
    ImGui::End();
  };
  // Places over the scene, set once the window has its size.
  ImVec2 scene;
  ImVec2 elsewhere;
  ImVec2 ground;
  const auto overScene = [&](ImVec2 p) {
    pointer.moveTo(p.x, p.y);
    return testing::pointerAt(p) && !ImGui::GetIO().WantCaptureMouse;
  };

  ImVec2 grab;
  ImVec2 middle;
  float released = 0.0f;
  float distance = 0.0f;
  float scrolled = 0.0f;
  glm::vec3 beforeDrag{};
  glm::vec3 turned{};
  glm::vec3 clicked{};
  testing::FrameScript::Steps steps{
      {"the list is drawn and the pointer rests over the scene",
       [&] {
         // Whole pixels, as the display's pointer has them.
         const auto at = [](float x, float y) {
           const ImVec2 display = ImGui::GetIO().DisplaySize;
           return ImVec2(std::floor(display.x * x), std::floor(display.y * y));
         };
         scene = at(0.5f, 0.5f);
         elsewhere = at(0.6f, 0.3f);
         ground = at(0.4f, 0.7f);
         return probe.bar.GetHeight() > 0.0f && overScene(scene);
       }},
      // A drag of the list's scroll bar, released at the bar's middle.
      {"the pointer on the scroll bar's grab",
       [&] {
         grab = ImVec2(std::floor(probe.bar.GetCenter().x), std::floor(probe.bar.Min.y + 4.0f));
         middle = ImVec2(grab.x, std::floor(probe.bar.GetCenter().y));
         pointer.moveTo(grab.x, grab.y);
         return true;
       }},
      {"a press on the grab",
       [&] {
         if (!testing::pointerAt(grab)) return false;
         give(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
         return true;
       }},
      {"dragged to the bar's middle",
       [&] {
         if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) return false;
         pointer.moveTo(middle.x, middle.y);
         return true;
       }},
      {"the list follows",
       [&] {
         if (!testing::pointerAt(middle) || probe.scroll <= 0.0f) return false;
         released = probe.scroll;
         probe.drawn.clear();
         return true;
       }},
      {"released there, the pointer gone on to the scene before the window polls",
       [&] {
         movedUnpolled(scene);
         return true;
       }},
      {"three frames later the window polls the release and the motion",
       testing::afterFrames(3,
                            [&] {
                              give(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
                              testing::movePointer(handle, scene.x, scene.y);
                            })},
      {"the list stays where it was released",
       testing::afterFrames(3,
                            [&] {
                              EXPECT_FALSE(ImGui::IsMouseDown(ImGuiMouseButton_Left));
                              EXPECT_EQ(probe.scroll, released);
                              for (const float drawn : probe.drawn) EXPECT_EQ(drawn, released);
                            })},
      // The wheel.
      {"the pointer back over the scene",
       [&] {
         if (!overScene(scene)) return false;
         distance = glm::length(camera.getOrbitOffset());
         return true;
       }},
      {"a notch as the pointer arrives over the list",
       [&] {
         scrolled = probe.scroll;
         pointer.moveTo(probe.rows.x, probe.rows.y);
         scroll(handle, 0.0, 1.0);
         return true;
       }},
      {"the list scrolls, the camera does not zoom",
       testing::afterFrames(3,
                            [&] {
                              EXPECT_LT(probe.scroll, scrolled);
                              EXPECT_EQ(glm::length(camera.getOrbitOffset()), distance);
                            })},
      {"a notch over the list, the pointer gone on to the scene before the window polls",
       [&] {
         scrolled = probe.scroll;
         scroll(handle, 0.0, -1.0);
         movedUnpolled(scene);
         return true;
       }},
      {"three frames later the window polls the motion",
       testing::afterFrames(3, [&] { testing::movePointer(handle, scene.x, scene.y); })},
      {"the list scrolls, the camera does not zoom",
       testing::afterFrames(3,
                            [&] {
                              EXPECT_GT(probe.scroll, scrolled);
                              EXPECT_EQ(glm::length(camera.getOrbitOffset()), distance);
                            })},
      // The camera's middle-button drag.
      {"the pointer rests over the scene", [&] { return overScene(scene); }},
      {"a press of the middle button",
       [&] {
         beforeDrag = camera.getOrbitOffset();
         give(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
         return true;
       }},
      {"the drag begins",
       [&] {
         if (!gui.cameraDragging) return false;
         pointer.moveTo(scene.x + 40.0f, scene.y + 10.0f);
         return true;
       }},
      {"the camera turns with the motion",
       [&] {
         if (!testing::pointerAt(ImVec2(scene.x + 40.0f, scene.y + 10.0f))) return false;
         turned = camera.getOrbitOffset();
         EXPECT_GT(glm::length(turned - beforeDrag), 0.1f);
         movedUnpolled(elsewhere);
         return true;
       }},
      {"three frames later the window polls the release and the motion",
       testing::afterFrames(3,
                            [&] {
                              give(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
                              testing::movePointer(handle, elsewhere.x, elsewhere.y);
                            })},
      {"the drag ends where it was released", testing::afterFrames(3, [&] {
         EXPECT_FALSE(gui.cameraDragging);
         EXPECT_EQ(camera.getOrbitOffset(), turned);
       })},
      // A click in waypoint mode.
      {"waypoint mode, the pointer over the ground",
       [&] {
         gui.waypointMode = true;
         return overScene(ground);
       }},
      {"a click there, the pointer gone on before the window polls",
       [&] {
         clicked = gui.cursorPoint;
         give(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
         give(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
         movedUnpolled(elsewhere);
         return true;
       }},
      {"the waypoint to confirm is the point clicked",
       [&] {
         if (!gui.confirmWaypointOpen) return false;
         // The eye still settles by a hair between the frames; the pointer gone on is metres away.
         EXPECT_LT(glm::length(gui.cursorPoint - clicked), 0.01f)
             << "clicked (" << clicked.x << ", " << clicked.y << ", " << clicked.z << "), to confirm ("
             << gui.cursorPoint.x << ", " << gui.cursorPoint.y << ", " << gui.cursorPoint.z << ")";
         return true;
       }},
  };
  for (auto& step : steps) {
    step.second = [&drawProbe, step = step.second] {
      const bool done = step();
      drawProbe();
      return done;
    };
  }
  testing::FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

// TAB pressed any number of times, in one frame or spread over frames, and just after a zoom:
// each time the camera is back in orbit mode it keeps the offset it had, and the eye settles at
// the orbit distance from the drone. The presses go through the visualizer's own key callback,
// from inside its frame loop, as GLFW's event polling delivers them.
TEST_F(OnScreenVisualizer, TabSwitchesKeepTheOrbitDistanceWhateverFramesTheyFallIn) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  gfx::SceneCamera& camera = *gui.camera;
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  const GLFWkeyfun key = testing::windowCallback(handle, glfwSetKeyCallback);
  const GLFWscrollfun scroll = testing::windowCallback(handle, glfwSetScrollCallback);
  ASSERT_NE(key, nullptr);
  ASSERT_NE(scroll, nullptr);
  const auto drone = [&] {
    const auto& p = gui.session->getSnapshot().truePosition;
    return glm::vec3(p[0], p[1], p[2]);
  };
  const auto tab = [&](int presses) {
    for (int i = 0; i < presses; ++i) {
      key(handle, GLFW_KEY_TAB, 0, GLFW_PRESS, 0);
      key(handle, GLFW_KEY_TAB, 0, GLFW_RELEASE, 0);
    }
  };

  const struct {
    const char* name;
    float scrollFirst;              // scrolled in the frame of the first presses (positive: closer)
    std::vector<int> pressesPerFrame;
    float distanceM;                // the orbit distance afterwards
  } cases[] = {
      {"four in one frame", 0.0f, {4}, 20.0f},
      {"one a frame", 0.0f, {1, 1, 1, 1}, 20.0f},
      {"two, a pause, two", 0.0f, {2, 0, 0, 2}, 20.0f},
      {"one, three frames in free mode, one", 0.0f, {1, 0, 0, 0, 1}, 20.0f},
      {"three then one", 0.0f, {3, 1}, 20.0f},
      {"ten in one frame", 0.0f, {10}, 20.0f},
      {"two just after a zoom", 8.0f, {2}, 12.0f},
      {"one a frame just after a zoom", 5.0f, {1, 1}, 15.0f},
  };
  struct Seen {
    glm::vec3 offsetBefore{};
    glm::vec3 offsetAfter{};
    gfx::CameraMode mode = gfx::CameraMode::Free;
    float eyeDistanceM = 0.0f;
  };
  std::vector<Seen> seen(std::size(cases));

  const auto settled = [&] {
    const glm::vec3 point = drone();
    return camera.getMode() == gfx::CameraMode::Orbit &&
           glm::length(camera.getPosition() - (point + camera.getOrbitOffset())) < 1e-3f &&
           glm::length(camera.getTarget() - point) < 1e-3f;
  };
  // The wheel zooms only with the pointer over the scene: it is put there, clear of the windows,
  // wherever an earlier test left it.
  testing::ScreenPointer pointer(visualizer);
  testing::FrameScript::Steps steps{{"the pointer rests over the scene", [&] {
                                       // No panel has the focus, so Tab moves the keyboard into none of its fields.
                                       ImGui::FocusWindow(nullptr);
                                       const ImVec2 middle(ImGui::GetIO().DisplaySize.x / 2.0f,
                                                           ImGui::GetIO().DisplaySize.y / 2.0f);
                                       pointer.moveTo(middle.x, middle.y);
                                       return testing::pointerAt(middle) && !ImGui::GetIO().WantCaptureMouse;
                                     }}};
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const auto& cs = cases[c];
    // Each case starts at the farthest orbit, the eye settled there.
    testing::append(steps, {{std::string(cs.name) + ": zoomed out to the farthest",
                             [&] {
                               scroll(handle, 0.0, -100.0);
                               return std::fabs(glm::length(camera.getOrbitOffset()) -
                                                gfx::SceneCamera::kMaxDistanceM) < 1e-4f;
                             }},
                            {std::string(cs.name) + ": settled", [&, c] {
                               if (!settled()) return false;
                               seen[c].offsetBefore = camera.getOrbitOffset();
                               return true;
                             }}});
    for (std::size_t f = 0; f < cs.pressesPerFrame.size(); ++f) {
      testing::append(steps, {{std::string(cs.name) + ": presses of frame " + std::to_string(f), [&, c, f] {
                                 if (f == 0 && cases[c].scrollFirst != 0.0f) {
                                   // The frame that reads the notch zooms before it acts on the presses.
                                   scroll(handle, 0.0, cases[c].scrollFirst);
                                   const glm::vec3 offset = camera.getOrbitOffset();
                                   seen[c].offsetBefore =
                                       offset / glm::length(offset) * (glm::length(offset) - cases[c].scrollFirst);
                                 }
                                 tab(cases[c].pressesPerFrame[f]);
                                 return true;
                               }}});
    }
    // Each tap reaches ImGui as a press and a release a frame apart, and acts once its frame is drawn.
    int taps = 0;
    for (const int presses : cs.pressesPerFrame) taps += presses;
    testing::append(steps, {{std::string(cs.name) + ": back in orbit",
                             testing::afterFrames(2 * taps + 4,
                                                  [&, c] {
                                                    seen[c].mode = camera.getMode();
                                                    seen[c].offsetAfter = camera.getOrbitOffset();
                                                  })},
                            {std::string(cs.name) + ": eye settled", [&, c] {
                               if (!settled()) return false;
                               seen[c].eyeDistanceM = glm::length(camera.getPosition() - drone());
                               return true;
                             }}});
  }
  testing::FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  ASSERT_TRUE(script.finished());
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].name);
    EXPECT_EQ(seen[c].mode, gfx::CameraMode::Orbit);
    EXPECT_NEAR(glm::length(seen[c].offsetBefore), cases[c].distanceM, 1e-4f);
    EXPECT_NEAR(glm::length(seen[c].offsetAfter), cases[c].distanceM, 1e-4f);
    EXPECT_NEAR(glm::length(seen[c].offsetAfter - seen[c].offsetBefore), 0.0f, 1e-4f);
    EXPECT_NEAR(seen[c].eyeDistanceM, cases[c].distanceM, 2e-3f);
  }
}

}  // namespace
}  // namespace aerovant::gui
