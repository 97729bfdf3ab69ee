// The built program flying on a pool of two workers; a sanitizer report anywhere in the run
// shows in its output. Runs in the ThreadSanitizer stage as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/e2e_support.hpp"
#include "core/tick_gate.hpp"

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
    // Lines written from several threads are never torn.
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), layout.fields);
    }
  }

  const nlohmann::json summary = nlohmann::json::parse(readFile(folders[0] / "summary.json"));
  EXPECT_EQ(summary["metadata"]["end_status"], "internal_terminated");
  // How well the vehicle flew is the pooled flight test's point; here the mission ran through
  // and ended the run.
  const nlohmann::json& fm = summary["FlightManager"];
  EXPECT_EQ(fm["total_waypoints"], 1U);
  EXPECT_EQ(fm["waypoints_reached"].get<int>() + fm["waypoints_timeout"].get<int>(), 1) << fm;
  std::set<std::string> keys;
  for (const auto& [key, value] : summary.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"BatteryManager", "FlightManager", "MonitorSystem", "metadata"}));
}

// The same seed flown without a pool and on pools of two and four workers, all three at once.
// A pooled run's steps run in the order of an unpooled run's, each under its own tick's stamp,
// and the clock waits for them: every recording is in the order of its stamps, each node steps
// on the ticks an unpooled run steps on, and the flight is the unpooled one to the byte, on the
// true state as on the estimate. Only the motor model's noise, drawn from a non-deterministic
// device, differs from run to run (in the motor, battery and monitor files).
struct PooledCase {
  const char* name;
  bool useRealState;
  bool shippedMission;  // else the short mission
};

class ConcurrencyPooledFlight : public ::testing::TestWithParam<PooledCase> {};

const std::set<std::string> kMotorNoiseFiles{"actuator.csv", "battery.csv", "monitor.csv"};

// The ticks of a 667 µs clock on which a node of this rate steps, up to lastUs.
std::vector<long long> gateTicks(std::uint64_t rateHz, long long lastUs) {
  TickGate gate(rateHz);
  std::vector<long long> ticks;
  for (long long t = 0; t <= lastUs; t += 667) {
    if (gate.tryClaim(t)) ticks.push_back(t);
  }
  return ticks;
}

// Stamps of a recording in file order, optionally only the lines whose second field is `tag`.
std::vector<long long> stamps(const fs::path& file, const char* tag = nullptr) {
  std::vector<long long> stamps;
  for (const auto& row : dataRows(file)) {
    if (tag == nullptr || row[1] == tag) stamps.push_back(std::stoll(row[0]));
  }
  return stamps;
}

// Every recording: stamps never go back, and each is a tick of the clock.
void expectStampsInOrder(const fs::path& run) {
  for (const auto& layout : recordingLayouts()) {
    SCOPED_TRACE(layout.file);
    const std::vector<long long> file = stamps(run / layout.file);
    const auto back = std::adjacent_find(file.begin(), file.end(), std::greater<>());
    EXPECT_TRUE(back == file.end()) << "stamp " << *(back + 1) << " follows " << *back << " at line "
                                    << (back - file.begin()) + 3;
    for (long long stamp : file) {
      ASSERT_EQ(stamp % 667, 0) << stamp << " is not a tick";
    }
  }
}

// Every tick a node of this rate steps on from its first recorded line to its last, once each, in order.
void expectGateTicks(const fs::path& run, const char* file, std::uint64_t rateHz, const char* tag = nullptr) {
  SCOPED_TRACE(std::string(file) + (tag != nullptr ? std::string(" ") + tag : std::string()));
  const std::vector<long long> recorded = stamps(run / file, tag);
  ASSERT_FALSE(recorded.empty());
  std::vector<long long> expected = gateTicks(rateHz, recorded.back());
  expected.erase(expected.begin(), std::lower_bound(expected.begin(), expected.end(), recorded.front()));
  EXPECT_EQ(recorded, expected);
}

TEST_P(ConcurrencyPooledFlight, PooledRunsRecordInStampOrderAndFlyTheUnpooledFlight) {
  const PooledCase& c = GetParam();
  nlohmann::json config = shortMissionConfig();
  if (c.shippedMission) {
    config = nlohmann::json::parse(readFile(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
    config["general"]["gui_enabled"] = false;
  }
  config["general"]["use_real_state"] = c.useRealState;
  const std::vector<int> workerCounts{0, 2, 4};
  std::vector<std::unique_ptr<WorkingRoot>> roots;
  std::vector<std::unique_ptr<ProgramRun>> runs;
  ProcessOptions options;
  // Only a hang guard. Idle pool workers poll with yields, so beside a busy loop on every processor
  // each pooled tick waits for the scheduler: the shipped mission's three runs then took 700 s.
  options.deadline = std::chrono::seconds(1500);
  for (int workers : workerCounts) {
    config["general"]["central_thread_number"] = workers;
    roots.push_back(std::make_unique<WorkingRoot>(config));
    runs.push_back(std::make_unique<ProgramRun>(roots.back()->path(), options));
  }
  std::vector<fs::path> folders;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ProcessOutcome outcome = runs[i]->wait();
    const std::string output = outcome.out + outcome.err;
    ASSERT_TRUE(outcome.endedByItself) << output;
    EXPECT_EQ(outcome.exitCode, 0) << output;
    EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
    ASSERT_EQ(roots[i]->runFolders().size(), 1U);
    folders.push_back(roots[i]->runFolders()[0]);
  }

  const fs::path& single = folders[0];
  const nlohmann::json singleSummary = nlohmann::json::parse(readFile(single / "summary.json"));
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const fs::path& run = folders[i];
    SCOPED_TRACE(std::to_string(workerCounts[i]) + " workers");
    expectStampsInOrder(run);
    // The shipped rates: dynamics 500 Hz, IMU 300, GPS and magnetometer 10, barometer 10,
    // controller position pair 150 and attitude pair 300.
    expectGateTicks(run, "state.csv", 500);
    expectGateTicks(run, "imu.csv", 300);
    expectGateTicks(run, "gps.csv", 10);
    expectGateTicks(run, "magnetometer.csv", 10);
    expectGateTicks(run, "barometer.csv", 10);
    expectGateTicks(run, "pid.csv", 150, "pos");
    expectGateTicks(run, "pid.csv", 300, "att");
    if (i == 0) continue;

    for (const auto& layout : recordingLayouts()) {
      if (kMotorNoiseFiles.count(layout.file) != 0) continue;
      EXPECT_TRUE(readFile(run / layout.file) == readFile(single / layout.file))
          << layout.file << " differs from the unpooled run's";
    }
    const nlohmann::json summary = nlohmann::json::parse(readFile(run / "summary.json"));
    EXPECT_EQ(summary["FlightManager"], singleSummary["FlightManager"]);
    for (const char* key : {"end_status", "milestone_trigger", "runtime_us"}) {
      EXPECT_EQ(summary["metadata"][key], singleSummary["metadata"][key]) << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ConcurrencySameSeed, ConcurrencyPooledFlight,
                         ::testing::Values(PooledCase{"ShortMissionOnTheTrueState", true, false},
                                           PooledCase{"ShippedMissionOnTheEstimate", false, true}),
                         [](const ::testing::TestParamInfo<PooledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant::e2e
