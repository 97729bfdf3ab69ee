/*
 * Tests the wind particle system: a random draw per thread, a particle's spawn into a 40 m cube
 * around a centre, its aging, its movement and its respawn at the end of life, and the 100-slot
 * ring of its past positions. advanceWindParticles turns each ring into a strip of up to 89
 * vertices, fading from alpha 0 to 1, in one shared buffer, and writes a count for each particle.
 * The renderer fixture then checks that its 500 particles move in lockstep until their first
 * respawn and that their strips reach the GPU buffer. The wind comes from one steady box region,
 * whose north-east-down vector the scene sees as east-north-up.
 */
#include "gfx/wind_particles.hpp"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include <glad/gl.h>
#include <gtest/gtest.h>

#include "gfx/drone_renderer.hpp"
#include "gfx/renderer_fixture.hpp"
#include "gfx/shader_files.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::gfx {
namespace {

using testing::GlTest;
using testing::GuiToggles;
using testing::SceneRoot;

// The one step used by every update here, so that expected values such as start + wind × kDt come
// out of the same float arithmetic as the particle's and can be compared exactly.
constexpr float kDt = 0.033333335F;

// A box of steady wind around the origin, 1 km wide: (north, east, down) = (1, 3, -0.5) m/s,
// which the scene sees as east-north-up (3, 1, 0.5).
std::vector<WindRegion> steadyWind() {
  WindRegion region;
  region.size = {1000, 1000, 1000};
  region.constant_wind = {1.0, 3.0, -0.5};
  return {region};
}
// North 1 goes to y, east 3 goes to x, and down -0.5 flips sign to become up 0.5.
const glm::vec3 kSteadyEnu{3.0F, 1.0F, 0.5F};

// This is the state every spawn or respawn must leave: age in [1.25, 5), each axis in the
// half-open range centre ± 20, and a ring of 100 slots holding only the spawn position in slot 0,
// with head one past it.
void expectFreshSpawn(const WindParticle& particle, const glm::vec3& centre) {
  EXPECT_GE(particle.age, 1.25F);
  EXPECT_LT(particle.age, 5.0F);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_GE(particle.position[axis], centre[axis] - 20.0F);
    EXPECT_LT(particle.position[axis], centre[axis] + 20.0F);
  }
  EXPECT_EQ(particle.count, 1U);
  EXPECT_EQ(particle.tail, 0U);
  EXPECT_EQ(particle.head, 1U);
  EXPECT_EQ(particle.trail[0], particle.position);
  EXPECT_EQ(particle.trail.size(), 100U);
}

// Draws must stay in [a, b), and 20000 of them must come within 1% of each end. When a == b only x
// >= a is checked, and low <= 3 <= high then means the draws returned exactly 3.
TEST(RandomFloat, DrawsCoverTheHalfOpenRangeAndEachThreadHasItsOwnSequence) {
  struct Case {
    float a;
    float b;
  };
  for (const Case c : {Case{0.0F, 1.0F}, Case{-20.0F, 20.0F}, Case{1.25F, 5.0F}, Case{3.0F, 3.0F}}) {
    SCOPED_TRACE(c.a);
    // low starts at b and high at a, so the first draw replaces both.
    float low = c.b;
    float high = c.a;
    for (int i = 0; i < 20000; ++i) {
      const float x = randomFloat(c.a, c.b);
      ASSERT_GE(x, c.a);
      if (c.a < c.b) {
        ASSERT_LT(x, c.b);
      }
      low = std::min(low, x);
      high = std::max(high, x);
    }
    const float width = c.b - c.a;
    EXPECT_LE(low, c.a + 0.01F * width);
    EXPECT_GE(high, c.b - 0.01F * width);
  }

  // Two threads seeded from the random device independently draw different sequences.
  auto draws = [] {
    std::array<float, 8> values{};
    for (float& v : values) v = randomFloat(0.0F, 1.0F);
    return values;
  };
  std::array<float, 8> first{};
  std::array<float, 8> second{};
  // If the two threads shared a generator or a seed, their eight draws would match and the final
  // check would fail.
  std::thread one([&] { first = draws(); });
  std::thread two([&] { second = draws(); });
  one.join();
  two.join();
  EXPECT_NE(first, second);
}

TEST(WindParticle, SpawnsAnywhereInA40MetreCubeWithOnePositionRecorded) {
  for (const glm::vec3 centre : {glm::vec3(0.0F), glm::vec3(100.0F, -40.0F, 12.0F)}) {
    WindParticle particle(centre);
    expectFreshSpawn(particle, centre);
    glm::vec3 low = particle.position;
    glm::vec3 high = particle.position;
    for (int i = 0; i < 2000; ++i) {
      particle.respawn(centre);
      low = glm::min(low, particle.position);
      high = glm::max(high, particle.position);
    }
    expectFreshSpawn(particle, centre);
    // The whole cube, not a corner or a plane of it.
    EXPECT_LT(low.x, centre.x - 19.0F);
    EXPECT_LT(low.z, centre.z - 19.0F);
    EXPECT_GT(high.y, centre.y + 19.0F);
    EXPECT_GT(high.z, centre.z + 19.0F);
  }
}

TEST(WindParticle, UpdateAgesMovesWithTheWindAndRespawnsPastFiveSeconds) {
  // Respawns land near (500, 500, 500), far from the origin spawn, so a respawned particle cannot
  // pass for one that stayed.
  const glm::vec3 centre{500.0F, 500.0F, 500.0F};  // far from where the particle starts
  struct Case {
    const char* name;
    float age;
    glm::vec3 wind;
    bool moves;
    bool respawns;
  };
  // Wind speed 0.0032 moves the particle and 0.003 does not, so there is a cutoff between them.
  // Ages: 4.99 + 0.0333 ≈ 5.023 passes 5 and respawns, while 4.9 + 0.0333 ≈ 4.933 lives on.
  const std::vector<Case> cases{
      {"steady wind", 2.0F, {3.0F, 1.0F, 0.5F}, true, false},
      {"just above still air", 2.0F, {0.0F, 0.0032F, 0.0F}, true, false},
      {"still air", 2.0F, {0.003F, 0.0F, 0.0F}, false, false},
      {"calm", 2.0F, {0.0F, 0.0F, 0.0F}, false, false},
      {"age 4.99 passes 5", 4.99F, {3.0F, 1.0F, 0.5F}, false, true},
      {"still air still dies", 4.99F, {0.0F, 0.0F, 0.0F}, false, true},
      {"age 4.9 lives on", 4.9F, {3.0F, 1.0F, 0.5F}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindParticle particle(glm::vec3(0.0F));
    particle.age = c.age;
    const glm::vec3 start = particle.position;
    particle.update(kDt, c.wind, centre);
    if (c.respawns) {
      expectFreshSpawn(particle, centre);
      continue;
    }
    // The age advances even when the particle does not move.
    EXPECT_FLOAT_EQ(particle.age, c.age + kDt);
    if (c.moves) {
      EXPECT_EQ(particle.position, start + c.wind * kDt);
      EXPECT_EQ(particle.count, 2U);
      EXPECT_EQ(particle.recorded(0), start);
      EXPECT_EQ(particle.recorded(1), particle.position);
    } else {
      EXPECT_EQ(particle.position, start);
      EXPECT_EQ(particle.count, 1U);
    }
  }
}

TEST(WindParticle, FullRingDropsTheOldestPosition) {
  WindParticle particle(glm::vec3(0.0F));
  // A negative age keeps the particle far from 5 s of life: after 149 steps it is still about -95.
  particle.age = -100.0F;  // lives through the test
  std::vector<glm::vec3> positions{particle.position};
  // The start plus 149 moves gives 150 positions for 100 slots. The first 50 are dropped, so tail
  // and head both wrap to 50, and recorded(i) reads positions[50 + i], oldest first.
  for (int i = 0; i < 149; ++i) {
    particle.update(kDt, {1.0F, 0.0F, 0.0F}, glm::vec3(0.0F));
    positions.push_back(particle.position);
  }
  EXPECT_EQ(particle.count, 100U);
  EXPECT_EQ(particle.tail, 50U);
  EXPECT_EQ(particle.head, 50U);
  for (std::uint64_t i = 0; i < 100; ++i) {
    ASSERT_EQ(particle.recorded(i), positions[50 + i]) << i;
  }
}

// Strips written for the wind pass: from the oldest position (alpha 0) to the m-th oldest (alpha 1),
// m = min(count, 89); nothing below two positions.
TEST(AdvanceWindParticles, StripsRunFromTheOldestPositionAndStopAt89) {
  const std::vector<WindRegion> regions = steadyWind();
  const sim::WindField field(regions);
  struct Case {
    int steps;
    std::int32_t drawn;
  };
  // After s steps a particle holds s + 1 positions. The strip draws min(s + 1, 89) of them, oldest
  // first, and nothing for 0 steps. At 120 steps the ring has already dropped its oldest
  // positions, yet the strip still stops at 89.
  for (const Case c : {Case{0, 0}, Case{1, 2}, Case{10, 11}, Case{88, 89}, Case{120, 89}}) {
    SCOPED_TRACE(c.steps);
    std::vector<WindParticle> particles(2, WindParticle(glm::vec3(0.0F)));
    for (WindParticle& particle : particles) particle.age = -100.0F;
    // Particle i owns the 89-vertex slice that starts at 89 × i. counts start at -1 so that the
    // first call is seen to write 0.
    std::vector<AlphaVertex> vertices(2 * 89);
    std::array<std::int32_t, 2> counts{-1, -1};
    // A still-air step first: nothing moves, nothing is drawn.
    const std::vector<WindRegion> noRegions;
    // An empty region list is still air, so the particles stay at one position each and draw
    // nothing.
    advanceWindParticles(particles, sim::WindField(noRegions), glm::vec3(0.0F), 0.0F, kDt, vertices, counts, 89);
    EXPECT_EQ(counts, (std::array<std::int32_t, 2>{0, 0}));
    for (int step = 0; step < c.steps; ++step) {
      advanceWindParticles(particles, field, glm::vec3(0.0F), 1.0F, kDt, vertices, counts, 89);
    }
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(counts[i], c.drawn);
      const WindParticle& particle = particles[i];
      EXPECT_EQ(particle.position, particle.recorded(particle.count - 1));
      for (std::int32_t j = 0; j < c.drawn; ++j) {
        const AlphaVertex& vertex = vertices[89 * i + static_cast<std::size_t>(j)];
        ASSERT_EQ(vertex.position, particle.recorded(static_cast<std::uint64_t>(j))) << j;
        // With 11 drawn vertices the alphas run 0, 0.1, …, 1. The loop is skipped when drawn is 0,
        // and drawn is never 1.
        ASSERT_FLOAT_EQ(vertex.alpha, static_cast<float>(j) / static_cast<float>(c.drawn - 1)) << j;
      }
    }
    if (c.steps > 0) {
      // Carried by the scene's view of the wind, one step per call.
      const WindParticle& particle = particles[0];
      // The last step's displacement must equal the east-north-up velocity × kDt.
      const glm::vec3 moved = particle.recorded(particle.count - 1) - particle.recorded(particle.count - 2);
      EXPECT_NEAR(moved.x, kSteadyEnu.x * kDt, 1e-5F);
      EXPECT_NEAR(moved.y, kSteadyEnu.y * kDt, 1e-5F);
      EXPECT_NEAR(moved.z, kSteadyEnu.z * kDt, 1e-5F);
    }
  }
}

class RendererWind : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    // The 500 particles share one random birth; one born in its last step of life would be reborn
    // apart at the first update, so draw again until the shared life lasts a few steps.
    for (int draw = 0; draw < 50; ++draw) {
      renderer = std::make_unique<DroneRenderer>(root.context(), toggles.link(), drone,
                                                 loadShaderSources(root.shaders(), "DroneVisualizer"));
      // Only particle 0 is checked, because all 500 share its birth.
      if (renderer->windParticles()[0].age < WindParticle::kLifeEnd - 3.0F * kDt) return;
    }
    FAIL() << "every draw was born at the end of its life";
  }

  // The wind vertices as the GPU holds them.
  std::vector<AlphaVertex> uploadedWind() const {
    // The buffer is read from offset 0 for kWindVertices vertices, which must cover slot 89 × 499
    // + 1 for the checks below.
    std::vector<AlphaVertex> vertices(kWindVertices);
    glBindBuffer(GL_ARRAY_BUFFER, renderer->windMesh().vbo);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(AlphaVertex)),
                       vertices.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vertices;
  }

  SceneRoot root;
  GuiToggles toggles;
  msg::DroneParameters drone;
  std::unique_ptr<DroneRenderer> renderer;
};

TEST_F(RendererWind, FiveHundredParticlesMoveTogetherUntilTheirFirstRespawn) {
  const std::vector<WindRegion> regions = steadyWind();
  const sim::WindField field(regions);
  const auto& particles = renderer->windParticles();
  ASSERT_EQ(particles.size(), 500U);
  const WindParticle first = particles[0];
  auto allAlike = [&] {
    return std::all_of(particles.begin(), particles.end(), [&](const WindParticle& p) {
      return p.position == particles[0].position && p.age == particles[0].age && p.count == particles[0].count;
    });
  };
  EXPECT_TRUE(allAlike());
  // Before any update, every particle's count is zero.
  EXPECT_EQ(renderer->windCounts(), (std::array<std::int32_t, kWindParticles>{}));

  // After one step, each strip holds two vertices: slot 0 is the shared spawn point with alpha 0,
  // and slot 1 is the moved position with alpha 1.
  renderer->updateWindParticles(field, glm::vec3(0.0F), 0.0F, kDt);
  EXPECT_TRUE(allAlike());
  for (const std::int32_t count : renderer->windCounts()) {
    ASSERT_EQ(count, 2);
  }
  const std::vector<AlphaVertex> vertices = uploadedWind();
  for (std::size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(vertices[89 * i].position, first.position) << i;
    ASSERT_EQ(vertices[89 * i].alpha, 0.0F) << i;
    ASSERT_EQ(vertices[89 * i + 1].position, particles[i].position) << i;
    ASSERT_EQ(vertices[89 * i + 1].alpha, 1.0F) << i;
  }

  // They come to the end of their common life together, then each is born somewhere of its own.
  int steps = 1;
  // Steps until particle 0's ring is back to one position, meaning it has respawned, with at most
  // 200 steps.
  while (particles[0].count > 1 && steps < 200) {
    EXPECT_TRUE(allAlike());
    renderer->updateWindParticles(field, glm::vec3(0.0F), 0.0F, kDt);
    ++steps;
  }
  ASSERT_LT(steps, 200);
  // The step count should be about (5 − birth age) / kDt, within one step. For example, a birth
  // age of 2 gives 3 / 0.0333 ≈ 90 steps.
  EXPECT_NEAR(static_cast<float>(steps), (5.0F - first.age) / kDt, 1.01F);
  std::vector<std::array<float, 3>> places;
  for (const WindParticle& particle : particles) {
    expectFreshSpawn(particle, glm::vec3(0.0F));
    places.push_back({particle.position.x, particle.position.y, particle.position.z});
  }
  std::sort(places.begin(), places.end());
  // Sorting and then unique counts the distinct positions. More than 490 distinct positions out of
  // 500 shows each particle respawned on its own.
  EXPECT_GT(std::unique(places.begin(), places.end()) - places.begin(), 490);
  // A fresh particle holds only one position, so every count is back to zero.
  EXPECT_EQ(renderer->windCounts(), (std::array<std::int32_t, kWindParticles>{}));
}

}  // namespace
}  // namespace aerovant::gfx
