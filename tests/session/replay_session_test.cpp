/*
 * Drives a ReplaySession built from synthetic recorded runs through FakeHost and FakeMeasurer. The
 * tests check its playback state, how time advances, which mission waypoint is active, its
 * final-state accessors, its command markers and its refusal of live-only requests. Each test
 * builds a ReplayData with recordedRun, may add a mission or commands, and hands ownership to the
 * session through replay(). Time then moves by seek or by frames(), which sets the host's frame
 * length before each batch of updates. Expected samples are read back from the session's own
 * history at the slot for the current time, so the checks follow the synthetic ramp instead of
 * hard-coded positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "session/replay_session.hpp"
#include "session_test_support.hpp"

namespace aerovant::session {
namespace {

using sessiontest::FakeHost;
using sessiontest::FakeMeasurer;
using sessiontest::Workspace;

// Samples per second of every synthetic run. Both the slot count and slotAt scale by it, so
// changing it changes which slot a time maps to.
constexpr float kRate = 10.0f;

// A recorded run of `durationS` at 10 Hz: slot i is at i / 10 s, the drone i decimetres east,
// 2i north and i up, the setpoint one metre north of it, the battery draining 0.1 % a slot.
std::unique_ptr<ReplayData> recordedRun(float durationS) {
  // Slots cover both ends of the run. 10 s at 10 Hz gives floor(100) + 1 = 101 slots, the last at
  // exactly 10 s. 30 s gives 301, so slot 300 is the end used by the final-state test.
  const auto slots = static_cast<std::uint64_t>(std::floor(durationS * kRate)) + 1;
  // The duration is passed in rounded microseconds, so 10.0f becomes 10'000'000.
  auto data = std::make_unique<ReplayData>(static_cast<std::int64_t>(std::llround(durationS * 1e6)), slots, true,
                                           kRate);
  TelemetryHistory& h = data->history;
  for (std::uint64_t i = 0; i < slots; ++i) {
    const float f = static_cast<float>(i);
    h.time.slot(i) = f / kRate;
    h.truePosition[0].slot(i) = 0.1f * f;
    h.truePosition[1].slot(i) = 0.2f * f;
    h.truePosition[2].slot(i) = 0.1f * f;
    // The orientation differs at each slot, so a comparison against the wrong slot fails. It stays
    // unit length because sin² + cos² = 1.
    h.trueOrientation.slot(i) = Quat4f{0.0f, 0.0f, std::sin(0.01f * f), std::cos(0.01f * f)};
    h.setpointPosition[0].slot(i) = 0.1f * f;
    h.setpointPosition[1].slot(i) = 0.2f * f + 1.0f;
    h.setpointPosition[2].slot(i) = 0.1f * f;
    // Only battery channel 2 is filled; the playback test compares it with the snapshot's state of
    // charge.
    h.battery[2].slot(i) = 100.0f - 0.1f * f;
  }
  return data;
}

// Waypoints reached at 10 and 20 s; the third was assigned at 20 s and never reached.
void addMission(ReplayData& data) {
  msg::WaypointProgress first;
  first.time_assigned = 0.0;
  first.time_reached = 10.0;
  first.delta_time = 10.0;
  msg::WaypointProgress second;
  second.time_assigned = 10.0;
  second.time_reached = 20.0;
  second.delta_time = 10.0;
  // The third waypoint leaves time_reached and delta_time at their defaults. The seeks below
  // expect the active index to stay at 2 from 20 s to the end of the run.
  msg::WaypointProgress third;
  third.time_assigned = 20.0;
  data.missionProgress.waypoints = {first, second, third};
  data.missionProgress.status = msg::MissionStatus::Completed;
}

// Used both as a recorded command that becomes a marker and as a live-only request that a replay
// must refuse.
msg::SimulationCommand sensorSwitch(std::int64_t stampUs, msg::SensorID sensor, bool on) {
  msg::SimulationCommand command;
  command.stamp = stampUs;
  command.command = msg::SensorCmd{msg::EnableOrDisableSensor{sensor, on}};
  return command;
}

// The slot the history holds for time t.
std::uint64_t slotAt(float t) { return static_cast<std::uint64_t>(t * kRate); }

class ReplayPlayback : public ::testing::Test {
 protected:
  ReplayPlayback() {
    // The first test expects the snapshot at time 0 to be {20, 10, 5}: this position with north
    // and east swapped and down -5 turned into up 5. Slot 0 of the recorded history is all zeros,
    // so that first snapshot does not come from the history.
    workspace.context.config.initialState().position = {10, 20, -5};  // north, east, down
    // FakeHost returns no label measurer by default. The marker test reads the measured label
    // texts from this one.
    host.measurer = &measurer;
  }

  std::unique_ptr<ReplaySession> replay(std::unique_ptr<ReplayData> data) {
    // The session takes ownership of the run data; the interface tests show that a session keeps
    // its own copy of the config it is given.
    return std::make_unique<ReplaySession>(workspace.context, std::move(data), host, &workspace.context.config);
  }

  // Frames of `seconds` each, as the window draws them.
  void frames(ReplaySession& session, int count, float seconds) {
    // The fake host reports this value as the frame length, so it must be set before the updates
    // it applies to.
    host.frameDelta = seconds;
    for (int i = 0; i < count; ++i) session.update();
  }

  Workspace workspace;
  FakeHost host;
  FakeMeasurer measurer;
};

TEST_F(ReplayPlayback, NewReplayIsPausedAtTheStartWhereTheRunBegan) {
  auto session = replay(recordedRun(10.0f));
  EXPECT_TRUE(session->isReplay());
  EXPECT_EQ(session->getRunState(), SessionRunState::Paused);
  EXPECT_EQ(session->getCurrentTime(), 0.0f);
  EXPECT_EQ(session->getSpeed(), 1.0f);
  // The end time is the run's duration, and the sample period is 1 / kRate.
  EXPECT_EQ(session->getEndTime(), 10.0f);
  EXPECT_FLOAT_EQ(session->getSamplePeriod(), 0.1f);
  EXPECT_EQ(session->getSnapshot().truePosition, (Vec3f{20.0f, 10.0f, 5.0f}));  // east-north-up
  // The history handed out is the object inside the replay data, not a copy.
  EXPECT_EQ(&session->getHistory(), &session->getReplayData().history);
  EXPECT_EQ(session->getConfig().getInitialState().position, workspace.context.config.getInitialState().position);
  // A replay shows no camera, starts nothing and registers only its editor.
  EXPECT_FALSE(session->hasStarted());
  EXPECT_FALSE(session->shouldRefresh());
  EXPECT_TRUE(session->getCameraViews().empty());
  // The one panel is the editor registered through addEditorPanel.
  EXPECT_EQ(host.panels.size(), 1u);

  // Paused, frames go by without moving the time.
  frames(*session, 5, 0.1f);
  EXPECT_EQ(session->getCurrentTime(), 0.0f);
  EXPECT_EQ(session->getSnapshot().truePosition, (Vec3f{20.0f, 10.0f, 5.0f}));

  // Destroying the session removes its editor panel from the host.
  session.reset();
  EXPECT_TRUE(host.panels.empty());
}

TEST_F(ReplayPlayback, PlayingMovesTheTimeByTheFrameTimesTheSpeedUpToTheEnd) {
  struct Case {
    const char* what;
    float startAt;
    float speed;
    int frameCount;
    float frame;
    float expected;
  };
  // Expected time is start + count × frame × speed, clamped at 10 s. For example 3 × 0.1 × 2 =
  // 0.6; 2 + 4 × 0.05 × 0.5 = 2.1; and 1 + 30 × 2 = 61 clamps to 10.
  const Case cases[] = {
      {"three frames at double speed", 0.0f, 2.0f, 3, 0.1f, 0.6f},
      {"slowed down", 2.0f, 0.5f, 4, 0.05f, 2.1f},
      {"the last frame reaches the end exactly", 9.95f, 1.0f, 1, 0.1f, 10.0f},
      {"frames after the end change nothing", 9.95f, 1.0f, 6, 0.1f, 10.0f},
      {"a long frame stops at the end", 1.0f, 2.0f, 1, 30.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = replay(recordedRun(10.0f));
    // The start time is set while the replay is still paused. setSpeed and start must both succeed
    // before frames advance the time.
    session->seek(c.startAt);
    ASSERT_TRUE(session->setSpeed(c.speed));
    ASSERT_TRUE(session->start());
    EXPECT_EQ(session->getRunState(), SessionRunState::Running);
    frames(*session, c.frameCount, c.frame);
    EXPECT_NEAR(session->getCurrentTime(), c.expected, 1e-5f);
    // At the end the time must equal 10 exactly, not just lie within the tolerance.
    if (c.expected == 10.0f) {
      EXPECT_EQ(session->getCurrentTime(), 10.0f);
    }
    // Reaching the end leaves it playing; the snapshot is the run's sample of the new time.
    EXPECT_EQ(session->getRunState(), SessionRunState::Running);
    // The expected sample is the slot the time truncates to, read from the session's own history.
    const std::uint64_t slot = slotAt(session->getCurrentTime());
    const TelemetryHistory& h = session->getHistory();
    EXPECT_EQ(session->getSnapshot().truePosition,
              (Vec3f{h.truePosition[0].slot(slot), h.truePosition[1].slot(slot), h.truePosition[2].slot(slot)}));
    EXPECT_EQ(session->getSnapshot().trueOrientation, h.trueOrientation.slot(slot));
    EXPECT_EQ(session->getSetpointSnapshot().position[1], h.setpointPosition[1].slot(slot));
    EXPECT_FLOAT_EQ(static_cast<float>(session->getSnapshot().battery.soc), h.battery[2].slot(slot));
  }
}

TEST_F(ReplayPlayback, PauseResumeAndStopDecideWhetherFramesMoveTheTime) {
  auto session = replay(recordedRun(10.0f));
  session->resume();
  // 2 × 0.25 = 0.5 s while playing. Paused frames leave it there, and one more playing frame gives
  // 0.75.
  frames(*session, 2, 0.25f);
  EXPECT_FLOAT_EQ(session->getCurrentTime(), 0.5f);
  session->pause();
  EXPECT_EQ(session->getRunState(), SessionRunState::Paused);
  frames(*session, 2, 0.25f);
  EXPECT_FLOAT_EQ(session->getCurrentTime(), 0.5f);
  session->resume();
  frames(*session, 1, 0.25f);
  EXPECT_FLOAT_EQ(session->getCurrentTime(), 0.75f);
  // Both stop reasons, 0 and 1, leave the session Stopped with the time frozen at 0.75 s.
  for (int reason : {0, 1}) {
    session->stop(reason);
    EXPECT_EQ(session->getRunState(), SessionRunState::Stopped);
    frames(*session, 3, 0.25f);
    EXPECT_FLOAT_EQ(session->getCurrentTime(), 0.75f);
  }
  // Seeking works whatever the state; the speed takes any factor.
  session->seek(3.0f);
  EXPECT_EQ(session->getCurrentTime(), 3.0f);
  // Seeking to 3 s sets the snapshot to slot 30 even though the session is stopped.
  EXPECT_EQ(session->getSnapshot().truePosition[0], session->getHistory().truePosition[0].slot(30));
  EXPECT_TRUE(session->setSpeed(3.0f));
  EXPECT_EQ(session->getSpeed(), 3.0f);
}

TEST_F(ReplayPlayback, SeekingRecomputesTheMissionsWaypointAndPlayingStepsItOn) {
  auto data = recordedRun(30.0f);
  addMission(*data);
  auto session = replay(std::move(data));
  EXPECT_EQ(session->getMissionStatus(), msg::MissionStatus::Completed);
  struct Seek {
    float t;
    std::uint64_t index;
  };
  // A waypoint stays active from its assignment until the next reach. 15 s follows the first reach
  // at 10 s, so the index is 1. At exactly 20 s the second reach already counts, giving 2. Going
  // back to 5 s gives 0, so a seek recomputes the index instead of only stepping forward.
  for (const Seek s : {Seek{15.0f, 1}, Seek{25.0f, 2}, Seek{5.0f, 0}, Seek{20.0f, 2}, Seek{30.0f, 2}}) {
    SCOPED_TRACE(s.t);
    session->seek(s.t);
    // Seeking never starts playback.
    EXPECT_EQ(session->getRunState(), SessionRunState::Paused);
    EXPECT_EQ(session->getCurrentTime(), s.t);
    EXPECT_EQ(session->getMissionProgress().activeIndex, s.index);
    EXPECT_EQ(session->getSnapshot().truePosition[1], session->getHistory().truePosition[1].slot(slotAt(s.t)));
  }

  // From 9.9 s, a frame that passes the first reach moves on by one waypoint, never more.
  session->seek(9.9f);
  session->resume();
  // 9.9 + 0.2 = 10.1 s, just past the first reach at 10 s.
  frames(*session, 1, 0.2f);
  EXPECT_EQ(session->getMissionProgress().activeIndex, 1u);
  frames(*session, 1, 15.0f);  // past 20 s: the second was reached and the third assigned
  EXPECT_EQ(session->getMissionProgress().activeIndex, 2u);
  frames(*session, 1, 0.1f);  // the third was never reached
  EXPECT_EQ(session->getMissionProgress().activeIndex, 2u);
}

TEST_F(ReplayPlayback, FinalStateIsTheRunsEndWhateverThePlaybackTime) {
  auto data = recordedRun(30.0f);
  addMission(*data);
  auto session = replay(std::move(data));
  const TelemetryHistory& h = session->getHistory();
  const auto expectEnd = [&] {
    EXPECT_EQ(session->getFinalSnapshot().truePosition,
              (Vec3f{h.truePosition[0].slot(300), h.truePosition[1].slot(300), h.truePosition[2].slot(300)}));
    EXPECT_EQ(session->getFinalSetpoint().position[1], h.setpointPosition[1].slot(300));
    EXPECT_EQ(session->getFinalMissionProgress().activeIndex, 2u);
    EXPECT_EQ(session->getFinalMissionProgress().waypoints.size(), 3u);
  };
  expectEnd();
  EXPECT_EQ(session->getMissionProgress().activeIndex, 0u);  // the playback starts at the start
  session->seek(12.0f);
  expectEnd();
  // In a replay the final values are separate objects from the playback ones. The bare base
  // session in the interface tests returns the same object for both.
  EXPECT_NE(&session->getFinalSnapshot(), &session->getSnapshot());
  EXPECT_NE(&session->getFinalMissionProgress(), &session->getMissionProgress());
}

TEST_F(ReplayPlayback, RecordedCommandsBecomeMarkersWhereTheDroneWasThen) {
  auto data = recordedRun(10.0f);
  // Stamps are in microseconds, so 1'500'000 is 1.5 s.
  data->commands = {sensorSwitch(1'500'000, msg::SensorID::Gps, false),
                    sensorSwitch(4'000'000, msg::SensorID::Gps, true),
                    sensorSwitch(7'250'000, msg::SensorID::Barometer, false)};
  auto session = replay(std::move(data));
  const std::vector<EventMarker>& markers = session->getEvents();
  ASSERT_EQ(markers.size(), 3u);
  // The session hands out the marker list stored in its replay data.
  EXPECT_EQ(&markers, &session->getReplayData().markers);
  const TelemetryHistory& h = session->getHistory();
  const float times[] = {1.5f, 4.0f, 7.25f};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // 7.25 s maps to slot 72, the truncation of 72.5. Each marker therefore takes the drone's pose
    // at the slot at or before its command.
    const std::uint64_t slot = slotAt(times[i]);
    EXPECT_EQ(markers[i].time, times[i]);
    EXPECT_EQ(markers[i].position,
              (Vec3f{h.truePosition[0].slot(slot), h.truePosition[1].slot(slot), h.truePosition[2].slot(slot)}));
    EXPECT_EQ(markers[i].orientation, h.trueOrientation.slot(slot));
    // Each label was measured through the host's measurer, in command order.
    EXPECT_EQ(markers[i].label, measurer.measured.at(i));
    // 11 is the texture id that FakeMeasurer returns for every text.
    EXPECT_EQ(markers[i].labelTexture.texture, 11u);
  }
  // A switch off is red, on green.
  EXPECT_EQ(markers[0].colour, eventColours(session->getReplayData().commands[0]).colour);
  EXPECT_NE(markers[0].colour, markers[1].colour);
}

TEST_F(ReplayPlayback, LiveOnlyRequestsAreRefused) {
  auto session = replay(recordedRun(10.0f));
  msg::Waypoint waypoint;
  // Only a LogicError ending in the base class's suffix passes. Any other exception type escapes
  // the lambda and fails the test.
  const auto endsRight = [](const std::function<void()>& request) {
    try {
      request();
      ADD_FAILURE() << "not refused";
    } catch (const exceptions::LogicError& e) {
      EXPECT_TRUE(std::string(e.what()).ends_with("on non-implemented version")) << e.what();
    }
  };
  endsRight([&] { session->publishWaypoint(waypoint); });
  endsRight([&] { session->handleGuiWaypoint(waypoint); });
  endsRight([&] { session->publishSimulationCommand(sensorSwitch(0, msg::SensorID::Gps, true)); });
  endsRight([&] { session->makeSummary(); });
  // The refused waypoint requests must leave the session's mission with the same number of
  // waypoints as the workspace config.
  EXPECT_TRUE(session->getConfig().mission().waypoints.size() ==
              workspace.context.config.mission().waypoints.size());
}

}  // namespace
}  // namespace aerovant::session
