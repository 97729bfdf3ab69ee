#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <memory>

#include "session/live_session.hpp"
#include "session_test_support.hpp"
#include "sim/environment.hpp"
#include "windy_live_run.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::session {
namespace {

// The GUI thread's side of a live run, as the frame loop drives it: the session's update with the
// camera's captures, the wind particles evaluating the session's wind field at their points, the
// scene and panels reading the snapshot, the mission and the history, a command and a waypoint
// from the user. The simulation thread evaluates the same wind field for the dynamics meanwhile.
TEST(ConcurrencyLiveSession, GuiThreadReadsAndWindParticlesWhileTheRunFlies) {
  sessiontest::WindyLiveRun run(200, true);
  LiveSession& session = *run.session;
  ASSERT_TRUE(session.start());

  const sim::WindField& wind = session.getEnvironment().getWindField();
  double windSeen = 0.0;
  int particleUpdates = 0;
  bool commanded = false;
  std::set<std::array<float, 3>> positionsSeen;
  std::uint64_t samplesSeen = 0;
  std::size_t waypointsShown = 0;
  const bool flew = sessiontest::waitFor([&] {
    session.update();
    if (session.shouldRefresh()) {
      ++particleUpdates;
      // Five hundred particles spread over the scene.
      for (int i = 0; i < 500; ++i) {
        const Eigen::Vector3f point(static_cast<float>(i % 20) - 10.0f, static_cast<float>(i / 20) - 12.0f,
                                    static_cast<float>(i % 7));
        windSeen += wind.getWindEnu(point, session.getCurrentTime()).norm();
      }
    }
    {
      const std::lock_guard lock(session.getDataMutex());
      positionsSeen.insert(session.getSnapshot().truePosition);
      waypointsShown = session.getMissionProgress().waypoints.size();
      samplesSeen = session.getHistory().time.size;
    }
    if (!commanded && session.getCurrentTime() > 0.5f) {
      commanded = true;
      msg::SimulationCommand command;
      command.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Magnetometer, false}};
      session.publishSimulationCommand(command);
      msg::Waypoint waypoint;
      waypoint.position = {1, 1, -3};
      session.handleGuiWaypoint(waypoint);
    }
    return session.getCurrentTime() >= 1.5f;
  });
  const bool stopped = run.stopAndJoin();

  ASSERT_TRUE(flew);
  ASSERT_TRUE(stopped);
  EXPECT_GT(particleUpdates, 1);  // how many depends on the machine's speed
  EXPECT_GT(windSeen, 0.0);
  EXPECT_GT(positionsSeen.size(), 1u);  // the drone moved, and the GUI saw it move
  EXPECT_GE(samplesSeen, 75u);
  EXPECT_GE(waypointsShown, run.config().mission().waypoints.size());
  EXPECT_GT(run.host.captures, 0);
  EXPECT_EQ(session.getEvents().size(), 1u);
  EXPECT_GE(session.getHistory().time.size, 75u);
}

}  // namespace
}  // namespace aerovant::session
