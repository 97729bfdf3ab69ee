#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/temp_root.hpp"
#include "e2e_support.hpp"
#include "screen_driver.hpp"

namespace aerovant::e2e {
namespace {

using namespace std::chrono_literals;

// Height above the ground of the drone in the newest complete line of state.csv (z is down).
double latestHeight(const fs::path& run) {
  const auto lines = splitLines(readFile(run / "state.csv"));
  // The last line may still be half written.
  if (lines.size() < 3) return 0.0;
  return -std::stod(splitFields(lines[lines.size() - 2])[3]);
}

// The program on a copy of the build's working root, driven with its keys as a person would.
class OnScreenLiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT), root.path(), fs::copy_options::recursive);
  }

  void start() {
    program = std::make_unique<ProgramRun>(root.path(), ProcessOptions{std::chrono::seconds(300)});
    window = std::make_unique<ProgramWindow>(program->pid());
    // The first frames take a moment: keys count once the window draws.
    idle = window->photographWhen("live-run-idle", 700, 4, kMenuBar);
    window->focus();
  }

  // The overview, at the fraction of the viewport the program gives it, reads the run's state.
  bool overviewShows(const std::string& picture, const std::string& state) const {
    const auto [width, height] = window->size();
    const int x = static_cast<int>(0.83 * width);
    const int y = static_cast<int>(0.33 * height);
    return readUntilShown(*window, picture, Region{x, y, width - x, height - y}, state);
  }

  std::vector<fs::path> runFolders() const {
    std::vector<fs::path> folders;
    const fs::path runs = root / "runs";
    if (fs::is_directory(runs)) {
      // Run folders only: the runs folder also holds the lock file of the run numbers.
      for (const auto& entry : fs::directory_iterator(runs)) {
        if (entry.is_directory()) folders.push_back(entry.path());
      }
    }
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  // Waits for the nth run folder (from 0) and its configuration, and for its state.csv to grow.
  fs::path waitForFlyingRun(std::size_t n) {
    fs::path run;
    EXPECT_TRUE(waitUntil(
        [&] {
          const auto folders = runFolders();
          if (folders.size() <= n) return false;
          run = folders[n];
          return fs::exists(run / "config_used.json");
        },
        60s))
        << "no run folder " << n;
    const std::uintmax_t first = sizeOf(run / "state.csv");
    EXPECT_TRUE(waitUntil([&] { return sizeOf(run / "state.csv") > first + 4096; }, 60s)) << run;
    return run;
  }

  // The program ended by itself with 0 and its runtime log holds no critical line.
  void expectCleanEnd() {
    const ProcessOutcome outcome = program->wait();
    EXPECT_TRUE(outcome.endedByItself) << "still running at the deadline";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err.find("critical"), std::string::npos) << outcome.err;
    const std::string log = readFile(root / "logs" / "runtime.log");
    EXPECT_EQ(log.find("critical"), std::string::npos) << log;
  }

  testing::TempRoot root;
  std::unique_ptr<ProgramRun> program;
  std::unique_ptr<ProgramWindow> window;
  std::unique_ptr<Screenshot> idle;
};

TEST_F(OnScreenLiveRun, KeysStartPauseResumeAndResetARunAndClosingTheWindowKeepsTheNext) {
  // The mission holds a minute at each waypoint: a run flown at half speed lasts far longer than
  // the test waits before it closes the window, however slow the machine.
  const fs::path configFile = root / "resources" / "config.json";
  nlohmann::json config = readJsonFile(configFile);
  for (auto& waypoint : config["mission"]["waypoints"]) waypoint["hold_time"] = 60.0;
  writeFile(configFile, config.dump(4));
  start();

  // I starts a run: its folder with config_used.json, and state.csv growing.
  window->key("i");
  const fs::path first = waitForFlyingRun(0);
  // P pauses the run: once the overview says so, state.csv no longer grows; P again restarts it.
  window->key("p");
  ASSERT_TRUE(overviewShows("live-run-paused", "Paused")) << "the run did not pause";
  const std::uintmax_t paused = sizeOf(first / "state.csv");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(sizeOf(first / "state.csv"), paused) << "state.csv grew while paused";
  window->key("p");
  EXPECT_TRUE(waitUntil([&] { return sizeOf(first / "state.csv") > paused + 4096; }, 60s)) << "no growth after P";

  // R ends the run as the user's stop and leaves a fresh idle session: no second folder.
  window->key("r");
  ASSERT_TRUE(waitUntil([&] { return fs::exists(first / "summary.json"); }, 60s));
  const nlohmann::json userStop = readJsonFile(first / "summary.json");
  EXPECT_EQ(userStop["metadata"]["end_status"], "user_terminated") << userStop;
  ASSERT_TRUE(overviewShows("live-run-reset", "Uninitialized")) << "no idle session after R";
  EXPECT_EQ(runFolders().size(), 1u);

  // The next run, closed by the window manager while it flies: one summary, aborted externally.
  window->key("i");
  // Half speed (LEFT five times), so that the run is still flying when the window closes.
  for (int i = 0; i < 5; ++i) window->key("Left");
  const fs::path second = waitForFlyingRun(1);
  // A picture of the drone in the air, the camera drawn back a few steps with the scroll wheel.
  EXPECT_TRUE(waitUntil([&] { return latestHeight(second) > 2.0; }, 60s));
  runTool({"xdotool", "mousemove", "--window", window->id(), "--sync", "700", "500"});
  runTool({"xdotool", "click", "--repeat", "6", "--delay", "150", "5"});
  // Frames are slow under a software renderer: photograph until the wider view shows.
  std::unique_ptr<Screenshot> flying;
  int changed = 0;
  waitUntil(
      [&] {
        flying = window->photograph("live-run-flying");
        changed = 0;
        for (int y = 100; y < flying->height() - 100; y += 8) {
          for (int x = 200; x < flying->width() - 200; x += 8) changed += flying->at(x, y) == idle->at(x, y) ? 0 : 1;
        }
        return changed > 5000;
      },
      90s);
  EXPECT_GT(changed, 5000) << "the scene looks as before the start: " << flying->path();

  ASSERT_FALSE(fs::exists(second / "summary.json")) << "the second run ended before the close";
  window->askToClose();
  expectCleanEnd();
  ASSERT_TRUE(fs::exists(second / "summary.json"));
  const nlohmann::json closed = readJsonFile(second / "summary.json");
  EXPECT_EQ(closed["metadata"]["end_status"], "aborted_externally") << closed;
  EXPECT_EQ(closed["metadata"]["replay_available"], true) << closed;
  EXPECT_EQ(runFolders().size(), 2u);
  // The first run's summary was not written again.
  EXPECT_EQ(readJsonFile(first / "summary.json"), userStop);
}

TEST_F(OnScreenLiveRun, DefaultMissionFlownInTheWindowEndsAsItDoesHeadless) {
  // The same working root flown without a window, at the same time.
  testing::TempRoot headlessRoot;
  fs::copy(fs::path(AEROVANT_WORKING_ROOT), headlessRoot.path(), fs::copy_options::recursive);
  const fs::path configFile = headlessRoot / "resources" / "config.json";
  nlohmann::json config = readJsonFile(configFile);
  config["general"]["gui_enabled"] = false;
  writeFile(configFile, config.dump(4));
  ProgramRun headless(headlessRoot.path(), ProcessOptions{std::chrono::seconds(300)});

  start();
  window->key("i");
  const fs::path run = waitForFlyingRun(0);
  EXPECT_TRUE(waitUntil([&] { return latestHeight(run) > 3.0; }, 60s));
  window->photograph("live-run-default-mission");
  // The mission ends the run by itself; the window writes its summary.
  ASSERT_TRUE(waitUntil([&] { return fs::exists(run / "summary.json"); }, 240s));
  window->photograph("live-run-default-mission-ended");
  window->askToClose();
  expectCleanEnd();

  const ProcessOutcome headlessEnd = headless.wait();
  ASSERT_EQ(headlessEnd.exitCode, 0) << headlessEnd.err;
  fs::path headlessRun;
  for (const auto& entry : fs::directory_iterator(headlessRoot / "runs")) {
    if (entry.is_directory()) headlessRun = entry.path();
  }
  const nlohmann::json flown = readJsonFile(run / "summary.json");
  const nlohmann::json expected = readJsonFile(headlessRun / "summary.json");
  EXPECT_EQ(flown["metadata"]["end_status"], "internal_terminated") << flown["metadata"];
  EXPECT_EQ(flown["metadata"]["milestone_trigger"], "Home Reached") << flown["metadata"];
  EXPECT_EQ(flown["metadata"]["milestone_trigger"], expected["metadata"]["milestone_trigger"]);
  const nlohmann::json& manager = flown["FlightManager"];
  EXPECT_EQ(manager["waypoints_reached"], 3) << manager;
  EXPECT_EQ(manager["waypoints_reached"], expected["FlightManager"]["waypoints_reached"]);
  EXPECT_EQ(manager["waypoints_timeout"], expected["FlightManager"]["waypoints_timeout"]);
  ASSERT_EQ(manager["waypoints"].size(), expected["FlightManager"]["waypoints"].size());
  for (std::size_t i = 0; i < manager["waypoints"].size(); ++i) {
    EXPECT_EQ(manager["waypoints"][i]["status"], expected["FlightManager"]["waypoints"][i]["status"]) << i;
    EXPECT_EQ(manager["waypoints"][i]["time_reached"], expected["FlightManager"]["waypoints"][i]["time_reached"])
        << i;
  }
}

}  // namespace
}  // namespace aerovant::e2e
