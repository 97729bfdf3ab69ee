// The default mission flown live with the window at 3 frames per second, then replayed at the same
// rate: what the session holds against what the run recorded, and whether the scene camera keeps
// the drone on the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/e2e_support.hpp"
#include "gfx/scene_camera.hpp"
#include "session/live_session.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_session.hpp"
#include "session_test_support.hpp"

namespace aerovant::session {
namespace {

using namespace std::chrono_literals;
using sessiontest::FakeHost;
using sessiontest::FakeMeasurer;
using sessiontest::Workspace;

constexpr float kAspect = 1536.0f / 864.0f;  // the default window
constexpr float kFrameS = 1.0f / 3.0f;       // 3 frames per second
constexpr float kFlownS = 16.0f;             // the climb to the second waypoint's 10 m and back

// The drone on the screen of the camera, or where it fell outside, in normalized device coordinates.
struct ScreenCheck {
  std::vector<std::string> misses;

  void check(const gfx::SceneCamera& camera, const Vec3f& point, float t) {
    const glm::vec4 clip =
        camera.getProjectionMatrix(kAspect) * camera.getViewMatrix() * glm::vec4(point[0], point[1], point[2], 1.0f);
    const glm::vec2 ndc = glm::vec2(clip.x, clip.y) / clip.w;
    if (clip.w <= 0.0f || std::abs(ndc.x) > 1.0f || std::abs(ndc.y) > 1.0f) {
      misses.push_back(std::to_string(t) + " s: (" + std::to_string(ndc.x) + ", " + std::to_string(ndc.y) + ")");
    }
  }
};

// The camera's follow step of a frame, as the scene takes it.
void follow(gfx::SceneCamera& camera, const Vec3f& drone, float& followTime, float frameS) {
  followTime += frameS;
  camera.follow(glm::vec3(drone[0], drone[1], drone[2]), followTime, false, frameS);
}

// A recording's lines by stamp (µs), one column as a number; `loop` keeps only pid.csv lines of
// that loop.
std::map<std::int64_t, double> column(const std::filesystem::path& file, std::size_t index,
                                      const std::string& loop = {}) {
  std::map<std::int64_t, double> out;
  for (const auto& row : e2e::dataRows(file)) {
    if (!loop.empty() && row[1] != loop) continue;
    out[std::stoll(row[0])] = e2e::number(row[index]);
  }
  return out;
}

// The history's sampling: a sample at t holds a value the run had between t - 0.02 s and t + 0.02 s.
constexpr double kSamplingS = 0.02;

// Slots of a history channel (up to `untilS`) whose value lies outside what the recording held
// within the sampling of the slot's time; `scale` turns the recorded value into the channel's.
std::vector<std::string> outsideTheRecording(const FloatRing& ring, const FloatRing& times,
                                             const std::map<std::int64_t, double>& recorded, double scale,
                                             float untilS) {
  std::vector<std::string> out;
  for (std::uint64_t i = 0; i < ring.size && times.at(i) <= untilS; ++i) {
    const double t = times.at(i);
    const auto from = recorded.lower_bound(std::llround((t - kSamplingS) * 1e6));
    const auto to = recorded.upper_bound(std::llround((t + kSamplingS) * 1e6));
    double low = 1e300;
    double high = -1e300;
    for (auto it = from; it != to; ++it) {
      low = std::min(low, scale * it->second);
      high = std::max(high, scale * it->second);
    }
    const double value = ring.at(i);
    const double slack = 1e-5 * std::max(1.0, std::abs(value));  // float rounding
    if (!(value >= low - slack && value <= high + slack)) {
      out.push_back(std::to_string(t) + " s: " + std::to_string(value) + " not in [" + std::to_string(low) + ", " +
                    std::to_string(high) + "]");
    }
  }
  return out;
}

// Largest magnitude of a history channel over the slots up to `untilS`, and of a recorded column.
float largestIn(const FloatRing& ring, const FloatRing& times, float untilS) {
  float largest = 0.0f;
  for (std::uint64_t i = 0; i < ring.size && times.at(i) <= untilS; ++i) largest = std::max(largest, std::abs(ring.at(i)));
  return largest;
}
double largestIn(const std::map<std::int64_t, double>& recorded, float untilS) {
  double largest = 0.0;
  for (const auto& [stamp, value] : recorded) {
    if (static_cast<double>(stamp) * 1e-6 <= untilS) largest = std::max(largest, std::abs(value));
  }
  return largest;
}

TEST(LiveTelemetry, DefaultMissionAtThreeFramesPerSecondLiveAndReplayed) {
  Workspace workspace;
  FakeHost host;
  FakeMeasurer measurer;
  host.measurer = &measurer;
  host.runList = workspace.context.getRuns();
  LiveSession live(workspace.context, host, &workspace.context.config);
  live.setSpeed(2.0f);
  ASSERT_TRUE(live.start());

  // A frame per 1/3 s of simulated time: the window of a run at speed 1 drawn at 3 frames per second.
  gfx::SceneCamera camera;
  ScreenCheck liveScreen;
  float followTime = 0.0f;
  float lastFrameS = 0.0f;
  ASSERT_TRUE(sessiontest::waitFor(
      [&] {
        if (live.getLatestSimTime() - lastFrameS < kFrameS) return false;
        live.update();
        const float now = live.getCurrentTime();
        Vec3f drone;
        {
          const std::lock_guard lock(live.getDataMutex());
          drone = live.getSnapshot().truePosition;
        }
        follow(camera, drone, followTime, now - lastFrameS);
        liveScreen.check(camera, drone, now);
        lastFrameS = now;
        return now >= kFlownS;
      },
      60s));
  live.stop(0);
  ASSERT_TRUE(sessiontest::waitFor([&] {
    live.update();
    return live.getRunState() == SessionRunState::Stopped;
  }));
  live.join();
  const RunMetadata& run = live.getRunMetadata();
  const TelemetryHistory& h = live.getHistory();

  {
    SCOPED_TRACE("the camera during the live run");
    EXPECT_TRUE(liveScreen.misses.empty()) << liveScreen.misses.size() << " frames, first at " << liveScreen.misses[0];
  }

  {
    SCOPED_TRACE("the plots of the live run");
    // A sample every 0.02 s from 0, to the end of the flight.
    ASSERT_GE(h.time.size, static_cast<std::uint64_t>(kFlownS / 0.02f));
    for (std::uint64_t i = 0; i < h.time.size; ++i) {
      ASSERT_NEAR(h.time.at(i), static_cast<double>(i) * 0.02, 1e-4) << i;
    }
    // Each sample holds what the run recorded at its time, at 3 frames per second as at 60.
    const std::filesystem::path state = run.path / "state.csv";
    struct Series {
      const char* name;
      const FloatRing& ring;
      std::map<std::int64_t, double> recorded;
      double scale;
    };
    const Series series[] = {
        {"altitude", h.truePosition[2], column(state, 3), -1.0},
        {"east", h.truePosition[0], column(state, 2), 1.0},
        {"velocity loop, x error", h.pid[1][0], column(run.path / "pid.csv", 2, "vel"), 1.0},
        {"rate loop, z output", h.pid[3][14], column(run.path / "pid.csv", 16, "rate"), 1.0},
    };
    for (const Series& s : series) {
      SCOPED_TRACE(s.name);
      const auto outside = outsideTheRecording(s.ring, h.time, s.recorded, s.scale, kFlownS);
      EXPECT_TRUE(outside.empty()) << outside.size() << " samples, first at " << outside[0];
    }
    // The second waypoint's 10 m is in the altitude plot.
    EXPECT_GT(largestIn(h.truePosition[2], h.time, kFlownS), 9.5f);
  }

  {
    SCOPED_TRACE("the velocity and rate loops of Control Gains");
    for (const auto loop : {msg::PIDLoop::Vel, msg::PIDLoop::Rate}) {
      SCOPED_TRACE(msg::toString(loop));
      const auto& rings = h.pid[static_cast<std::size_t>(loop)];
      const auto recorded = column(run.path / "pid.csv", 2, std::string(msg::toString(loop)));  // errX
      ASSERT_GT(recorded.size(), 1000u);
      const double recordedLargest = largestIn(recorded, kFlownS);
      ASSERT_GT(recordedLargest, 0.0);
      // The history shows the loop as recorded: as large (it holds samples of it), never larger.
      const float shown = largestIn(rings[0], h.time, kFlownS);
      EXPECT_GT(shown, 0.25 * recordedLargest);
      EXPECT_LE(shown, recordedLargest * (1.0 + 1e-6));
    }
  }

  // The recorded run opened for replay and played at 3 frames per second: the camera keeps up.
  ReplayLoader loader(0ms);
  RunMetadata recorded = run;
  recorded.summary = live.makeSummary();
  ASSERT_TRUE(loader.loadReplay(recorded, 0));
  ASSERT_TRUE(sessiontest::waitFor([&] { return loader.getStatus() != ReplayLoadStatus::Loading; }));
  ASSERT_EQ(loader.getStatus(), ReplayLoadStatus::Loaded) << loader.getError().value_or("");
  ReplaySession replay(workspace.context, loader.takeReplayData(), host, &workspace.context.config);
  replay.start();
  host.frameDelta = kFrameS;
  gfx::SceneCamera replayCamera;
  ScreenCheck replayScreen;
  followTime = 0.0f;
  while (replay.getCurrentTime() < replay.getEndTime()) {
    replay.update();
    follow(replayCamera, replay.getSnapshot().truePosition, followTime, kFrameS);
    replayScreen.check(replayCamera, replay.getSnapshot().truePosition, replay.getCurrentTime());
  }
  SCOPED_TRACE("the camera during the replay");
  EXPECT_TRUE(replayScreen.misses.empty()) << replayScreen.misses.size() << " frames, first at "
                                           << replayScreen.misses[0];
}

}  // namespace
}  // namespace aerovant::session
