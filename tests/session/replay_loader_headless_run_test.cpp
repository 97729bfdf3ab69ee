#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/e2e_support.hpp"
#include "config/workspace_catalogue.hpp"
#include "core/log_capture.hpp"
#include "session/replay_load_wait.hpp"
#include "session/replay_loader.hpp"

namespace aerovant::session {
namespace {

namespace fs = std::filesystem;

// The first line of a recording at or after the stamp, else its last line.
const std::vector<std::string>& rowAt(const std::vector<std::vector<std::string>>& rows, std::int64_t stamp) {
  for (const auto& row : rows) {
    if (std::stoll(row[0]) >= stamp) return row;
  }
  return rows.back();
}

// The default mission flown by the real program without a window, then opened for replay.
TEST(ReplayLoaderOnARecordedRun, DefaultMissionFlownHeadlessLoadsAsRecorded) {
  nlohmann::json config =
      nlohmann::json::parse(e2e::readFile(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
  config["general"]["gui_enabled"] = false;
  e2e::WorkingRoot root(config);
  const e2e::ProcessOutcome outcome = e2e::runProgramOn(root.path());
  ASSERT_TRUE(outcome.endedByItself) << outcome.err;
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  const std::vector<RunMetadata> runs = scanRunCatalogue(root.runs());
  ASSERT_EQ(runs.size(), 1u);
  const RunMetadata& run = runs[0];
  ASSERT_TRUE(run.summary);
  ASSERT_TRUE(run.summary->milestone_trigger);

  testing::LogCapture log(spdlog::level::warn);
  ReplayLoader loader;
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_EQ(testing::waitWhileLoading(loader), ReplayLoadStatus::Loaded) << loader.getError().value_or("");
  // Every topic of a flown mission was recorded: nothing is short, nothing is missing.
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();

  const auto data = loader.takeReplayData();
  const double duration = static_cast<double>(run.summary->runtime_us) * 1e-6;
  EXPECT_GT(duration, 10.0);
  EXPECT_EQ(data->rate, 50.0f);
  const auto n = static_cast<std::uint64_t>(50.0 * duration) + 1;
  const TelemetryHistory& h = data->history;
  ASSERT_EQ(h.capacity, n);
  EXPECT_FLOAT_EQ(h.time.slot(n - 1), static_cast<float>(static_cast<double>(n - 1) * (duration / n)));

  // Slot i holds the recorded line of i / 50 s, in the window's east-north-up frame.
  const auto states = e2e::dataRows(run.path / "state.csv");
  const auto setpoints = e2e::dataRows(run.path / "setpoint.csv");
  for (std::uint64_t i = 0; i < n; i += 37) {
    const std::int64_t stamp = static_cast<std::int64_t>(i) * 20000;
    const auto& state = rowAt(states, stamp);
    EXPECT_FLOAT_EQ(h.truePosition[0].slot(i), static_cast<float>(e2e::number(state[2]))) << i;
    EXPECT_FLOAT_EQ(h.truePosition[1].slot(i), static_cast<float>(e2e::number(state[1]))) << i;
    EXPECT_FLOAT_EQ(h.truePosition[2].slot(i), static_cast<float>(-e2e::number(state[3]))) << i;
    const auto& setpoint = rowAt(setpoints, stamp);
    EXPECT_FLOAT_EQ(h.setpointPosition[1].slot(i), static_cast<float>(e2e::number(setpoint[1]))) << i;
  }
  // The tracking error of every slot, with the sign a live run gives it.
  for (std::uint64_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      ASSERT_EQ(h.trackingError[c].slot(i), h.setpointPosition[c].slot(i) - h.truePosition[c].slot(i)) << i;
      ASSERT_EQ(h.estimatePositionError[c].slot(i), h.estimatePosition[c].slot(i) - h.truePosition[c].slot(i)) << i;
    }
  }
  // The vehicle climbs off the pad: somewhere the setpoint above it pulls it up.
  bool climbing = false;
  for (std::uint64_t i = 0; i < n && !climbing; ++i) climbing = h.trackingError[2].slot(i) > 0.05f;
  EXPECT_TRUE(climbing);

  const msg::MissionProgress& mission = data->missionProgress;
  EXPECT_EQ(mission.waypoints.size(), config["mission"]["waypoints"].size());
  ASSERT_TRUE(mission.terminatingRule);
  EXPECT_EQ(mission.terminatingRule->trigger, *run.summary->milestone_trigger);
  EXPECT_TRUE(data->commands.empty());  // a headless run sends none
}

}  // namespace
}  // namespace aerovant::session
