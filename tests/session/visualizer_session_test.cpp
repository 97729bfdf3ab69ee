/*
 * Tests the behaviour every session shares, using VisualizerSession and LiveSession against a
 * FakeHost. It covers the initial state, editor panel registration and removal, the session's own
 * copy of the configuration, refusal of live-only and time-altering requests, and speed limits.
 * BareSession overrides only what a session must provide, returning fixed values, so what it shows
 * comes from the base class. Each test gets a fresh workspace and host. FakeHost files every
 * editor under one id, so its panel map shows only the session that registered or removed last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/exceptions.hpp"
#include "session/live_session.hpp"
#include "session_test_support.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"

namespace aerovant::session {
namespace {

using sessiontest::FakeHost;
using sessiontest::Workspace;

// A session that implements only what every session must: the base bodies stay as they are,
// as in a replay.
class BareSession : public VisualizerSession {
 public:
  // The environment is built from getConfig, the session's own copy, which exists because the base
  // is constructed before the members. The history is created empty.
  BareSession(Context& context, SessionHost& host, const Config* config)
      : VisualizerSession(context, true, host, config), environment_(context, getConfig()), history_(0, false) {}
  ~BareSession() override = default;

  msg::MissionStatus getMissionStatus() const override { return progress_.status; }
  float getSamplePeriod() const override { return 0.1f; }
  float getSpeed() const override { return 1.0f; }
  float getCurrentTime() const override { return 0.0f; }
  float getEndTime() const override { return 0.0f; }
  const msg::MissionProgress& getMissionProgress() const override { return progress_; }
  std::vector<EventMarker>& getEvents() override { return events_; }
  TelemetryHistory& getHistory() override { return history_; }
  sim::Environment& getEnvironment() override { return environment_; }
  void seek(float) override {}
  bool setSpeed(float) override { return true; }
  bool start() override { return true; }
  void pause() override {}
  void resume() override {}
  void stop(int) override {}

 private:
  sim::Environment environment_;
  msg::MissionProgress progress_;
  std::vector<EventMarker> events_;
  TelemetryHistory history_;
};

class SessionInterface : public ::testing::Test {
 protected:
  Workspace workspace;
  FakeHost host;
};

TEST_F(SessionInterface, FreshLiveSessionIsIdleWithNothingPickedAndOneEditorPanel) {
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "with a window" : "without a window");
    // Camera views depend only on whether the host can make a surface.
    host.withWindow = window;
    {
      LiveSession session(workspace.context, host, &workspace.context.config);
      EXPECT_EQ(session.getRunState(), SessionRunState::Idle);
      EXPECT_FALSE(session.isReplay());
      EXPECT_FALSE(session.hasStarted());
      EXPECT_FALSE(session.shouldRefresh());
      EXPECT_EQ(session.pickedWaypointIndex, -1);
      EXPECT_FALSE(session.droneHovered || session.droneRightClicked || session.dronePopupOpen ||
                   session.waypointHovered || session.waypointRightClicked || session.waypointPopupOpen);
      EXPECT_EQ(session.name(), "Session");
      // The window's camera surface gives one view, its texture; without a window there is none.
      EXPECT_EQ(session.getCameraViews().size(), window ? 1u : 0u);
      ASSERT_EQ(host.panels.size(), 1u);
      EXPECT_EQ(host.panels.at(FakeHost::kEditorId), &session);
      EXPECT_EQ(session.getPanels(), std::vector<HostPanelId>{FakeHost::kEditorId});
      // In a live session the final progress is the current progress object itself.
      EXPECT_EQ(&session.getFinalMissionProgress(), &session.getMissionProgress());
      EXPECT_EQ(session.getEndTime(), session.getCurrentTime());
      // A live session samples every 0.02 s, unlike BareSession's fixed 0.1.
      EXPECT_EQ(session.getSamplePeriod(), 0.02f);
    }
    // Leaving the scope destroys the session, which removes its panel, so the next pass starts
    // with an empty map.
    EXPECT_TRUE(host.panels.empty());
  }
}

TEST_F(SessionInterface, SessionKeepsItsOwnCopyOfTheConfiguration) {
  Config given = workspace.context.config;
  given.drone().arm_length = 0.42;
  given.updateModified();
  ASSERT_TRUE(given.modified);
  LiveSession session(workspace.context, host, &given);
  // This later change does not reach the session, which copied the config at construction,
  // including its modified flag.
  given.drone().arm_length = 0.1;
  EXPECT_EQ(session.getConfig().drone().arm_length, 0.42);
  EXPECT_TRUE(session.getConfig().modified);

  // Without a configuration the session shows the built-in one.
  host.panels.clear();
  // A null config pointer gives the session a default-constructed Config.
  LiveSession defaults(workspace.context, host, nullptr);
  EXPECT_EQ(defaults.getConfig().drone().arm_length, Config().drone().arm_length);
}

TEST_F(SessionInterface, LiveOnlyRequestsAreRefusedByTheBase) {
  BareSession session(workspace.context, host, &workspace.context.config);
  const auto expectRefused = [](const std::function<void()>& call, const std::string& what) {
    try {
      call();
      ADD_FAILURE() << "no exception for " << what;
    } catch (const exceptions::LogicError& e) {
      // The message is a prefix, the request's name and a fixed suffix. The replay test checks
      // only the suffix.
      EXPECT_EQ(std::string(e.what()), "Logic error: Unexpected request to " + what + " on non-implemented version");
    }
  };
  expectRefused([&] { session.publishWaypoint(msg::Waypoint{}); }, "publish waypoint");
  expectRefused([&] { session.handleGuiWaypoint(msg::Waypoint{}); }, "handle GUI waypoint");
  expectRefused([&] { session.publishSimulationCommand(msg::SimulationCommand{}); }, "publish simulation command");
  expectRefused([&] { (void)session.makeSummary(); }, "make summary");
  EXPECT_TRUE(session.getConfig().mission().waypoints == workspace.context.config.mission().waypoints);

  // The rest of the base: no start, no refresh, no views, the snapshots as the finals.
  EXPECT_FALSE(session.hasStarted());
  EXPECT_FALSE(session.shouldRefresh());
  EXPECT_TRUE(session.getCameraViews().empty());
  EXPECT_EQ(&session.getFinalSnapshot(), &session.getSnapshot());
  EXPECT_EQ(&session.getFinalSetpoint(), &session.getSetpointSnapshot());
  EXPECT_EQ(&session.getFinalMissionProgress(), &session.getMissionProgress());
  // A replay asks for no camera surface: its camera never captures.
  host.withWindow = true;
  // The host can now make a surface, yet this bare session's camera still has no views.
  BareSession replay(workspace.context, host, nullptr);
  EXPECT_TRUE(replay.getCamera().views().empty());
}

TEST_F(SessionInterface, SeekOnALiveSessionIsRefused) {
  LiveSession session(workspace.context, host, &workspace.context.config);
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the LogicError.
  EXPECT_THROW(
      {
        try {
          session.seek(1.0f);
        } catch (const exceptions::LogicError& e) {
          EXPECT_STREQ(e.what(), "Logic error: Unexpected request to alter time on live session");
          throw;
        }
      },
      exceptions::LogicError);
}

TEST_F(SessionInterface, SpeedOutsideItsLimitsIsRefusedButShown) {
  auto session = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
  struct Case {
    float speed;
    bool accepted;
    float simulatorSpeed;  // what the run paces with afterwards
  };
  // 0.1 and 2.0 are accepted, while 2.5 and 0.05 are refused. getSpeed reports each requested
  // value even when refused, and the simulator keeps pacing with the last accepted one.
  const Case cases[] = {{0.5f, true, 0.5f},  {2.5f, false, 0.5f}, {2.0f, true, 2.0f},
                        {0.05f, false, 2.0f}, {0.1f, true, 0.1f}};
  for (const Case& c : cases) {
    EXPECT_EQ(session->setSpeed(c.speed), c.accepted) << c.speed;
    EXPECT_EQ(session->getSpeed(), c.speed);
    EXPECT_EQ(session->getSimulator().getSpeed(), c.simulatorSpeed) << c.speed;
  }
}

TEST_F(SessionInterface, ReplacingASessionLeavesOnlyTheNewEditorPanel) {
  auto first = std::make_unique<LiveSession>(workspace.context, host, &workspace.context.config);
  const Config copy = first->getConfig();
  first.reset();  // the owner destroys the previous session before it builds the next
  auto second = std::make_unique<LiveSession>(workspace.context, host, &copy);
  // Both sessions used the same editor id: panelsAdded counts two registrations, while the map
  // holds only the second session.
  ASSERT_EQ(host.panels.size(), 1u);
  EXPECT_EQ(host.panels.at(FakeHost::kEditorId), second.get());
  EXPECT_EQ(host.panelsAdded, 2);
}

}  // namespace
}  // namespace aerovant::session
