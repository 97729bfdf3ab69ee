// The built program flying on a pool of two workers; a sanitizer report anywhere in the run
// shows in its output. Runs in the ThreadSanitizer stage as well.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/e2e_support.hpp"

namespace aerovant::e2e {
namespace {

TEST(ConcurrencyPooledHeadlessRun, PooledRunEndsWithEveryRecordingAndNoSanitizerReport) {
  nlohmann::json config = oneWaypointConfig();
  config["general"]["central_thread_number"] = 2;
  WorkingRoot root(config);

  ProcessOptions options;
  options.deadline = std::chrono::seconds(300);  // an instrumented build lags behind real time
  const ProcessOutcome outcome = runProgramOn(root.path(), options);

  const std::string output = outcome.out + outcome.err;
  EXPECT_TRUE(outcome.endedByItself) << output;
  EXPECT_EQ(outcome.exitCode, 0) << output;
  EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("Exception caught"), std::string::npos) << output;
  const std::string log = root.runtimeLog();
  EXPECT_EQ(log.find(" error]"), std::string::npos) << log;
  EXPECT_EQ(log.find(" critical]"), std::string::npos) << log;

  const auto folders = root.runFolders();
  ASSERT_EQ(folders.size(), 1U);
  for (const auto& layout : recordingLayouts()) {
    SCOPED_TRACE(layout.file);
    const fs::path file = folders[0] / layout.file;
    ASSERT_TRUE(fs::exists(file));
    const auto lines = splitLines(readFile(file));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), layout.header);
    if (layout.fields == 0) {
      continue;
    }
    const auto rows = dataRows(file);
    EXPECT_FALSE(rows.empty());
    // Pooled deliveries may reorder lines, never tear them.
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), layout.fields);
    }
  }

  const nlohmann::json summary = nlohmann::json::parse(readFile(folders[0] / "summary.json"));
  EXPECT_EQ(summary["metadata"]["end_status"], "internal_terminated");
  // Pooled steps may lag the clock (much more so under a sanitizer), so how well the vehicle
  // flew is not the point here: the mission ran through and ended the run.
  const nlohmann::json& fm = summary["FlightManager"];
  EXPECT_EQ(fm["total_waypoints"], 1U);
  EXPECT_EQ(fm["waypoints_reached"].get<int>() + fm["waypoints_timeout"].get<int>(), 1) << fm;
  std::set<std::string> keys;
  for (const auto& [key, value] : summary.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"BatteryManager", "FlightManager", "MonitorSystem", "metadata"}));
}

}  // namespace
}  // namespace aerovant::e2e
