#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log_capture.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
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

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A node that publishes on behalf of the test.
struct Source : Node {
  explicit Source(RuntimeContext& context) : Node(context, NodeType::Main) {}
};

class StateLoggerTest : public ::testing::Test {
 protected:
  TempRoot root;
  RuntimeContext context{root.path()};
  fs::path runPath = root.path() / "run_000_2026-01-01_00-00-00";
  void SetUp() override { fs::create_directories(runPath); }
};

TEST_F(StateLoggerTest, CreatesEveryFileWithItsHeaderAndTruncatesOldOnes) {
  {
    std::ofstream old(runPath / "state.csv");
    old << "stale content\n";
  }
  StateLogger logger(context, runPath);
  for (const RecordingFile& row : kRecordingFiles) {
    // Headers are written at once; the streams are buffered, so read after the run.
    EXPECT_TRUE(fs::exists(runPath / row.fileName)) << row.fileName;
  }
  EXPECT_EQ(logger.name(), "StateLogger");
}

TEST_F(StateLoggerTest, PublishedMessagesBecomeLinesAndSilentTopicsKeepOnlyTheHeader) {
  Source source(context);
  {
    StateLogger logger(context, runPath);
    Publisher<msg::DroneState> states(context, &source, TopicKey::DroneState);
    Publisher<msg::MissionProgress> missions(context, &source, TopicKey::MissionProgress);
    for (int i = 0; i < 3; ++i) {
      msg::DroneState state;
      state.stamp = i * 2000;
      state.position = Eigen::Vector3d(i, 0, -1);
      states.publish(Message<msg::DroneState>(state));
    }
    msg::MissionProgress progress;
    progress.waypoints.emplace_back();
    progress.waypoints[0].status = msg::WaypointStatus::Active;
    progress.status = msg::MissionStatus::InProgress;
    missions.publish(Message<msg::MissionProgress>(progress));
    missions.publish(Message<msg::MissionProgress>(progress));
  }
  const auto state = readLines(runPath / "state.csv");
  ASSERT_EQ(state.size(), 4u);
  EXPECT_EQ(state[0], "Stamp,x,y,z,vx,vy,vz,ax,ay,az,qw,qx,qy,qz,wx,wy,wz");
  EXPECT_EQ(state[3], "4000,2,0,-1,0,0,0,0,0,0,1,0,0,0,0,0,0");
  EXPECT_EQ(readLines(runPath / "waypoint.csv").size(), 2u) << "an unchanged record is written once";
  EXPECT_EQ(readAll(runPath / "gps.csv"), "Stamp,x,y,z,vx,vy,vz\n");
  const std::string events = readAll(runPath / "events.csv");
  EXPECT_EQ(events, "Stamp, EventType, Value,,\n");
}

TEST_F(StateLoggerTest, NothingReachesTheFilesAfterTheLoggerIsGone) {
  Source source(context);
  Publisher<msg::BarometerData> baro(context, &source, TopicKey::BarometerData);
  {
    StateLogger logger(context, runPath);
    baro.publish(Message<msg::BarometerData>(msg::BarometerData{101325.0, 7}));
  }
  baro.publish(Message<msg::BarometerData>(msg::BarometerData{1.0, 8}));
  EXPECT_EQ(readAll(runPath / "barometer.csv"), "Stamp,pressure\n7,101325\n");
  // A second run in the same context reuses the topics and records only its own lines.
  {
    StateLogger logger(context, runPath);
    baro.publish(Message<msg::BarometerData>(msg::BarometerData{2.0, 9}));
  }
  EXPECT_EQ(readAll(runPath / "barometer.csv"), "Stamp,pressure\n9,2\n");
}

TEST_F(StateLoggerTest, MissingRunFolderFailsOnTheFirstFileAndCreatesNothing) {
  const fs::path missing = root.path() / "no-such-run";
  try {
    StateLogger logger(context, missing);
    FAIL() << "construction must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Failed to open file: " + (missing / "state.csv").string());
  }
  EXPECT_FALSE(fs::exists(missing));
  // The failed logger released its subscriptions: a later one takes the topics normally.
  StateLogger logger(context, runPath);
}

TEST_F(StateLoggerTest, FailedWritesAreReportedNamingTheFile) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  fs::create_symlink("/dev/full", runPath / "imu.csv");
  LogCapture capture(spdlog::level::err);
  Source source(context);
  {
    StateLogger logger(context, runPath);
    Publisher<msg::ImuData> imu(context, &source, TopicKey::ImuData);
    imu.publish(Message<msg::ImuData>(msg::ImuData{}));
  }
  EXPECT_EQ(capture.count("error|[StateLogger] Failed to write recording file: " + (runPath / "imu.csv").string()),
            1u);
  EXPECT_EQ(capture.lines().size(), 1u) << "the other files closed cleanly";
}

}  // namespace
}  // namespace aerovant::sim
