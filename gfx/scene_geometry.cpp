/*
 * Builds the scene's fixed meshes in memory as vertex and index lists and returns each by value.
 * Triangle meshes are assembled from quads through addQuad, which numbers its indices from the
 * vertices already present, so quads and boxes can be appended to one mesh in any order. addBox
 * emits its six faces in a fixed order that makeLaunchPad relies on when it copies all but the
 * top. Line meshes list one index pair per segment. windFirsts only computes where each particle's
 * slot starts in a shared buffer.
 */
#include "gfx/scene_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

namespace aerovant::gfx {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

template <class V>
void addQuad(MeshData<V>& mesh, const std::array<V, 4>& corners) {
  // The new corners are numbered from the current vertex count, so the indices stay correct when
  // the mesh already holds earlier quads; the two triangles share the diagonal from corner 0 to
  // corner 2.
  const auto v = static_cast<std::uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), corners.begin(), corners.end());
  mesh.indices.insert(mesh.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
}

// A box as six quads with texture coordinates (0, 0), each face counter-clockwise from outside.
void addBox(MeshData<TexturedVertex>& mesh, glm::vec3 low, glm::vec3 high) {
  // All 24 vertices get texture coordinate (0, 0). Faces are appended in the order top, bottom,
  // -y, +y, +x, -x with four vertices each, so face f is vertices 4f to 4f + 3 of those this call
  // adds; makeLaunchPad depends on this order.
  auto at = [](float x, float y, float z) { return TexturedVertex{{x, y, z}, {0.0F, 0.0F}}; };
  const auto [x0, y0, z0] = std::array{low.x, low.y, low.z};
  const auto [x1, y1, z1] = std::array{high.x, high.y, high.z};
  addQuad(mesh, {at(x0, y0, z1), at(x1, y0, z1), at(x1, y1, z1), at(x0, y1, z1)});  // top
  addQuad(mesh, {at(x0, y1, z0), at(x1, y1, z0), at(x1, y0, z0), at(x0, y0, z0)});  // bottom
  addQuad(mesh, {at(x0, y0, z0), at(x1, y0, z0), at(x1, y0, z1), at(x0, y0, z1)});  // -y
  addQuad(mesh, {at(x1, y1, z0), at(x0, y1, z0), at(x0, y1, z1), at(x1, y1, z1)});  // +y
  addQuad(mesh, {at(x1, y0, z0), at(x1, y1, z0), at(x1, y1, z1), at(x1, y0, z1)});  // +x
  addQuad(mesh, {at(x0, y1, z0), at(x0, y0, z0), at(x0, y0, z1), at(x0, y1, z1)});  // -x
}

}  // namespace

MeshData<ColorVertex> makeThrustCone() {
  MeshData<ColorVertex> cone;
  // Vertex 0 is the apex and vertex 1 the centre of the base at z = 0.5. Each rim point is stored
  // twice: the even copy (index 2j + 2) serves the sides and the odd copy (2j + 3) the base.
  cone.vertices.push_back({{0.0F, 0.0F, 0.0F}, {}});
  cone.vertices.push_back({{0.0F, 0.0F, 0.5F}, {}});
  for (int j = 0; j < 12; ++j) {
    const float angle = 2.0F * kPi * static_cast<float>(j) / 12.0F;
    const ColorVertex rim{{0.05F * std::cos(angle), 0.05F * std::sin(angle), 0.5F}, {}};
    cone.vertices.push_back(rim);
    cone.vertices.push_back(rim);
  }
  for (std::uint32_t n = 1; n <= 12; ++n) {
    // Side triangles join the apex to rim point n - 1 and the next one; n % 12 wraps the last back
    // to the first, so n = 12 gives (0, 24, 2).
    cone.indices.insert(cone.indices.end(), {0, 2 * n, 2 * (n % 12) + 2});
  }
  for (std::uint32_t n = 1; n <= 12; ++n) {
    // Base triangles list the rim in the opposite order to the sides, fanning from the base
    // centre; n = 1 gives (1, 5, 3) and n = 12 gives (1, 3, 25).
    cone.indices.insert(cone.indices.end(), {1, 2 * (n % 12) + 3, 2 * n + 1});
  }
  return cone;
}

MeshData<ColorVertex> makeTorqueArc() {
  MeshData<ColorVertex> arc;
  // k·π/48 for k = 0 to 24 sweeps 0 to π/2 in 25 points, from (0.5, 0.05, 0) to about (0.5, 0,
  // 0.05).
  for (int k = 0; k <= 24; ++k) {
    const float angle = static_cast<float>(k) * kPi / 48.0F;
    arc.vertices.push_back({{0.5F, 0.05F * std::cos(angle), 0.05F * std::sin(angle)}, {}});
  }
  const glm::vec3 end = arc.vertices.back().position;
  // At the last point the arc runs towards -y (the z part here is negligible), so travel follows
  // the arc and side comes out as +z; the head is a tip 5 cm ahead and two barb ends 2 cm either
  // side of the last point.
  const glm::vec3 travel = glm::normalize(glm::vec3(0.0F, -1.0F, -4.371139e-8F));
  const glm::vec3 side = glm::normalize(glm::cross(travel, glm::vec3(1.0F, 0.0F, 0.0F)));
  arc.vertices.push_back({end + 0.05F * travel, {}});
  arc.vertices.push_back({end + 0.02F * side, {}});
  arc.vertices.push_back({end - 0.02F * side, {}});
  for (std::uint32_t k = 0; k < 24; ++k) {
    arc.indices.insert(arc.indices.end(), {k, k + 1});
  }
  // Line pairs: the shaft from the last arc point to the tip (24, 25), then the two barbs from the
  // tip, (25, 26) and (25, 27).
  arc.indices.insert(arc.indices.end(), {24, 25, 25, 26, 25, 27});
  return arc;
}

MeshData<ColorVertex> makeDroneAxes() {
  return {{{{0.0F, -0.001F, 0.0F}, {1, 0, 0}},
           {{0.5F, -0.001F, 0.0F}, {1, 0, 0}},
           {{0.001F, 0.0F, 0.0F}, {0, 1, 0}},
           {{0.001F, 0.5F, 0.0F}, {0, 1, 0}},
           {{0.0F, 0.0F, 0.0F}, {0, 0, 1}},
           {{0.0F, 0.0F, 0.5F}, {0, 0, 1}}},
          {0, 1, 2, 3, 4, 5}};
}

MeshData<ColorVertex> makeWorldAxes() {
  return {{{{0.0F, 0.001F, 0.0F}, {1, 0, 0}},
           {{50.0F, 0.001F, 0.0F}, {1, 0, 0}},
           {{-0.001F, 0.0F, 0.0F}, {0, 1, 0}},
           {{-0.001F, 50.0F, 0.0F}, {0, 1, 0}},
           {{0.0F, -0.001F, 0.0F}, {0, 0, 1}},
           {{0.0F, -0.001F, 50.0F}, {0, 0, 1}}},
          {0, 1, 2, 3, 4, 5}};
}

MeshData<ColorVertex> makeWaypointPoint() { return {{{{0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F}}}, {0}}; }

MeshData<PositionVertex> makeGrid() {
  MeshData<PositionVertex> grid;
  // c runs from -250 (i = 0) to 250 (i = 100) in 5 m steps; each step adds a line along y at x = c
  // and one along x at y = c, 404 vertices in all.
  for (int i = 0; i <= 100; ++i) {
    const float c = 5.0F * static_cast<float>(i) - 250.0F;
    grid.vertices.push_back({{c, -250.0F, 0.0F}});
    grid.vertices.push_back({{c, 250.0F, 0.0F}});
    grid.vertices.push_back({{-250.0F, c, 0.0F}});
    grid.vertices.push_back({{250.0F, c, 0.0F}});
  }
  // Consecutive vertices already pair up as line ends, so the index list is just 0 to 403.
  for (std::uint32_t i = 0; i < grid.vertices.size(); ++i) {
    grid.indices.push_back(i);
  }
  return grid;
}

MeshData<TexturedVertex> makeFloor() {
  return {{{{-250.0F, -250.0F, 0.0F}, {0.0F, 0.0F}},
           {{250.0F, -250.0F, 0.0F}, {1.0F, 0.0F}},
           {{250.0F, 250.0F, 0.0F}, {1.0F, 1.0F}},
           {{-250.0F, 250.0F, 0.0F}, {0.0F, 1.0F}}},
          {0, 1, 2, 0, 2, 3}};
}

MeshData<TexturedVertex> makeLaunchPad() {
  MeshData<TexturedVertex> pad{{{{-0.5F, -0.5F, 0.0F}, {0.0F, 0.0F}},
                                {{0.5F, -0.5F, 0.0F}, {1.0F, 0.0F}},
                                {{0.5F, 0.5F, 0.0F}, {1.0F, 1.0F}},
                                {{-0.5F, 0.5F, 0.0F}, {0.0F, 1.0F}}},
                               {0, 1, 2, 0, 2, 3}};
  // The slab below the textured top: bottom face and four sides.
  MeshData<TexturedVertex> slab;
  // The slab's top (face 0 of addBox) would duplicate the textured quad above, so only faces 1 to
  // 5 are copied, from vertex 4·face of the temporary mesh.
  addBox(slab, {-0.5F, -0.5F, -0.02F}, {0.5F, 0.5F, 0.0F});
  for (std::size_t face = 1; face < 6; ++face) {
    std::array<TexturedVertex, 4> corners{};
    std::copy_n(slab.vertices.begin() + static_cast<std::ptrdiff_t>(4 * face), 4, corners.begin());
    addQuad(pad, corners);
  }
  // a and b are -0.5 or 0.45, so each 5 cm square foot runs flush with the pad's edges at ±0.5 and
  // hangs 1 cm below the slab, from z = -0.03 to -0.02, with all six faces.
  for (const auto& [a, b] : std::array<std::array<float, 2>, 4>{{{-0.5F, -0.5F}, {0.45F, -0.5F}, {-0.5F, 0.45F},
                                                                  {0.45F, 0.45F}}}) {
    addBox(pad, {a, b, -0.03F}, {a + 0.05F, b + 0.05F, -0.02F});
  }
  return pad;
}

MeshData<ColorVertex> makeSphere() {
  MeshData<ColorVertex> sphere;
  for (int r = 0; r <= 12; ++r) {
    // phi runs from 0 to π over 13 rings, putting the pole y = cos phi at +1 for r = 0 and -1 for
    // r = 12; the 25 theta steps repeat the s = 0 point at s = 24 as a seam.
    const float phi = static_cast<float>(r) * kPi / 12.0F;
    for (int s = 0; s <= 24; ++s) {
      const float theta = 2.0F * kPi * static_cast<float>(s) / 24.0F;
      sphere.vertices.push_back(
          {{std::cos(theta) * std::sin(phi), std::cos(phi), std::sin(theta) * std::sin(phi)}, {0.0F, 1.0F, 1.0F}});
    }
  }
  for (std::uint32_t r = 0; r < 12; ++r) {
    for (std::uint32_t s = 0; s < 24; ++s) {
      // a is vertex s of ring r and a + 25 the same column on the next ring; the last quad (r =
      // 11, s = 23) reaches index 324, the final vertex of the 325.
      const std::uint32_t a = 25 * r + s;
      sphere.indices.insert(sphere.indices.end(), {a, a + 25, a + 1, a + 25, a + 26, a + 1});
    }
  }
  return sphere;
}

MeshData<ColorVertex> makeHeadingArrow() {
  const glm::vec3 red{1.0F, 0.0F, 0.0F};
  MeshData<ColorVertex> arrow;
  // Vertices 0 to 3 are the shaft's back square at x = 0 and 4 to 7 its front at x = 0.7 (10 cm
  // wide), 8 the tip at x = 1 and 9 to 12 the head's base square (24 cm wide) at x = 0.7.
  for (const glm::vec3& p : {glm::vec3{0.0F, -0.05F, -0.05F}, glm::vec3{0.0F, -0.05F, 0.05F},
                             glm::vec3{0.0F, 0.05F, 0.05F}, glm::vec3{0.0F, 0.05F, -0.05F},
                             glm::vec3{0.7F, -0.05F, -0.05F}, glm::vec3{0.7F, -0.05F, 0.05F},
                             glm::vec3{0.7F, 0.05F, 0.05F}, glm::vec3{0.7F, 0.05F, -0.05F},
                             glm::vec3{1.0F, 0.0F, 0.0F}, glm::vec3{0.7F, 0.12F, 0.12F},
                             glm::vec3{0.7F, -0.12F, 0.12F}, glm::vec3{0.7F, -0.12F, -0.12F},
                             glm::vec3{0.7F, 0.12F, -0.12F}}) {
    arrow.vertices.push_back({p, red});
  }
  auto face = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    arrow.indices.insert(arrow.indices.end(), {a, b, c, c, d, a});
  };
  // face splits a quad into (a, b, c) and (c, d, a); these six calls close the shaft box, both
  // ends included.
  face(0, 1, 2, 3);
  face(4, 5, 6, 7);
  face(0, 4, 7, 3);
  face(1, 5, 6, 2);
  face(3, 2, 6, 7);
  face(0, 1, 5, 4);
  // Four triangles fan from the tip over the head's base edges, then face closes the base.
  arrow.indices.insert(arrow.indices.end(), {8, 9, 10, 8, 10, 11, 8, 11, 12, 8, 12, 9});
  face(9, 10, 11, 12);
  return arrow;
}

MeshData<TexturedVertex> makeEventSign() {
  MeshData<TexturedVertex> sign;
  // The same split as addQuad's, but as (v, v+1, v+2) and (v+2, v+3, v).
  auto quad = [&](const std::array<TexturedVertex, 4>& corners) {
    const auto v = static_cast<std::uint32_t>(sign.vertices.size());
    sign.vertices.insert(sign.vertices.end(), corners.begin(), corners.end());
    sign.indices.insert(sign.indices.end(), {v, v + 1, v + 2, v + 2, v + 3, v});
  };
  const glm::vec2 none{0.0F, 0.0F};
  // Everything lies in the plane x = 0: first the leader, a strip 2 cm thick in z from y = 0 to
  // -0.3, then the post, 2 cm wide and 0.5 tall at y = -0.3, then the 1 × 1 panel from z = 0.5 to
  // 1.5.
  quad({TexturedVertex{{0.0F, 0.0F, -0.01F}, none}, TexturedVertex{{0.0F, 0.0F, 0.01F}, none},
        TexturedVertex{{0.0F, -0.3F, 0.01F}, none}, TexturedVertex{{0.0F, -0.3F, -0.01F}, none}});
  quad({TexturedVertex{{0.0F, -0.31F, 0.0F}, none}, TexturedVertex{{0.0F, -0.29F, 0.0F}, none},
        TexturedVertex{{0.0F, -0.29F, 0.5F}, none}, TexturedVertex{{0.0F, -0.31F, 0.5F}, none}});
  // Only the panel carries texture coordinates: u goes from 0 at the post to 1 at the far edge y =
  // -1.3, and v from 0 at the top edge to 1 at the bottom.
  quad({TexturedVertex{{0.0F, -0.3F, 0.5F}, {0.0F, 1.0F}}, TexturedVertex{{0.0F, -1.3F, 0.5F}, {1.0F, 1.0F}},
        TexturedVertex{{0.0F, -1.3F, 1.5F}, {1.0F, 0.0F}}, TexturedVertex{{0.0F, -0.3F, 1.5F}, {0.0F, 0.0F}}});
  return sign;
}

MeshData<ScreenVertex> makeScreenQuad() {
  // Positions and texture coordinates coincide on the unit square, triangles (0, 1, 2) and (2, 3,
  // 0).
  return {{{{0.0F, 0.0F}, {0.0F, 0.0F}}, {{1.0F, 0.0F}, {1.0F, 0.0F}}, {{1.0F, 1.0F}, {1.0F, 1.0F}},
           {{0.0F, 1.0F}, {0.0F, 1.0F}}},
          {0, 1, 2, 2, 3, 0}};
}

std::array<std::int32_t, kWindParticles> windFirsts() {
  std::array<std::int32_t, kWindParticles> firsts{};
  // Slot i starts at 89·i, so the last slot starts at 44411 and ends at 44499, kWindVertices - 1.
  for (int i = 0; i < kWindParticles; ++i) {
    firsts[static_cast<std::size_t>(i)] = kWindSlotVertices * i;
  }
  return firsts;
}

}  // namespace aerovant::gfx
