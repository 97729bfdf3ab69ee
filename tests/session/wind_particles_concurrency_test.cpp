#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <array>
#include <vector>

#include "gfx/wind_particles.hpp"
#include "session/live_session.hpp"
#include "session_test_support.hpp"
#include "sim/environment.hpp"
#include "windy_live_run.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::session {
namespace {

// The scene's 500 wind particles advance in the session's wind field on the GUI thread, as the
// scene update does 30 times per simulated second, while the simulation thread flies the drone
// through the same field. Under the thread sanitizer this shows that evaluating the wind shares
// nothing mutable between the two.
TEST(ConcurrencyWindParticles, ParticlesFollowTheSessionsWindWhileTheRunFlies) {
  sessiontest::WindyLiveRun run(400, false);
  LiveSession& session = *run.session;
  ASSERT_TRUE(session.start());

  constexpr float kStep = 0.033333335f;
  constexpr std::uint64_t kSlot = 89;
  const glm::vec3 camera{-6.0f, -6.0f, 4.0f};
  std::vector<WindParticle> particles(500, WindParticle(glm::vec3(0.0f)));
  std::vector<gfx::AlphaVertex> vertices(500 * kSlot);
  std::vector<std::int32_t> counts(500, 0);
  const sim::WindField& wind = session.getEnvironment().getWindField();
  int updates = 0;
  int carriedRight = 0;
  // Whether each particle has drawn its strip (two points or more) in some update: at any one update
  // a few have just been born again, with one point each.
  std::vector<bool> drewStrip(500, false);
  std::array<float, 3> firstSeen{};
  std::array<float, 3> lastSeen{};
  const bool flew = sessiontest::waitFor([&] {
    session.update();
    if (session.shouldRefresh()) {
      ++updates;
      const float t = session.getCurrentTime();
      const WindParticle before = particles[0];
      const Eigen::Vector3f expected =
          wind.getWindEnu(Eigen::Vector3f(before.position.x, before.position.y, before.position.z), t);
      gfx::advanceWindParticles(particles, wind, camera, t, kStep, vertices, counts, kSlot);
      // A particle that lived on moved by its wind for one step.
      if (particles[0].count == before.count + 1 || particles[0].count == 100) {
        const glm::vec3 moved = particles[0].position - before.position;
        carriedRight += std::abs(moved.x - expected.x() * kStep) < 1e-4f &&
                        std::abs(moved.y - expected.y() * kStep) < 1e-4f &&
                        std::abs(moved.z - expected.z() * kStep) < 1e-4f;
      }
      for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] >= 2) drewStrip[i] = true;
      }
      const std::lock_guard lock(session.getDataMutex());
      lastSeen = session.getSnapshot().truePosition;
      if (updates == 1) firstSeen = lastSeen;
    }
    return session.getCurrentTime() >= 1.5f && updates >= 10;
  });
  const bool stopped = run.stopAndJoin();

  ASSERT_TRUE(flew);
  ASSERT_TRUE(stopped);
  EXPECT_GE(carriedRight, 5);
  EXPECT_EQ(std::count(drewStrip.begin(), drewStrip.end(), true), 500);  // every particle drew its strip
  EXPECT_NE(firstSeen, lastSeen);  // and the drone flew meanwhile
}

}  // namespace
}  // namespace aerovant::session
