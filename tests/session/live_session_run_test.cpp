#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/file_size_limit.hpp"
#include "config/runs_folder_entries.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "session/live_session.hpp"
#include "session_test_support.hpp"
#include "sim/drone_simulator.hpp"
#include "telemetry/replay_data.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::session {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sessiontest::FakeHost;
using sessiontest::FakeMeasurer;
using sessiontest::Workspace;

// What reaches the Waypoint and SimCmd topics, with the message ids.
struct Listener : Node {
  explicit Listener(Context& context)
      : Node(context, NodeType::Main),
        waypointSubscriber(context, this, TopicKey::Waypoint),
        commandSubscriber(context, this, TopicKey::SimCmd) {
    waypointSubscriber.subscribe([this](const Message<msg::Waypoint>& m) {
      const std::lock_guard lock(mutex);
      waypoints.push_back(m.get());
      waypointIds.push_back(m.id);
    });
    commandSubscriber.subscribe([this](const Message<msg::SimulationCommand>& m) {
      const std::lock_guard lock(mutex);
      commandIds.push_back(m.id);
    });
  }
  std::mutex mutex;
  std::vector<msg::Waypoint> waypoints;
  std::vector<std::uint64_t> waypointIds;
  std::vector<std::uint64_t> commandIds;
  Subscriber<msg::Waypoint> waypointSubscriber;
  Subscriber<msg::SimulationCommand> commandSubscriber;
};

// A real Context and simulator and no window: the test thread stands for the GUI thread and
// calls update as the frame loop does.
class ConcurrencyLiveSessionRun : public ::testing::Test {
 protected:
  ConcurrencyLiveSessionRun() {
    host.runList = workspace.context.getRuns();
    host.measurer = &measurer;
    session = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
    session->setSpeed(2.0f);
  }
  ~ConcurrencyLiveSessionRun() override {
    if (session->hasStarted() && session->getRunState() != SessionRunState::Stopped) session->stop(1);
    session->join();
  }

  // Frames until the condition holds (an update every 2 ms).
  bool framesUntil(const std::function<bool()>& condition) {
    return sessiontest::waitFor([&] {
      session->update();
      return condition();
    });
  }
  bool reachState(SessionRunState state) {
    return framesUntil([&] { return session->getRunState() == state; });
  }

  Workspace workspace;
  FakeHost host;
  FakeMeasurer measurer;
  std::unique_ptr<LiveSession> session;
};

TEST_F(ConcurrencyLiveSessionRun, StartedPausedResumedStoppedAndJoinedLikeAHeadlessRun) {
  testing::LogCapture log(spdlog::level::debug);
  ASSERT_TRUE(session->start());
  EXPECT_TRUE(session->hasStarted());
  EXPECT_FALSE(session->start());  // one simulation per session
  ASSERT_EQ(workspace.context.runs.size(), 1u);

  // The run's record: folder, configuration used, metadata, registration.
  const RunMetadata& run = session->getRunMetadata();
  EXPECT_EQ(run.path.parent_path(), workspace.context.runsPath);
  EXPECT_EQ(run.path.filename().string().rfind("run_000_", 0), 0u);
  EXPECT_EQ(run.path.filename().string().size(), 8u + 19u);
  EXPECT_TRUE(fs::exists(run.path / "config_used.json"));
  EXPECT_EQ(workspace.context.runs.back().run_id, run.run_id);
  EXPECT_EQ(workspace.context.currentRunPath, run.path);

  ASSERT_TRUE(reachState(SessionRunState::Running));
  ASSERT_TRUE(framesUntil([&] { return session->getCurrentTime() >= 0.3f; }));

  session->pause();
  ASSERT_TRUE(reachState(SessionRunState::Paused));
  const float pausedAt = session->getCurrentTime();
  std::this_thread::sleep_for(150ms);
  session->update();
  EXPECT_EQ(session->getCurrentTime(), pausedAt);
  {
    // The plots of a paused run reach the time it paused at.
    const TelemetryHistory& history = session->getHistory();
    ASSERT_GT(history.time.size, 0u);
    EXPECT_GT(history.time.at(history.time.size - 1), pausedAt - 0.02f - 1e-4f);
  }

  session->resume();
  ASSERT_TRUE(reachState(SessionRunState::Running));
  ASSERT_TRUE(framesUntil([&] { return session->getCurrentTime() >= pausedAt + 0.5f; }));

  // The history took one sample per 0.02 s from 0 and saw the drone move: the throttled
  // topics were let through again and again.
  {
    const std::lock_guard lock(session->getDataMutex());
    const TelemetryHistory& history = session->getHistory();
    ASSERT_GE(history.time.size, 40u);
    EXPECT_EQ(history.time.at(0), 0.0f);
    for (std::uint64_t i = 1; i < history.time.size; ++i) {
      EXPECT_NEAR(history.time.at(i) - history.time.at(i - 1), 0.02f, 1e-4f) << i;
    }
    EXPECT_LE(history.time.at(history.time.size - 1), session->getCurrentTime() + 1e-4f);
    std::set<float> motorSpeeds;
    for (std::uint64_t i = 0; i < history.time.size; ++i) motorSpeeds.insert(history.motorSpeed[0].at(i));
    EXPECT_GT(motorSpeeds.size(), 2u);
    EXPECT_LT(session->getSnapshot().battery.soc, 100.0);
    EXPECT_GT(session->getSnapshot().flightStatus.time, 0.0);
  }
  EXPECT_TRUE(session->shouldRefresh());
  EXPECT_FALSE(session->shouldRefresh());  // once per 1/30 s of simulated time

  session->stop(0);
  ASSERT_TRUE(reachState(SessionRunState::Stopped));
  session->join();
  EXPECT_TRUE(log.has("debug|[Session] Simulation thread has been joined"));
  session->join();
  EXPECT_TRUE(log.has("debug|[Session] Call to join simulation thread. Nothing to join."));
  EXPECT_TRUE(log.has("info|[Session] Started context event loop."));
  EXPECT_TRUE(log.has("debug|[Session] Event Loop exited"));

  // The summary, written as the window writes it, is the headless run's kind of summary.
  const RunSummary summary = session->makeSummary();
  EXPECT_EQ(summary.end_status, msg::SimulationEndStatus::UserTerminated);
  EXPECT_TRUE(summary.replay_available);
  EXPECT_EQ(summary.runtime_us, session->getSimulator().getFinalSimTime());
  EXPECT_EQ(summary.document["metadata"]["end_status"], "user_terminated");
  EXPECT_TRUE(summary.document["metadata"]["milestone_trigger"].is_null());
  ASSERT_TRUE(session->getRunMetadata().summary.has_value());
  ASSERT_TRUE(writeRunSummary(run.path, summary));

  // A later start of the program lists the run with its summary and can replay its recordings.
  const std::vector<RunMetadata> listed = Context::scanRuns(workspace.context.runsPath);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].run_number, 0u);
  EXPECT_EQ(listed[0].run_id, run.run_id);
  ASSERT_TRUE(listed[0].summary.has_value());
  EXPECT_TRUE(listed[0].summary->replay_available);
  EXPECT_EQ(listed[0].summary->end_status, msg::SimulationEndStatus::UserTerminated);
  std::set<std::string> expected{"config_used.json", "summary.json"};
  for (const auto& file : sim::kRecordingFiles) expected.insert(std::string(file.fileName));
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(run.path)) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, expected);
  // Half a second of the recorded state at the replay rate.
  ReplayData replay(summary.runtime_us, 25, true, 50.0f);
  const auto slots = sim::StateReader::readTopicFile(TopicKey::DroneState, (run.path / "state.csv").string(), 25,
                                                     replay, 50, true);
  ASSERT_TRUE(slots);
  EXPECT_EQ(slots.value(), 25u);
}

TEST_F(ConcurrencyLiveSessionRun, WaypointsAndCommandsFromTheGui) {
  Listener listener(workspace.context);
  const std::size_t configured = session->getConfig().mission().waypoints.size();
  msg::Waypoint placed;
  placed.position = {3, 4, -2};
  placed.yaw = 0.5;
  placed.acceptance_radius = 0.4;

  // Idle: kept for the next run, nothing published.
  session->handleGuiWaypoint(placed);
  EXPECT_EQ(session->getConfig().mission().waypoints.size(), configured + 1);
  EXPECT_EQ(session->getConfig().mission().waypoints.back(), placed);
  EXPECT_TRUE(session->getConfig().modified);
  EXPECT_TRUE(listener.waypoints.empty());

  // A command before the run still gets its marker.
  msg::SimulationCommand command;
  command.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, false}};
  session->publishSimulationCommand(command);
  ASSERT_EQ(session->getEvents().size(), 1u);
  EXPECT_EQ(session->getEvents()[0].time, 0.0f);
  EXPECT_EQ(session->getEvents()[0].labelTexture.texture, 11u);
  EXPECT_EQ(measurer.measured.size(), 1u);

  ASSERT_TRUE(session->start());
  ASSERT_TRUE(reachState(SessionRunState::Running));
  ASSERT_TRUE(framesUntil([&] { return session->getCurrentTime() >= 0.2f; }));
  session->pause();
  ASSERT_TRUE(reachState(SessionRunState::Paused));

  // Paused: appended and published, ids counting up.
  session->handleGuiWaypoint(placed);
  session->publishWaypoint(placed);
  EXPECT_EQ(session->getConfig().mission().waypoints.size(), configured + 2);
  {
    const std::lock_guard lock(listener.mutex);
    ASSERT_EQ(listener.waypoints.size(), 2u);
    EXPECT_EQ(listener.waypoints[0], placed);
    EXPECT_EQ(listener.waypointIds[1], listener.waypointIds[0] + 1);
  }

  // A command during the run: published and marked where the drone is now.
  session->publishSimulationCommand(command);
  ASSERT_EQ(session->getEvents().size(), 2u);
  EXPECT_EQ(session->getEvents()[1].time, session->getCurrentTime());
  {
    const std::lock_guard lock(session->getDataMutex());
    EXPECT_EQ(session->getEvents()[1].position, session->getSnapshot().truePosition);
  }
  {
    const std::lock_guard lock(listener.mutex);
    ASSERT_EQ(listener.commandIds.size(), 2u);
    EXPECT_EQ(listener.commandIds[1], listener.commandIds[0] + 1);
  }

  session->stop(0);
  ASSERT_TRUE(reachState(SessionRunState::Stopped));
  session->join();
  // Stopped: only kept.
  session->handleGuiWaypoint(placed);
  EXPECT_EQ(session->getConfig().mission().waypoints.size(), configured + 3);
  const std::lock_guard lock(listener.mutex);
  EXPECT_EQ(listener.waypoints.size(), 2u);
}

// The simulator drops what it was sent before its run began; a stop the user sends right after a
// start (a window closed at once) must still end the run instead of letting the mission fly on.
TEST_F(ConcurrencyLiveSessionRun, StopRightAfterStartEndsTheRun) {
  const Config configuration = session->getConfig();
  for (int reason : {0, 1}) {
    SCOPED_TRACE(reason);
    session = std::make_unique<LiveSession>(workspace.context, host, &configuration);
    ASSERT_TRUE(session->start());
    session->stop(reason);
    ASSERT_TRUE(reachState(SessionRunState::Stopped));
    session->join();
    const RunSummary summary = session->makeSummary();
    EXPECT_EQ(summary.end_status, reason == 0 ? msg::SimulationEndStatus::UserTerminated
                                              : msg::SimulationEndStatus::AbortedExternally);
    EXPECT_LT(summary.runtime_us, 2000000);
  }
}

// The owner joins before it destroys a session. Should it not (a run that did not stop in time),
// the session stops the run and waits for it rather than leave the process to be terminated.
TEST_F(ConcurrencyLiveSessionRun, SessionDestroyedDuringItsRunStopsAndJoinsIt) {
  testing::LogCapture log(spdlog::level::warn);
  ASSERT_TRUE(session->start());
  ASSERT_TRUE(reachState(SessionRunState::Running));
  session.reset();
  EXPECT_TRUE(log.has("warning|[Session] Destroyed while its simulation still runs; stopping and joining it."));
  // The run ended the way a closing window ends it, and its folder is whole.
  ASSERT_EQ(workspace.context.runs.size(), 1u);
  EXPECT_TRUE(fs::exists(workspace.context.runs[0].path / "state.csv"));
  session = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
}

using testing::FileSizeLimit;

// A vehicle the dynamics refuses is refused at the start, before the run has a folder: the window
// shows the reason, the session stays idle and starts once the vehicle can fly.
TEST_F(ConcurrencyLiveSessionRun, VehicleThatCannotFlyIsRefusedBeforeItsRunHasAFolder) {
  struct Case {
    const char* name;
    double mass;
    bool drag;
    const char* reason;
  };
  const Case cases[] = {
      {"vanishing mass, no drag", 1e-300, false, "Configuration error: Drone mass 1e-300 kg is too light for its rotors"},
      {"vanishing mass, drag", 1e-300, true, "Configuration error: Drone mass 1e-300 kg is below "},
      {"no mass", 0.0, true, "Configuration error: Drone mass must be greater than 0 kg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.notifications.clear();
    session->getConfig().drone().mass = c.mass;
    session->getConfig().drone().use_quadratic_drag = c.drag;
    EXPECT_FALSE(session->start());
    ASSERT_EQ(host.notifications.size(), 1u);
    EXPECT_EQ(host.notifications[0].rfind(c.reason, 0), 0u) << host.notifications[0];
    EXPECT_FALSE(session->hasStarted());
    EXPECT_TRUE(testing::runsFolderEntries(workspace.context.runsPath).empty());
    EXPECT_TRUE(workspace.context.runs.empty());
  }
  session->getConfig().drone().mass = 1.5;
  ASSERT_TRUE(session->start());
  session->stop(0);
  ASSERT_TRUE(reachState(SessionRunState::Stopped));
  session->join();
  EXPECT_EQ(workspace.context.runs.size(), 1u);
}

TEST_F(ConcurrencyLiveSessionRun, UnsavedRunConfigurationLeavesTheSessionIdleAndStartable) {
  {
    FileSizeLimit limit(256);
    EXPECT_FALSE(session->start());
  }
  EXPECT_EQ(host.notifications, std::vector<std::string>{"An error has occurred while saving run configuration."});
  EXPECT_FALSE(session->hasStarted());
  EXPECT_TRUE(testing::runsFolderEntries(workspace.context.runsPath).empty());
  EXPECT_TRUE(workspace.context.runs.empty());
  session->update();
  EXPECT_EQ(session->getRunState(), SessionRunState::Idle);
  {
    testing::LogCapture log(spdlog::level::debug);
    session->join();  // no thread was made
    EXPECT_TRUE(log.has("debug|[Session] Call to join simulation thread. Nothing to join."));
  }

  ASSERT_TRUE(session->start());
  session->stop(0);
  ASSERT_TRUE(reachState(SessionRunState::Stopped));
  session->join();
  EXPECT_EQ(workspace.context.runs.size(), 1u);
}

}  // namespace
}  // namespace aerovant::session
