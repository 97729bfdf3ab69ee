#pragma once

// The wind particles' arithmetic, without OpenGL: the renderer uploads what it writes, and the
// session's concurrency tests run it beside a live simulation.

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "gfx/mesh.hpp"

namespace aerovant::sim {
class WindField;
}

namespace aerovant {

namespace gfx {

// Uniform in [a, b) from a Mersenne Twister of the calling thread, seeded once per thread from the
// system's random device.
float randomFloat(float a, float b);

}  // namespace gfx

// A point that drifts with the wind for a few seconds, remembering its last positions in a ring,
// and is then born again somewhere in a 40 m cube around the centre (the scene camera).
class WindParticle {
 public:
  static constexpr std::uint64_t kTrailCapacity = 100;
  // Ages run up to this; a new particle starts between kYoungestBirth and it.
  static constexpr float kLifeEnd = 5.0F;
  static constexpr float kYoungestBirth = 1.25F;
  static constexpr float kSpawnHalfWidth = 20.0F;
  // A weaker wind (squared speed) leaves the particle where it is.
  static constexpr float kStillAir = 1e-5F;

  explicit WindParticle(const glm::vec3& centre);

  void respawn(const glm::vec3& centre);
  void update(float dt, const glm::vec3& wind, const glm::vec3& centre);
  // Recorded position i, 0 being the oldest; i below count.
  const glm::vec3& recorded(std::uint64_t i) const { return trail[(tail + i) % capacity]; }

  glm::vec3 position{0.0F};  // east-north-up, m
  std::vector<glm::vec3> trail;
  std::uint64_t capacity = kTrailCapacity;
  std::uint64_t count = 0;
  std::uint64_t head = 0;  // slot written next
  std::uint64_t tail = 0;  // oldest recorded position
  float age = -1.0F;       // s

 private:
  void record(const glm::vec3& p);
};

namespace gfx {

// One step of every particle in the field's wind at `time`; particle i's trail goes, oldest first
// with alpha rising from 0 to 1, into the `slotVertices` vertices from slotVertices × i, and its
// drawn length into counts[i] (0 while it has fewer than two positions). The spans hold one slot
// and one count per particle.
void advanceWindParticles(std::span<WindParticle> particles, const sim::WindField& windField, const glm::vec3& centre,
                          float time, float dt, std::span<AlphaVertex> vertices, std::span<std::int32_t> counts,
                          std::uint64_t slotVertices);

}  // namespace gfx

}  // namespace aerovant
