// The built program flying on a pool of two workers; a sanitizer report anywhere in the run
// shows in its output. Runs in the ThreadSanitizer stage as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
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

// The same seed run without a pool and on two workers: the pooled run's nodes step on the
// same ticks, once each, and it flies the same mission.
//
// Not the same flight to the step: a pooled step runs beside the other steps of its tick, so
// what a pooled node publishes reaches a consumer's next step, one period of the consumer later
// (the flight manager leaves loiter at 100 ms instead of 0, through the monitor's report, and
// the mission runs about 0.2-0.35 s behind). On the short mission the yaw still swings by about
// ±10° after the 20° waypoint while the vehicle holds above home, so the shipped 2° home heading
// is met for exactly the 0.5 s hold in one phase of that swing and for 0.4 s in a phase 0.35 s
// later: Home Reached against Home Timeout with the vehicle within 0.08 m of the target in both.
// That home heading is widened here, so the hold is judged on what both runs do alike.
//
// Flown on the estimate, how late a pooled step sees its inputs depends on the load of the
// machine, and the filter's noise feeds back into the flight: the two runs drift metres apart
// at one stamp and a waypoint met within its 0.2 m by a hair may time out in one of them. What
// must hold there is what the double step broke: the filter tracks the truth as well as it does
// unpooled, and the vehicle flies the same mission within the same space and ends where the
// unpooled run ends.
struct PooledCase {
  const char* name;
  bool useRealState;
  bool shippedMission;  // else the short mission
  double maxOffsetM;    // largest distance between the two runs' positions at one stamp (0: not compared)
  double meanOffsetM;
  double homeAcceptanceYawDeg;  // 0 keeps the mission's own
};

class ConcurrencyPooledFlight : public ::testing::TestWithParam<PooledCase> {};

// The ticks of a 667 µs clock on which a node of this rate steps, up to lastUs.
std::vector<long long> gateTicks(std::uint64_t rateHz, long long lastUs) {
  TickGate gate(rateHz);
  std::vector<long long> ticks;
  for (long long t = 0; t <= lastUs; t += 667) {
    if (gate.tryClaim(t)) ticks.push_back(t);
  }
  return ticks;
}

// Stamps of a recording, sorted (pooled deliveries may write lines out of order), optionally
// only the lines whose second field is `tag`.
std::vector<long long> sortedStamps(const fs::path& file, const char* tag = nullptr) {
  std::vector<long long> stamps;
  for (const auto& row : dataRows(file)) {
    if (tag == nullptr || row[1] == tag) stamps.push_back(std::stoll(row[0]));
  }
  std::sort(stamps.begin(), stamps.end());
  return stamps;
}

// Every tick a node of this rate steps on from its first recorded line to its last, once each.
void expectGateTicks(const fs::path& run, const char* file, std::uint64_t rateHz, const char* tag = nullptr) {
  SCOPED_TRACE(std::string(file) + (tag != nullptr ? std::string(" ") + tag : std::string()));
  const std::vector<long long> stamps = sortedStamps(run / file, tag);
  ASSERT_FALSE(stamps.empty());
  std::vector<long long> expected = gateTicks(rateHz, stamps.back());
  expected.erase(expected.begin(), std::lower_bound(expected.begin(), expected.end(), stamps.front()));
  EXPECT_EQ(stamps, expected);
}

using Position = std::array<double, 3>;

std::map<long long, Position> positions(const fs::path& run, const char* file = "state.csv") {
  std::map<long long, Position> byStamp;
  for (const auto& row : dataRows(run / file)) {
    byStamp[std::stoll(row[0])] = {number(row[1]), number(row[2]), number(row[3])};
  }
  return byStamp;
}

double distance(const Position& a, const Position& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

struct EstimateError {
  double rms = 0.0;
  double worst = 0.0;
};

// How far each published estimate lies from the true state the filter last saw.
EstimateError estimateError(const fs::path& run) {
  const auto truth = positions(run);
  const auto estimate = positions(run, "estimate.csv");
  EstimateError error;
  std::size_t count = 0;
  for (const auto& [stamp, p] : estimate) {
    auto it = truth.upper_bound(stamp);
    if (it == truth.begin()) continue;
    const double d = distance(p, std::prev(it)->second);
    error.rms += d * d;
    error.worst = std::max(error.worst, d);
    ++count;
  }
  EXPECT_GT(count, estimate.size() / 2) << run;
  error.rms = count == 0 ? 0.0 : std::sqrt(error.rms / static_cast<double>(count));
  return error;
}

double farthestFromHome(const std::map<long long, Position>& flight) {
  double farthest = 0.0;
  for (const auto& [stamp, p] : flight) farthest = std::max(farthest, distance(p, Position{}));
  return farthest;
}

TEST_P(ConcurrencyPooledFlight, PooledRunStepsOnTheSameTicksAndFliesTheSameMission) {
  const PooledCase& c = GetParam();
  nlohmann::json config = shortMissionConfig();
  if (c.shippedMission) {
    config = nlohmann::json::parse(readFile(fs::path(AEROVANT_SOURCE_DIR) / "resources" / "config.json"));
    config["general"]["gui_enabled"] = false;
  }
  config["general"]["use_real_state"] = c.useRealState;
  config["general"]["central_thread_number"] = 0;
  if (c.homeAcceptanceYawDeg > 0.0) {
    config["mission"]["rtl_behaviour"]["acceptance_yaw"] = c.homeAcceptanceYawDeg;
  }
  nlohmann::json pooledConfig = config;
  pooledConfig["general"]["central_thread_number"] = 2;
  WorkingRoot singleRoot(config);
  WorkingRoot pooledRoot(pooledConfig);

  ProcessOptions options;
  options.deadline = std::chrono::seconds(400);  // an instrumented build lags behind real time
  ProgramRun singleRun(singleRoot.path(), options);
  ProgramRun pooledRun(pooledRoot.path(), options);
  for (ProcessOutcome outcome : {singleRun.wait(), pooledRun.wait()}) {
    const std::string output = outcome.out + outcome.err;
    ASSERT_TRUE(outcome.endedByItself) << output;
    EXPECT_EQ(outcome.exitCode, 0) << output;
    EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output;
  }
  ASSERT_EQ(singleRoot.runFolders().size(), 1U);
  ASSERT_EQ(pooledRoot.runFolders().size(), 1U);
  const fs::path single = singleRoot.runFolders()[0];
  const fs::path pooled = pooledRoot.runFolders()[0];

  // The shipped rates: dynamics 500 Hz, IMU 300, GPS and magnetometer 10, barometer 10,
  // controller position pair 150 and attitude pair 300.
  for (const fs::path& run : {single, pooled}) {
    SCOPED_TRACE(run == single ? "unpooled run" : "pooled run");
    expectGateTicks(run, "state.csv", 500);
    expectGateTicks(run, "imu.csv", 300);
    expectGateTicks(run, "gps.csv", 10);
    expectGateTicks(run, "magnetometer.csv", 10);
    expectGateTicks(run, "barometer.csv", 10);
    expectGateTicks(run, "pid.csv", 150, "pos");
    expectGateTicks(run, "pid.csv", 300, "att");
  }

  // The same mission outcome.
  const nlohmann::json a = nlohmann::json::parse(readFile(single / "summary.json"));
  const nlohmann::json b = nlohmann::json::parse(readFile(pooled / "summary.json"));
  EXPECT_EQ(b["metadata"]["end_status"], a["metadata"]["end_status"]);
  for (const char* key : {"total_waypoints", "status"}) {
    EXPECT_EQ(b["FlightManager"][key], a["FlightManager"][key]) << key;
  }
  const nlohmann::json& singleWaypoints = a["FlightManager"]["waypoints"];
  const nlohmann::json& pooledWaypoints = b["FlightManager"]["waypoints"];
  ASSERT_EQ(pooledWaypoints.size(), singleWaypoints.size());
  const auto singlePositions = positions(single);
  const auto pooledPositions = positions(pooled);
  ASSERT_FALSE(singlePositions.empty());
  ASSERT_FALSE(pooledPositions.empty());

  if (c.maxOffsetM == 0.0) {
    for (std::size_t i = 0; i < pooledWaypoints.size(); ++i) {
      EXPECT_TRUE(pooledWaypoints[i]["status"] == "reached" || pooledWaypoints[i]["status"] == "timeout")
          << "waypoint " << i << ": " << pooledWaypoints[i];
    }
    const EstimateError singleError = estimateError(single);
    const EstimateError pooledError = estimateError(pooled);
    EXPECT_LT(pooledError.rms, 1.5 * singleError.rms) << "unpooled " << singleError.rms;
    EXPECT_LT(pooledError.worst, 2.0 * singleError.worst) << "unpooled " << singleError.worst;
    EXPECT_LT(farthestFromHome(pooledPositions), farthestFromHome(singlePositions) + 2.0);
    EXPECT_LT(distance(pooledPositions.rbegin()->second, singlePositions.rbegin()->second), 1.0);
    return;
  }

  EXPECT_EQ(b["metadata"]["milestone_trigger"], a["metadata"]["milestone_trigger"]);
  for (const char* key : {"waypoints_reached", "waypoints_timeout"}) {
    EXPECT_EQ(b["FlightManager"][key], a["FlightManager"][key]) << key;
  }
  for (std::size_t i = 0; i < singleWaypoints.size(); ++i) {
    EXPECT_EQ(pooledWaypoints[i]["status"], singleWaypoints[i]["status"]) << "waypoint " << i;
  }

  // The same flight: the pooled run's steps may see their inputs a step later, nothing more.
  double worst = 0.0;
  double sum = 0.0;
  std::size_t common = 0;
  for (const auto& [stamp, p] : pooledPositions) {
    const auto it = singlePositions.find(stamp);
    if (it == singlePositions.end()) continue;
    const double d = distance(p, it->second);
    worst = std::max(worst, d);
    sum += d;
    ++common;
  }
  ASSERT_GT(common, singlePositions.size() / 2);
  EXPECT_LT(worst, c.maxOffsetM);
  EXPECT_LT(sum / static_cast<double>(common), c.meanOffsetM);
}

INSTANTIATE_TEST_SUITE_P(
    ConcurrencySameSeed, ConcurrencyPooledFlight,
    ::testing::Values(PooledCase{"ShortMissionOnTheTrueState", true, false, 0.5, 0.2, 15.0},
                      PooledCase{"ShippedMissionOnTheEstimate", false, true, 0.0, 0.0, 0.0}),
    [](const ::testing::TestParamInfo<PooledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace aerovant::e2e
