/*
 * Tests the replay planner and the replay loader against small runs that recordRun writes into a
 * temporary root. planReplay turns a recorded runtime into a rate, slot count and duration, or
 * refuses it with an error and one warning; replayTimeAt gives each slot's time. loadReplay either
 * refuses at once or starts loading, after which getStatus moves from Loading to Loaded or Failed.
 * Results are then moved out with takeRun, takeConfiguration and takeReplayData, and reset returns
 * the loader to Idle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "session/recorded_run.hpp"
#include "session/replay_load_wait.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_plan.hpp"

namespace aerovant::session {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::LogCapture;
using testing::RecordedRunOptions;
using testing::TempRoot;

using testing::waitWhileLoading;
// Counting this line in the log tells a load that reported success from one that failed or was
// cancelled.
constexpr const char* kLoadedLine = testing::kReplayLoadedLine;

// Measures wall-clock seconds on the steady clock, used to check the half-second loading window
// and how quickly a cancel takes effect.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- the rate rules ----

TEST(ReplayPlanRules, RateAndSlotsFollowTheRunsDuration) {
  struct Case {
    std::int64_t runtimeUs;
    float rateHz;
    std::uint64_t slots;
  };
  // The cases fit rate = min(50 Hz, 100000 / duration) and slots = floor(duration × rate) + 1. For
  // 100 s, 1000 Hz is capped to 50, giving 5001 slots. For 3000 s, the rate is 33.333332 Hz, and
  // 99999.996 floors to 99999, giving 100000 slots.
  const Case cases[] = {
      {100'000'000, 50.0f, 5001},       // 1000 Hz capped
      {5'000'000'000, 20.0f, 100'001},  //
      {3'000'000'000, 33.333332f, 100'000},
      {10'000'000'000, 10.0f, 100'001},  // the longest run accepted
      {0, 50.0f, 1},
      {2'000'000'000, 50.0f, 100'001},  // the longest run at the full rate
      {1'500'000, 50.0f, 76},
  };
  for (const Case& c : cases) {
    LogCapture log(spdlog::level::warn);
    const auto plan = planReplay(c.runtimeUs);
    ASSERT_TRUE(plan) << c.runtimeUs;
    EXPECT_EQ(plan.value().rateHz, c.rateHz) << c.runtimeUs;
    EXPECT_EQ(plan.value().slotCount, c.slots) << c.runtimeUs;
    EXPECT_DOUBLE_EQ(plan.value().durationS, static_cast<double>(c.runtimeUs) * 1e-6);
    // An accepted plan logs nothing at warning level.
    EXPECT_TRUE(log.lines().empty()) << c.runtimeUs;
  }
}

TEST(ReplayPlanRules, RunsTooLongOrOfNegativeLengthAreRefused) {
  struct Case {
    std::int64_t runtimeUs;
    const char* error;
    const char* warning;
  };
  // 10000 s, at exactly 10 Hz, is accepted above. Anything longer, even by half a second, is
  // refused, and so is a negative runtime.
  const Case cases[] = {
      {10'001'000'000,
       "Simulation time (10001 s) exceeds memory constraints for smooth data replay, as of version 0.2.2",
       "warning|[ReplayLoader] Simulation time (10001 seconds), with established max 100 000 points per line, would "
       "lead to replay rate inferior to 10Hz. Rejecting replay session"},
      {10'000'500'000,
       "Simulation time (10000.5 s) exceeds memory constraints for smooth data replay, as of version 0.2.2",
       "warning|[ReplayLoader] Simulation time (10000.5 seconds), with established max 100 000 points per line, would "
       "lead to replay rate inferior to 10Hz. Rejecting replay session"},
      {-2'000'000, "Recorded simulation time (-2 s) is negative: the run's summary is damaged",
       "warning|[ReplayLoader] Recorded simulation time of -2 seconds is negative. Rejecting replay session"},
  };
  for (const Case& c : cases) {
    LogCapture log(spdlog::level::warn);
    const auto plan = planReplay(c.runtimeUs);
    ASSERT_FALSE(plan) << c.runtimeUs;
    EXPECT_EQ(plan.error(), c.error);
    // Each refusal logs exactly one warning line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.warning});
  }
}

TEST(ReplayPlanRules, TimeChannelSpreadsTheDurationOverTheSlots) {
  // Slot i sits at i × duration / slots, so the last slot falls one slot period short of the end.
  // For example, 99999 × 3000 / 100000 = 2999.97 s, and 1 × 100 / 5001 = 0.019996 s.
  EXPECT_EQ(replayTimeAt(0, 5001, 100.0), 0.0f);
  EXPECT_FLOAT_EQ(replayTimeAt(1, 5001, 100.0), 0.019996f);
  EXPECT_FLOAT_EQ(replayTimeAt(5000, 5001, 100.0), static_cast<float>(100.0 * 5000 / 5001));
  EXPECT_FLOAT_EQ(replayTimeAt(99'999, 100'000, 3000.0), 2999.97f);
  EXPECT_FLOAT_EQ(replayTimeAt(50'000, 100'000, 3000.0), 1500.0f);
}

// ---- loading recorded runs ----

struct RecordedRoot {
  // Each RecordedRoot owns its own temporary folder, and its runs are recorded in the runs folder
  // below it.
  TempRoot root{"aerovant-replay"};
  fs::path runs() const { return root.path() / "runs"; }
  RunMetadata record(const std::string& name, const RecordedRunOptions& options = {}) const {
    return testing::recordRun(runs(), name, options);
  }
};

TEST(ReplayLoader, LoadsARecordedRunIntoReplayData) {
  RecordedRoot root;
  const RunMetadata run = root.record("run_000");
  LogCapture log(spdlog::level::info);
  ReplayLoader loader;
  const auto started = Clock::now();
  // The index passed here comes back from getRunIndex, and the status is already Loading when the
  // call returns.
  ASSERT_TRUE(loader.loadReplay(run, 7));
  EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Loading);
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  // A load of a few milliseconds still shows its loading state for half a second.
  EXPECT_GE(secondsSince(started), 0.5);
  EXPECT_FALSE(loader.getError());
  // A successful load writes this line exactly once.
  EXPECT_EQ(log.count(kLoadedLine), 1u);

  EXPECT_EQ(loader.getRunIndex(), 7u);
  const auto taken = loader.takeRun();
  ASSERT_TRUE(taken);
  // takeRun hands back the metadata the load was given. The configuration read from
  // config_used.json carries the same metadata and the home that recordRun wrote.
  EXPECT_EQ(*taken, run);
  const auto config = loader.takeConfiguration();
  ASSERT_TRUE(config);
  ASSERT_TRUE(std::holds_alternative<RunMetadata>(config->metadata));
  EXPECT_EQ(std::get<RunMetadata>(config->metadata), run);
  EXPECT_EQ(config->initialState().position.x(), 1.0);  // the recorded run's home
  EXPECT_EQ(config->initialState().position.y(), 2.0);

  const auto data = loader.takeReplayData();
  ASSERT_TRUE(data);
  // 2 s is short enough for the full 50 Hz, so there are 2 × 50 + 1 = 101 slots.
  EXPECT_EQ(data->rate, 50.0f);
  EXPECT_EQ(data->duration, 2.0f);
  const TelemetryHistory& h = data->history;
  ASSERT_EQ(h.capacity, 101u);
  for (std::uint64_t i = 0; i < 101; ++i) {
    const double t = static_cast<double>(i) / 50.0;
    // The time channel spreads 2 s over 101 slots, so slot 100 sits at about 1.98 s, not 2 s.
    EXPECT_FLOAT_EQ(h.time.slot(i), static_cast<float>(i * (2.0 / 101.0))) << i;
    // East-north-up: the recorded north t, east 2t, 1 m up.
    EXPECT_NEAR(h.truePosition[0].slot(i), 2.0 * t, 1e-5) << i;
    EXPECT_NEAR(h.truePosition[1].slot(i), t, 1e-5) << i;
    EXPECT_NEAR(h.truePosition[2].slot(i), 1.0, 1e-6) << i;
    // Differences with the sign of a live run: setpoint minus truth, estimate minus truth.
    EXPECT_NEAR(h.trackingError[1].slot(i), testing::kSetpointLeadNorth, 1e-5) << i;
    EXPECT_NEAR(h.trackingError[0].slot(i), 0.0, 1e-5) << i;
    EXPECT_NEAR(h.estimatePositionError[0].slot(i), testing::kEstimateOffsetEast, 1e-5) << i;
    EXPECT_NEAR(h.estimatePositionError[1].slot(i), 0.0, 1e-5) << i;
    // battery[0] holds the recorded voltage, which recordRun sets to 12 − t.
    EXPECT_NEAR(h.battery[0].slot(i), 12.0 - t, 1e-5) << i;
  }
  EXPECT_EQ(h.time.head, 0u);
  EXPECT_EQ(h.time.tail, 0u);

  ASSERT_EQ(data->commands.size(), 3u);
  // Commands keep their recorded stamps; the second of three sits at half of 2 s, 1000000 µs.
  EXPECT_EQ(data->commands[1].stamp, 1'000'000);
  EXPECT_TRUE(data->markers.empty());  // the replay session makes them
  const msg::MissionProgress& mission = data->missionProgress;
  ASSERT_EQ(mission.waypoints.size(), 2u);
  // Waypoint 2 was reached at three quarters of 2 s. The speed and hold time are the values
  // recordRun wrote into config_used.json.
  EXPECT_EQ(mission.waypoints[1].time_reached, 1.5);
  EXPECT_EQ(mission.waypointBehaviour.nominal_speed, 3.25);
  EXPECT_EQ(mission.rtlBehaviour.hold_time, 4.5);
  ASSERT_TRUE(mission.terminatingRule);
  EventRule expected;
  expected.trigger = msg::FlightMilestone::LandReached;
  expected.terminate_simulation = true;
  // The terminating rule is rebuilt from the summary's milestone and is marked to end the
  // simulation.
  EXPECT_EQ(*mission.terminatingRule, expected);

  // Without the flight manager's report in the summary the outcome follows the ending rule, and
  // the counts the waypoint records.
  EXPECT_EQ(mission.status, msg::MissionStatus::Completed);
  EXPECT_EQ(mission.statusText, "Mission completed");
  EXPECT_EQ(mission.reachedCount, 2u);
  EXPECT_EQ(mission.timeoutCount, 0u);

  // Every recording reaches the run's end: nothing is warned about, nothing to tell the user.
  for (const auto& line : log.lines()) EXPECT_NE(line.rfind("warning|", 0), 0u) << line;
  EXPECT_TRUE(loader.getNotices().empty());

  // reset drops the results, so nothing is left to take afterwards.
  loader.reset();
  EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Idle);
  EXPECT_FALSE(loader.takeReplayData());
}

TEST(ReplayLoader, RunWithoutAnEndingMilestoneHasNoTerminatingRule) {
  RecordedRoot root;
  RecordedRunOptions options;
  options.endingMilestone.reset();
  const RunMetadata run = root.record("run_000", options);
  ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  // With no milestone in the summary, the mission gets no terminating rule at all.
  EXPECT_FALSE(loader.takeReplayData()->missionProgress.terminatingRule);
}

TEST(ReplayLoader, FailuresNameWhatCouldNotBeRead) {
  struct Case {
    const char* what;
    bool withConfig;
    std::function<void(const fs::path&)> damage;
    std::string error;  // exact, or the beginning when `prefix`
    bool prefix;
    std::string warning;
  };
  const auto writeText = [](const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::trunc);
    out << text;
  };
  // Each case records a fresh run, damages it, and expects Failed with this error and a warning
  // that starts with the given line. A missing configuration, an unreadable or missing file, an
  // empty file and a header-only file each have their own wording.
  const Case cases[] = {
      {"no config_used.json", false, [](const fs::path&) {}, "Error while reading configuration: Invalid file stream",
       false, "warning|[ReplayLoader] No run configuration found, marking as failed. Error: Invalid file stream"},
      {"broken config_used.json", true, [&](const fs::path& f) { writeText(f / "config_used.json", "{\"general\": "); },
       "Error while reading configuration: Error fetching file to json: ", true,
       "warning|[ReplayLoader] No run configuration found, marking as failed. Error: Error fetching file to json: "},
      {"no battery.csv", true, [](const fs::path& f) { fs::remove(f / "battery.csv"); },
       "Error while loading battery.csv: Failed to open file", false,
       "warning|[ReplayLoader] Failed to load csv file from BatteryStatus. Marking as failed."},
      {"empty state.csv", true, [&](const fs::path& f) { writeText(f / "state.csv", ""); },
       "Error while loading state.csv: Empty file", false,
       "warning|[ReplayLoader] Failed to load csv file from DroneState. Marking as failed."},
      {"header-only monitor.csv", true,
       [&](const fs::path& f) { writeText(f / "monitor.csv", "Stamp,batterySoc\n"); },
       "Error while loading monitor.csv: No usable line", false,
       "warning|[ReplayLoader] No usable line in monitor.csv. Marking as failed."},
      {"the run folder deleted", true, [](const fs::path& f) { fs::remove_all(f); }, "The run folder ", true,
       "warning|[ReplayLoader] The run folder "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedRoot root;
    RecordedRunOptions options;
    options.withConfig = c.withConfig;
    const RunMetadata run = root.record("run_000", options);
    c.damage(run.path);
    LogCapture log(spdlog::level::warn);
    ReplayLoader loader;
    ASSERT_TRUE(loader.loadReplay(run, 0));
    ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Failed);
    ASSERT_TRUE(loader.getError());
    if (c.prefix) {
      EXPECT_EQ(loader.getError()->rfind(c.error, 0), 0u) << *loader.getError();
    } else {
      EXPECT_EQ(*loader.getError(), c.error);
    }
    bool warned = false;
    for (const auto& line : log.lines()) warned = warned || line.rfind(c.warning, 0) == 0;
    EXPECT_TRUE(warned) << c.warning;
    EXPECT_EQ(log.count(kLoadedLine), 0u);
    // reset also clears the error of a failed load.
    loader.reset();
    EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Idle);
    EXPECT_FALSE(loader.getError());
  }
}

TEST(ReplayLoader, FilesBeforeAMissingOneAreRead) {
  RecordedRoot root;
  const RunMetadata run = root.record("run_000");
  fs::remove(run.path / "battery.csv");
  ReplayLoader loader;
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Failed);
  // A failed load still hands over the data it read before the failure.
  const auto data = loader.takeReplayData();
  ASSERT_TRUE(data);
  // waypoint.csv (thirteenth) was read, events.csv (seventeenth) was not.
  EXPECT_EQ(data->missionProgress.waypoints.size(), 2u);
  EXPECT_TRUE(data->commands.empty());
  // Slot 50 is at 1 s, where north is 1, so state.csv had been read before the missing battery.csv
  // stopped the load.
  EXPECT_NEAR(data->history.truePosition[1].slot(50), 1.0, 1e-5);
}

TEST(ReplayLoader, ShortRecordingsAreAcceptedHoldWhatTheyHaveAndSaySo) {
  RecordedRoot root;
  const RunMetadata run = root.record("run_000");
  // estimate.csv ends after one second.
  {
    std::ifstream in(run.path / "estimate.csv");
    std::string text, line;
    // Keeps the header plus 101 lines, with stamps from 0 to 1.00 s in 10 ms steps.
    for (int i = 0; i <= 101 && std::getline(in, line); ++i) text += line + "\n";  // header and 0 .. 1 s
    in.close();
    std::ofstream(run.path / "estimate.csv", std::ios::trunc) << text;
  }
  LogCapture log(spdlog::level::warn);
  ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  // Its own data reaches 1.01 s (one interval past its last line): slots 0 to 50 of 101.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "warning|[ReplayLoader] Expected to parse 101 samples, found less at 51 instead. Topic: StateEstimate",
                "warning|[ReplayLoader] estimate.csv ends at 1.00 s of the run's 2.00 s; its last values are held "
                "from there on"}));
  // A short recording still loads. It logs the shortfall and where the file ends, and leaves one
  // notice for the user.
  EXPECT_EQ(loader.getNotices(),
            (std::vector<std::string>{"A recording ends before the run does (2.00 s): estimate.csv at 1.00 s. The "
                                      "replay holds its last values from there on."}));
  const auto data = loader.takeReplayData();
  for (std::uint64_t i = 0; i < 101; ++i) {
    // Slots past 1 s hold the last line's north of 1.0.
    const double t = std::min(static_cast<double>(i) / 50.0, 1.0);
    EXPECT_NEAR(data->history.estimatePosition[1].slot(i), t, 1e-5) << i;
  }
  loader.reset();
  // reset clears the notices as well.
  EXPECT_TRUE(loader.getNotices().empty());
}

// 3000 s replay at 33.333332 Hz: every sample is read at the moment its time channel names,
// not at 1/33 s steps that fall 30 s behind by the end.
TEST(ReplayLoader, FractionalRateSamplesMatchTheTimeChannel) {
  RecordedRoot root;
  RecordedRunOptions options;
  options.seconds = 3000.0;
  options.stepUs = 1'000'000;  // one line a second; north = t
  const RunMetadata run = root.record("run_000", options);
  ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  const auto data = loader.takeReplayData();
  EXPECT_EQ(data->rate, 33.333332f);
  const TelemetryHistory& h = data->history;
  // 3000 s × 33.333332 Hz floors to 99999, so there are 100000 slots.
  ASSERT_EQ(h.capacity, 100'000u);
  std::size_t wrong = 0;
  for (std::uint64_t i = 0; i < h.capacity; ++i) {
    // Each slot holds the first line at or after its moment: at most a second later.
    const double lead = h.truePosition[1].slot(i) - h.time.slot(i);
    // With one line a second, north minus the slot's time must lie between 0 and 1 s, allowing 1
    // ms for float rounding. Only the first five offenders are reported.
    if (lead < -1e-3 || lead > 1.0 + 1e-3) {
      if (wrong++ < 5) ADD_FAILURE() << "slot " << i << " at " << h.time.slot(i) << " s holds north "
                                     << h.truePosition[1].slot(i);
    }
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_FLOAT_EQ(h.time.slot(99'999), 2999.97f);
  // Slot 99999, at 2999.97 s, takes the line at 3000 s.
  EXPECT_FLOAT_EQ(h.truePosition[1].slot(99'999), 3000.0f);
  // Slot 50010 sits at 50010 × 3000 / 100000 = 1500.3 s. The first line at or after that moment is
  // the one at 1501 s, whose north is 1501.
  EXPECT_FLOAT_EQ(h.truePosition[1].slot(50'010), 1501.0f);  // 1500.3 s
}

TEST(ReplayLoader, RunTooLongIsRefusedWithoutAThread) {
  RecordedRoot root;
  RunMetadata run = root.record("run_000");
  run.summary->runtime_us = 10'001'000'000;
  ReplayLoader loader;
  // A run that is too long is refused inside loadReplay itself. The error comes back from the call
  // and the status turns Failed, yet getError stays empty and there is no data to take.
  const auto refused = loader.loadReplay(run, 3);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Simulation time (10001 s) exceeds memory constraints for smooth data replay, as of version 0.2.2");
  EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Failed);
  EXPECT_FALSE(loader.getError());
  EXPECT_FALSE(loader.takeReplayData());
  loader.reset();
  EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Idle);

  run.summary.reset();
  // A run without a summary is refused the same way.
  const auto noSummary = loader.loadReplay(run, 3);
  ASSERT_FALSE(noSummary);
  EXPECT_EQ(noSummary.error(), "Results summary could not be found.");
}

TEST(ReplayLoader, SecondLoadWhileLoadingIsRefusedAndTheFirstGoesOn) {
  RecordedRoot root;
  const RunMetadata first = root.record("run_000");
  const RunMetadata second = root.record("run_001");
  LogCapture log(spdlog::level::info);
  ReplayLoader loader;
  ASSERT_TRUE(loader.loadReplay(first, 0));
  // A second load during the first is refused. The first load goes on, and its run index is kept.
  const auto refused = loader.loadReplay(second, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Another replay is still loading. Please wait until it has finished.");
  EXPECT_EQ(loader.getStatus(), ReplayLoadStatus::Loading);
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  EXPECT_EQ(log.count(kLoadedLine), 1u);
  EXPECT_EQ(loader.getRunIndex(), 0u);
  EXPECT_EQ(loader.takeRun()->path, first.path);

  // A finished load that nobody reset is joined and replaced by the next one.
  ASSERT_TRUE(loader.loadReplay(second, 1));
  ASSERT_EQ(waitWhileLoading(loader), ReplayLoadStatus::Loaded);
  EXPECT_EQ(log.count(kLoadedLine), 2u);
  EXPECT_EQ(loader.getRunIndex(), 1u);
  EXPECT_EQ(loader.takeRun()->path, second.path);
}

// The window closed during "Loading replay data..." of a small run, loaded but still showing the
// loading window for its half second: the loader goes at once, without reporting loaded.
TEST(ReplayLoader, DestroyedWhileLoadingCancelsItsThread) {
  RecordedRoot root;
  const RunMetadata run = root.record("run_000");
  LogCapture log(spdlog::level::info);
  std::optional<ReplayLoader> loader;
  loader.emplace();
  ASSERT_TRUE(loader->loadReplay(run, 0));
  ASSERT_EQ(loader->getStatus(), ReplayLoadStatus::Loading);
  const auto closing = Clock::now();
  loader.reset();
  // Destruction does not wait out the half second of Loading that a default loader keeps. It logs
  // the cancellation instead of a success.
  EXPECT_LT(secondsSince(closing), 0.4);
  EXPECT_TRUE(log.has("info|[ReplayLoader] Loading " + run.path.string() + " was cancelled"));
}

}  // namespace
}  // namespace aerovant::session
