/*
 * Tests StateLogger, which on construction opens one file per recorded topic in a run folder,
 * writes each header and subscribes to the topics through the RuntimeContext. While it lives, each
 * published message becomes one line in its topic's file. Tests publish through Publisher objects
 * owned by a PublishingNode, then read the files back as text after the logger is closed or
 * destroyed. They cover truncating old files and writing mission progress only when it changes.
 * They also cover dropping what is published after the logger is gone and failing when a file
 * cannot be opened. Write errors are checked through captured log lines, and many threads publish
 * at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/log_capture.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/subscriber.hpp"
#include "core/temp_root.hpp"
#include "recording/state_logger.hpp"

namespace aerovant::sim {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::TempRoot;

std::vector<std::string> readLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode and rdbuf give the exact bytes, so line ends and a missing final newline are
// compared too.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A node that publishes on behalf of the test.
struct PublishingNode : Node {
  // Only gives the publishers and subscribers an owning node.
  explicit PublishingNode(RuntimeContext& context) : Node(context, NodeType::Main) {}
};

class StateLoggerTest : public ::testing::Test {
 protected:
  TempRoot root;
  // The context is rooted in the temporary folder, so each test gets its own topics and leaves
  // nothing behind.
  RuntimeContext context{root.path()};
  fs::path runPath = root.path() / "run_000_2026-01-01_00-00-00";
  // The run folder must exist beforehand: a logger given a missing folder throws and creates
  // nothing.
  void SetUp() override { fs::create_directories(runPath); }
};

TEST_F(StateLoggerTest, CreatesEveryFileWithItsHeaderAndTruncatesOldOnes) {
  {
    // Stale content proves that opening truncates an existing file instead of appending.
    std::ofstream old(runPath / "state.csv");
    old << "stale content\n";
  }
  {
    StateLogger logger(context, runPath);
    for (const RecordingFile& row : kRecordingFiles) {
      EXPECT_TRUE(fs::exists(runPath / row.fileName)) << row.fileName;
    }
    EXPECT_EQ(logger.name(), "StateLogger");
  }
  // The streams are buffered: the header lines are there once the logger has closed them.
  for (const RecordingFile& row : kRecordingFiles) {
    // Only after the logger's scope ends are the streams flushed, so each file holds exactly its
    // header line.
    EXPECT_EQ(readAll(runPath / row.fileName), headerLine(row)) << row.fileName;
  }
}

TEST_F(StateLoggerTest, PublishedMessagesBecomeLinesAndSilentTopicsKeepOnlyTheHeader) {
  PublishingNode source(context);
  {
    StateLogger logger(context, runPath);
    Publisher<msg::DroneState> states(context, &source, TopicKey::DroneState);
    Publisher<msg::MissionProgress> missions(context, &source, TopicKey::MissionProgress);
    for (int i = 0; i < 3; ++i) {
      msg::DroneState state;
      // Stamps 0, 2000 and 4000; the last line has x = 2, zero velocity and acceleration, and the
      // default orientation written as qw = 1 first.
      state.stamp = i * 2000;
      state.position = Eigen::Vector3d(i, 0, -1);
      states.publish(Message<msg::DroneState>(state));
    }
    msg::MissionProgress progress;
    progress.waypoints.emplace_back();
    progress.waypoints[0].status = msg::WaypointStatus::Active;
    progress.status = msg::MissionStatus::InProgress;
    missions.publish(Message<msg::MissionProgress>(progress));
    // The same progress published twice gives one waypoint line, so waypoint.csv holds the header
    // and one line.
    missions.publish(Message<msg::MissionProgress>(progress));
  }
  const auto state = readLines(runPath / "state.csv");
  ASSERT_EQ(state.size(), 4u);
  EXPECT_EQ(state[0], "Stamp,x,y,z,vx,vy,vz,ax,ay,az,qw,qx,qy,qz,wx,wy,wz");
  EXPECT_EQ(state[3], "4000,2,0,-1,0,0,0,0,0,0,1,0,0,0,0,0,0");
  EXPECT_EQ(readLines(runPath / "waypoint.csv").size(), 2u) << "an unchanged record is written once";
  EXPECT_EQ(readAll(runPath / "gps.csv"), "Stamp,x,y,z,vx,vy,vz\n");
  const std::string events = readAll(runPath / "events.csv");
  // Nothing was published on the simulation commands topic, so events.csv holds only its header,
  // trailing empty columns included.
  EXPECT_EQ(events, "Stamp, EventType, Value,,\n");
}

TEST_F(StateLoggerTest, NothingReachesTheFilesAfterTheLoggerIsGone) {
  PublishingNode source(context);
  Publisher<msg::BarometerData> baro(context, &source, TopicKey::BarometerData);
  {
    StateLogger logger(context, runPath);
    // BarometerData takes the pressure and then the stamp, so this becomes the line "7,101325".
    baro.publish(Message<msg::BarometerData>(msg::BarometerData{101325.0, 7}));
  }
  // The destroyed logger no longer writes: this publish changes nothing in the file.
  baro.publish(Message<msg::BarometerData>(msg::BarometerData{1.0, 8}));
  EXPECT_EQ(readAll(runPath / "barometer.csv"), "Stamp,pressure\n7,101325\n");
  // A second run in the same context reuses the topics and records only its own lines.
  {
    // A new logger truncates the file again, so the first run's "7,101325" is gone and only stamp
    // 9 remains.
    StateLogger logger(context, runPath);
    baro.publish(Message<msg::BarometerData>(msg::BarometerData{2.0, 9}));
  }
  EXPECT_EQ(readAll(runPath / "barometer.csv"), "Stamp,pressure\n9,2\n");
}

TEST_F(StateLoggerTest, MissingRunFolderFailsOnTheFirstFileAndCreatesNothing) {
  const fs::path missing = root.path() / "no-such-run";
  try {
    // state.csv is the first file opened, so the error names it and no file is created.
    StateLogger logger(context, missing);
    FAIL() << "construction must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Failed to open file: " + (missing / "state.csv").string());
  }
  // Opening a file does not create the missing folder.
  EXPECT_FALSE(fs::exists(missing));
  // The failed logger released its subscriptions: a later one takes the topics normally.
  StateLogger logger(context, runPath);
}

TEST_F(StateLoggerTest, FileThatCannotBeCreatedMidwayKeepsTheEarlierHeadersAndSubscribesNothing) {
  // A directory named setpoint.csv cannot be opened as a file. state.csv and estimate.csv come
  // before it and get their headers; trajectory_target.csv comes after and is never created.
  fs::create_directories(runPath / "setpoint.csv");  // the third file cannot be opened for writing
  PublishingNode source(context);
  Publisher<msg::DroneState> states(context, &source, TopicKey::DroneState);
  LogCapture capture(spdlog::level::err);
  try {
    StateLogger logger(context, runPath);
    FAIL() << "construction must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Failed to open file: " + (runPath / "setpoint.csv").string());
  }
  // No subscription is left after the throw, so this message does not reach state.csv.
  states.publish(Message<msg::DroneState>(msg::DroneState{}));
  EXPECT_EQ(readAll(runPath / "state.csv"), headerLine(recordingFile(TopicKey::DroneState)));
  EXPECT_EQ(readAll(runPath / "estimate.csv"), headerLine(recordingFile(TopicKey::StateEstimate)));
  EXPECT_FALSE(fs::exists(runPath / "trajectory_target.csv"));
  EXPECT_TRUE(capture.lines().empty()) << "the files opened so far were closed cleanly";
}

// A file that cannot take its lines (a full device in place of imu.csv) is reported once,
// naming it, and makes the recording incomplete: at close when its lines were still
// buffered, at once when a line could not be written.
TEST_F(StateLoggerTest, FailedWritesAreReportedNamingTheFileAndMakeTheRecordingIncomplete) {
  // /dev/full opens normally but fails every write, so a symlink to it stands in for a file whose
  // writes fail.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  struct Case {
    const char* name;
    bool fullDevice;
    int lines;
    bool completeBeforeClose;
  };
  // One line stays in the stream's buffer, so the failure shows only when the file is closed; 2000
  // lines fail while publishing, making the recording incomplete before close.
  const Case cases[] = {
      {"every file writable", false, 2000, true},
      {"lines still buffered when closed", true, 1, true},
      {"more lines than the buffer holds", true, 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path run = root.path() / c.name;
    fs::create_directories(run);
    if (c.fullDevice) fs::create_symlink("/dev/full", run / "imu.csv");
    LogCapture capture(spdlog::level::err);
    PublishingNode source(context);
    StateLogger logger(context, run);
    Publisher<msg::ImuData> imu(context, &source, TopicKey::ImuData);
    Publisher<msg::BarometerData> baro(context, &source, TopicKey::BarometerData);
    msg::ImuData record;
    // Many-digit gyro values lengthen each imu line, so 2000 of them go past the buffer.
    record.gyro = Eigen::Vector3d(0.0123456, -0.0234567, 0.00345678);
    for (int i = 0; i < c.lines; ++i) {
      record.stamp = i * 3333;
      imu.publish(Message<msg::ImuData>(record));
      baro.publish(Message<msg::BarometerData>(msg::BarometerData{101325.0, i}));
    }
    EXPECT_EQ(logger.recordingsComplete(), c.completeBeforeClose);
    logger.close();
    // After closing, the recording is complete exactly when no file went to the full device.
    EXPECT_EQ(logger.recordingsComplete(), !c.fullDevice);
    logger.close();  // closing twice reports nothing more
    EXPECT_EQ(capture.count("error|[StateLogger] Failed to write recording file: " + (run / "imu.csv").string()),
              c.fullDevice ? 1u : 0u);
    EXPECT_EQ(capture.lines().size(), c.fullDevice ? 1u : 0u) << "the other files closed cleanly";
    // A line published after closing is dropped, not written to a closed stream.
    baro.publish(Message<msg::BarometerData>(msg::BarometerData{1.0, -1}));
    // The header plus one line per published stamp: the line published after close is not counted.
    EXPECT_EQ(readLines(run / "barometer.csv").size(), static_cast<std::size_t>(c.lines) + 1);
    if (!c.fullDevice) {
      EXPECT_EQ(readLines(run / "imu.csv").size(), static_cast<std::size_t>(c.lines) + 1);
    }
  }
}

// One record of a recorded topic with a given stamp, and the line the logger must write for it.
template <typename T>
T recordAt(std::int64_t stamp) {
  // Every field but the stamp stays value-initialized, so two records differ only by stamp and
  // each stamp gives its own line.
  T record{};
  record.stamp = stamp;
  return record;
}

template <typename T>
struct Feed {
  // The key is kept so the expected lines can be filed under the file they belong to.
  Feed(RuntimeContext& context, const Node* owner, TopicKey topic) : key(topic), publisher(context, owner, topic) {}
  void publish(std::int64_t stamp) const { publisher.publish(Message<T>(recordAt<T>(stamp))); }
  // The line is built with the same writer as the logger, without its line end, so it compares
  // directly with what readLines returns.
  std::string line(std::int64_t stamp) const {
    LineBuffer out;
    appendLine(out, recordAt<T>(stamp));
    return fmt::to_string(out);
  }
  TopicKey key;
  Publisher<T> publisher;
};

// Publishers on every recorded topic but the mission progress, whose change filter expects
// one publishing thread at a time.
struct Feeds {
  // Sixteen feeds, one per recorded topic other than mission progress; the concurrency test
  // expects the mission progress file to hold only its header.
  Feeds(RuntimeContext& c, const Node* n)
      : gps(c, n, TopicKey::GpsData), imu(c, n, TopicKey::ImuData), baro(c, n, TopicKey::BarometerData),
        mag(c, n, TopicKey::MagnetometerData), estimate(c, n, TopicKey::StateEstimate),
        control(c, n, TopicKey::ControlCommands), pid(c, n, TopicKey::PIDLog), mixer(c, n, TopicKey::ActuatorCommands),
        actuator(c, n, TopicKey::ActuatorFeedback), state(c, n, TopicKey::DroneState), setpoint(c, n, TopicKey::SetPoint),
        target(c, n, TopicKey::TrajectoryTarget), flight(c, n, TopicKey::FlightStatus),
        monitor(c, n, TopicKey::MonitorStatus), battery(c, n, TopicKey::BatteryStatus), events(c, n, TopicKey::SimCmd) {}

  template <typename F>
  void forEach(F&& f) const {
    // The comma operator calls f on the feeds in this fixed order for every stamp.
    f(gps), f(imu), f(baro), f(mag), f(estimate), f(control), f(pid), f(mixer), f(actuator), f(state), f(setpoint),
        f(target), f(flight), f(monitor), f(battery), f(events);
  }

  Feed<msg::GpsData> gps;
  Feed<msg::ImuData> imu;
  Feed<msg::BarometerData> baro;
  Feed<msg::MagnetometerData> mag;
  Feed<msg::StateEstimate> estimate;
  Feed<msg::ControlCommands> control;
  Feed<msg::PIDLog> pid;
  Feed<msg::ActuatorCommands> mixer;
  Feed<msg::ActuatorFeedback> actuator;
  Feed<msg::DroneState> state;
  Feed<msg::Setpoint> setpoint;
  Feed<msg::TrajectoryTarget> target;
  Feed<msg::FlightStatus> flight;
  Feed<msg::MonitorStatus> monitor;
  Feed<msg::BatteryData> battery;
  Feed<msg::SimulationCommand> events;
};

// Several threads publish on every topic at once while two topics are delivered on the pool:
// each file holds its header and then only whole lines of its own record type.
TEST(ConcurrencyStateLogger, EveryTopicReachesItsOwnFileInWholeLines) {
  TempRoot root;
  RuntimeContext context{root.path()};
  const fs::path run = root.path() / "run";
  fs::create_directories(run);
  // Three pool workers, so the two pooled topics' deliveries run alongside the publishing threads.
  context.InitializeThreadPool(3, 1024, "logger_test_pool");
  PublishingNode source(context);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 150;
  // Thread t uses stamps from t × 10⁶ in steps of 667; the largest offset, 149 × 667 = 99383,
  // stays below 10⁶, so all 600 stamps are distinct.
  std::set<std::int64_t> stamps;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) stamps.insert(t * 1000000 + i * 667);
  }
  std::map<TopicKey, std::map<std::string, std::int64_t>> expectedLines;  // line → stamp, per file
  {
    StateLogger logger(context, run);
    // Subscribed after the logger, so each of their tasks is queued behind the logger's for
    // the same message: once they have all run, every logger task has been taken.
    std::atomic<int> behindLogger{0};
    Subscriber<msg::TrajectoryTarget> targetsDone(context, &source, TopicKey::TrajectoryTarget);
    Subscriber<msg::MonitorStatus> monitorsDone(context, &source, TopicKey::MonitorStatus);
    targetsDone.subscribe([&](const auto&) { ++behindLogger; }, {}, false);
    monitorsDone.subscribe([&](const auto&) { ++behindLogger; }, {}, false);
    const Feeds feeds(context, &source);
    feeds.forEach([&](const auto& feed) {
      // Records differ only by stamp, so each file maps every one of its 600 expected lines back
      // to one stamp.
      for (std::int64_t stamp : stamps) expectedLines[feed.key][feed.line(stamp)] = stamp;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&feeds, t] {
        for (int i = 0; i < kPerThread; ++i) {
          const std::int64_t stamp = t * 1000000 + i * 667;
          feeds.forEach([stamp](const auto& feed) { feed.publish(stamp); });
        }
      });
    }
    for (auto& thread : threads) thread.join();
    // Two pooled topics × 4 threads × 150 stamps = 1200 counter increments once every pooled
    // delivery has run.
    const int pooledTasks = 2 * kThreads * kPerThread;
    // Waits at most 3000 × 10 ms = 30 s and then lets the check below report the shortfall.
    for (int wait = 0; wait < 3000 && behindLogger.load() < pooledTasks; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(behindLogger.load(), pooledTasks);
    // Inside the logger's scope so the pool finishes writing before the logger closes its files.
    context.shutdownThreadPool();  // joins the workers: the logger's last pooled lines are written
  }

  for (const RecordingFile& row : kRecordingFiles) {
    const std::string text = readAll(run / row.fileName);
    ASSERT_FALSE(text.empty()) << row.fileName;
    EXPECT_EQ(text.back(), '\n') << row.fileName;
    const auto lines = readLines(run / row.fileName);
    EXPECT_EQ(lines.front() + "\n", headerLine(row)) << row.fileName;
    // Mission progress is never published here, so its file holds just the header.
    if (row.key == TopicKey::MissionProgress) {
      EXPECT_EQ(lines.size(), 1u);
      continue;
    }
    const auto& expected = expectedLines.at(row.key);
    std::set<std::int64_t> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const auto found = expected.find(lines[i]);
      ASSERT_NE(found, expected.end()) << row.fileName << " line " << i << ": " << lines[i];
      // A stamp seen twice means a duplicated line; a line not in the map means a torn or foreign
      // one.
      EXPECT_TRUE(seen.insert(found->second).second) << row.fileName << " repeats " << lines[i];
    }
    // Every stamp must appear exactly once in each file.
    EXPECT_EQ(seen, stamps) << row.fileName;
  }
}

}  // namespace
}  // namespace aerovant::sim
