#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glad/gl.h>
// GLFW after the loader.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/drone_renderer.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "session/live_session.hpp"
#include "sim/camera.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using session::SessionRunState;
using Clock = std::chrono::steady_clock;

using testing::FrameScript;

// The visualizer on a working root with the build's assets, its log captured.
class OnScreenVisualizerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root / "assets", fs::copy_options::recursive);
    context.emplace(root.path());
    log.emplace(spdlog::level::debug);
  }

  std::size_t linesStartingWith(const std::string& start) const {
    std::size_t n = 0;
    for (const auto& line : log->lines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }

  std::vector<fs::path> runFolders() const {
    std::vector<fs::path> folders;
    // Run folders only: the runs folder also holds the lock file of the run numbers.
    for (const auto& entry : fs::directory_iterator(context->runsPath)) {
      if (entry.is_directory()) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  static nlohmann::json summaryOf(const fs::path& run) {
    const auto document = readJsonFile(run / "summary.json");
    return document ? document.value() : nlohmann::json();
  }

  testing::TempRoot root;
  std::optional<Context> context;
  std::optional<testing::LogCapture> log;
};

TEST_F(OnScreenVisualizerSession, SetUpShowsAnIdleLiveSessionWithItsRendererAndPanels) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  FrameScript script(visualizer, {{"first frame", [&] {
                                     // The session's configuration editor is registered under its id.
                                     EXPECT_NE(dynamic_cast<EditorPanel*>(
                                                   visualizer.getPanelManager().getPanel(PanelId::DroneEditor)),
                                               nullptr);
                                     return gui.session != nullptr;
                                   }}});
  visualizer.run();
  EXPECT_TRUE(script.finished());
  // Set-up built the session, the panels and the renderer, and told the GUI context.
  EXPECT_EQ(gui.session, nullptr);  // gone with the shut-down
  EXPECT_EQ(gui.renderer, visualizer.getRenderer());
  ASSERT_NE(gui.renderer, nullptr);
  EXPECT_NE(gui.textMeasurer, nullptr);
  EXPECT_TRUE(static_cast<bool>(gui.resetScene));
  for (PanelId id : {PanelId::MouseEvents, PanelId::MainMenu, PanelId::Utility}) {
    EXPECT_NE(visualizer.getPanelManager().getPanel(id), nullptr) << static_cast<int>(id);
  }
  // The editor panel went with its session.
  EXPECT_EQ(visualizer.getPanelManager().getPanel(PanelId::DroneEditor), nullptr);
  // Every shader file of the build was read: no fallback, no error line at all.
  EXPECT_EQ(linesStartingWith("warning|[DroneVisualizer] Could not load"), 0u);
  EXPECT_EQ(linesStartingWith("error|"), 0u);
  EXPECT_EQ(linesStartingWith("critical|"), 0u);
  // An idle session at shut-down: nothing stopped, no summary, no run folder.
  EXPECT_EQ(linesStartingWith("info|[DroneVisualizer] Generating summary"), 0u);
  EXPECT_TRUE(runFolders().empty());
}

TEST_F(OnScreenVisualizerSession, EmptyShadersFolderGivesEveryProgramTheBuiltInOneAndTheSceneStillDraws) {
  const fs::path shaders = root / "assets" / "shaders";
  fs::remove_all(shaders);
  fs::create_directories(shaders);
  DroneVisualizer visualizer(*context);
  int frames = 0;
  FrameScript script(visualizer, {{"a few frames", [&] { return ++frames == 3; }}});
  visualizer.run();
  EXPECT_TRUE(script.finished());
  ASSERT_NE(visualizer.getRenderer(), nullptr);

  // One error line and one warning per file, the warnings in program order, vertex before fragment.
  const char* files[][2] = {{"material", "material"},       {"material", "floor"},    {"text", "text"},
                            {"text", "camera_overlay"},     {"base", "simple"},       {"base", "simple_color"},
                            {"base", "simple_rgba"},        {"base", "simple_alpha"}};
  std::vector<std::string> expected;
  for (const auto& [folder, program] : files) {
    for (const char* extension : {".vert", ".frag"}) {
      const std::string file = std::string(program) + extension;
      expected.push_back("error|Failed to open shader file: " + (shaders / folder / file).string());
      expected.push_back("warning|[DroneVisualizer] Could not load " + file + ", using default " +
                         (extension == std::string(".vert") ? "vertex" : "fragment") + " shader");
    }
  }
  std::vector<std::string> seen;
  for (const auto& line : log->lines()) {
    if (line.rfind("error|Failed to open shader file: ", 0) == 0 ||
        line.rfind("warning|[DroneVisualizer] Could not load ", 0) == 0) {
      seen.push_back(line);
    }
  }
  EXPECT_EQ(seen, expected);
  // The built-in programs compile and link: no other error line, and the frames drew without failing.
  EXPECT_EQ(linesStartingWith("error|"), 16u);
  EXPECT_EQ(linesStartingWith("critical|"), 0u);
}

TEST_F(OnScreenVisualizerSession, CommandsWaitForTheirEffectAndAResetFromAPanelWaitsForTheNextFrame) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  session::VisualizerSession* first = nullptr;
  session::VisualizerSession* second = nullptr;
  std::vector<session::VisualizerSession*> listened;
  auto state = [&] { return gui.session->getRunState(); };
  FrameScript script(
      visualizer,
      {
          {"start",
           [&] {
             first = gui.session;
             gui.sessionListeners.push_back([&](session::VisualizerSession* s) { listened.push_back(s); });
             EXPECT_EQ(first, visualizer.getSession());
             EXPECT_TRUE(first->setSpeed(2.0f));
             gui.startSimulation();
             EXPECT_EQ(gui.sessionRequest, SessionRequest::Start);
             // The run just registered is the last of the GUI's list, and this session's.
             EXPECT_EQ(gui.runs.size(), 1u);
             EXPECT_EQ(gui.liveRunIndex, std::optional<std::uint64_t>(0));
             return true;
           }},
          {"running", [&] { return state() == SessionRunState::Running && gui.sessionRequest == SessionRequest::None; }},
          {"flown a little", [&] { return gui.session->getCurrentTime() > 0.5f; }},
          {"pause",
           [&] {
             gui.pauseSimulation();
             EXPECT_EQ(gui.sessionRequest, SessionRequest::Pause);
             return true;
           }},
          {"paused", [&] { return state() == SessionRunState::Paused && gui.sessionRequest == SessionRequest::None; }},
          {"resume",
           [&] {
             gui.resumeSimulation();
             EXPECT_EQ(gui.sessionRequest, SessionRequest::Resume);
             return true;
           }},
          {"resumed",
           [&] { return state() == SessionRunState::Running && gui.sessionRequest == SessionRequest::None; }},
          {"stop",
           [&] {
             gui.stopSimulation();
             EXPECT_EQ(gui.sessionRequest, SessionRequest::Stop);
             return true;
           }},
          {"stopped and summarized",
           [&] {
             return state() == SessionRunState::Stopped && gui.sessionRequest == SessionRequest::None &&
                    gui.showResults;
           }},
          {"reset from a panel",
           [&] {
             // Waypoints placed in the scene go to the next session with the configuration.
             msg::Waypoint placed;
             placed.position = {3.0, 4.0, -5.0};
             gui.session->getConfig().mission().waypoints.push_back(placed);
             gui.resetSimulation();
             // The rest of this frame still has the session it began with.
             EXPECT_EQ(gui.session, first);
             EXPECT_EQ(visualizer.getSession(), first);
             EXPECT_EQ(first->getRunState(), SessionRunState::Stopped);
             EXPECT_EQ(gui.sessionRequest, SessionRequest::Reset);
             EXPECT_TRUE(listened.empty());
             return true;
           }},
          {"replaced at the next session step",
           [&] {
             // A new session (it may live where the old one did): told to the listeners.
             if (listened.empty()) return false;
             second = gui.session;
             EXPECT_EQ(second->getRunState(), SessionRunState::Idle);
             EXPECT_FALSE(second->hasStarted());
             EXPECT_EQ(gui.sessionRequest, SessionRequest::None);
             EXPECT_FALSE(gui.liveRunIndex.has_value());
             const auto& waypoints = second->getConfig().mission().waypoints;
             EXPECT_TRUE(!waypoints.empty() && waypoints.back().position.x() == 3.0);
             EXPECT_EQ(listened, std::vector<session::VisualizerSession*>{second});
             EXPECT_EQ(visualizer.getSession(), second);
             // The scene took the new session's drone.
             EXPECT_EQ(&visualizer.getRenderer()->drone(), &second->getConfig().drone());
             return true;
           }},
      });
  visualizer.run();
  EXPECT_TRUE(script.finished());

  // One run, one summary: the user's stop.
  const auto folders = runFolders();
  ASSERT_EQ(folders.size(), 1u);
  const nlohmann::json summary = summaryOf(folders[0]);
  EXPECT_EQ(summary["metadata"]["end_status"], "user_terminated") << summary;
  EXPECT_EQ(linesStartingWith("info|[DroneVisualizer] Live session has ended. Generating results and summary"), 1u);
  EXPECT_EQ(linesStartingWith("info|[Summary] Saved summary to " + (folders[0] / "summary.json").string()), 1u);
  EXPECT_EQ(linesStartingWith("info|[DroneVisualizer] Reset button pressed, resetting simulation"), 1u);
  // The run list of the Context holds the summary too.
  ASSERT_EQ(context->runs.size(), 1u);
  ASSERT_TRUE(context->runs[0].summary.has_value());
  EXPECT_EQ(context->runs[0].summary->end_status, msg::SimulationEndStatus::UserTerminated);
  EXPECT_EQ(linesStartingWith("critical|"), 0u);
}

TEST_F(OnScreenVisualizerSession, SessionKeysFollowTheRunState) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  const GLFWkeyfun key = testing::windowCallback(handle, glfwSetKeyCallback);
  // A press and its release: a key held down would keep ImGui's keyboard navigation busy.
  auto press = [&](int k) {
    key(handle, k, 0, GLFW_PRESS, 0);
    key(handle, k, 0, GLFW_RELEASE, 0);
  };
  // Taps the keys, then checks what they did once the frames that read them have passed (a key's
  // press and release reach ImGui a frame apart, an arrow's next press a frame after that).
  const auto keysThen = [&](const std::string& what, std::vector<int> keys, std::function<void()> check) {
    const int frames = 2 * static_cast<int>(keys.size()) + 3;
    return FrameScript::Steps{{what,
                               [&press, keys] {
                                 for (const int k : keys) press(k);
                                 return true;
                               }},
                              {what + ": acted", testing::afterFrames(frames, std::move(check))}};
  };
  // A step that taps the key.
  const auto tap = [&press](int k) -> FrameScript::Step {
    return [&press, k] {
      press(k);
      return true;
    };
  };
  session::VisualizerSession* first = nullptr;
  int installed = 0;
  auto state = [&] { return gui.session->getRunState(); };
  FrameScript::Steps steps{{"an idle session", [&] {
                              first = gui.session;
                              gui.sessionListeners.push_back([&](session::VisualizerSession*) { ++installed; });
                              // The scene has the keyboard.
                              ImGui::FocusWindow(nullptr);
                              return true;
                            }}};
  // Speed steps, and the ends of the range that the keys do not pass.
  testing::append(steps, keysThen("RIGHT", {GLFW_KEY_RIGHT}, [&] { EXPECT_FLOAT_EQ(first->getSpeed(), 1.1f); }));
  testing::append(steps, keysThen("LEFT twice", {GLFW_KEY_LEFT, GLFW_KEY_LEFT},
                                  [&] { EXPECT_FLOAT_EQ(first->getSpeed(), 0.9f); }));
  steps.push_back({"at the fastest", [&] { return first->setSpeed(2.0f); }});
  testing::append(steps, keysThen("RIGHT at the fastest", {GLFW_KEY_RIGHT}, [&] {
                    EXPECT_EQ(first->getSpeed(), 2.0f);
                    EXPECT_TRUE(first->setSpeed(0.1f));
                  }));
  testing::append(steps, keysThen("LEFT at the slowest", {GLFW_KEY_LEFT}, [&] {
                    EXPECT_EQ(first->getSpeed(), 0.1f);
                    EXPECT_TRUE(gui.notifications.empty());
                    EXPECT_TRUE(first->setSpeed(2.0f));
                  }));
  // P and R do nothing before a run.
  testing::append(steps, keysThen("P and R before a run", {GLFW_KEY_P, GLFW_KEY_R}, [&] {
                    EXPECT_EQ(gui.sessionRequest, SessionRequest::None);
                    // Unsaved changes: I asks for a confirmation instead of starting.
                    first->getConfig().drone().mass += 0.1;
                    first->getConfig().updateModified();
                  }));
  testing::append(steps, keysThen("I with unsaved changes", {GLFW_KEY_I}, [&] {
                    EXPECT_TRUE(gui.startConfirmRequested);
                    EXPECT_FALSE(first->hasStarted());
                    first->getConfig().drone().mass -= 0.1;
                    first->getConfig().updateModified();
                    gui.startConfirmRequested = false;
                  }));
  steps.push_back({"I starts", tap(GLFW_KEY_I)});
  steps.push_back({"started", [&] { return first->hasStarted(); }});
  steps.push_back({"running", [&] {
                     return state() == SessionRunState::Running && gui.sessionRequest == SessionRequest::None;
                   }});
  steps.push_back({"P pauses", tap(GLFW_KEY_P)});
  steps.push_back({"paused", [&] {
                     return state() == SessionRunState::Paused && gui.sessionRequest == SessionRequest::None;
                   }});
  // Held back while a request is pending: neither P nor R nor I act.
  steps.push_back({"a resume pending", [&] {
                     gui.sessionRequest = SessionRequest::Resume;
                     return true;
                   }});
  testing::append(steps, keysThen("P, R and I while it is pending", {GLFW_KEY_P, GLFW_KEY_R, GLFW_KEY_I}, [&] {
                    EXPECT_EQ(gui.sessionRequest, SessionRequest::Resume);
                    EXPECT_EQ(state(), SessionRunState::Paused);
                    EXPECT_EQ(gui.session, first);
                    gui.sessionRequest = SessionRequest::None;
                  }));
  steps.push_back({"P resumes", tap(GLFW_KEY_P)});
  steps.push_back({"resumed", [&] {
                     return state() == SessionRunState::Running && gui.sessionRequest == SessionRequest::None;
                   }});
  steps.push_back({"R resets a running session", tap(GLFW_KEY_R)});
  steps.push_back({"the reset is asked for",
                   [&] { return gui.sessionRequest == SessionRequest::Reset || installed == 1; }});
  steps.push_back({"a new idle session once the run has stopped",
                   [&] { return installed == 1 && gui.sessionRequest == SessionRequest::None; }});
  steps.push_back({"the new session is idle", [&] {
                     EXPECT_EQ(state(), SessionRunState::Idle);
                     EXPECT_FALSE(gui.session->hasStarted());
                     return true;
                   }});
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
  const auto folders = runFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(summaryOf(folders[0])["metadata"]["end_status"], "user_terminated");
  EXPECT_EQ(linesStartingWith("info|[DroneVisualizer] Start button pressed, starting simulation"), 1u);
  EXPECT_EQ(linesStartingWith("debug|[DroneVisualizer] Displaying dirty confirmation to start mission."), 1u);
}

TEST_F(OnScreenVisualizerSession, ShutDownAfterTheSimulatorFailedStillEndsAndKeepsTheRun) {
  // Rates whose common multiple leaves no whole microsecond for a step: the simulator throws on its
  // thread before the run begins, the Context asks the window to close, and the run never reports
  // stopped.
  RateParams& rate = context->config.rate();
  rate.dynamics = 997;
  rate.imu = 991;
  rate.att_controller = 983;
  context->config.commit();
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  FrameScript script(visualizer, {{"start",
                                   [&] {
                                     gui.startSimulation();
                                     EXPECT_TRUE(gui.session->hasStarted());
                                     return true;
                                   }},
                                  {"the failure ends the loop", [] { return false; }}});
  const auto before = Clock::now();
  visualizer.run();
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
  EXPECT_TRUE(context->shutdownRequested.load());
  EXPECT_EQ(linesStartingWith("warning|[DroneVisualizer] Live session has not stopped after 21 polls at shutdown"),
            1u);
  // The run keeps its summary, written once.
  const auto folders = runFolders();
  ASSERT_EQ(folders.size(), 1u);
  const nlohmann::json summary = summaryOf(folders[0]);
  EXPECT_EQ(summary["metadata"]["results_available"], false) << summary;
  EXPECT_EQ(linesStartingWith("info|[Summary] Saved summary to "), 1u);
  EXPECT_EQ(visualizer.getSession(), nullptr);
}

// A vehicle the dynamics cannot fly is refused at the start: the window says why in a notification,
// the run gets no folder, and the window goes on.
TEST_F(OnScreenVisualizerSession, StartOfAVehicleThatCannotFlyIsRefusedWithItsReason) {
  context->config.drone().mass = 0.0;
  context->config.commit();
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  FrameScript script(visualizer, {{"start",
                                   [&] {
                                     gui.startSimulation();
                                     return true;
                                   }},
                                  {"the reason is shown and nothing runs", [&] {
                                     EXPECT_FALSE(gui.session->hasStarted());
                                     EXPECT_EQ(gui.session->getRunState(), SessionRunState::Idle);
                                     gui.exitRequested = true;
                                     return true;
                                   }}});
  visualizer.run();
  EXPECT_TRUE(script.finished());
  EXPECT_FALSE(context->shutdownRequested.load());
  ASSERT_EQ(gui.notifications.size(), 1u);
  EXPECT_EQ(gui.notifications[0].text, "Configuration error: Drone mass must be greater than 0 kg for the dynamics; got 0 kg");
  EXPECT_TRUE(runFolders().empty());
}

// The camera sensor of a live run draws the scene from the drone through the renderer at its rate
// of simulated time, at most one picture a frame and within its share of the GUI thread, and the
// window shows the last one at its left edge.
TEST_F(OnScreenVisualizerSession, CameraSensorPicturesTheSceneAtItsRateAndTheWindowKeepsDrawing) {
  struct Probe : Node {
    explicit Probe(Context& c) : Node(c, NodeType::Main) {}
  } probe(*context);
  struct Picture {
    std::int64_t stampUs;
    int frame;
    int groundColumns;  // of 40 sampled columns, green near the bottom
    int skyColumns;     // of 40, the window's clear colour near the top
    std::size_t bytes;
  };
  std::vector<Picture> pictures;
  std::vector<std::uint8_t> lastPixels;
  int frame = 0;
  Subscriber<msg::MonoCameraFrame> frames(*context, &probe, TopicKey::MonoCameraFrame);
  frames.subscribe(
      [&](const Message<msg::MonoCameraFrame>& m) {
        const msg::MonoCameraFrame& picture = m.get();
        Picture seen{picture.stamp, frame, 0, 0, picture.pixels.size()};
        if (picture.pixels.size() == sim::kCameraImageBytes) {
          for (int x = 8; x < sim::kCameraImageWidth; x += 16) {
            const std::size_t low = static_cast<std::size_t>((10 * sim::kCameraImageWidth + x) * 3);
            const std::size_t high = static_cast<std::size_t>((470 * sim::kCameraImageWidth + x) * 3);
            const auto& p = picture.pixels;
            seen.groundColumns += p[low + 1] > p[low] + 10 && p[low + 1] > p[low + 2] + 10 ? 1 : 0;
            seen.skyColumns += p[high] == 26 && p[high + 1] == 38 && p[high + 2] == 51 ? 1 : 0;
          }
          lastPixels = picture.pixels;
        }
        pictures.push_back(seen);
      },
      {}, true);

  // On the simulation's thread, at each of its states: how long does the session's data lock keep
  // it waiting? The window must not hold the lock while the driver renders, or the simulation
  // waits for every frame and flies far slower than its speed.
  std::atomic<std::mutex*> dataLock{nullptr};
  std::atomic<std::int64_t> waitedUs{0};
  std::atomic<int> states{0};
  Subscriber<msg::DroneState> stateProbe(*context, &probe, TopicKey::DroneState);
  stateProbe.subscribe(
      [&](const Message<msg::DroneState>&) {
        std::mutex* lock = dataLock.load();
        if (lock == nullptr) return;
        const Clock::time_point before = Clock::now();
        lock->lock();
        lock->unlock();
        waitedUs += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before).count();
        ++states;
      },
      {}, true);

  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  const std::int64_t periodUs = 1000000 / static_cast<std::int64_t>(context->config.rate().battery);
  int framesIdle = 0;
  int framesFlying = 0;
  std::size_t picturesBeforeFlight = 0;
  std::size_t picturesAtTakeOff = 0;
  std::size_t picturesInFlight = 0;
  std::vector<std::uint8_t> window;
  int width = 0;
  int height = 0;
  FrameScript script(
      visualizer,
      {
          {"idle frames",
           [&] {
             ++frame;
             return ++framesIdle == 5;
           }},
          {"start",
           [&] {
             ++frame;
             picturesBeforeFlight = pictures.size();
             gui.startSimulation();
             return true;
           }},
          {"running",
           [&] {
             ++frame;
             picturesAtTakeOff = pictures.size();
             if (gui.session->getRunState() != SessionRunState::Running) return false;
             dataLock = &gui.session->getDataMutex();
             return true;
           }},
          {"fly four seconds",
           [&] {
             ++frame;
             ++framesFlying;
             picturesInFlight = pictures.size() - picturesAtTakeOff;
             return gui.session->getCurrentTime() > 4.0f;
           }},
          {"the window shows the last picture",
           [&] {
             ++frame;
             // The scene (with the overlay) is in the back buffer; the panels come later.
             std::tie(width, height) = visualizer.getWindow().getFramebufferSize();
             window.resize(static_cast<std::size_t>(width * height * 3));
             glPixelStorei(GL_PACK_ALIGNMENT, 1);
             glReadBuffer(GL_BACK);
             glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, window.data());
             glPixelStorei(GL_PACK_ALIGNMENT, 4);
             dataLock = nullptr;
             gui.stopSimulation();
             return true;
           }},
          {"stopped", [&] { return gui.session->getRunState() == SessionRunState::Stopped; }},
      });
  visualizer.run();
  ASSERT_TRUE(script.finished());

  // Nothing is asked for before the run; the flight gives pictures, each of the scene.
  EXPECT_EQ(picturesBeforeFlight, 0u);
  ASSERT_GE(pictures.size(), 3u);
  std::int64_t previous = -periodUs;
  int previousFrame = 0;
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.stampUs);
    EXPECT_EQ(p.bytes, sim::kCameraImageBytes);
    EXPECT_GE(p.groundColumns, 30);
    EXPECT_GE(p.skyColumns, 30);
    // At the camera's rate of simulated time, never two in one frame.
    EXPECT_GE(p.stampUs - previous, periodUs);
    EXPECT_GT(p.frame, previousFrame);
    previous = p.stampUs;
    previousFrame = p.frame;
  }
  // The window kept drawing while the sensor took its pictures: four seconds of flight (flown in
  // about four seconds) give at least a frame and a half a second, even on a busy machine with a
  // software driver. A sensor drawing the ground with anisotropic filtering took over
  // a second a picture there.
  std::cout << "[ figures  ] " << picturesInFlight << " pictures in " << framesFlying
            << " window frames over 4 s of simulated time\n";
  EXPECT_GE(framesFlying, 6);
  EXPECT_LE(picturesInFlight, static_cast<std::size_t>(framesFlying));
  EXPECT_GE(picturesInFlight, 3u);
  // The lock is taken for copies only: over four seconds of flight the simulation waited for it
  // for a small part of a second (it waited about 20 s while the scene was drawn under it).
  std::cout << "[ figures  ] the simulation waited " << waitedUs.load() / 1000 << " ms for the data lock over "
            << states.load() << " states\n";
  EXPECT_GE(states.load(), 1000);
  EXPECT_LT(waitedUs.load(), 1000000);

  // The overlay: x from −1 to −0.6 and y from −0.78 to −0.38 of the window (below the sensor
  // status); its top row shows the picture's sky, its bottom row its ground.
  ASSERT_EQ(window.size(), static_cast<std::size_t>(width * height * 3));
  auto windowAt = [&](double fx, double fy) {
    const auto x = static_cast<std::size_t>(fx * width);
    const auto y = static_cast<std::size_t>(fy * height);
    const std::size_t i = (y * static_cast<std::size_t>(width) + x) * 3;
    return std::array<int, 3>{window[i], window[i + 1], window[i + 2]};
  };
  const std::array<int, 3> top = windowAt(0.1, 0.30);
  EXPECT_NEAR(top[0], 26, 3);
  EXPECT_NEAR(top[1], 38, 3);
  EXPECT_NEAR(top[2], 51, 3);
  const std::array<int, 3> bottom = windowAt(0.1, 0.115);
  EXPECT_GT(bottom[1], bottom[0] + 10);
  EXPECT_GT(bottom[1], bottom[2] + 10);

  // Kept for people to look at.
  const fs::path shots = fs::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
  fs::create_directories(shots);
  stbi_flip_vertically_on_write(1);
  EXPECT_NE(stbi_write_png((shots / "camera-sensor-window.png").c_str(), width, height, 3, window.data(), width * 3), 0);
  EXPECT_NE(stbi_write_png((shots / "camera-sensor-picture.png").c_str(), sim::kCameraImageWidth,
                           sim::kCameraImageHeight, 3, lastPixels.data(), sim::kCameraImageWidth * 3),
            0);
  stbi_flip_vertically_on_write(0);
}

// Keyboard navigation in a focused panel does not cut the scene off from its keys: a panel that
// has the focus (a click, or its first appearance) leaves I/P/R to the visualizer; an arrow there is
// the navigation's, which shows its cursor with it, and once the cursor shows the panel keeps the
// keys; an active text field takes the typing and the visualizer sees none of it.
TEST_F(OnScreenVisualizerSession, FocusedPanelLeavesTheSceneKeysAndATextFieldTakesTheTyping) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  const GLFWkeyfun key = testing::windowCallback(handle, glfwSetKeyCallback);
  auto press = [&](int k) {
    key(handle, k, 0, GLFW_PRESS, 0);
    key(handle, k, 0, GLFW_RELEASE, 0);
  };
  // A panel of its own with a button and a text field, focused like a clicked window.
  std::array<char, 32> typed{};
  bool focusWindow = false;
  bool focusField = false;
  // Drawn in every frame after the script's step (the script's panel is the one dynamic panel), so
  // that a character the step queues reaches the field before the frame ends.
  auto drawProbe = [&] {
    if (focusWindow) ImGui::SetNextWindowFocus();
    focusWindow = false;
    ImGui::SetNextWindowPos(ImVec2(600, 200));
    if (ImGui::Begin("Keyboard Probe")) {
      ImGui::Button("Probe Button");
      if (focusField) ImGui::SetKeyboardFocusHere();
      focusField = false;
      ImGui::InputText("##typed", typed.data(), typed.size());
    }
    ImGui::End();
  };
  auto probed = [&](FrameScript::Step step) {
    return [&drawProbe, step] {
      const bool done = step();
      drawProbe();
      return done;
    };
  };
  auto state = [&] { return gui.session->getRunState(); };
  float speedBefore = 0.0f;
  std::vector<std::pair<std::string, FrameScript::Step>> steps{
          {"start",
           [&] {
             gui.startSimulation();
             return true;
           }},
          {"running", [&] { return state() == SessionRunState::Running && gui.sessionRequest == SessionRequest::None; }},
          {"focus the probe",
           [&] {
             focusWindow = true;
             return true;
           }},
          {"the probe has the focus and navigation",
           [&] {
             return ImGui::GetIO().NavActive;
           }},
          {"P pauses",
           [&] {
             EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
             press(GLFW_KEY_P);
             return true;
           }},
          {"paused", [&] { return state() == SessionRunState::Paused && gui.sessionRequest == SessionRequest::None; }},
          {"RIGHT",
           [&] {
             speedBefore = gui.session->getSpeed();
             press(GLFW_KEY_RIGHT);
             return true;
           }},
          {"RIGHT shows the navigation cursor on the probe's button and leaves the speed",
           testing::afterFrames(5, [&] {
             EXPECT_FLOAT_EQ(gui.session->getSpeed(), speedBefore);
             EXPECT_TRUE(ImGui::GetIO().NavVisible);
           })},
          {"type into the field",
           [&] {
             focusField = true;
             return true;
           }},
          {"the field is active", [&] { return ImGui::GetIO().WantCaptureKeyboard; }},
          {"typing goes to the field",
           [&] {
             ImGui_ImplGlfw_CharCallback(handle, 'p');
             press(GLFW_KEY_P);
             press(GLFW_KEY_R);
             return true;
           }},
          {"the keys do not act",
           testing::afterFrames(7, [&] { EXPECT_EQ(gui.sessionRequest, SessionRequest::None); })},
          {"the field holds the letter",
           [&] {
             EXPECT_EQ(state(), SessionRunState::Paused);
             return std::string(typed.data()) == "p";
           }},
          {"leave the field and move the navigation cursor",
           [&] {
             ImGui::ClearActiveID();
             focusWindow = true;
             key(handle, GLFW_KEY_DOWN, 0, GLFW_PRESS, 0);
             return true;
           }},
          {"the cursor is in use",
           [&] {
             key(handle, GLFW_KEY_DOWN, 0, GLFW_RELEASE, 0);
             return ImGui::GetIO().NavVisible && ImGui::GetIO().WantCaptureKeyboard;
           }},
          {"RIGHT and P with the cursor in use",
           [&] {
             speedBefore = gui.session->getSpeed();
             press(GLFW_KEY_RIGHT);
             press(GLFW_KEY_P);
             return true;
           }},
          {"the arrows now move the cursor, not the speed", testing::afterFrames(7, [&] {
             EXPECT_EQ(gui.session->getSpeed(), speedBefore);
             EXPECT_EQ(gui.sessionRequest, SessionRequest::None);
             EXPECT_EQ(state(), SessionRunState::Paused);
           })},
  };
  for (auto& step : steps) step.second = probed(step.second);
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace aerovant::gui
