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
