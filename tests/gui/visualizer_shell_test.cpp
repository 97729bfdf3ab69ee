// The visualizer's shell as a person meets it on the display: the Simulation menu over the real
// sessions, worked with the display's pointer.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glad/gl.h>
// GLFW after the loader.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/label_checks.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using session::SessionRunState;
using testing::DrawnText;
using testing::FrameScript;
using testing::ScreenPointer;
using testing::append;
using testing::clickSeen;
using testing::clickText;
using testing::pointerAt;

constexpr const char* kBar = "##MainMenuBar";
using testing::kOpenMenu;

// The visualizer on a copy of the build's assets.
class OnScreenVisualizerShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root / "assets", fs::copy_options::recursive);
    context.emplace(root.path());
  }

  testing::TempRoot root;
  std::optional<Context> context;
};

// Steps that open the Simulation menu with a click on its title and hand its entries, as drawn,
// to the check: their texts, and whether they are drawn at full strength (enabled) or faded.
struct MenuEntries {
  std::vector<std::string> labels;
  std::vector<float> alphas;
};

// The menu is open and laid out: a pop-up's first frame only measures it.
bool simulationMenuOpen() {
  const ImGuiWindow* menu = ImGui::FindWindowByName(kOpenMenu);
  return testing::shown(kOpenMenu) && !menu->Hidden;
}

FrameScript::Steps openSimulationMenu(ScreenPointer& pointer, std::function<void(const MenuEntries&)> check) {
  FrameScript::Steps steps = clickText(pointer, kBar, "Simulation", simulationMenuOpen);
  steps.push_back({"the Simulation menu's entries", [check] {
                     if (!simulationMenuOpen()) return false;
                     MenuEntries seen;
                     for (const DrawnText& text : testing::drawnTexts(kOpenMenu)) {
                       seen.labels.push_back(text.text);
                       seen.alphas.push_back(text.alpha());
                     }
                     check(seen);
                     return true;
                   }});
  return steps;
}

std::function<void(const MenuEntries&)> expectEntries(std::vector<std::string> labels, bool enabled) {
  return [labels, enabled](const MenuEntries& seen) {
    EXPECT_EQ(seen.labels, labels);
    for (std::size_t i = 0; i < seen.alphas.size(); ++i) {
      if (enabled) {
        EXPECT_EQ(seen.alphas[i], 1.0f) << seen.labels[i];
      } else {
        EXPECT_LT(seen.alphas[i], 0.7f) << seen.labels[i];
      }
    }
  };
}

bool menuClosed() { return !testing::shown(kOpenMenu); }

// A second click on the menu's title closes it.
FrameScript::Steps closeSimulationMenu(ScreenPointer& pointer) {
  return clickText(pointer, kBar, "Simulation", menuClosed);
}

// The menu offers what the real session's state allows, greys it for a replay and while a request
// is pending, and its entries drive the run: a person starts, pauses, resumes and resets a run
// from it, as the README says.
TEST_F(OnScreenVisualizerShell, SimulationMenuFollowsTheRealSessionAndDrivesTheRun) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  ScreenPointer pointer(visualizer);
  session::VisualizerSession* idle = nullptr;
  // Sessions installed since the start (a new one may live where the old one did).
  int installed = 0;
  const std::vector<std::string> start{"\uF144  Start Simulation"};
  const std::vector<std::string> running{"\uF28B  Pause Mission", "\uF28D  Reset Simulation"};
  const std::vector<std::string> paused{"\uF144  Resume Mission", "\uF28D  Reset Simulation"};
  auto state = [&] { return gui.session->getRunState(); };
  auto settled = [&](SessionRunState s) { return state() == s && gui.sessionRequest == SessionRequest::None; };

  FrameScript::Steps steps{{"a small window draws faster", [&] {
                              glfwSetWindowSize(visualizer.getWindow().getHandle(), 800, 600);
                              idle = gui.session;
                              gui.sessionListeners.push_back([&](session::VisualizerSession*) { ++installed; });
                              return true;
                            }}};
  // Idle: Start. With unsaved changes it only asks for a confirmation.
  append(steps, openSimulationMenu(pointer, [&](const MenuEntries& seen) {
           expectEntries(start, true)(seen);
           idle->getConfig().drone().mass += 0.1;
           idle->getConfig().updateModified();
         }));
  append(steps, clickText(pointer, kOpenMenu, "Start Simulation", menuClosed));
  steps.push_back({"a confirmation is asked for; nothing started", [&] {
                     if (!gui.startConfirmRequested) return false;
                     EXPECT_FALSE(idle->hasStarted());
                     gui.startConfirmRequested = false;
                     idle->getConfig().drone().mass -= 0.1;
                     idle->getConfig().updateModified();
                     return true;
                   }});
  append(steps, openSimulationMenu(pointer, expectEntries(start, true)));
  append(steps, clickText(pointer, kOpenMenu, "Start Simulation", menuClosed));
  steps.push_back({"running", [&] { return settled(SessionRunState::Running); }});

  // Running: Pause and Reset; paused: Resume and Reset.
  append(steps, openSimulationMenu(pointer, expectEntries(running, true)));
  append(steps, clickText(pointer, kOpenMenu, "Pause Mission", menuClosed));
  steps.push_back({"paused", [&] { return settled(SessionRunState::Paused); }});
  append(steps, openSimulationMenu(pointer, expectEntries(paused, true)));
  append(steps, clickText(pointer, kOpenMenu, "Resume Mission", menuClosed));
  steps.push_back({"resumed; a pause pending", [&] {
                     if (!settled(SessionRunState::Running)) return false;
                     // A request the frame loop still waits for: it holds while the run flies.
                     gui.sessionRequest = SessionRequest::Pause;
                     return true;
                   }});

  // Pending: every entry greyed, and a click does nothing.
  append(steps, openSimulationMenu(pointer, expectEntries(running, false)));
  append(steps, clickText(pointer, kOpenMenu, "Reset Simulation"));
  append(steps, closeSimulationMenu(pointer));
  steps.push_back({"nothing was asked of the session", [&] {
                     EXPECT_EQ(installed, 0);
                     EXPECT_EQ(state(), SessionRunState::Running);
                     EXPECT_EQ(gui.sessionRequest, SessionRequest::Pause);
                     gui.sessionRequest = SessionRequest::None;
                     return true;
                   }});

  // Reset from the menu while the run flies: the run ends and a new idle session takes its place.
  append(steps, openSimulationMenu(pointer, expectEntries(running, true)));
  append(steps, clickText(pointer, kOpenMenu, "Reset Simulation", menuClosed));
  steps.push_back({"reset to a new idle session, then the run's replay", [&] {
                     if (installed != 1 || !settled(SessionRunState::Idle)) return false;
                     EXPECT_TRUE(gui.loadReplay(gui.runs.at(0), 0).ok());
                     return true;
                   }});

  // A replay: the entries of its state, greyed.
  steps.push_back({"the replay is shown", [&] {
                     return gui.session->isReplay() && gui.sessionRequest == SessionRequest::None;
                   }});
  append(steps, openSimulationMenu(pointer, [&](const MenuEntries& seen) {
           EXPECT_EQ(state(), SessionRunState::Paused);
           expectEntries(paused, false)(seen);
         }));
  append(steps, clickText(pointer, kOpenMenu, "Resume Mission"));
  append(steps, closeSimulationMenu(pointer));
  steps.push_back({"the replay stays paused", [&] {
                     EXPECT_EQ(state(), SessionRunState::Paused);
                     return true;
                   }});

  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

// Dragging over the scene with the middle button rotates the camera with the cursor hidden, from
// the press to the release, in every frame between; released over a GUI window it shows again.
TEST_F(OnScreenVisualizerShell, MiddleDragHidesTheCursorExactlyWhileItLasts) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  ScreenPointer pointer(visualizer);
  auto cursor = [&] { return glfwGetInputMode(handle, GLFW_CURSOR); };
  // Over the scene, clear of every window of an idle session at 800 x 600; the overview takes the
  // right sixth of the window below a third of its height.
  const ImVec2 scene(400.0f, 300.0f);
  const ImVec2 overview(730.0f, 400.0f);
  glm::vec3 eye{};
  int dragFrames = 0;
  int hiddenFrames = 0;

  // A drag from the scene's middle, moved a little every frame, released over the scene or the overview.
  auto drag = [&](const char* name, ImVec2 releaseAt) {
    return FrameScript::Steps{
        {std::string(name) + ": point at the scene",
         [&, releaseAt] {
           pointer.moveTo(scene.x, scene.y);
           dragFrames = 0;
           hiddenFrames = 0;
           return true;
         }},
        {std::string(name) + ": press the middle button",
         [&] {
           if (!pointerAt(scene) || ImGui::GetIO().WantCaptureMouse) return false;
           EXPECT_EQ(cursor(), GLFW_CURSOR_NORMAL);
           eye = gui.camera->getPosition();
           EXPECT_TRUE(pointer.press(2));
           return true;
         }},
        {std::string(name) + ": the drag begins", [&] { return gui.cameraDragging; }},
        {std::string(name) + ": drag for ten frames",
         [&, releaseAt] {
           ++dragFrames;
           hiddenFrames += cursor() == GLFW_CURSOR_HIDDEN ? 1 : 0;
           EXPECT_TRUE(gui.cameraDragging);
           if (dragFrames < 10) {
             const float step = static_cast<float>(dragFrames) / 10.0f;
             pointer.moveTo(scene.x + step * (releaseAt.x - scene.x), scene.y + step * (releaseAt.y - scene.y) + 5.0f);
             return false;
           }
           pointer.moveTo(releaseAt.x, releaseAt.y);
           return true;
         }},
        {std::string(name) + ": release",
         [&, releaseAt] {
           if (!pointerAt(releaseAt)) return false;
           EXPECT_EQ(cursor(), GLFW_CURSOR_HIDDEN);
           EXPECT_TRUE(pointer.release(2));
           return true;
         }},
        {std::string(name) + ": the drag ends", [&] { return !gui.cameraDragging; }},
        {std::string(name) + ": the cursor shows again",
         [&, name] {
           EXPECT_EQ(hiddenFrames, dragFrames) << name;
           EXPECT_NE(gui.camera->getPosition(), eye) << name << ": the camera did not turn";
           return cursor() == GLFW_CURSOR_NORMAL;
         }},
        {std::string(name) + ": and stays shown",
         [&] {
           EXPECT_EQ(cursor(), GLFW_CURSOR_NORMAL);
           return true;
         }},
    };
  };

  FrameScript::Steps steps{{"a small window draws faster", [&] {
                              glfwSetWindowSize(handle, 800, 600);
                              return true;
                            }}};
  append(steps, drag("over the scene", ImVec2(scene.x + 60.0f, scene.y)));
  append(steps, drag("into the overview", overview));
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

// The whole frame as it goes to the screen, scene and windows: read back by a callback on the
// foreground draw list, which ImGui's OpenGL backend runs after every window of the frame.
class FrameGrab {
 public:
  void request() {
    ImDrawList* foreground = ImGui::GetForegroundDrawList();
    foreground->AddCallback(&FrameGrab::read, this);
    foreground->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  }
  bool done() const { return !rgb_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // y counted from the top, as on the screen.
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) + x) * 3;
    return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
  }
  void save(const std::string& name) const {
    const fs::path shots = fs::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
    fs::create_directories(shots);
    stbi_flip_vertically_on_write(1);
    EXPECT_NE(stbi_write_png((shots / name).c_str(), width_, height_, 3, rgb_.data(), width_ * 3), 0);
    stbi_flip_vertically_on_write(0);
  }

 private:
  static void read(const ImDrawList*, const ImDrawCmd* cmd) {
    auto* self = static_cast<FrameGrab*>(cmd->UserCallbackData);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    self->width_ = viewport[2];
    self->height_ = viewport[3];
    self->rgb_.resize(static_cast<std::size_t>(self->width_ * self->height_ * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, self->width_, self->height_, GL_RGB, GL_UNSIGNED_BYTE, self->rgb_.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
  }

  std::vector<std::uint8_t> rgb_;
  int width_ = 0;
  int height_ = 0;
};

// A text drawn whole in the window or a window inside it: all its glyphs drawn, none cut.
bool wholeText(const std::string& window, const std::string& text) {
  for (const DrawnText& drawn : testing::drawnTextsWithin(window)) {
    if (drawn.showsWhole(text)) return true;
  }
  return false;
}

// A button's label drawn whole, alone.
std::optional<DrawnText> wholeLabel(const std::string& window, const std::string& label) {
  for (const DrawnText& drawn : testing::drawnTextsWithin(window)) {
    if (drawn.text == label && drawn.showsWhole(label)) return drawn;
  }
  return std::nullopt;
}

// The telemetry's columns as drawn: "two columns" where the right column's first heading stands
// on the line of the middle column's first, to its right, "one column" where not; empty before the
// body shows.
std::string telemetryColumns(const std::string& window) {
  std::optional<DrawnText> middle;
  std::optional<DrawnText> right;
  for (const DrawnText& text : testing::drawnTextsWithin(window)) {
    if (text.text == "Drone State") middle = text;
    if (text.text == "Battery") right = text;
  }
  if (!middle) return "";
  const bool beside = right && std::fabs(right->min.y - middle->min.y) < 1.0f && right->min.x > middle->max.x;
  return beside ? "two columns" : "one column";
}

struct LayoutCase {
  int width;
  int height;
  bool cells;           // the tables' cells are checked at the default size
  bool labels = false;  // the labels of the plots, the telemetry, the manager and the editor are checked
  bool telemetry = false;  // the telemetry is watched at 1280 x 720 during the run
};

const std::vector<std::string> kResultsRow{"\uF201  Plots", "\uF080  Telemetry", "Reset & Close", "Close", "\uF00D"};

// The window is shown and laid out (a window's first frame only measures it).
bool shownWhole(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active && !window->Hidden;
}

// Steps that point at a button's label, drawn alone in the window or a window inside it, and click
// it (see clickSeen for the condition).
FrameScript::Steps clickLabel(ScreenPointer& pointer, const std::string& window, const std::string& label,
                              std::function<bool()> done) {
  auto at = std::make_shared<ImVec2>();
  auto point = [=, &pointer] {
    const auto text = wholeLabel(window, label);
    if (!text) return false;
    *at = text->centre();
    pointer.moveTo(at->x, at->y);
    return pointerAt(*at);
  };
  return clickSeen(pointer, label + " of " + window, point, std::move(done));
}

ImRect rectOf(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
}

// A placed window that shows lies under none of the columns that show: the sensor status, the
// overview, the minimap and the replay bar.
void expectClearOfTheColumns(const char* name) {
  ASSERT_TRUE(shownWhole(name)) << name;
  const ImRect window = rectOf(name);
  for (const char* column : {"Sensor Status", "Simulation Overview", "Minimap", "Replay Bar"}) {
    if (!shownWhole(column)) continue;
    const ImRect under = rectOf(column);
    EXPECT_FALSE(window.Overlaps(under)) << name << " (" << window.Min.x << ", " << window.Min.y << ") - ("
                                         << window.Max.x << ", " << window.Max.y << ") lies under " << column
                                         << " (" << under.Min.x << ", " << under.Min.y << ") - (" << under.Max.x
                                         << ", " << under.Max.y << ")";
  }
}

// The windows of a run fit the window at the default size (1536 x 864 on a 1920 x 1080 screen) and
// at the sizes 1280 x 720 and 1536 x 864 screens give (1024 x 576 and 1228 x 691): the camera
// sensor's picture shows at the left edge clear of the sensor status, the overview's buttons and
// the sensor cards show whole, the results window keeps its action row on screen and clear of the
// columns, and a click in the middle of its buttons takes effect, in a replay with its bar too.
class OnScreenVisualizerLayout : public OnScreenVisualizerShell {
 protected:
  void flyStopAndLook(const LayoutCase& c) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    DroneVisualizer visualizer(*context);
    GUIContext& gui = visualizer.getGUIContext();
    ScreenPointer pointer(visualizer);
    FrameGrab grab;
    FrameGrab resultsGrab;
    FrameGrab plotsGrab;
    FrameGrab replayGrab;
    const std::string overview = "Simulation Overview";
    const char* results = "Mission Complete";
    auto state = [&] { return gui.session->getRunState(); };

    FrameScript::Steps steps{
        {"size the window",
         [&] {
           glfwSetWindowSize(visualizer.getWindow().getHandle(), c.width, c.height);
           return true;
         }},
        {"sized; start",
         [&] {
           const ImVec2 display = ImGui::GetIO().DisplaySize;
           if (display.x != static_cast<float>(c.width) || display.y != static_cast<float>(c.height)) return false;
           gui.startSimulation();
           return true;
         }},
        {"the camera has pictured the flight; the frame is read back",
         [&] {
           if (state() != SessionRunState::Running || gui.session->getCurrentTime() < 1.5f) return false;
           grab.request();
           return true;
         }},
        {"the live overview's labels",
         [&] {
           if (!grab.done()) return false;
           for (const char* label : {"\u2699  Controls", "\uF030  Switch", "\uF07B  Menu", "\uF28B  Pause",
                                     "\uF28D  Stop", "\uF28D  Reset", "\uF1DE  Edit", "\uF201  Plots", "Results",
                                     "\uF080  Telemetry", "\uF359  Slower", "\uF35A Faster", "\uF101"}) {
             EXPECT_TRUE(wholeLabel(overview, label)) << label << " is cut";
           }
           for (const char* option : {"Scene Options", "Drone Est.", "Cov. Ellips.", "Show Wind"}) {
             EXPECT_TRUE(wholeText(overview, option)) << option << " is cut";
           }
           EXPECT_TRUE(wholeText(overview, "Pos(x,y,z) [m]"));
           if (c.cells) {
             for (const char* position : {"(0.00, 0.00, 4.00)", "(5.00, 5.00, 10.00)", "(0.00, 0.00, 5.00)"}) {
               EXPECT_TRUE(wholeText(overview, position)) << position << " is cut";
             }
           }
           for (const char* line : {"GPS Navigation", "Position & Velocity", "Magnetometer", "Heading Reference",
                                    "Barometer", "Level Pressure", "IMU", "Gyro & Accelerometer"}) {
             EXPECT_TRUE(wholeText("Sensor Status", line)) << line << " is cut";
           }
           const ImGuiWindow* sensors = ImGui::FindWindowByName("Sensor Status");
           EXPECT_TRUE(sensors != nullptr && sensors->Active);
           if (sensors != nullptr) sensorStatus = ImRect(sensors->Pos.x, sensors->Pos.y, sensors->Pos.x + sensors->Size.x,
                                                       sensors->Pos.y + sensors->Size.y);
           return true;
         }},
    };
    if (c.telemetry) append(steps, watchTheTelemetry(pointer, gui, visualizer.getWindow().getHandle(), c));
    append(steps, {
        {"stop",
         [&] {
           gui.stopSimulation();
           return true;
         }},
        {"the results window opens",
         [&] {
           const ImGuiWindow* window = ImGui::FindWindowByName(results);
           return state() == SessionRunState::Stopped && gui.showResults && window != nullptr && window->Active &&
                  !window->Hidden;
         }},
        {"its action row is on screen",
         [&] {
           const ImGuiWindow* window = ImGui::FindWindowByName(results);
           const ImRect inside(window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                               window->Pos.y + window->Size.y);
           const ImVec2 display = ImGui::GetIO().DisplaySize;
           for (const char* label : {"\uF201  Plots", "\uF080  Telemetry", "Reset & Close", "Close"}) {
             const auto button = wholeLabel(results, label);
             EXPECT_TRUE(button) << label << " is not drawn whole in the results window";
             if (!button) continue;
             EXPECT_TRUE(inside.Contains(ImRect(button->min, button->max))) << label;
             EXPECT_LE(button->max.y, display.y) << label;
           }
           resultsGrab.request();
           if (c.cells) {
             EXPECT_TRUE(wholeText(results, "Time assigned[s]")) << "the review's header is cut";
             EXPECT_TRUE(wholeText(results, "(5.00, 5.00, 10.00)"));
           }
           expectClearOfTheColumns(results);
           return true;
         }},
    });
    // The results' own Plots button opens the plots over them, and their action row stays in sight.
    append(steps, clickLabel(pointer, results, "\uF201  Plots", [&] { return gui.showPlots && shownWhole("Plots"); }));
    steps.push_back({"the results' row beside the plots", [&] {
                       for (const std::string& label : kResultsRow) EXPECT_TRUE(testing::inSight(results, label));
                       expectClearOfTheColumns("Plots");
                       plotsGrab.request();
                       return true;
                     }});
    append(steps, clickLabel(pointer, results, "Close", [&] { return !gui.showResults; }));
    if (c.labels) append(steps, lookAtTheLabels(pointer, gui));
    steps.push_back({"load the run's replay", [&] {
                       gui.showPlots = false;
                       EXPECT_TRUE(gui.loadReplay(gui.runs.at(0), 0).ok());
                       return true;
                     }});
    steps.push_back({"the replay overview's labels", [&] {
                       if (!gui.session->isReplay() || gui.sessionRequest != SessionRequest::None) return false;
                       for (const char* label : {"\uF008  Replay Bar", "\uF00D  End Replay", "\uF201  Plots",
                                                 "Results", "\uF080  Telemetry"}) {
                         EXPECT_TRUE(wholeLabel(overview, label)) << label << " is cut";
                       }
                       return true;
                     }});
    // The replay's results with its bar: a click on the bar brings it up, and it still covers none
    // of the results' buttons, whose Close takes the next click.
    append(steps, clickLabel(pointer, overview, "Results", [&] { return gui.showResults && shownWhole(results); }));
    append(steps, clickSeen(
                      pointer, "the replay bar",
                      [&] {
                        const auto time = testing::findText("Replay Bar", "Time [s]:");
                        if (!time) return false;
                        barPoint = time->centre();
                        pointer.moveTo(barPoint.x, barPoint.y);
                        return pointerAt(barPoint);
                      }));
    steps.push_back({"the bar beside the results' row", [&] {
                       for (const std::string& label : kResultsRow) EXPECT_TRUE(testing::inSight(results, label));
                       expectClearOfTheColumns(results);
                       return true;
                     }});
    // The results' Plots, clicked in its middle below the bar that was clicked last.
    append(steps, clickLabel(pointer, results, "\uF201  Plots", [&] { return gui.showPlots && shownWhole("Plots"); }));
    steps.push_back({"the replay's plots beside the results and the bar", [&] {
                       expectClearOfTheColumns("Plots");
                       for (const std::string& label : kResultsRow) EXPECT_TRUE(testing::inSight(results, label));
                       replayGrab.request();
                       return true;
                     }});
    append(steps, clickLabel(pointer, results, "Close", [&] { return !gui.showResults; }));
    FrameScript script(visualizer, std::move(steps));
    visualizer.run();
    EXPECT_TRUE(script.finished());
    ASSERT_TRUE(grab.done() && resultsGrab.done() && plotsGrab.done() && replayGrab.done());
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    grab.save("layout-run-" + size + ".png");
    for (const auto& [name, shot] : labelGrabs) {
      ASSERT_TRUE(shot->done()) << name;
      shot->save("layout-" + name + "-" + size + ".png");
    }
    resultsGrab.save("layout-results-" + size + ".png");
    plotsGrab.save("layout-results-plots-" + size + ".png");
    replayGrab.save("layout-replay-results-" + size + ".png");
    ASSERT_EQ(grab.width(), c.width);
    ASSERT_EQ(grab.height(), c.height);

    // The picture at the left edge: its sky (the clear colour, which the scene's floor never shows
    // there) above its floor, in plain sight, clear of the sensor status window.
    const int x = c.width / 10;
    int skyTop = -1;
    int skyBottom = -1;
    for (int y = 0; y < c.height; ++y) {
      const auto p = grab.at(x, y);
      if (std::abs(p[0] - 26) <= 2 && std::abs(p[1] - 38) <= 2 && std::abs(p[2] - 51) <= 2) {
        if (skyTop < 0) skyTop = y;
        skyBottom = y;
      }
    }
    ASSERT_GE(skyTop, 0) << "the camera's picture is nowhere to be seen";
    EXPECT_GE(skyBottom - skyTop, c.height / 20) << "too little of the picture's sky shows";
    EXPECT_FALSE(sensorStatus.Overlaps(ImRect(0.0f, static_cast<float>(skyTop), static_cast<float>(c.width),
                                              static_cast<float>(skyBottom + 1))))
        << "sky rows " << skyTop << "-" << skyBottom << " overlap the sensor status window at "
        << sensorStatus.Min.y << "-" << sensorStatus.Max.y;
    const auto floor = grab.at(x, skyBottom + 10);
    EXPECT_GT(floor[1], floor[0] + 10) << "no floor under the picture's sky";
    // The sensor status window shows on top of the scene: its see-through black darkens it.
    const auto sensors = grab.at(static_cast<int>(sensorStatus.GetCenter().x), static_cast<int>(sensorStatus.Min.y) + 3);
    EXPECT_LT(sensors[0] + sensors[1] + sensors[2], 120);
  }

  // During the run, with the window at 1280 x 720 (a 1600 x 900 screen): the telemetry opened
  // with the pointer keeps one layout of its columns over the frames of two seconds of flight
  // while its values change, and no line runs past its column's edge or under its scroll bar;
  // photographed at its first, a middle and its last frame. The window then takes its own size again.
  FrameScript::Steps watchTheTelemetry(ScreenPointer& pointer, GUIContext& gui, GLFWwindow* handle,
                                       const LayoutCase& c) {
    const std::string overview = "Simulation Overview";
    const char* telemetry = "State Search History";
    const std::size_t grabs = labelGrabs.size();
    for (const char* name : {"telemetry-1280x720-first", "telemetry-1280x720-middle", "telemetry-1280x720-last"}) {
      labelGrabs.emplace_back(name, std::make_unique<FrameGrab>());
    }
    FrameScript::Steps steps{
        {"the window at 1280 x 720",
         [=] {
           glfwSetWindowSize(handle, 1280, 720);
           return true;
         }},
        {"sized to 1280 x 720",
         [] {
           const ImVec2 display = ImGui::GetIO().DisplaySize;
           return display.x == 1280.0f && display.y == 720.0f;
         }},
    };
    append(steps, clickLabel(pointer, overview, "\uF080  Telemetry",
                             [=, &gui] { return gui.showStateHistory && shownWhole(telemetry); }));
    steps.push_back({"the telemetry's columns while the values change", [=, this, &gui] {
                       const std::string layout = telemetryColumns(telemetry);
                       if (layout.empty()) return false;
                       const float now = gui.session->getCurrentTime();
                       if (watch.layouts.empty()) {
                         watch.from = now;
                         labelGrabs[grabs].second->request();
                       }
                       watch.layouts.push_back(layout);
                       std::string estimate;
                       for (const DrawnText& text : testing::drawnTextsWithin(telemetry)) {
                         for (const char* line : {"Pos. (ENU) [m]:", "Velocity (ENU) [m/s]:", "Accelerometer Bias"}) {
                           if (text.text.rfind(line, 0) == 0) estimate += text.text + "\n";
                         }
                       }
                       watch.estimates.insert(estimate);
                       if (watch.cut.empty()) watch.cut = testing::contentPastRightEdge(telemetry);
                       if (watch.layouts.size() == 10) labelGrabs[grabs + 1].second->request();
                       if (watch.layouts.size() < 20 || now < watch.from + 2.0f) return false;
                       labelGrabs[grabs + 2].second->request();
                       return true;
                     }});
    steps.push_back({"the telemetry kept its layout; the window at its own size", [=, this, &gui] {
                       std::string seen;
                       for (const std::string& layout : watch.layouts) seen += layout == "two columns" ? " 2" : " 1";
                       for (const std::string& layout : watch.layouts) {
                         EXPECT_EQ(layout, watch.layouts.front()) << "the columns frame by frame:" << seen;
                         if (layout != watch.layouts.front()) break;
                       }
                       EXPECT_EQ(watch.cut, std::vector<std::string>{}) << "the columns frame by frame:" << seen;
                       EXPECT_GE(watch.estimates.size(), 10u) << "the estimate changed in too few frames";
                       RecordProperty("telemetry at 1280 x 720", watch.layouts.front() + " in " +
                                                                     std::to_string(watch.layouts.size()) + " frames");
                       gui.showStateHistory = false;
                       glfwSetWindowSize(handle, c.width, c.height);
                       return true;
                     }});
    steps.push_back({"back at its own size", [=] {
                       const ImVec2 display = ImGui::GetIO().DisplaySize;
                       return display.x == static_cast<float>(c.width) && display.y == static_cast<float>(c.height);
                     }});
    return steps;
  }

  // After a live run, at a laptop size: the tabs of the plots opened from the results, the
  // telemetry, the manager's run history and missions and the editor's sensor section read whole,
  // each opened with the pointer as a person opens it and photographed.
  FrameScript::Steps lookAtTheLabels(ScreenPointer& pointer, GUIContext& gui) {
    const std::string overview = "Simulation Overview";
    const char* plots = "Plots";
    const char* telemetry = "State Search History";
    const char* manager = "Mission & Run Manager";
    const char* editor = "Config_Editor";
    const std::size_t first = labelGrabs.size();
    for (const char* name : {"plots-tabs", "telemetry", "manager-runs", "manager-missions", "editor-sensors"}) {
      labelGrabs.emplace_back(name, std::make_unique<FrameGrab>());
    }
    FrameScript::Steps steps{{"the plots' tabs as wide as their labels", [=, this] {
                                if (!shownWhole(plots)) return false;
                                EXPECT_EQ(testing::tabsNarrowerThanTheirLabels(plots), std::vector<std::string>{});
                                labelGrabs[first].second->request();
                                return true;
                              }}};
    append(steps, clickLabel(pointer, overview, "\uF080  Telemetry",
                             [=, &gui] { return gui.showStateHistory && shownWhole(telemetry); }));
    steps.push_back({"the telemetry's labels and lines", [=, this] {
                       const auto track = testing::findText(telemetry, "Track Simulation Time");
                       // The time slider's frame, drawn in its own colour while the pointer is elsewhere.
                       const auto slider = testing::leftmostIn(
                           telemetry, ImGui::ColorConvertFloat4ToU32(ImVec4(0.18f, 0.2f, 0.24f, 1.0f)));
                       if (!track || !slider) return false;
                       EXPECT_LE(track->max.x, *slider) << "\"Track Simulation Time\" runs under the slider";
                       EXPECT_EQ(testing::contentPastRightEdge(telemetry), std::vector<std::string>{});
                       EXPECT_FALSE(wholeText(telemetry, "SoC [%]: (0.00)")) << "the start state shows";
                       labelGrabs[first + 1].second->request();
                       return true;
                     }});
    append(steps,
           clickLabel(pointer, overview, "\uF07B  Menu", [=, &gui] { return gui.showManager && shownWhole(manager); }));
    append(steps, clickLabel(pointer, manager, "Run History", [=] { return wholeText(manager, "Sim Time"); }));
    steps.push_back({"the run history's headers and the run", [=, this] {
                       EXPECT_EQ(testing::headersWiderThanTheirColumns(manager), std::vector<std::string>{});
                       for (const char* text : {"Run #", "Mission", "Version", "Date/Time", "Sim Time", "Status",
                                                "Available", "[LIVE]", "Valid", "Replay Results"}) {
                         EXPECT_TRUE(wholeText(manager, text)) << text;
                       }
                       labelGrabs[first + 2].second->request();
                       return true;
                     }});
    append(steps, clickLabel(pointer, manager, "Missions", [=] { return wholeText(manager, "Mission Name"); }));
    steps.push_back({"the missions' headers and actions", [=, this] {
                       EXPECT_EQ(testing::headersWiderThanTheirColumns(manager), std::vector<std::string>{});
                       for (const char* text :
                            {"Mission Name", "Version", "ID", "Date/Time", "Description", "[LOADED]", "Load Mission",
                             "Edit Mission", "Save As New", "Overwrite", "Reset All"}) {
                         EXPECT_TRUE(wholeText(manager, text)) << text;
                       }
                       labelGrabs[first + 3].second->request();
                       return true;
                     }});
    append(steps,
           clickLabel(pointer, overview, "\uF1DE  Edit", [=, &gui] { return gui.editorOpen && shownWhole(editor); }));
    steps.push_back({"the sensor section", [&gui] {
                       gui.editorSection = 10;
                       return true;
                     }});
    append(steps, clickLabel(pointer, editor, "IMU Parameters", [=] { return wholeText(editor, "IMU Activated"); }));
    steps.push_back({"the IMU's labels", [=, this, &gui] {
                       EXPECT_EQ(testing::contentPastRightEdge(editor), std::vector<std::string>{});
                       labelGrabs[first + 4].second->request();
                       gui.editorOpen = false;
                       gui.showManager = false;
                       gui.showStateHistory = false;
                       return true;
                     }});
    return steps;
  }

  ImRect sensorStatus;
  ImVec2 barPoint;
  std::vector<std::pair<std::string, std::unique_ptr<FrameGrab>>> labelGrabs;
  // What the telemetry showed frame by frame while it was watched.
  struct TelemetryWatch {
    float from = 0.0f;
    std::vector<std::string> layouts;
    std::set<std::string> estimates;  // the estimate's lines as shown
    std::vector<std::string> cut;
  } watch;
};

TEST_F(OnScreenVisualizerLayout, RunWindowsFitTheDefaultWindow) { flyStopAndLook({1536, 864, true}); }

// 8/10 of a 1280 x 720 screen.
TEST_F(OnScreenVisualizerLayout, RunWindowsFitA1024By576Window) { flyStopAndLook({1024, 576, false}); }

// 8/10 of a 1536 x 864 screen; during the run the telemetry is watched at 1280 x 720.
TEST_F(OnScreenVisualizerLayout, RunWindowsFitA1228By691WindowAndTheTelemetryKeepsItsColumnsAt1280By720) {
  flyStopAndLook({1228, 691, false, false, true});
}

// 8/10 of a 1366 x 768 screen, the commonest laptop screen; the labels of the windows opened after
// the run read whole.
TEST_F(OnScreenVisualizerLayout, RunWindowsFitA1092By614WindowAndTheirLabelsReadWhole) {
  flyStopAndLook({1092, 614, false, true});
}

}  // namespace
}  // namespace aerovant::gui
