#pragma once

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "gfx/mesh.hpp"

namespace aerovant {

class Shader;

// The line data of one drawn trajectory: its points, oldest first, with one index each (the mesh
// draws them as one line strip: 0-1, 1-2, 2-3, ...), the last point given and the point count.
struct TrajectoryTrail {
  // Beyond this many points the oldest kTrimPoints go, so that the copying stays rare.
  static constexpr std::uint64_t kMaxPoints = 2000;
  static constexpr std::uint64_t kTrimPoints = 100;

  void append(const glm::vec3& point);
  // Empties the points and indices but keeps their storage.
  void clear();

  gfx::MeshData<gfx::PositionVertex> line;
  glm::vec3 lastPoint{0.0F};
  std::uint64_t pointCount = 0;
};

// One trajectory of the scene: its trail, the line mesh made from it, and during replay how much of it
// has been flown (`drawCount` while `partial`).
class TrajectoryRecord {
 public:
  TrajectoryRecord();

  // Frees the trail's storage, zeroes its bookkeeping and replaces the mesh by an empty one;
  // `partial` is cleared, `drawCount` kept.
  void reset();
  // The program must be current. Whole trail in `colour`; when partial, the first `drawCount`
  // points in `colour` and the line on from the last of them at alpha 0.2.
  void draw(Shader& program, const glm::vec4& colour) const;

  std::uint64_t drawCount = 0;
  bool partial = false;
  TrajectoryTrail trail;
  std::unique_ptr<gfx::GpuMesh<gfx::PositionVertex>> mesh;
};

}  // namespace aerovant
