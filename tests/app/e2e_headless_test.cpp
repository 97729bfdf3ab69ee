// The built program run headless on working roots of its own, checked by what it leaves behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/e2e_support.hpp"

namespace aerovant::e2e {
namespace {

// Files whose bytes depend only on the configuration and the sensor seed. The motor model's noise
// comes from a non-deterministic device: it reaches the motor files and, through what the motors
// draw from the battery, battery.csv, monitor.csv and summary.json, which differ between two runs
// of one seed.
const std::vector<std::string> kSeededFiles{"state.csv",   "estimate.csv", "imu.csv",     "gps.csv",
                                            "magnetometer.csv", "barometer.csv", "setpoint.csv",
                                            "trajectory_target.csv", "control.csv",  "pid.csv",     "mixer.csv"};
const std::vector<std::string> kSensorFiles{"imu.csv", "gps.csv", "magnetometer.csv", "barometer.csv"};

// Columns that hold a text, by file; every other field must be a finite number.
const std::map<std::string, std::set<std::size_t>> kTextColumns{
    {"pid.csv", {1}},
    {"waypoint.csv", {1, 11}},
    {"monitor.csv", {2, 4, 6, 8, 10, 12, 14, 16}},
    {"flight_status.csv", {1, 2}},
};

std::string describe(const ProcessOutcome& outcome) {
  return "exit " + std::to_string(outcome.exitCode) + (outcome.endedByItself ? "" : " (killed at the deadline)") +
         "\nstdout:\n" + outcome.out + "\nstderr:\n" + outcome.err;
}

void expectCleanExit(const ProcessOutcome& outcome, const WorkingRoot& root) {
  EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
  EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
  EXPECT_EQ(outcome.err, "") << describe(outcome);
  // The runtime log takes error and critical lines only: after a clean run it holds none.
  const std::string log = root.runtimeLog();
  EXPECT_EQ(log.find(" error]"), std::string::npos) << log;
  EXPECT_EQ(log.find(" critical]"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(root.path() / "logs" / "runtime.log"));
}

// The seventeen recordings: exact headers, a fixed number of fields per line, stamps in
// order, numbers where numbers belong, and no other files beside the two documents.
void expectWellFormedRecordings(const fs::path& run, const std::set<std::string>& emptyFiles = {}) {
  std::set<std::string> expected{"config_used.json", "summary.json"};
  for (const auto& layout : recordingLayouts()) {
    expected.insert(layout.file);
  }
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(run)) {
    present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(present, expected) << run;

  for (const auto& layout : recordingLayouts()) {
    SCOPED_TRACE(layout.file);
    const fs::path file = run / layout.file;
    if (!fs::exists(file)) {
      continue;
    }
    const auto lines = splitLines(readFile(file));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), layout.header);
    const auto rows = dataRows(file);
    const bool silent = layout.fields == 0 || emptyFiles.count(layout.file) != 0;
    if (silent) {
      EXPECT_TRUE(rows.empty()) << rows.size() << " lines";
      continue;
    }
    EXPECT_FALSE(rows.empty());
    const auto text = kTextColumns.find(layout.file);
    long long previousStamp = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      ASSERT_EQ(row.size(), layout.fields) << "line " << i + 2;
      const long long stamp = std::stoll(row[0]);
      ASSERT_GE(stamp, previousStamp) << "line " << i + 2;
      previousStamp = stamp;
      for (std::size_t c = 1; c < row.size(); ++c) {
        if (text != kTextColumns.end() && text->second.count(c) != 0) {
          ASSERT_FALSE(row[c].empty()) << "line " << i + 2 << " column " << c;
          continue;
        }
        double value = 0.0;
        ASSERT_NO_THROW(value = number(row[c])) << "line " << i + 2 << " column " << c << ": " << row[c];
        ASSERT_TRUE(std::isfinite(value)) << "line " << i + 2 << " column " << c << ": " << row[c];
      }
    }
  }
}

nlohmann::json readJson(const fs::path& file) { return nlohmann::json::parse(readFile(file)); }

// config_used.json: the root's configuration exactly, with the run's metadata.
void expectConfigUsed(const fs::path& run, const nlohmann::json& config, std::uint64_t runNumber) {
  nlohmann::json used = readJson(run / "config_used.json");
  const nlohmann::json metadata = used["metadata"];
  EXPECT_EQ(metadata["run_number"], runNumber);
  EXPECT_EQ(metadata["mission_name"], config["metadata"]["mission_name"]);
  EXPECT_EQ(metadata["mission_id"], config["metadata"]["mission_id"]);
  EXPECT_EQ(metadata["mission_id"].get<std::string>().size(), 36U) << metadata;
  EXPECT_EQ(metadata["dateTime"], run.filename().string().substr(8));
  EXPECT_TRUE(std::regex_match(metadata["run_id"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << metadata;
  used.erase("metadata");
  nlohmann::json parameters = config;
  parameters.erase("metadata");
  EXPECT_EQ(used, parameters);
}

// summary.json of a run that flew its whole mission and was ended by it.
void expectMissionSummary(const fs::path& run, std::size_t waypoints, const char* milestone) {
  const nlohmann::json summary = readJson(run / "summary.json");
  const nlohmann::json& md = summary["metadata"];
  EXPECT_EQ(md["end_status"], "internal_terminated") << md;
  EXPECT_EQ(md["milestone_trigger"], milestone) << md;
  EXPECT_EQ(md["replay_available"], true);
  EXPECT_EQ(md["results_available"], true);

  // The final time is the tick in which the stop was taken: at or just after the last state line.
  const auto states = dataRows(run / "state.csv");
  ASSERT_FALSE(states.empty());
  const long long lastStateUs = std::stoll(states.back()[0]);
  const long long runtimeUs = md["runtime_us"].get<long long>();
  EXPECT_GE(runtimeUs, lastStateUs);
  EXPECT_LT(runtimeUs, lastStateUs + 10'000);

  const nlohmann::json& fm = summary["FlightManager"];
  EXPECT_EQ(fm["module"], "FlightManager");
  EXPECT_EQ(fm["status"], "completed");
  EXPECT_EQ(fm["total_waypoints"], waypoints);
  EXPECT_EQ(fm["waypoints_reached"], waypoints) << fm;
  EXPECT_EQ(fm["waypoints_timeout"], 0U) << fm;
  ASSERT_EQ(fm["waypoints"].size(), waypoints);
  // Each waypoint the report calls reached has its "reached" line in waypoint.csv, at that time.
  std::map<long long, long long> reachedStampById;
  for (const auto& row : dataRows(run / "waypoint.csv")) {
    if (row[11] == "reached") {
      reachedStampById[std::stoll(row[2])] = std::stoll(row[0]);
    }
  }
  for (const auto& waypoint : fm["waypoints"]) {
    EXPECT_EQ(waypoint["status"], "reached") << waypoint;
    const long long id = waypoint["id"].get<long long>();
    ASSERT_EQ(reachedStampById.count(id), 1U) << "waypoint " << id;
    EXPECT_NEAR(waypoint["time_reached"].get<double>() * 1e6, static_cast<double>(reachedStampById[id]), 1.0);
    EXPECT_LE(reachedStampById[id], runtimeUs);
  }

  const nlohmann::json& battery = summary["BatteryManager"];
  EXPECT_EQ(battery["module"], "BatteryManager");
  EXPECT_GT(battery["initial_battery_mAh"].get<double>(), battery["remaining_battery_mAh"].get<double>());
  EXPECT_GT(battery["soc_used"].get<double>(), 0.0);
  EXPECT_GT(battery["total_energy_Wh"].get<double>(), 0.0);

  const nlohmann::json& monitor = summary["MonitorSystem"];
  EXPECT_EQ(monitor["module"], "MonitorSystem");
  for (const char* item :
       {"gps", "imu", "magnetometer", "barometer", "actuator1", "actuator2", "actuator3", "actuator4"}) {
    EXPECT_TRUE(monitor.contains(item)) << item;
  }
  std::set<std::string> keys;
  for (const auto& [key, value] : summary.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"BatteryManager", "FlightManager", "MonitorSystem", "metadata"}));
}

struct FileSnapshot {
  std::string bytes;
  fs::file_time_type written;
  bool operator==(const FileSnapshot&) const = default;
};

std::map<std::string, FileSnapshot> snapshot(const fs::path& folder) {
  std::map<std::string, FileSnapshot> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = {readFile(entry.path()), entry.last_write_time()};
    }
  }
  return files;
}

// Two runs of the same configuration on one root, and one with another sensor seed
// (flown alongside the first, as they do not share a root).
TEST(E2eHeadlessRun, ShortMissionRunsNumbersAndRepeatsItsRecordings) {
  const nlohmann::json config = shortMissionConfig();
  nlohmann::json otherSeed = config;
  otherSeed["general"]["sensor_seed"] = config["general"]["sensor_seed"].get<long long>() + 1;
  WorkingRoot root(config);
  WorkingRoot seedRoot(otherSeed);

  ProgramRun seeded(seedRoot.path());
  const ProcessOutcome first = runProgramOn(root.path());
  expectCleanExit(first, root);
  auto folders = root.runFolders();
  ASSERT_EQ(folders.size(), 1U);
  const fs::path run0 = folders[0];
  EXPECT_TRUE(std::regex_match(run0.filename().string(), std::regex(R"(run_000_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")))
      << run0;
  expectWellFormedRecordings(run0);
  // The root's default file as its first start left it: with a mission id of its own.
  const nlohmann::json rootConfig = readJson(root.path() / "resources" / "config.json");
  expectConfigUsed(run0, rootConfig, 0);
  expectMissionSummary(run0, 3, "Home Reached");
  const auto before = snapshot(run0);

  const ProcessOutcome second = runProgramOn(root.path());
  expectCleanExit(second, root);
  folders = root.runFolders();
  ASSERT_EQ(folders.size(), 2U);
  const fs::path run1 = folders[1];
  EXPECT_EQ(folders[0], run0);
  EXPECT_TRUE(std::regex_match(run1.filename().string(), std::regex(R"(run_001_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")))
      << run1;
  EXPECT_TRUE(snapshot(run0) == before) << "the second run changed the first one's folder";
  expectWellFormedRecordings(run1);
  expectConfigUsed(run1, rootConfig, 1);
  expectMissionSummary(run1, 3, "Home Reached");
  EXPECT_NE(readJson(run0 / "config_used.json")["metadata"]["run_id"],
            readJson(run1 / "config_used.json")["metadata"]["run_id"]);

  for (const auto& file : kSeededFiles) {
    EXPECT_TRUE(readFile(run0 / file) == readFile(run1 / file)) << file << " differs between two runs of one seed";
  }

  const ProcessOutcome third = seeded.wait();
  expectCleanExit(third, seedRoot);
  EXPECT_NE(readJson(seedRoot.path() / "resources" / "config.json")["metadata"]["mission_id"],
            rootConfig["metadata"]["mission_id"]);
  const auto seedFolders = seedRoot.runFolders();
  ASSERT_EQ(seedFolders.size(), 1U);
  expectWellFormedRecordings(seedFolders[0]);
  expectMissionSummary(seedFolders[0], 3, "Home Reached");
  for (const auto& file : kSensorFiles) {
    EXPECT_FALSE(readFile(run0 / file) == readFile(seedFolders[0] / file)) << file << " ignores the sensor seed";
  }
  EXPECT_FALSE(readFile(run0 / "estimate.csv") == readFile(seedFolders[0] / "estimate.csv"));
  if (config["general"]["use_real_state"].get<bool>()) {
    // Flown on the true state, the sensors cannot move the vehicle.
    EXPECT_TRUE(readFile(run0 / "state.csv") == readFile(seedFolders[0] / "state.csv"));
  }
}

// Mean east (y) and north (x) offset of a run's vehicle from a reference run, over common stamps.
std::pair<double, double> meanOffset(const fs::path& run, const fs::path& reference) {
  std::map<long long, std::pair<double, double>> ref;
  for (const auto& row : dataRows(reference / "state.csv")) {
    ref[std::stoll(row[0])] = {number(row[1]), number(row[2])};
  }
  double north = 0.0;
  double east = 0.0;
  std::size_t count = 0;
  for (const auto& row : dataRows(run / "state.csv")) {
    const auto it = ref.find(std::stoll(row[0]));
    if (it == ref.end()) continue;
    north += number(row[1]) - it->second.first;
    east += number(row[2]) - it->second.second;
    ++count;
  }
  return count == 0 ? std::pair{0.0, 0.0} : std::pair{north / count, east / count};
}

// With the GPS switched off, or in a wind region, the run still ends by itself and leaves
// well-formed files; the wind pushes the vehicle downwind of where the calm run flew.
TEST(E2eHeadlessRun, GpsOffAndWindRunsStillEndWithWellFormedFiles) {
  const nlohmann::json calm = shortMissionConfig();
  nlohmann::json noGps = calm;
  noGps["sensors"]["gps"]["enabled"] = false;
  nlohmann::json windy = calm;
  // A whole region, as the program writes one: a key left out would be reported on standard error.
  nlohmann::json params = {{"constant_wind", {0.0, 5.0, 0.0}}, {"gusty_direction", {1.0, 0.0, 0.0}}};
  for (const char* key : {"gradient_base_speed", "gradient_slope", "gusty_base_speed", "gusty_amplitude",
                          "gusty_frequency", "swirl_strength", "swirl_decay", "turbulent_scale_x", "turbulent_scale_y",
                          "turbulent_scale_z", "turbulent_time_scale_x", "turbulent_time_scale_y",
                          "turbulent_time_scale_z", "combo_turbulence_factor", "combo_swirl_factor"}) {
    params[key] = 0.0;
  }
  windy["wind_regions"] = nlohmann::json::array({{{"type", "constant"},
                                                  {"shape", "box"},
                                                  {"position", {0.0, 0.0, 0.0}},
                                                  {"size", {40.0, 40.0, 40.0}},
                                                  {"params", params}}});
  WorkingRoot calmRoot(calm);
  WorkingRoot noGpsRoot(noGps);
  WorkingRoot windRoot(windy);
  ProgramRun calmRun(calmRoot.path());
  ProgramRun noGpsRun(noGpsRoot.path());
  ProgramRun windRun(windRoot.path());

  const ProcessOutcome calmOutcome = calmRun.wait();
  const ProcessOutcome noGpsOutcome = noGpsRun.wait();
  const ProcessOutcome windOutcome = windRun.wait();

  {
    SCOPED_TRACE("GPS off");
    expectCleanExit(noGpsOutcome, noGpsRoot);
    const auto folders = noGpsRoot.runFolders();
    ASSERT_EQ(folders.size(), 1U);
    expectWellFormedRecordings(folders[0], {"gps.csv"});
    expectMissionSummary(folders[0], 3, "Home Reached");
  }
  {
    SCOPED_TRACE("wind");
    expectCleanExit(calmOutcome, calmRoot);
    expectCleanExit(windOutcome, windRoot);
    const auto calmFolders = calmRoot.runFolders();
    const auto windFolders = windRoot.runFolders();
    ASSERT_EQ(calmFolders.size(), 1U);
    ASSERT_EQ(windFolders.size(), 1U);
    expectWellFormedRecordings(windFolders[0]);
    const nlohmann::json summary = readJson(windFolders[0] / "summary.json");
    // Blown off its track the vehicle may miss home's tight radius: the mission still runs
    // through every waypoint and ends the run.
    EXPECT_EQ(summary["metadata"]["end_status"], "internal_terminated");
    EXPECT_EQ(summary["FlightManager"]["waypoints_reached"].get<int>() +
                  summary["FlightManager"]["waypoints_timeout"].get<int>(),
              3)
        << summary["FlightManager"];
    const auto [north, east] = meanOffset(windFolders[0], calmFolders[0]);
    EXPECT_GT(east, 0.03) << "an east wind of 5 m/s left the vehicle where the calm run flew";
    EXPECT_GT(east, 5.0 * std::abs(north));
  }
}

// Programs started at once, each on a root of its own made from one of the configurations.
struct RunsAtOnce {
  std::vector<std::unique_ptr<WorkingRoot>> roots;
  std::vector<std::unique_ptr<ProgramRun>> runs;
};

RunsAtOnce startAtOnce(const std::vector<nlohmann::json>& configs) {
  ProcessOptions options;
  options.deadline = std::chrono::seconds(60);
  RunsAtOnce started;
  for (const auto& config : configs) {
    started.roots.push_back(std::make_unique<WorkingRoot>(config));
    started.runs.push_back(std::make_unique<ProgramRun>(started.roots.back()->path(), options));
  }
  return started;
}

// A run refused at start ends with exit code 1 and leaves runs/ empty.
void expectRefusedWithoutFolder(const ProcessOutcome& outcome, const WorkingRoot& root) {
  EXPECT_EQ(outcome.exitCode, 1) << describe(outcome);
  EXPECT_TRUE(fs::is_directory(root.runs()));
  EXPECT_TRUE(fs::is_empty(root.runs())) << "a refused run left " << root.runFolders().size() << " folder(s)";
}

// A run that nothing could end (no terminating rule the mission can reach from its start, and
// nobody to press stop) is refused before its folder exists; a rule list of one's own that can end
// it runs.
TEST(E2eHeadlessRun, RunThatCouldNeverEndIsRefusedBeforeItsFolderExists) {
  struct Case {
    const char* name;
    nlohmann::json eventRules;
    bool refused;
  };
  const auto endingOn = [](const char* milestone) {
    return nlohmann::json::array({{{"trigger", milestone},
                                   {"priority", 10},
                                   {"system_status_change", nullptr},
                                   {"flight_mode_change", nullptr},
                                   {"terminate_simulation", true}}});
  };
  const std::vector<Case> cases{
      {"no event rules", nlohmann::json::array(), true},
      {"only a landing ends it, and none is ever reported", endingOn("Land Reached"), true},
      {"only reaching home ends it, and nothing sends the vehicle home", endingOn("Home Reached"), true},
      {"the completed waypoints end it", endingOn("Waypoints Completed"), false},
  };
  std::vector<nlohmann::json> configs;
  for (const auto& c : cases) {
    configs.push_back(shortMissionConfig());
    configs.back()["flight_manager"]["event_rules"] = c.eventRules;
  }
  const RunsAtOnce started = startAtOnce(configs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const WorkingRoot& root = *started.roots[i];
    const ProcessOutcome outcome = started.runs[i]->wait();
    EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
    if (c.refused) {
      expectRefusedWithoutFolder(outcome, root);
      EXPECT_NE(outcome.err.find("This headless run could never end"), std::string::npos) << describe(outcome);
    } else {
      expectCleanExit(outcome, root);
      const auto folders = root.runFolders();
      ASSERT_EQ(folders.size(), 1U);
      const nlohmann::json summary = readJson(folders[0] / "summary.json");
      EXPECT_EQ(summary["metadata"]["end_status"], "internal_terminated") << summary;
      EXPECT_EQ(summary["metadata"]["milestone_trigger"], "Waypoints Completed") << summary;
    }
  }
}

// A vehicle the dynamics cannot fly, with or without drag, is refused before the run has a folder:
// the reason on standard error, exit code 1, nothing under runs/.
TEST(E2eHeadlessRun, VehicleThatCannotFlyIsRefusedBeforeItsFolderExists) {
  struct Case {
    const char* name;
    bool drag;
    const char* reason;
  };
  const Case cases[] = {
      {"no drag: full thrust would lift it 3e299 times over", false, "is too light for its rotors"},
      {"drag: the step cannot integrate it", true, "is below "},
  };
  std::vector<nlohmann::json> configs;
  for (const auto& c : cases) {
    configs.push_back(shortMissionConfig());
    configs.back()["drone"]["mass"] = 1e-300;
    configs.back()["drone"]["use_quadratic_drag"] = c.drag;
  }
  const RunsAtOnce started = startAtOnce(configs);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ProcessOutcome outcome = started.runs[i]->wait();
    EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
    expectRefusedWithoutFolder(outcome, *started.roots[i]);
    EXPECT_NE(outcome.err.find("The run is not started: Configuration error: Drone mass 1e-300 kg "),
              std::string::npos)
        << describe(outcome);
    EXPECT_NE(outcome.err.find(cases[i].reason), std::string::npos) << describe(outcome);
  }
}

// The recordings of a run stopped midway: every file begins with its header and holds whole
// lines only, each with its number of fields; state.csv holds at least `minStates` lines.
void expectWholeRecordings(const fs::path& run, std::size_t minStates) {
  for (const auto& layout : recordingLayouts()) {
    SCOPED_TRACE(layout.file);
    const std::string text = readFile(run / layout.file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line is cut";
    const auto lines = splitLines(text);
    EXPECT_EQ(lines.front(), layout.header);
    for (std::size_t i = 1; i < lines.size() && layout.fields != 0; ++i) {
      ASSERT_EQ(splitFields(lines[i]).size(), layout.fields) << "line " << i + 1 << ": " << lines[i];
      ASSERT_NO_THROW((void)std::stoll(lines[i])) << "line " << i + 1;
    }
  }
  EXPECT_GE(dataRows(run / "state.csv").size(), minStates);
}

// Ctrl-C, a plain kill and a closed terminal end a headless run the normal way: the run stops
// as aborted from outside, its files are closed whole, its summary is written, the exit code
// is 0. One run is pooled. The mission holds at each waypoint for the longest hold a waypoint
// takes: a paced run's simulated time never gets ahead of the wall clock, so it cannot end by
// itself before the test's deadline, however busy the machine.
TEST(E2eHeadlessRun, StopSignalEndsTheRunWithItsFilesAndSummary) {
  struct Case {
    int signal;
    const char* name;
    int poolThreads;
  };
  const Case cases[] = {{SIGINT, "SIGINT", 0}, {SIGTERM, "SIGTERM", 2}, {SIGHUP, "SIGHUP", 0}};
  struct Started {
    std::unique_ptr<WorkingRoot> root;
    std::unique_ptr<ProgramRun> run;
  };
  std::vector<Started> started;
  constexpr double kHoldS = 60.0;
  ProcessOptions options;
  options.deadline = std::chrono::seconds(120);
  for (const auto& c : cases) {
    nlohmann::json config = shortMissionConfig();
    for (auto& waypoint : config["mission"]["waypoints"]) waypoint["hold_time"] = kHoldS;
    ASSERT_GT(static_cast<double>(config["mission"]["waypoints"].size()) * kHoldS, options.deadline.count());
    config["general"]["central_thread_number"] = c.poolThreads;
    Started s;
    s.root = std::make_unique<WorkingRoot>(config);
    s.run = std::make_unique<ProgramRun>(s.root->path(), options);
    started.push_back(std::move(s));
  }
  // Signal each run once its first lines of state.csv have reached the disk.
  for (std::size_t i = 0; i < started.size(); ++i) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool flying = false;
    while (!flying && std::chrono::steady_clock::now() < until) {
      const auto folders = started[i].root->runFolders();
      std::error_code ec;
      flying = folders.size() == 1 && fs::file_size(folders[0] / "state.csv", ec) > 0 && !ec;
      if (!flying) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(flying) << cases[i].name << ": the run never got going";
    started[i].run->signal(cases[i].signal);
  }
  for (std::size_t i = 0; i < started.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const ProcessOutcome outcome = started[i].run->wait();
    EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    EXPECT_NE(outcome.err.find("Stopping: the run ends"), std::string::npos) << describe(outcome);
    // The configuration was taken as written: no key was refused and replaced by its default.
    EXPECT_EQ(outcome.err.find("Config key"), std::string::npos) << describe(outcome);
    EXPECT_LT(outcome.wallSeconds, 90.0);
    const auto folders = started[i].root->runFolders();
    ASSERT_EQ(folders.size(), 1U);
    const nlohmann::json used = readJson(folders[0] / "config_used.json");
    for (const auto& waypoint : used["mission"]["waypoints"]) EXPECT_EQ(waypoint["hold_time"], kHoldS) << waypoint;
    EXPECT_EQ(used["general"]["central_thread_number"], cases[i].poolThreads);
    expectWholeRecordings(folders[0], 100);
    const nlohmann::json summary = readJson(folders[0] / "summary.json");
    const nlohmann::json& md = summary["metadata"];
    EXPECT_EQ(md["end_status"], "aborted_externally") << md;
    EXPECT_TRUE(md["milestone_trigger"].is_null()) << md;
    EXPECT_EQ(md["replay_available"], true) << md;
    EXPECT_EQ(summary["FlightManager"]["status"], "in progress") << summary["FlightManager"];
    // The run ends at the tick that took the signal: at or just after the last recorded state.
    const long long lastStateUs = std::stoll(dataRows(folders[0] / "state.csv").back()[0]);
    EXPECT_GE(md["runtime_us"].get<long long>(), lastStateUs);
    EXPECT_LT(md["runtime_us"].get<long long>(), lastStateUs + 10'000);
  }
}

// An earlier run as a previous start of the program left it.
fs::path plantEarlierRun(const WorkingRoot& root, const nlohmann::json& config) {
  const fs::path folder = root.runs() / "run_000_2025-01-01_12-00-00";
  nlohmann::json used = config;
  used["metadata"] = {{"mission_name", "earlier"},
                      {"mission_id", "00000000-0000-4000-8000-000000000001"},
                      {"modified_from_mission", false},
                      {"version", "0.2.2"},
                      {"dateTime", "2025-01-01_12-00-00"},
                      {"run_number", 0},
                      {"run_id", "00000000-0000-4000-8000-000000000002"}};
  writeFile(folder / "config_used.json", used.dump(4));
  writeFile(folder / "state.csv", "Stamp,x,y,z,vx,vy,vz,ax,ay,az,qw,qx,qy,qz,wx,wy,wz\n0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0\n");
  writeFile(folder / "summary.json", R"({"metadata": {"end_status": "internal_terminated"}})");
  return folder;
}

// A run folder that cannot be written: the program says why, exits with 0, and leaves
// every other run as it was. A run that went on but could not write its files to the end
// names them on standard error, the runtime log too when the whole disk is full (the log on
// a full device).
TEST(E2eHeadlessRun, UnwritableRunFolderIsReportedAndTouchesNoOtherRun) {
  struct Case {
    const char* name;
    ProcessOptions options;
    bool runsIsAFile;       // else runs/ holds an earlier run
    const char* report;     // expected on standard error or in the runtime log
    bool runFolderRemains;  // the new run's folder is left (with what could be written)
    bool logOnFullDevice = false;
  };
  const nlohmann::json config = shortMissionConfig();
  ProcessOptions tiny;
  tiny.fileSizeLimit = 1024;  // below the size of config_used.json
  ProcessOptions small;
  small.fileSizeLimit = 64 * 1024;  // config_used.json fits; the big recordings do not
  const std::vector<Case> cases{
      {"runs is a plain file", {}, true, "Exception caught", false},
      {"config_used.json cannot be written", tiny, false, "Could not save the run configuration into", false},
      {"recordings cannot be written to the end", small, false, "Failed to write recording file", true},
      {"recordings and the runtime log cannot be written", small, false, "was not saved in full", true, true},
  };

  struct Staged {
    std::unique_ptr<WorkingRoot> root;
    fs::path earlier;
    std::map<std::string, FileSnapshot> before;
    std::unique_ptr<ProgramRun> run;
  };
  std::vector<Staged> staged;
  for (const auto& c : cases) {
    Staged s;
    s.root = std::make_unique<WorkingRoot>(config);
    if (c.runsIsAFile) {
      writeFile(s.root->runs(), "not a folder\n");
    } else {
      s.earlier = plantEarlierRun(*s.root, config);
      s.before = snapshot(s.earlier);
    }
    if (c.logOnFullDevice) {
      if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
      fs::create_directories(s.root->path() / "logs");
      fs::create_symlink("/dev/full", s.root->path() / "logs" / "runtime.log");
    }
    s.run = std::make_unique<ProgramRun>(s.root->path(), c.options);
    staged.push_back(std::move(s));
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Staged& s = staged[i];
    SCOPED_TRACE(c.name);
    const ProcessOutcome outcome = s.run->wait();
    EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
    EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
    // A log on the full device reads as endless zeros: not read.
    const std::string reported = outcome.out + outcome.err + (c.logOnFullDevice ? "" : s.root->runtimeLog());
    EXPECT_NE(reported.find(c.report), std::string::npos) << reported;
    // The report names the place that could not be written.
    const fs::path place = c.runsIsAFile ? s.root->runs() : s.root->runs() / "run_001_";
    EXPECT_NE(reported.find(place.string()), std::string::npos) << reported;
    if (!s.earlier.empty()) {
      EXPECT_TRUE(snapshot(s.earlier) == s.before) << "the earlier run was changed";
      std::vector<fs::path> others;
      for (const auto& folder : s.root->runFolders()) {
        if (folder != s.earlier) others.push_back(folder);
      }
      if (c.runFolderRemains) {
        ASSERT_EQ(others.size(), 1U);
        EXPECT_EQ(others[0].filename().string().substr(0, 8), "run_001_");
        // Every recording the run could not finish is named on standard error (and in the
        // log when it can be written), with the lost log itself.
        EXPECT_NE(outcome.err.find("The run in " + others[0].string() + " was not saved in full"), std::string::npos)
            << describe(outcome);
        for (const char* file : {"state.csv", "imu.csv", "pid.csv"}) {
          EXPECT_NE(outcome.err.find("  " + (others[0] / file).string() + "\n"), std::string::npos) << file;
          EXPECT_NE(reported.find((others[0] / file).string()), std::string::npos) << file;
        }
        const std::string logLine = "  " + (s.root->path() / "logs" / "runtime.log").string() + "\n";
        EXPECT_EQ(outcome.err.find(logLine) != std::string::npos, c.logOnFullDevice) << describe(outcome);
        // The flight itself ended normally and its reports are whole, but a replay of files
        // cut short is not offered.
        ASSERT_TRUE(fs::exists(others[0] / "summary.json"));
        const nlohmann::json summary = readJson(others[0] / "summary.json");
        const nlohmann::json& md = summary["metadata"];
        EXPECT_EQ(md["replay_available"], false) << md;
        EXPECT_EQ(md["results_available"], true) << md;
        EXPECT_EQ(md["end_status"], "internal_terminated") << md;
        EXPECT_EQ(summary["FlightManager"]["status"], "completed");
      } else {
        EXPECT_TRUE(others.empty()) << others.front();
      }
    } else {
      EXPECT_EQ(readFile(s.root->runs()), "not a folder\n");
    }
  }
}

// runs/ without write permission; permissions do not bind the superuser, so the case needs
// an ordinary user.
TEST(E2eHeadlessRun, ReadOnlyRunsFolderIsReportedAndLeftAsItWas) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root: a read-only folder does not stop the superuser (the other "
                    "unwritable-folder cases cover what root can be refused)";
  }
  const nlohmann::json config = shortMissionConfig();
  WorkingRoot root(config);
  const fs::path earlier = plantEarlierRun(root, config);
  const auto before = snapshot(root.runs());
  fs::permissions(root.runs(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const ProcessOutcome outcome = runProgramOn(root.path());
  fs::permissions(root.runs(), fs::perms::owner_write, fs::perm_options::add);

  EXPECT_TRUE(outcome.endedByItself) << describe(outcome);
  EXPECT_EQ(outcome.exitCode, 0) << describe(outcome);
  const std::string reported = outcome.out + outcome.err + root.runtimeLog();
  EXPECT_NE(reported.find("Could not create the run folder"), std::string::npos) << reported;
  EXPECT_TRUE(snapshot(root.runs()) == before);
  EXPECT_EQ(root.runFolders(), std::vector<fs::path>{earlier});
}

}  // namespace
}  // namespace aerovant::e2e
