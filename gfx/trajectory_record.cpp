/*
 * Keeps a trajectory's points in a growing line strip, capped by trimming its oldest points. The
 * strip is drawn through a GPU line mesh, either whole or, during replay, split into a flown part
 * and a faded rest. Appending changes only the CPU-side line. The record builds its mesh from that
 * line at construction and again at reset.
 */
#include "gfx/trajectory_record.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "gfx/shader.hpp"

namespace aerovant {

namespace {

// One continuous line through the trail's points.
std::unique_ptr<gfx::GpuMesh<gfx::PositionVertex>> emptyLineMesh(const gfx::MeshData<gfx::PositionVertex>& line) {
  return std::make_unique<gfx::GpuMesh<gfx::PositionVertex>>(line, gfx::kLineStrip, true, true);
}

}  // namespace

void TrajectoryTrail::append(const glm::vec3& point) {
  lastPoint = point;
  ++pointCount;
  // Example: the 2001st point drops vertices 0-99, and indices 100-1999 become 0-1899. The count
  // falls to 1901, and the new point takes index 1900.
  if (pointCount > kMaxPoints) {
    spdlog::trace("[DroneVisualizer] Trajectory geometry exceeded limit {}. Trimming first {} positions", pointCount,
                  kTrimPoints);
    auto& points = line.vertices;
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(kTrimPoints, points.size())));
    auto& indices = line.indices;
    std::erase_if(indices, [](std::uint32_t index) { return index < kTrimPoints; });
    for (std::uint32_t& index : indices) {
      index -= static_cast<std::uint32_t>(kTrimPoints);
    }
    pointCount -= kTrimPoints;
  }
  line.vertices.push_back({point});
  line.indices.push_back(static_cast<std::uint32_t>(line.vertices.size() - 1));
}

void TrajectoryTrail::clear() {
  line.vertices.clear();
  line.indices.clear();
  // The count describes the points: an emptied trail has none.
  pointCount = 0;
}

TrajectoryRecord::TrajectoryRecord() : mesh(emptyLineMesh(trail.line)) {}

void TrajectoryRecord::reset() {
  trail.line.vertices.clear();
  trail.line.vertices.shrink_to_fit();
  trail.line.indices.clear();
  trail.line.indices.shrink_to_fit();
  trail.lastPoint = glm::vec3(0.0F);
  trail.pointCount = 0;
  // The old mesh is destroyed before its empty replacement is built.
  mesh.reset();
  mesh = emptyLineMesh(trail.line);
  partial = false;
}

void TrajectoryRecord::draw(Shader& program, const glm::vec4& colour) const {
  program.setVec4("unColor", colour);
  if (!partial) {
    mesh->draw(2.0F, 10.0F, false);
    return;
  }
  const std::uint64_t flown = std::min(drawCount, trail.pointCount);
  mesh->drawRange(0, flown, 2.0F, 10.0F, false);
  // The faded part starts at the last flown point, so that no segment is left out between them.
  const std::uint64_t from = flown > 0 ? flown - 1 : 0;
  program.setVec4("unColor", glm::vec4(colour.r, colour.g, colour.b, 0.2F));
  mesh->drawRange(from, trail.pointCount - from, 2.0F, 10.0F, false);
}

}  // namespace aerovant
