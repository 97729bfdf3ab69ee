/*
 * Moves wind-tracer particles through a wind field and writes each one's recent path as a fading
 * line. Each particle keeps a ring of past positions. advanceWindParticles samples the wind at
 * each particle's position and lets update move or respawn it. It then copies the trail into the
 * particle's fixed slot of the shared vertex array and sets that slot's vertex count.
 */
#include "gfx/wind_particles.hpp"

#include <algorithm>
#include <random>

#include <Eigen/Core>

#include "sim/wind_field.hpp"

namespace aerovant {

namespace gfx {

float randomFloat(float a, float b) {
  thread_local std::mt19937 generator = [] {
    std::random_device device("default");
    return std::mt19937(device());
  }();
  // Scales a 32-bit draw into [0, 1): a draw of 2^31 gives 0.5, which maps to the midpoint of a
  // and b.
  float u = static_cast<float>(generator()) * 0x1p-32F;
  // A draw near 2^32 rounds up to 2^32 in single precision; the range stays open at b.
  if (u >= 1.0F) {
    u = 0.99999994F;
  }
  return a + (b - a) * u;
}

}  // namespace gfx

WindParticle::WindParticle(const glm::vec3& centre) : trail(kTrailCapacity, glm::vec3(0.0F)) { respawn(centre); }

void WindParticle::record(const glm::vec3& p) {
  trail[head] = p;
  head = (head + 1) % capacity;
  if (count < capacity) {
    ++count;
  } else {
    // Once the ring is full, the oldest point is overwritten, so the tail moves with the head.
    tail = (tail + 1) % capacity;
  }
}

void WindParticle::respawn(const glm::vec3& centre) {
  // A random starting age spreads respawns over several frames instead of all at once.
  age = gfx::randomFloat(kYoungestBirth, kLifeEnd);
  count = 0;
  head = 0;
  tail = 0;
  // Sequenced: the x offset is drawn first.
  const float x = gfx::randomFloat(-kSpawnHalfWidth, kSpawnHalfWidth);
  const float y = gfx::randomFloat(-kSpawnHalfWidth, kSpawnHalfWidth);
  const float z = gfx::randomFloat(-kSpawnHalfWidth, kSpawnHalfWidth);
  position = centre + glm::vec3(x, y, z);
  record(position);
}

void WindParticle::update(float dt, const glm::vec3& wind, const glm::vec3& centre) {
  age += dt;
  if (age > kLifeEnd) {
    respawn(centre);
    return;
  }
  // Comparing the squared length with kStillAir avoids a square root; in still air the trail gains
  // no repeated points.
  if (wind.x * wind.x + wind.y * wind.y + wind.z * wind.z > kStillAir) {
    position += wind * dt;
    record(position);
  }
}

namespace gfx {

void advanceWindParticles(std::span<WindParticle> particles, const sim::WindField& windField, const glm::vec3& centre,
                          float time, float dt, std::span<AlphaVertex> vertices, std::span<std::int32_t> counts,
                          std::uint64_t slotVertices) {
  for (std::size_t i = 0; i < particles.size(); ++i) {
    WindParticle& particle = particles[i];
    const Eigen::Vector3f wind = windField.getWindEnu(
        Eigen::Vector3f(particle.position.x, particle.position.y, particle.position.z), static_cast<double>(time));
    particle.update(dt, glm::vec3(wind.x(), wind.y(), wind.z()), centre);
    // A line needs two points, and shown - 1 below must not be zero.
    if (particle.count < 2) {
      counts[i] = 0;
      continue;
    }
    const std::uint64_t shown = std::min(particle.count, slotVertices);
    // Alpha rises linearly from 0 at j = 0 to 1 at the last vertex: 5 shown points give 0, 0.25,
    // 0.5, 0.75 and 1.
    const float alphaStep = 1.0F / static_cast<float>(shown - 1);
    AlphaVertex* slot = vertices.data() + slotVertices * i;
    for (std::uint64_t j = 0; j < shown; ++j) {
      slot[j] = {particle.recorded(j), static_cast<float>(j) * alphaStep};
    }
    counts[i] = static_cast<std::int32_t>(shown);
  }
}

}  // namespace gfx

}  // namespace aerovant
