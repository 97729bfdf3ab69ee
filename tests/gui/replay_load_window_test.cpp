#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "app/screen_driver.hpp"
#include "config/config.hpp"
#include "config/context.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/manager_test_support.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "session/flown_run.hpp"
#include "session/replay_session.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kLoadReplay = "\uF008 Load Replay";

// The real window over a working root holding one short mission flown by the real program.
class OnScreenReplayLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    flown.emplace();
    fs::create_directories(flown->root.path() / "assets");
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts", flown->root.path() / "assets" / "fonts",
             fs::copy_options::recursive);
  }

  // Runs the frame loop with `step` called in every frame until it asks for the exit, or a minute
  // has passed.
  void runFrames(DroneVisualizer& visualizer, const std::function<bool()>& step) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    GUIContext& gui = visualizer.getGUIContext();
    visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
      if (step() || Clock::now() > deadline) gui.exitRequested = true;
    });
    visualizer.run();
  }

  std::optional<testing::FlownRun> flown;
};

// Whether a text is drawn at full strength, not faded as a disabled item's.
bool drawnEnabled(const testing::DrawnText& text) { return text.alpha() > 0.9f; }

// A click at a point of the window from another thread: xdotool's steps need frames to pass.
class LaterClick {
 public:
  void start(const e2e::ProgramWindow& window, ImVec2 at) {
    done_ = std::async(std::launch::async, [&window, at] {
      window.click(static_cast<int>(at.x), static_cast<int>(at.y));
    });
  }
  bool started() const { return done_.valid(); }
  bool done() const {
    return done_.valid() && done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

 private:
  std::future<void> done_;
};

// A run whose state.csv a crash cut mid-line: the replay loads, and a notification names the
// file and the time where it ends.
TEST_F(OnScreenReplayLoad, ACutRecordingLoadsWithANotificationNamingIt) {
  const std::string last = testing::cutMidLine(flown->file("state.csv"), flown->run.summary->runtime_us / 2);
  const double lastS = static_cast<double>(std::stoll(last)) * 1e-6;
  Context context(flown->root.path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  ASSERT_EQ(gui.runs.size(), 1u);
  bool asked = false;
  int shownFrames = 0;
  runFrames(visualizer, [&] {
    if (!asked) {
      const Result<void> opened = gui.loadReplay(gui.runs[0], 0);
      EXPECT_TRUE(opened) << opened.error();
      asked = true;
      return !opened;
    }
    if (!gui.session->isReplay()) return false;
    // A few frames with the notification on screen, for the picture.
    if (++shownFrames == 5) e2e::ProgramWindow(::getpid()).tryPhotograph("replay-of-a-cut-recording");
    return shownFrames == 6;
  });
  ASSERT_EQ(shownFrames, 6) << "the replay did not load";
  const std::string expected = fmt::format(
      "A recording ends before the run does ({:.2f} s): state.csv at {:.2f} s. The replay holds its last values "
      "from there on.",
      static_cast<double>(flown->run.summary->runtime_us) * 1e-6, lastS);
  ASSERT_EQ(gui.notifications.size(), 1u);
  EXPECT_EQ(gui.notifications[0].text, expected);
}

// Closing the window during "Loading replay data..." ends the program within 2 s, however long
// the run: here a recording that goes on for as long as it is read.
TEST_F(OnScreenReplayLoad, ClosingTheWindowWhileLoadingEndsWithinTwoSeconds) {
  testing::EndlessRecording endless(flown->file("state.csv"), std::chrono::seconds(15));
  testing::LogCapture log(spdlog::level::info);
  Context context(flown->root.path());
  std::optional<DroneVisualizer> visualizer;
  visualizer.emplace(context);
  GUIContext& gui = visualizer->getGUIContext();
  ASSERT_EQ(gui.runs.size(), 1u);
  gui.runs[0].summary->runtime_us = 977'000'000;
  std::optional<e2e::ProgramWindow> window;
  std::optional<Clock::time_point> closed;
  runFrames(*visualizer, [&] {
    if (!window) {
      window.emplace(::getpid());
      EXPECT_TRUE(gui.loadReplay(gui.runs[0], 0));
      return false;
    }
    if (!closed && endless.bytesWritten() > 20'000'000u) {
      EXPECT_EQ(gui.sessionRequest, SessionRequest::LoadReplay);
      window->askToClose();
      closed = Clock::now();
    }
    return false;  // the close request ends the loop
  });
  visualizer.reset();
  ASSERT_TRUE(closed.has_value());
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - *closed).count(), 2.0);
  EXPECT_FALSE(log.has("info|[ReplayLoader] Successfully loaded replay data. Replay mode active for this session."));
}

// The run manager over the real window, its Run History tab open: at the window's default size the
// run details show their Load Replay button without scrolling.
void openRunHistory(GUIContext& gui) {
  gui.showManager = true;
  gui.managerTab = kManagerTabRunHistory;
}

// A run folder deleted after the run list was shown: Load Replay names the folder that is gone,
// and the run leaves the list.
TEST_F(OnScreenReplayLoad, ARunWhoseFolderWasDeletedIsNamedAndLeavesTheList) {
  Context context(flown->root.path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  ASSERT_EQ(gui.runs.size(), 1u);
  const fs::path folder = gui.runs[0].path;
  fs::remove_all(folder);
  openRunHistory(gui);
  std::optional<e2e::ProgramWindow> window;
  LaterClick click;
  int after = 0;
  runFrames(visualizer, [&] {
    if (!window) {
      window.emplace(::getpid());
      return false;
    }
    if (!click.done()) {
      const auto button = managertest::exactText(MissionRunManager::kWindowName, kLoadReplay);
      if (button && !click.started()) click.start(*window, button->centre());
      return false;
    }
    return ++after == 10;  // a failed load in the background has had time to report
  });
  ASSERT_TRUE(click.done());
  ASSERT_EQ(gui.notifications.size(), 1u);
  EXPECT_EQ(gui.notifications[0].text,
            fmt::format("An error has occurred while loading run number 0: The run folder {} no longer exists. It has "
                        "been removed from the run list.",
                        folder.string()));
  EXPECT_TRUE(gui.runs.empty());
  EXPECT_TRUE(context.getRuns().empty());
  EXPECT_FALSE(managertest::exactText(MissionRunManager::kWindowName, "Selected Run Details").has_value());
  EXPECT_EQ(gui.sessionRequest, SessionRequest::None);
}

// After a live run has ended (its summary written), Load Replay is offered at once: no reset is
// needed for a replay to take the finished run's place. Each click is given once and waited on:
// the run's row, until its details show; Load Replay, until the replay runs.
TEST_F(OnScreenReplayLoad, AFinishedLiveRunGivesWayToAReplayWithoutAReset) {
  using testing::FrameScript;
  Context context(flown->root.path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  ASSERT_EQ(gui.runs.size(), 1u);
  testing::ScreenPointer pointer(visualizer);
  std::size_t liveRun = 0;
  const auto managerText = [](const std::string& text) {
    return managertest::exactText(MissionRunManager::kWindowName, text);
  };

  FrameScript::Steps steps{{"start a run at double speed", [&] {
                              gui.session->setSpeed(2.0f);
                              gui.startSimulation();
                              return true;
                            }},
                           {"the run ends by itself", [&] {
                              if (gui.session->getRunState() != session::SessionRunState::Stopped) return false;
                              EXPECT_TRUE(fs::exists(gui.runs.back().path / "summary.json"));
                              liveRun = gui.runs.size() - 1;
                              gui.showResults = false;  // as the results window's Close does
                              openRunHistory(gui);
                              return true;
                            }}};
  // The details show the newest run at start, the one flown before the window opened.
  testing::append(steps, testing::clickFound(
                    pointer, "the finished run's row",
                    [&] { return managerText(std::to_string(gui.runs[liveRun].run_number)); },
                    [&] { return managerText("Run ID: " + gui.runs[liveRun].run_id).has_value(); }));
  steps.push_back({"Load Replay is offered", [&] {
                     const auto button = managerText(kLoadReplay);
                     if (!button) return false;
                     EXPECT_TRUE(drawnEnabled(*button)) << "Load Replay stayed disabled after the run ended";
                     return true;
                   }});
  testing::append(steps, testing::clickFound(pointer, kLoadReplay, [&] { return managerText(kLoadReplay); },
                                    [&] { return gui.session->isReplay(); }));
  steps.push_back({"the finished run replays", [&] {
                     EXPECT_EQ(gui.replayRunIndex, std::optional<std::uint64_t>(liveRun));
                     EXPECT_FALSE(gui.liveRunIndex.has_value());
                     return true;
                   }});
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

}  // namespace

// Missions loaded from the manager over the real window; named apart, as the test files are
// compiled in batches.
namespace missionload {

namespace fs = std::filesystem;
using testing::FrameScript;
using testing::ScreenPointer;
using testing::append;

// The real window over a working root with the build's assets and three saved missions, alpha,
// beta and gamma, saved in that order (the newest, gamma, is loaded at start).
class OnScreenMissionLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root / "assets", fs::copy_options::recursive);
    fs::create_directories(root / "missions");
    int second = 0;
    for (const char* name : {"alpha", "beta", "gamma"}) {
      MissionMetadata metadata = makeDefaultMissionMetadata(missionFile(name));
      metadata.mission_name = name;
      metadata.dateTime = fmt::format("2026-03-04_05-06-0{}", second++);
      metadata.overwritable = true;
      ASSERT_TRUE(Config(metadata).writeToFile(metadata.path));
    }
  }

  fs::path missionFile(const std::string& name) const { return root.path() / "missions" / (name + ".json"); }

  testing::TempRoot root;
};

// Steps that point at a text of the manager window or of one of its children, the whole text, and
// click it (see clickSeen).
FrameScript::Steps clickManagerText(ScreenPointer& pointer, const std::string& text, std::function<bool()> done) {
  return testing::clickFound(
      pointer, text, [=] { return managertest::exactText(MissionRunManager::kWindowName, text); }, std::move(done));
}

std::vector<fs::path> pathsOf(const std::vector<MissionMetadata>& missions) {
  std::vector<fs::path> paths;
  for (const MissionMetadata& mission : missions) paths.push_back(mission.path);
  return paths;
}

// A mission file deleted after the list was shown: Load Mission names the file and says it is
// gone, and the mission leaves the lists and the selection, instead of "Invalid file stream" on
// every try. The missions after it keep their places in both lists: beta then loads as beta.
TEST_F(OnScreenMissionLoad, AMissionWhoseFileWasDeletedIsNamedAndLeavesTheListAndTheSelection) {
  Context context(root.path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  ASSERT_EQ(pathsOf(gui.missions).size(), 4u);  // the default configuration's entry first
  ASSERT_EQ(gui.loadedMissionIndex, std::optional<std::uint64_t>(3));
  const fs::path alpha = missionFile("alpha");
  const fs::path beta = missionFile("beta");
  const fs::path gamma = missionFile("gamma");
  const fs::path defaultEntry = gui.missions[0].path;
  const std::string alphaId = gui.missions[1].mission_id;
  gui.showManager = true;
  gui.managerTab = kManagerTabMissions;
  ScreenPointer pointer(visualizer);
  session::VisualizerSession* firstSession = nullptr;

  FrameScript::Steps steps{{"the manager shows the missions", [&] {
                              ImGui::SetWindowPos(MissionRunManager::kWindowName, ImVec2(40.0f, 40.0f));
                              ImGui::SetWindowSize(MissionRunManager::kWindowName, ImVec2(1100.0f, 780.0f));
                              firstSession = gui.session;
                              return managertest::exactText(MissionRunManager::kWindowName, "alpha").has_value();
                            }}};
  append(steps, clickManagerText(pointer, "alpha", [&] {
           return managertest::exactText(MissionRunManager::kWindowName, "File: " + alpha.string()).has_value();
         }));
  steps.push_back({"the file goes", [&] { return fs::remove(alpha); }});
  std::vector<std::string> told;  // the notices as they first showed: each lives 3 s only
  append(steps, clickManagerText(pointer, "Load Mission", [&] {
           for (const Notification& shown : gui.notifications) told.push_back(shown.text);
           return !told.empty();
         }));
  steps.push_back({"the list is drawn again", [&] { return !managertest::exactText(MissionRunManager::kWindowName, "alpha").has_value(); }});
  const std::string gone = fmt::format(
      "The mission file {} no longer exists. It has been removed from the mission list.", alpha.string());
  steps.push_back({"the file's mission has gone", [&] {
                     EXPECT_EQ(told, std::vector<std::string>{gone});
                     EXPECT_EQ(gui.session, firstSession);
                     const std::vector<fs::path> left{defaultEntry, beta, gamma};
                     EXPECT_EQ(pathsOf(gui.missions), left);
                     EXPECT_EQ(pathsOf(context.getMissions().missions), left);
                     EXPECT_EQ(gui.loadedMissionIndex, std::optional<std::uint64_t>(2));
                     EXPECT_EQ(gui.missionIndexById.count(alphaId), 0u);
                     EXPECT_EQ(gui.missionIndexById.at(gui.missions[1].mission_id), 1u);
                     EXPECT_FALSE(managertest::exactText(MissionRunManager::kWindowName, "Mission Details").has_value());
                     return true;
                   }});
  append(steps, clickManagerText(pointer, "beta", [&] {
           return managertest::exactText(MissionRunManager::kWindowName, "File: " + beta.string()).has_value();
         }));
  // The new session may take the old one's place in memory: the loaded index tells the load.
  append(steps, clickManagerText(pointer, "Load Mission",
                                 [&] { return gui.loadedMissionIndex == std::optional<std::uint64_t>(1); }));
  steps.push_back({"beta is loaded", [&] {
                     // Beta's load adds no word of its own; the first notice may have run out its
                     // time on a slow machine.
                     for (const Notification& shown : gui.notifications) EXPECT_EQ(shown.text, gone);
                     EXPECT_EQ(gui.session->getConfig().getMissionMetadata().path, beta);
                     return managertest::exactText(MissionRunManager::kWindowName, "Status: LOADED").has_value();
                   }});
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

}  // namespace missionload
}  // namespace aerovant::gui
