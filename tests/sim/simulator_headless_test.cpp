/*
 * Tests the headless run path end to end. HeadlessRun numbers a run folder and registers it in the
 * Context, and DroneSimulator runs with builder-supplied or standard nodes. writeSummary then
 * turns the finished simulator into summary.json, which the run catalogue reads back. Small nodes
 * defined here act as a flight manager, a plant and actuators: they publish a terminating rule,
 * throw at a chosen tick, or feed non-finite rotor speeds. The tests check end status, milestone,
 * runtime, the replay and results flags, and that StateLogger leaves each recording with a header
 * and whole lines, even when a file cannot be written or the run ends by an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/json_file.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/drone_state.hpp"
#include "msg/mission_progress.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_logger.hpp"
#include "recording/state_reader.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"
#include "sim/run_end.hpp"
#include "simulator_test_support.hpp"
#include "telemetry/replay_data.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using simtest::ProbeNode;
using simtest::RunLog;
using simtest::TempRoot;
using simtest::Watchdog;
using simtest::waitFor;

// Reads in binary so line endings stay as written. A missing file yields an empty string, which
// the header check then fails.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All seventeen recording files of a run folder are there, each starting with its header
// line and ending with a whole line; returns state.csv.
std::string expectCompleteRecording(const fs::path& folder) {
  // Each file must begin with its headerLine and end with a newline. An empty file is compared as
  // '\0', so it fails instead of calling back() on an empty string.
  for (const RecordingFile& row : kRecordingFiles) {
    const std::string text = readAll(folder / row.fileName);
    const std::string header = headerLine(row);
    EXPECT_EQ(text.substr(0, header.size()), header) << row.fileName;
    EXPECT_EQ(text.empty() ? '\0' : text.back(), '\n') << row.fileName;
  }
  return readAll(folder / "state.csv");
}

// A recorded run as an earlier program left it: the folder and its config_used.json.
void plantEarlierRun(const fs::path& root, const std::string& folderName, std::uint64_t number) {
  // Creates runs/<folderName> holding a config_used.json with the given run_number, so a later
  // Context finds the folder as the latest run.
  const fs::path folder = root / "runs" / folderName;
  fs::create_directories(folder);
  nlohmann::json document = {{"metadata",
                              {{"mission_name", "earlier"},
                               {"mission_id", "m-1"},
                               {"modified_from_mission", false},
                               {"version", "0.2.2"},
                               {"dateTime", "2025-01-01_12-00-00"},
                               {"run_number", number},
                               {"run_id", "run-earlier"}}}};
  ASSERT_TRUE(writeJsonFile(folder / "config_used.json", document).ok());
  // The folder holds two files in total. The next test counts exactly these two to show the
  // earlier folder was not written to.
  std::ofstream(folder / "state.csv") << "stamp\n0\n";
}

// A fresh root has no runs, so the first HeadlessRun takes number 0 and a folder named run_000_
// followed by its date-time.
TEST(SimulatorHeadlessRun, FirstRunGetsNumberZeroAndIsRegistered) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);

  const RunMetadata& run = record.metadata();
  EXPECT_EQ(run.run_number, 0U);
  const std::string name = run.path.filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(run_000_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})"))) << name;
  EXPECT_EQ(run.path.parent_path(), context.runsPath);
  // The eight characters of "run_000_" come before the date-time, so substr(8) must equal the
  // recorded dateTime.
  EXPECT_EQ(name.substr(8), run.dateTime);
  EXPECT_EQ(run.version, "0.2.2");
  EXPECT_EQ(run.run_id.size(), 36U);
  EXPECT_TRUE(fs::is_regular_file(run.path / "config_used.json"));

  // Registered exactly as a live run: listed, current, and readable back from its file.
  EXPECT_EQ(context.currentRunPath, run.path);
  ASSERT_FALSE(context.getRuns().empty());
  EXPECT_EQ(context.getRuns().back().run_id, run.run_id);
  // The metadata must round-trip through config_used.json, not just live in memory.
  const auto reread = readRunMetadata(run.path / "config_used.json");
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(reread.value().run_id, run.run_id);
  EXPECT_EQ(reread.value().run_number, 0U);
}

// With run 4 planted, Context starts with it as current. The new HeadlessRun must take number 5
// and move currentRunPath to its own folder.
TEST(SimulatorHeadlessRun, NextRunNeverWritesIntoTheEarlierFolder) {
  TempRoot root;
  plantEarlierRun(root.path(), "run_004_2025-01-01_12-00-00", 4);
  Context context(root.path());
  const fs::path earlier = root.path() / "runs" / "run_004_2025-01-01_12-00-00";
  ASSERT_EQ(context.currentRunPath, earlier);

  HeadlessRun record(context);
  EXPECT_EQ(record.metadata().run_number, 5U);
  EXPECT_EQ(record.metadata().path.filename().string().substr(0, 8), "run_005_");
  EXPECT_NE(context.currentRunPath, earlier);
  EXPECT_EQ(context.currentRunPath, record.metadata().path);
  EXPECT_NE(context.currentRunPath, fs::current_path());
  // The earlier run is untouched.
  EXPECT_EQ(std::distance(fs::directory_iterator(earlier), fs::directory_iterator()), 2);
  EXPECT_FALSE(fs::exists(earlier / "summary.json"));
}

// Publishes the mission progress a flight manager publishes when a terminating rule fires.
class RuleFiringNode : public Node {
 public:
  // On each SimTime from tick 10 (6670 us), publishes a MissionProgress with a LandReached rule
  // that terminates the simulation, then a Stop request. The stop makes tick 10 the last one,
  // which gives the runtime_us of 6670 checked below.
  explicit RuleFiringNode(Context& context)
      : Node(context, NodeType::FlightManager),
        progress_(context, this, TopicKey::MissionProgress),
        request_(context, this, TopicKey::NodeRequest),
        tick_(context, this, TopicKey::SimTime) {
    tick_.subscribeSync([this](const Message<long long>& m) {
      if (m.get() < 667 * 10) return;
      msg::MissionProgress progress;
      EventRule rule;
      rule.trigger = msg::FlightMilestone::LandReached;
      rule.terminate_simulation = true;
      progress.terminatingRule = rule;
      progress_.publish(Message<msg::MissionProgress>(progress));
      request_.publish(Message<NodeRequest>(NodeRequest::Stop));
    });
  }
  // Reports status completed under its own node type. This is the FlightManager entry that the
  // summary tests read.
  void summarize() override {
    auto reportable = std::make_shared<SimReportable>();
    reportable->document = {{"module", name()}, {"status", "completed"}};
    reportPublisher().publish(Message<SimReportCmd>(SimReportCmd{SimReportCmd::kReport, type(), reportable}));
  }

 private:
  Publisher<msg::MissionProgress> progress_;
  Publisher<NodeRequest> request_;
  Subscriber<long long> tick_;
};

// The simulator at speed 2.0 with the node whose rule ends the run, and the recorder when asked.
void endByRule(DroneSimulator& simulator, bool withRecorder) {
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([withRecorder](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<RuleFiringNode>(c));
    // StateLogger records into context.currentRunPath, which HeadlessRun moved to the new run
    // folder.
    if (withRecorder) nodes.push_back(std::make_unique<StateLogger>(c));
  });
}

TEST(SimulatorHeadlessRun, SummaryOfARuleEndedRunIsWrittenAndCatalogued) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  endByRule(simulator, false);
  simulator.run();
  // true means summary.json was written into the run folder.
  ASSERT_TRUE(record.writeSummary(simulator));

  const auto file = readJsonFile(record.metadata().path / "summary.json");
  ASSERT_TRUE(file.ok()) << file.error();
  const nlohmann::json& summary = file.value();
  EXPECT_EQ(summary["FlightManager"]["status"], "completed");
  const nlohmann::json& md = summary["metadata"];
  EXPECT_EQ(md["end_status"], "internal_terminated");
  // The milestone is written as the display text "Land Reached", not as an enum name.
  EXPECT_EQ(md["milestone_trigger"], "Land Reached");
  EXPECT_EQ(md["runtime_us"], 667 * 10);
  // Both flags are set: a flight manager reported, and no recording was cut short.
  EXPECT_EQ(md["replay_available"], true);
  EXPECT_EQ(md["results_available"], true);

  // The catalogue reads it back the way it reads a live run's summary.
  const auto parsed = Context::readRunSummary(record.metadata().path / "summary.json");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_TRUE(parsed.value().has_value());
  EXPECT_EQ(parsed.value()->end_status, SimulationEndStatus::InternalTerminated);
  EXPECT_EQ(parsed.value()->milestone_trigger, msg::FlightMilestone::LandReached);
  ASSERT_TRUE(context.getRuns().back().summary.has_value());
  EXPECT_EQ(context.getRuns().back().summary->runtime_us, 667 * 10);
}

// A live session summarizes its finished simulator through the same code the headless run uses:
// the two files are one document, apart from the time each was made.
TEST(SimulatorHeadlessRun, LiveSessionPathWritesTheSameSummary) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  endByRule(simulator, false);
  simulator.run();
  ASSERT_TRUE(record.writeSummary(simulator));

  // The live session takes the milestone from the mission progress it received.
  const RunSummary live = makeRunSummary(runEndOf(simulator, msg::FlightMilestone::LandReached));
  const fs::path liveFolder = root.path() / "live";
  fs::create_directories(liveFolder);
  ASSERT_TRUE(writeRunSummary(liveFolder, live).ok());

  // Drops metadata.timestamp, the field that differs between the two writes, before dumping to
  // text. A failed read returns an empty string, so the comparison fails.
  const auto untimed = [](const fs::path& file) {
    auto read = readJsonFile(file);
    EXPECT_TRUE(read.ok()) << file;
    if (!read.ok()) return std::string();
    nlohmann::json document = std::move(read).value();
    document["metadata"].erase("timestamp");
    return dumpJsonText(document);
  };
  const std::string headlessText = untimed(record.metadata().path / "summary.json");
  EXPECT_NE(headlessText.find("\"Land Reached\""), std::string::npos);
  EXPECT_EQ(untimed(liveFolder / "summary.json"), headlessText);
  // The run list is handed out by value: keep it while reading its last entry.
  const auto runs = context.getRuns();
  ASSERT_TRUE(runs.back().summary.has_value());
  const RunSummary& kept = *runs.back().summary;
  EXPECT_EQ(kept.complete, live.complete);
  EXPECT_EQ(kept.end_status, live.end_status);
  EXPECT_EQ(kept.milestone_trigger, live.milestone_trigger);
  EXPECT_EQ(kept.runtime_us, live.runtime_us);
}

// A recorder whose file cannot take its lines (here a full device in place of imu.csv) cuts
// the recording short: the summary keeps the results but offers no replay.
TEST(SimulatorHeadlessRun, SummaryOffersReplayOnlyWhenEveryRecordingWasWrittenInFull) {
  // /dev/full accepts opens but fails every write with no space left, which gives a file that
  // cannot take lines.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // Each pass uses a fresh root: once with every file writable, once with imu.csv on the full
  // device.
  for (const bool fullDevice : {false, true}) {
    SCOPED_TRACE(fullDevice ? "imu.csv on a full device" : "every file writable");
    TempRoot root;
    Context context(root.path());
    HeadlessRun record(context);
    const fs::path imuFile = record.metadata().path / "imu.csv";
    // The symlink is made after HeadlessRun created the folder and before the run, so StateLogger
    // opens the device in place of imu.csv.
    if (fullDevice) fs::create_symlink("/dev/full", imuFile);
    DroneSimulator simulator(context);
    endByRule(simulator, true);
    // Captures error-level log lines for the rest of the pass, so the single write failure can be
    // counted.
    simtest::LogCapture capture(spdlog::level::err);
    simulator.run();
    EXPECT_EQ(simulator.recordingFailed(), fullDevice);
    EXPECT_EQ(capture.count("error|[StateLogger] Failed to write recording file: " + imuFile.string()),
              fullDevice ? 1U : 0U);
    ASSERT_TRUE(record.writeSummary(simulator));
    // The summary itself was written, so only the cut recording is listed.
    EXPECT_EQ(record.unwrittenFiles(simulator), fullDevice ? std::vector<fs::path>{imuFile} : std::vector<fs::path>{});

    const auto file = readJsonFile(record.metadata().path / "summary.json");
    ASSERT_TRUE(file.ok()) << file.error();
    const nlohmann::json& md = file.value()["metadata"];
    EXPECT_EQ(md["replay_available"], !fullDevice);
    EXPECT_EQ(md["results_available"], true);
    EXPECT_EQ(md["end_status"], "internal_terminated");
    EXPECT_EQ(file.value()["FlightManager"]["status"], "completed");
    ASSERT_TRUE(context.getRuns().back().summary.has_value());
    EXPECT_EQ(context.getRuns().back().summary->replay_available, !fullDevice);
    // The other files were written in full.
    EXPECT_EQ(readAll(record.metadata().path / "waypoint.csv"), headerLine(recordingFile(TopicKey::MissionProgress)));
  }
}

// A summary that cannot be written is named with the recordings that were cut short.
TEST(SimulatorHeadlessRun, UnwrittenSummaryIsNamedWithTheCutRecordings) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  const fs::path stateFile = record.metadata().path / "state.csv";
  // state.csv is cut short, and the directory below makes the summary write fail too.
  fs::create_symlink("/dev/full", stateFile);
  fs::create_directory(record.metadata().path / "summary.json");  // in the way of the file
  DroneSimulator simulator(context);
  endByRule(simulator, true);
  simtest::LogCapture capture(spdlog::level::err);
  simulator.run();
  // writeSummary returns false because a directory occupies the summary.json path.
  EXPECT_FALSE(record.writeSummary(simulator));
  // Cut recordings are listed first, then the summary.
  EXPECT_EQ(record.unwrittenFiles(simulator),
            (std::vector<fs::path>{stateFile, record.metadata().path / "summary.json"}));
  // Removes only the symlink, not the device it points to.
  fs::remove(stateFile);
}

// The probe calls stop(0) from inside its own tick-3 callback, so the run ends user-terminated
// with no milestone.
TEST(SimulatorHeadlessRun, UserStoppedRunHasNoMilestone) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  RunLog log;
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::IMU, log, [&](long long t, ProbeNode&) {
      if (t == 667 * 3) simulator.stop(0);
    }));
  });
  simulator.run();
  ASSERT_TRUE(record.writeSummary(simulator));
  const auto file = readJsonFile(record.metadata().path / "summary.json");
  ASSERT_TRUE(file.ok());
  EXPECT_TRUE(file.value()["metadata"]["milestone_trigger"].is_null());
  EXPECT_EQ(file.value()["metadata"]["end_status"], "user_terminated");
  EXPECT_EQ(file.value()["metadata"]["replay_available"], false);  // no flight manager report
}

// The builder throws before any node exists, so run() throws. writeSummary still writes a
// metadata-only summary with status unknown, no replay and runtime 0.
TEST(SimulatorHeadlessRun, FailedRunStillLeavesAnIncompleteSummary) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  simulator.setNodeBuilder([](Context&, const Environment*, DroneSimulator::NodeList&) {
    throw std::runtime_error("Failed to open file: state.csv");
  });
  EXPECT_THROW(simulator.run(), std::runtime_error);
  ASSERT_TRUE(record.writeSummary(simulator));
  const auto file = readJsonFile(record.metadata().path / "summary.json");
  ASSERT_TRUE(file.ok());
  // Only the metadata key, since no node reported.
  EXPECT_EQ(file.value().size(), 1U);
  EXPECT_EQ(file.value()["metadata"]["end_status"], "unknown");
  EXPECT_EQ(file.value()["metadata"]["replay_available"], false);
  EXPECT_EQ(file.value()["metadata"]["runtime_us"], 0);
}

// The standard seventeen-node set, stopped by the user after a short flight.
TEST(SimulatorHeadlessRun, StandardNodeSetReportsBatteryMonitorAndFlightManager) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  Environment environment(context, context.config);
  simulator.setEnvironment(&environment);
  simulator.setSpeed(2.0F);

  // Waits for Running, then stops with 0 after 300 ms of flight.
  std::thread stopper([&] {
    waitFor([&] { return simulator.getState() == SimulationState::Running; });
    std::this_thread::sleep_for(300ms);
    simulator.stop(0);
  });
  {
    Watchdog watchdog(simulator, 20000ms);
    simulator.run();
    EXPECT_FALSE(watchdog.finish());
  }
  stopper.join();

  // The standard set runs at a 667 us step, the tick the other tests count in.
  EXPECT_EQ(simulator.getTimeStepUs(), 667);
  const nlohmann::json& report = simulator.getReport();
  ASSERT_TRUE(report.is_object());
  // Exactly three nodes of the set report.
  EXPECT_EQ(report.size(), 3U);
  EXPECT_TRUE(report.contains("BatteryManager"));
  EXPECT_TRUE(report.contains("FlightManager"));
  EXPECT_TRUE(report.contains("MonitorSystem"));
  EXPECT_GT(simulator.getFinalSimTime(), 0);
  ASSERT_TRUE(record.writeSummary(simulator));
  EXPECT_TRUE(fs::is_regular_file(record.metadata().path / "summary.json"));

  // The run recorded into its own folder, closed every file, and reads back for replay.
  const std::string state = expectCompleteRecording(record.metadata().path);
  EXPECT_GT(std::count(state.begin(), state.end(), '\n'), 10);
  // One replay slot per 20000 us of sim time, plus one for time 0. For example, a final time of
  // 40020 us gives 3 slots.
  const std::uint64_t slots = static_cast<std::uint64_t>(simulator.getFinalSimTime() / 20000) + 1;
  session::ReplayData data(simulator.getFinalSimTime(), slots, true, 50.0F);
  for (const RecordingFile& row : kRecordingFiles) {
    // MissionProgress and SimCmd files are read as they are. Every other topic is resampled into
    // the slots.
    const bool resample = row.key != TopicKey::MissionProgress && row.key != TopicKey::SimCmd;
    const auto result = StateReader::readTopicFile(row.key, (record.metadata().path / row.fileName).string(), slots,
                                                   data, 50, resample);
    EXPECT_TRUE(result) << row.fileName << ": " << (result ? "" : result.error());
  }
}

// Publishes the true state each tick until it fails at the twentieth.
class FailingPlant : public Node {
 public:
  // Publishes a DroneState each tick with x = t/1000, for example 0.667 at tick 1. It throws at
  // tick 20 (13340 us), so ticks 0 to 19 are published.
  explicit FailingPlant(Context& context)
      : Node(context, NodeType::DynamicSimulator),
        states_(context, this, TopicKey::DroneState),
        tick_(context, this, TopicKey::SimTime) {
    tick_.subscribeSync([this](const Message<long long>& m) {
      // The throw comes from a synchronous callback, so it propagates out of run().
      if (m.get() == 667 * 20) throw std::runtime_error("plant failure");
      msg::DroneState state;
      state.stamp = m.get();
      state.position = Eigen::Vector3d(static_cast<double>(m.get()) * 1e-3, 0.0, -1.0);
      states_.publish(Message<msg::DroneState>(state));
    });
  }

 private:
  Publisher<msg::DroneState> states_;
  Subscriber<long long> tick_;
};

TEST(SimulatorHeadlessRun, RunEndedByAnExceptionLeavesItsRecordingComplete) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  {
    DroneSimulator simulator(context);
    simulator.setSpeed(2.0F);
    simulator.setNodeBuilder([](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
      nodes.push_back(std::make_unique<StateLogger>(c));
      nodes.push_back(std::make_unique<FailingPlant>(c));
    });
    EXPECT_THROW(simulator.run(), std::runtime_error);
  }  // the headless program unwinds through the simulator on its way to the entry point

  const std::string state = expectCompleteRecording(record.metadata().path);
  // Twenty states for ticks 0 through 19, plus the header line.
  EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 21) << "the header and one line per tick before the failure";
  // At 1 Hz, slot 0 takes the first line and slot 1, a second in, the last line of the file.
  session::ReplayData data(1000000, 2, true, 1.0F);
  const auto read = StateReader::readTopicFile(TopicKey::DroneState, (record.metadata().path / "state.csv").string(),
                                               2, data, 1, true);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FLOAT_EQ(data.history.truePosition[1].slot(0), 0.0F);
  // The last state is tick 19: x = 667*19/1000 = 12.673.
  EXPECT_FLOAT_EQ(data.history.truePosition[1].slot(1), 667 * 19 * 1e-3F);
}

// Spins the rotors at hover speed, then from the twentieth tick at a speed that is not a number.
class RotorsGoingWrong : public Node {
 public:
  // Publishes four equal rotor speeds each tick: 285.9 before tick 20, and quiet NaN from tick 20
  // (13340 us) on.
  explicit RotorsGoingWrong(Context& context)
      : Node(context, NodeType::Actuator),
        feedback_(context, this, TopicKey::ActuatorFeedback),
        tick_(context, this, TopicKey::SimTime) {
    tick_.subscribeSync([this](const Message<long long>& m) {
      msg::ActuatorFeedback f;
      f.speeds = Eigen::Vector4d::Constant(m.get() < 667 * 20 ? 285.9 : std::numeric_limits<double>::quiet_NaN());
      feedback_.publish(Message<msg::ActuatorFeedback>(f));
    });
  }

 private:
  Publisher<msg::ActuatorFeedback> feedback_;
  Subscriber<long long> tick_;
};

// Answers the report request as a flight manager would, and asks for nothing.
class ReportingManager : public Node {
 public:
  // Subscribes to nothing. It only answers summarize, so the summary gets a flight manager report
  // with status "in progress".
  explicit ReportingManager(Context& context) : Node(context, NodeType::FlightManager) {}
  void summarize() override {
    auto reportable = std::make_shared<SimReportable>();
    reportable->document = {{"module", name()}, {"status", "in progress"}};
    reportPublisher().publish(Message<SimReportCmd>(SimReportCmd{SimReportCmd::kReport, type(), reportable}));
  }
};

// The true state turning non-finite ends the run at once, as a node's stop request does, with an
// error line; the recording holds only finite states and the summary offers no results.
TEST(SimulatorHeadlessRun, ARunWhoseStateStopsBeingFiniteEndsWithoutResults) {
  TempRoot root;
  Context context(root.path());
  HeadlessRun record(context);
  DroneSimulator simulator(context);
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    // The dynamics run with no environment.
    nodes.push_back(std::make_unique<DynamicSimulator>(c, nullptr));
    nodes.push_back(std::make_unique<RotorsGoingWrong>(c));
    nodes.push_back(std::make_unique<StateLogger>(c));
    nodes.push_back(std::make_unique<ReportingManager>(c));
  });
  simtest::LogCapture capture(spdlog::level::err);
  {
    Watchdog watchdog(simulator, 20000ms);
    simulator.run();
    EXPECT_FALSE(watchdog.finish());
  }
  // The dynamics steps every third tick: the first at or after tick 20 integrates the bad speeds.
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 21);
  EXPECT_EQ(simulator.getEndStatus(), SimulationEndStatus::InternalTerminated);
  EXPECT_TRUE(simulator.plantDiverged());
  // 14007 us is 667*21, the step that integrated the NaN speeds.
  EXPECT_EQ(capture.count("error|[DynamicSimulator] The vehicle state is no longer finite at 14007 us; stopping the "
                          "run, which has no valid results."),
            1U);
  ASSERT_TRUE(record.writeSummary(simulator));

  const auto file = readJsonFile(record.metadata().path / "summary.json");
  ASSERT_TRUE(file.ok()) << file.error();
  const nlohmann::json& md = file.value()["metadata"];
  EXPECT_EQ(md["end_status"], "internal_terminated");
  // With the plant diverged, the summary withholds results, yet replay stays available because the
  // recording is complete.
  EXPECT_EQ(md["results_available"], false);
  EXPECT_EQ(md["replay_available"], true);
  ASSERT_TRUE(context.getRuns().back().summary.has_value());
  EXPECT_FALSE(context.getRuns().back().summary->results_available);
  const std::string state = expectCompleteRecording(record.metadata().path);
  EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 8) << "the header and the seven finite steps";
  // The non-finite state never reached state.csv.
  EXPECT_EQ(state.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace aerovant::sim
