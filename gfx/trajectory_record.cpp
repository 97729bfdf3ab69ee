#include "gfx/trajectory_record.hpp"

#include <algorithm>

#include "gfx/shader.hpp"

namespace aerovant {

namespace {

std::unique_ptr<gfx::GpuMesh<gfx::PositionVertex>> emptyLineMesh(const gfx::MeshData<gfx::PositionVertex>& line) {
  return std::make_unique<gfx::GpuMesh<gfx::PositionVertex>>(line, gfx::kLines, true, true);
}

}  // namespace

TrajectoryRecord::TrajectoryRecord() : mesh(emptyLineMesh(trail.line)) {}

void TrajectoryRecord::reset() {
  trail.line.vertices.clear();
  trail.line.vertices.shrink_to_fit();
  trail.line.indices.clear();
  trail.line.indices.shrink_to_fit();
  trail.lastPoint = glm::vec3(0.0F);
  trail.pointCount = 0;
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
  const std::uint64_t flown = std::min(drawCount - drawCount % 2, trail.pointCount);
  mesh->drawRange(0, flown, 2.0F, 10.0F, false);
  program.setVec4("unColor", glm::vec4(colour.r, colour.g, colour.b, 0.2F));
  mesh->drawRange(flown, trail.pointCount - flown, 2.0F, 10.0F, false);
}

}  // namespace aerovant
