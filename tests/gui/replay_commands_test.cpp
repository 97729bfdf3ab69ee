/*
 * Drives the visualizer's real window on an X display to check the GUI's replay and mission
 * commands: loading a recorded run for replay, ending a replay, and loading or saving missions.
 * Each test builds a DroneVisualizer over a temporary working root and adds a Dynamic panel. That
 * panel's callback runs each frame and acts as a small state machine. The loop ends when the
 * callback sets exitRequested, either after its checks or at a deadline. Session listeners record
 * every session the GUI installs, so tests can count how often it was replaced.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <imgui.h>

#include "app/e2e_support.hpp"
#include "app/screen_driver.hpp"
#include "config/context.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/panels/replay_bar/replay_bar.hpp"
#include "session/replay_session.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;

// The default mission flown by the real program without a window, on a root that also holds the
// window's fonts.
class OnScreenReplayCommands : public ::testing::Test {
 protected:
  // Without DISPLAY the test is skipped before the root is built, so root stays empty and no test
  // body runs.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    nlohmann::json config =
        nlohmann::json::parse(e2e::readFile(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
    // The headless run started by flyHeadless works on this root's configuration, so it flies the
    // default mission without opening a window.
    config["general"]["gui_enabled"] = false;
    root.emplace(config);
    fs::create_directories(root->path() / "assets");
    // The recursive copy fills the folder just created, so the visualizer built later finds the
    // fonts and other assets under the root.
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root->path() / "assets", fs::copy_options::recursive);
  }

  // An ASSERT here only returns from this helper. The calling test goes on and then stops at its
  // own check that exactly one run was recorded.
  void flyHeadless() {
    const e2e::ProcessOutcome outcome = e2e::runProgramOn(root->path());
    ASSERT_TRUE(outcome.endedByItself) << outcome.err;
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  }

  // An optional, so SetUp can leave it empty when it skips and build it only once a display
  // exists.
  std::optional<e2e::WorkingRoot> root;
};

// Draws what the simulation panels draw over the scene, unless they exist and draw it themselves.
void drawOverlays(DroneVisualizer& visualizer) {
  // When the simulation panels exist they draw these overlays themselves, and drawing them here
  // too would show them twice.
  if (visualizer.getPanelManager().getPanel(PanelId::SimPanels) != nullptr) return;
  GUIContext& gui = visualizer.getGUIContext();
  drawLoadingOverlay(gui);
  // Static, so the bar's state lasts from frame to frame, as it would inside a panel.
  static ReplayBarState bar;
  // The 70 is multiplied by the window's content scale: at scale 2 the bar is given 140.
  drawReplayBar(gui, 70.0f * visualizer.getWindow().getContentScale(), bar);
  drawRunStateBadge(gui);
}

TEST_F(OnScreenReplayCommands, RunRecordedHeadlessOpensForReplayAndPlaysToItsEnd) {
  flyHeadless();
  Context context(root->path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  ASSERT_EQ(gui.runs.size(), 1u);
  ASSERT_TRUE(gui.runs[0].summary);
  // The summary's microseconds become seconds in double, then float. For example, 12,345,678 µs
  // gives 12.345678 s. Float is the type that the EXPECT_EQ against getEndTime compares with.
  const float duration = static_cast<float>(static_cast<double>(gui.runs[0].summary->runtime_us) * 1e-6);

  // Open asks for the replay once. Loading waits until a replay session is installed. Playing
  // waits for the bar to show the end. Photograph captures the window and asks to exit. Done idles
  // until the loop stops.
  enum class Step { Open, Loading, Playing, Photograph, Done } step = Step::Open;
  int loadingFrames = 0;
  std::string endText;
  std::string lastTimeText;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    // Read before the switch, so the Playing step compares with the text drawn in the previous
    // frame.
    if (const auto time = testing::findText("Replay Bar", "Time [s]: ")) lastTimeText = time->text;
    switch (step) {
      case Step::Open: {
        // As the run history's button does.
        const Result<void> opened = gui.loadReplay(gui.runs[0], 0);
        EXPECT_TRUE(opened) << opened.error();
        // loadReplay only posts a request. The replay session arrives in a later frame, which is
        // why a separate Loading step polls for it.
        EXPECT_EQ(gui.sessionRequest, SessionRequest::LoadReplay);
        step = Step::Loading;
        break;
      }
      case Step::Loading:
        if (gui.session != nullptr && gui.session->isReplay()) {
          EXPECT_EQ(gui.replayRunIndex, std::optional<std::uint64_t>(0));
          EXPECT_EQ(gui.session->getEndTime(), duration);
          // Play from a second and a half before the end, at double speed.
          gui.startSimulation();
          EXPECT_TRUE(gui.session->setSpeed(2.0f));
          // Seeking 1.5 s before the end at speed 2 leaves about 0.75 s of wall time until the bar
          // reaches the end.
          gui.session->seek(duration - 1.5f);
          step = Step::Playing;
        }
        break;
      case Step::Playing:
        // With a duration of 12.3456 this is "Time [s]: 12.35 / 12.35". The step advances only on
        // an exact match of the two-decimal text.
        endText = fmt::format("Time [s]: {:.2f} / {:.2f}", duration, duration);
        if (lastTimeText == endText) step = Step::Photograph;
        break;
      case Step::Photograph: {
        e2e::ProgramWindow window(::getpid());
        window.photograph("replay-at-its-end");
        step = Step::Done;
        gui.exitRequested = true;
        break;
      }
      case Step::Done:
        break;
    }
    // A stalled replay cannot hang the loop. After the deadline the checks below report the step
    // reached and the last time shown.
    if (std::chrono::steady_clock::now() > deadline) gui.exitRequested = true;
    drawOverlays(visualizer);
    // Counts frames in which the load request was still pending. Checking that this is above zero
    // shows the loading overlay had at least one frame.
    if (gui.sessionRequest == SessionRequest::LoadReplay) ++loadingFrames;  // the loading window was drawn
  });
  // Blocks and runs frames until exitRequested is set.
  visualizer.run();

  EXPECT_EQ(step, Step::Done) << "last time shown: " << lastTimeText;
  EXPECT_GT(loadingFrames, 0);
  EXPECT_EQ(lastTimeText, endText);
}

TEST_F(OnScreenReplayCommands, EndingAReplayWithoutALoadedMissionGoesBackToTheStartUpConfiguration) {
  flyHeadless();
  Context context(root->path());
  // A copy taken before the visualizer starts, so the later comparison is against the start-up
  // configuration itself.
  const Config startUp = context.config;
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  // As when the start-up configuration came from no saved mission (resources/config.json unreadable).
  gui.loadedMissionIndex.reset();
  std::vector<session::VisualizerSession*> installed;
  gui.sessionListeners.push_back([&](session::VisualizerSession* s) { installed.push_back(s); });

  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    // One installed session means the set-up's live session is in place. With no request pending,
    // the replay is asked for only on this first frame.
    if (installed.size() == 1 && gui.sessionRequest == SessionRequest::None) {
      // A failed ASSERT only returns from this frame's callback. The deadline then ends the loop,
      // and `ended` stays false.
      ASSERT_TRUE(gui.loadReplay(gui.runs[0], 0));
    } else if (!ended && gui.session != nullptr && gui.session->isReplay()) {
      // endReplay returns the live session it installs in place of the replay.
      session::VisualizerSession* live = gui.endReplay();
      ended = true;
      EXPECT_EQ(live, gui.session);
      EXPECT_FALSE(gui.session->isReplay());
      EXPECT_EQ(gui.session->getRunState(), session::SessionRunState::Idle);
      EXPECT_FALSE(gui.replayRunIndex.has_value());
      EXPECT_FALSE(gui.loadedMissionIndex.has_value());
      // The start-up configuration, not the replayed run's.
      EXPECT_TRUE(gui.session->getConfig().metadata == startUp.metadata);
      EXPECT_EQ(gui.session->getConfig().mission().waypoints, startUp.mission().waypoints);
      // The drone editor panel must exist again once a live session replaces the replay.
      EXPECT_NE(visualizer.getPanelManager().getPanel(PanelId::DroneEditor), nullptr);
      gui.exitRequested = true;
    }
    if (std::chrono::steady_clock::now() > deadline) gui.exitRequested = true;
  });
  visualizer.run();
  EXPECT_TRUE(ended);
  // Three installs: the set-up's live session, the replay, and the new live session.
  ASSERT_EQ(installed.size(), 3u);  // the set-up's live session, the replay, the new live session
}

TEST_F(OnScreenReplayCommands, MissionCommandsReplaceTheSessionOnlyWhenTheyCan) {
  const fs::path missions = root->path() / "missions";
  fs::create_directories(missions);
  // Truncated JSON, so parsing this mission must fail.
  e2e::writeFile(missions / "broken.json", "{ \"metadata\": { \"mission_name\": ");
  Context context(root->path());
  DroneVisualizer visualizer(context);
  GUIContext& gui = visualizer.getGUIContext();
  std::vector<session::VisualizerSession*> installed;
  gui.sessionListeners.push_back([&](session::VisualizerSession* s) { installed.push_back(s); });

  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    // Set first, so the loop stops after this single frame even if an ASSERT below returns early.
    gui.exitRequested = true;
    // Drops the set-up's session, so only the sessions installed by the commands below are
    // counted.
    installed.clear();  // the set-up's session
    session::VisualizerSession* first = gui.session;
    ASSERT_NE(first, nullptr);
    // A marker value: if it survives the refused load, the old session was kept.
    first->pickedWaypointIndex = 7;  // a new session starts with none

    // A run without a summary cannot be replayed; the loader is not asked.
    const Result<void> replay = gui.loadReplay(RunMetadata{}, 0);
    ASSERT_FALSE(replay);
    EXPECT_EQ(replay.error(), "Results summary could not be found.");
    // Refused before any request is posted, so the frame loop has nothing to act on.
    EXPECT_EQ(gui.sessionRequest, SessionRequest::None);

    // A mission file that cannot be parsed keeps the current session.
    MissionMetadata broken;
    broken.path = missions / "broken.json";
    const Result<session::VisualizerSession*> refused = gui.loadMission(broken, 0);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().empty());
    EXPECT_EQ(gui.session, first);
    EXPECT_EQ(first->pickedWaypointIndex, 7);
    // No listener call means the refused mission never replaced the session.
    EXPECT_TRUE(installed.empty());

    // Saved as a new mission, then loaded into a fresh live session.
    first->getConfig().mission().waypoints.resize(1);
    const Result<std::size_t> saved = gui.saveConfiguration("Alpha", "first try", "alpha", false);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(fs::is_regular_file(missions / "alpha.json"));
    EXPECT_EQ(gui.loadedMissionIndex, std::optional<std::uint64_t>(saved.value()));
    // A successful save clears the configuration's modified flag.
    EXPECT_FALSE(first->getConfig().modified);
    // Set by hand, so the later check proves that loadMission clears it.
    gui.replayRunIndex = 4;
    const std::size_t index = saved.value();
    const MissionMetadata alpha = gui.missions.at(index);
    const Result<session::VisualizerSession*> loaded = gui.loadMission(alpha, index);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(gui.session, loaded.value());
    // Exactly one install, and it is the returned session.
    ASSERT_EQ(installed, std::vector<session::VisualizerSession*>{loaded.value()});
    // A fresh session starts with no picked waypoint, shown as -1.
    EXPECT_EQ(gui.session->pickedWaypointIndex, -1);
    EXPECT_FALSE(gui.session->isReplay());
    EXPECT_EQ(gui.session->getConfig().mission().waypoints.size(), 1u);
    EXPECT_EQ(gui.loadedMissionIndex, std::optional<std::uint64_t>(index));
    EXPECT_FALSE(gui.replayRunIndex.has_value());
    EXPECT_NE(visualizer.getPanelManager().getPanel(PanelId::DroneEditor), nullptr);
  });
  visualizer.run();
}

}  // namespace
}  // namespace aerovant::gui
