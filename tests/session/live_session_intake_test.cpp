/*
 * Checks how a live session takes in what is published on the context's topics, before any run is
 * started. The fixture builds the session over a workspace configuration and a fake host, and a
 * probe node gives it publishers whose deliveries run inside the publish call, so each expectation
 * can follow its publish directly. The tests cover the snapshot and mission before the run, the
 * raised flags that let one message per raise through on throttled topics, the topics taken whole,
 * an update before start, and the unsubscribing on destruction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/publisher.hpp"
#include "session/live_session.hpp"
#include "session_test_support.hpp"

namespace aerovant::session {
namespace {

using sessiontest::FakeHost;
using sessiontest::Workspace;

// A main node with no behaviour of its own, needed because every publisher is built on a node.
struct Probe : Node {
  explicit Probe(Context& context) : Node(context, NodeType::Main) {}
};

// A session built on a configuration whose drone starts north 10, east 20, 5 m up, fed by the
// test thread: without a thread pool every delivery runs inside the publish call.
class LiveSessionIntake : public ::testing::Test {
 public:
  LiveSessionIntake() {
    // Set before the session is built, because the session's first snapshot is read from this
    // configuration: north 10, east 20, down -5 shows as {20, 10, 5} in the next test.
    workspace.context.config.initialState().position = {10, 20, -5};
    session = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
  }

  // Builds a fresh publisher on the probe for each call, so a test can publish any message type on
  // any key without keeping publishers around.
  template <typename T>
  void publish(TopicKey key, T value) {
    Publisher<T>(workspace.context, &probe, key).publish(Message<T>(std::move(value)));
  }

  Workspace workspace;
  FakeHost host;
  // Declared after the workspace because it is built from its context, and the session comes last
  // so it is destroyed first, before the host and context it uses.
  Probe probe{workspace.context};
  std::unique_ptr<LiveSession> session;
};

TEST_F(LiveSessionIntake, BeforeTheRunTheDroneStandsAtItsStartAndTheMissionIsPending) {
  const TelemetrySnapshot& snapshot = session->getSnapshot();
  // North-east-down {10, 20, -5} becomes east-north-up: east 20 first, north 10 second, and the
  // height 5 with its sign flipped.
  EXPECT_EQ(snapshot.truePosition, (Vec3f{20.0f, 10.0f, 5.0f}));
  // No estimate has arrived yet, so the estimate still sits at the origin.
  EXPECT_EQ(snapshot.estimatePosition, (Vec3f{0.0f, 0.0f, 0.0f}));

  const auto& waypoints = workspace.context.config.mission().waypoints;
  ASSERT_FALSE(waypoints.empty());
  const msg::MissionProgress& progress = session->getMissionProgress();
  EXPECT_EQ(progress.status, msg::MissionStatus::Uninitialized);
  EXPECT_EQ(session->getMissionStatus(), msg::MissionStatus::Uninitialized);
  ASSERT_EQ(progress.waypoints.size(), waypoints.size());
  for (std::size_t i = 0; i < waypoints.size(); ++i) {
    EXPECT_EQ(progress.waypoints[i].waypoint, waypoints[i]);
    // Each pending waypoint is widened by a factor of 1.1 on leaving, so an acceptance radius of
    // 0.5 gives 0.55.
    EXPECT_DOUBLE_EQ(progress.waypoints[i].radius_out, 1.1 * waypoints[i].acceptance_radius);
    EXPECT_DOUBLE_EQ(progress.waypoints[i].yaw_out, 1.1 * waypoints[i].acceptance_yaw);
    EXPECT_EQ(progress.waypoints[i].status, msg::WaypointStatus::Pending);
  }
  EXPECT_TRUE(progress.milestones.empty());
  EXPECT_FALSE(progress.terminatingRule.has_value());
  EXPECT_EQ(progress.rtlBehaviour.home_position, workspace.context.config.mission().rtl_behaviour.home_position);
}

// Ties one throttled flag to a way of putting a number into its topic's message and a way of
// reading that number back from the snapshot.
struct ThrottledCase {
  const char* name;
  LiveSession::Throttled topic;
  std::function<void(LiveSessionIntake&, double)> publish;
  std::function<double(const TelemetrySnapshot&)> read;
};

TEST_F(LiveSessionIntake, EachThrottledTopicTakesOneMessagePerRaise) {
  using T = LiveSession::Throttled;
  const ThrottledCase cases[] = {
      {"DroneState", T::DroneState,
       [](LiveSessionIntake& f, double v) {
         msg::DroneState m;
         // The value goes in as east in north-east-down, so it comes out as the first, east,
         // component of the snapshot's position.
         m.position = {0, v, 0};
         f.publish(TopicKey::DroneState, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.truePosition[0]}; }},
      {"StateEstimate", T::StateEstimate,
       [](LiveSessionIntake& f, double v) {
         msg::StateEstimate m;
         m.position = {0, v, 0};
         f.publish(TopicKey::StateEstimate, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.estimatePosition[0]}; }},
      {"ImuData", T::ImuData,
       [](LiveSessionIntake& f, double v) {
         msg::ImuData m;
         m.stamp = static_cast<std::int64_t>(v);
         f.publish(TopicKey::ImuData, m);
       },
       [](const TelemetrySnapshot& s) { return static_cast<double>(s.imu.stamp); }},
      {"GpsData", T::GpsData,
       [](LiveSessionIntake& f, double v) {
         msg::GpsData m;
         m.stamp = static_cast<std::int64_t>(v);
         f.publish(TopicKey::GpsData, std::move(m));
       },
       [](const TelemetrySnapshot& s) { return static_cast<double>(s.gps.stamp); }},
      {"MagnetometerData", T::MagnetometerData,
       [](LiveSessionIntake& f, double v) {
         msg::MagnetometerData m;
         m.field = {v, 0, 0};
         f.publish(TopicKey::MagnetometerData, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.magneticField[0]}; }},
      {"BarometerData", T::BarometerData,
       [](LiveSessionIntake& f, double v) { f.publish(TopicKey::BarometerData, msg::BarometerData{v, 0}); },
       [](const TelemetrySnapshot& s) { return double{s.pressure}; }},
      {"ControlCommands", T::ControlCommands,
       [](LiveSessionIntake& f, double v) {
         msg::ControlCommands m;
         m.thrust = v;
         f.publish(TopicKey::ControlCommands, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.thrust}; }},
      {"PIDLog", T::PidAttitude,
       [](LiveSessionIntake& f, double v) {
         msg::PIDLog m;
         m.loop = msg::PIDLoop::Att;
         m.error = {v, 0, 0};
         f.publish(TopicKey::PIDLog, m);
       },
       [](const TelemetrySnapshot& s) { return s.pid[static_cast<std::size_t>(msg::PIDLoop::Att)].error.x(); }},
      {"ActuatorCommands", T::ActuatorCommands,
       [](LiveSessionIntake& f, double v) {
         msg::ActuatorCommands m;
         m.motorThrusts = {v, 0, 0, 0};
         f.publish(TopicKey::ActuatorCommands, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.motorThrusts[0]}; }},
      {"ActuatorFeedback", T::ActuatorFeedback,
       [](LiveSessionIntake& f, double v) {
         msg::ActuatorFeedback m;
         m.speeds = {v, 0, 0, 0};
         f.publish(TopicKey::ActuatorFeedback, m);
       },
       [](const TelemetrySnapshot& s) { return double{s.motorSpeeds[0]}; }},
      {"BatteryStatus", T::BatteryStatus,
       [](LiveSessionIntake& f, double v) { f.publish(TopicKey::BatteryStatus, msg::BatteryData{v, 0, 50, 20, 0, 0}); },
       [](const TelemetrySnapshot& s) { return s.battery.voltage; }},
  };
  // Each case is checked on the same session, which works because each topic has its own flag.
  for (const ThrottledCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every flag is raised when the session is built.
    EXPECT_TRUE(session->isFlagRaised(c.topic));
    c.publish(*this, 3.0);
    EXPECT_FALSE(session->isFlagRaised(c.topic));
    // The flag is still lowered from the first publish, so this value must not replace the 3.0.
    c.publish(*this, 7.0);  // within the same raise: refused
    EXPECT_DOUBLE_EQ(c.read(session->getSnapshot()), 3.0);
  }
}

// The controller publishes its position, velocity, attitude and rate records one after the other
// at one stamp: one raise lets each loop's first record through, not only the first loop's.
TEST_F(LiveSessionIntake, EveryPidLoopIsTakenOncePerRaise) {
  using L = msg::PIDLoop;
  // All four loops share one topic but have a flag each, so four records at one stamp are all
  // taken in one raise.
  const L loops[] = {L::Pos, L::Vel, L::Att, L::Rate};
  for (const double error : {1.0, 2.0}) {  // the second round comes within the same raise
    for (const L loop : loops) {
      msg::PIDLog m;
      m.loop = loop;
      m.stamp = 1000;
      // Adding the loop's value keeps the errors distinct between loops, and the output's z
      // records which round a kept record came from: -1 for the first, -2 for the second.
      m.error = {error + static_cast<double>(loop), 0, 0};
      m.output = {0, 0, -error};
      publish(TopicKey::PIDLog, m);
    }
  }
  const TelemetrySnapshot& snapshot = session->getSnapshot();
  for (const L loop : loops) {
    SCOPED_TRACE(msg::toString(loop));
    const msg::PIDLog& kept = snapshot.pid[static_cast<std::size_t>(loop)];
    EXPECT_EQ(kept.loop, loop);
    EXPECT_DOUBLE_EQ(kept.error.x(), 1.0 + static_cast<double>(loop));
    EXPECT_DOUBLE_EQ(kept.output.z(), -1.0);
    // Relies on the PID flags following PidPosition in the order of the loops' values, as the cast
    // and addition assume.
    EXPECT_FALSE(session->isFlagRaised(static_cast<LiveSession::Throttled>(
        static_cast<int>(LiveSession::Throttled::PidPosition) + static_cast<int>(loop))));
  }
}

TEST_F(LiveSessionIntake, UnthrottledTopicsAreTakenWhole) {
  // The clock: seen by the next update, not before.
  publish<long long>(TopicKey::SimTime, 1500000);
  EXPECT_FLOAT_EQ(session->getLatestSimTime(), 1.5f);
  EXPECT_EQ(session->getCurrentTime(), 0.0f);
  session->update();
  EXPECT_FLOAT_EQ(session->getCurrentTime(), 1.5f);
  EXPECT_FLOAT_EQ(session->getEndTime(), 1.5f);

  // Two rounds on topics with no flag: each message replaces the last, so only the second round's
  // values remain.
  for (double north : {1.0, 2.0}) {
    msg::Setpoint setpoint;
    setpoint.position = {north, 0, -3};
    setpoint.yaw = north;
    publish(TopicKey::SetPoint, setpoint);
    msg::FlightStatus status{msg::FlightMode::WaypointFollow, msg::SystemStatus::Active, north, 7};
    publish(TopicKey::FlightStatus, status);
    msg::MonitorStatus monitor;
    monitor.batterySoc = north;
    monitor[msg::Subsystem::Gps].health = msg::Health::Degraded;
    publish(TopicKey::MonitorStatus, monitor);
  }
  // The setpoint north 2, down -3 becomes east 0, north 2, up 3.
  EXPECT_EQ(session->getSetpointSnapshot().position, (Vec3f{0.0f, 2.0f, 3.0f}));
  EXPECT_FLOAT_EQ(session->getSetpointSnapshot().yaw, 2.0f);
  EXPECT_EQ(session->getSnapshot().flightStatus.time, 2.0);
  EXPECT_EQ(session->getSnapshot().flightStatus.mode, msg::FlightMode::WaypointFollow);
  EXPECT_EQ(session->getSnapshot().monitorStatus.batterySoc, 2.0);
  EXPECT_EQ(session->getSnapshot().monitorStatus[msg::Subsystem::Gps].health, msg::Health::Degraded);

  // The mission progress is replaced whole, its waypoints and milestones included.
  msg::MissionProgress progress;
  progress.status = msg::MissionStatus::InProgress;
  // One waypoint where the configuration has its own list: the published progress replaces the
  // session's, it does not merge with it.
  progress.waypoints.resize(1);
  progress.waypoints[0].status = msg::WaypointStatus::Reached;
  progress.milestones = {msg::FlightMilestone::SystemInitialized};
  progress.terminatingRule = EventRule{};
  publish(TopicKey::MissionProgress, progress);
  EXPECT_EQ(session->getMissionProgress().waypoints.size(), 1u);
  EXPECT_EQ(session->getMissionProgress().waypoints[0].status, msg::WaypointStatus::Reached);
  EXPECT_EQ(session->getMissionProgress().milestones, progress.milestones);
  EXPECT_TRUE(session->getMissionProgress().terminatingRule.has_value());
  EXPECT_EQ(session->getMissionStatus(), msg::MissionStatus::InProgress);
}

TEST_F(LiveSessionIntake, UpdateBeforeStartServesOnlyTheCamera) {
  // Destroyed first so the fake host can be changed before a session is built on it.
  session.reset();
  // With a window the session has a camera to serve.
  host.withWindow = true;
  session = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
  // A time message asks the camera for a capture even though no run has started.
  publish<long long>(TopicKey::SimTime, 0);  // the camera asks for a picture
  session->update();
  EXPECT_EQ(host.captures, 1);
  EXPECT_EQ(session->getRunState(), SessionRunState::Idle);
  // No history is recorded and no refresh is asked for while the session is idle.
  EXPECT_EQ(session->getHistory().time.size, 0u);
  EXPECT_FALSE(session->shouldRefresh());
  session->drawCameraOverlays();
  ASSERT_EQ(session->getCameraViews().size(), 1u);
  EXPECT_EQ(session->getCameraViews()[0], 7u);
}

TEST_F(LiveSessionIntake, DestroyingAnUnstartedSessionUnsubscribesEveryTopic) {
  // Captures from trace level on, before the reset, so the destructor's unsubscribe messages are
  // kept.
  testing::LogCapture log(spdlog::level::trace);
  session.reset();
  const char* topics[] = {"SimTime",          "DroneState",    "StateEstimate",    "ImuData",
                          "GpsData",          "MagnetometerData", "BarometerData", "SetPoint",
                          "ControlCommands",  "PIDLog",        "ActuatorCommands", "ActuatorFeedback",
                          "BatteryStatus",    "MissionProgress", "MonitorStatus",  "FlightStatus"};
  for (const char* topic : topics) {
    // Each of the sixteen topics must be unsubscribed exactly once, so none is left pointing at
    // the destroyed session.
    EXPECT_EQ(log.count(std::string("trace|[Session] [Subscriber ") + topic + "] Unsubscribing."), 1u) << topic;
  }
  EXPECT_TRUE(log.has("debug|[Session] Has been destroyed."));
  // Nothing reaches the gone session.
  publish(TopicKey::DroneState, msg::DroneState{});
  publish<long long>(TopicKey::SimTime, 5);
}

}  // namespace
}  // namespace aerovant::session
