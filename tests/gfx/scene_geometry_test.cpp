/*
 * Checks the mesh builders behind the scene renderer by building each mesh and inspecting its
 * data, with no GL context involved. A table of rows, made by `counted`, pins each builder's
 * vertex and index counts and checks that every index names an existing vertex. Spot checks on
 * bounding boxes and chosen vertices pin where each shape sits, its size, colour and texture
 * coordinates. The last test pins how the wind particle buffer is split into equal slots.
 */
#include "gfx/scene_geometry.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace aerovant::gfx {
namespace {

// One table row; the two closures erase the vertex type so meshes of different vertex types can
// share one vector.
struct Counts {
  std::string name;
  std::size_t vertices;
  std::size_t indices;
  std::function<std::pair<std::size_t, std::size_t>()> make;
  std::function<bool()> indicesInRange;
};

// Each closure captures the builder's function pointer and calls it itself, so every row builds
// its mesh twice, once per closure.
template <class V>
Counts counted(std::string name, std::size_t vertices, std::size_t indices, MeshData<V> (*make)()) {
  return {std::move(name), vertices, indices,
          [make] {
            const auto mesh = make();
            return std::make_pair(mesh.vertices.size(), mesh.indices.size());
          },
          [make] {
            const auto mesh = make();
            // std::all_of gives true for an empty index list, so a mesh without indices passes
            // this check.
            return std::all_of(mesh.indices.begin(), mesh.indices.end(),
                               [&](std::uint32_t i) { return i < mesh.vertices.size(); });
          }};
}

TEST(SceneGeometry, VertexAndIndexCounts) {
  // The launch pad's expected vertex count is the sum 4 + 20 + 96 = 120.
  const std::vector<Counts> table{
      counted("thrust cone", 26, 72, makeThrustCone),  counted("torque arc", 28, 54, makeTorqueArc),
      counted("sphere", 325, 1728, makeSphere),        counted("heading arrow", 13, 54, makeHeadingArrow),
      counted("grid", 404, 404, makeGrid),             counted("drone axes", 6, 6, makeDroneAxes),
      counted("world axes", 6, 6, makeWorldAxes),      counted("waypoint point", 1, 1, makeWaypointPoint),
      counted("floor", 4, 6, makeFloor),               counted("launch pad", 4 + 5 * 4 + 4 * 24, 180, makeLaunchPad),
      counted("event sign", 12, 18, makeEventSign),    counted("screen quad", 4, 6, makeScreenQuad),
  };
  for (const Counts& row : table) {
    // All rows run in one loop, so the trace is what tells which mesh failed.
    SCOPED_TRACE(row.name);
    const auto [vertices, indices] = row.make();
    EXPECT_EQ(vertices, row.vertices);
    EXPECT_EQ(indices, row.indices);
    EXPECT_TRUE(row.indicesInRange());
  }
}

// Returns the per-axis minimum and maximum vertex positions; these are the sentinels themselves
// when the mesh is empty.
template <class V>
std::pair<glm::vec3, glm::vec3> bounds(const MeshData<V>& mesh) {
  // The ±1e9 starting values let the first vertex set both corners, assuming positions stay well
  // inside that range.
  glm::vec3 low(1e9F);
  glm::vec3 high(-1e9F);
  for (const V& v : mesh.vertices) {
    low = glm::min(low, v.position);
    high = glm::max(high, v.position);
  }
  return {low, high};
}

TEST(SceneGeometry, ShapesSitWhereTheRendererPlacesThem) {
  // Positions match when their Euclidean distance is under 1e-5.
  const auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5F; };

  // Grid: outermost lines at ±250 m, on the ground, 5 m apart.
  const auto grid = makeGrid();
  const auto [gridLow, gridHigh] = bounds(grid);
  EXPECT_TRUE(near(gridLow, {-250, -250, 0}));
  EXPECT_TRUE(near(gridHigh, {250, 250, 0}));
  // Vertex 4 sits 5 m in from the (-250, -250) corner along x, which pins both the 5 m spacing and
  // the order the line ends are laid out in.
  EXPECT_TRUE(near(grid.vertices[4].position, {-245, -250, 0}));

  // Cone: apex at the origin, 12 rim points at radius 0.05 at z = 0.5, black.
  const auto cone = makeThrustCone();
  EXPECT_TRUE(near(cone.vertices[0].position, {0, 0, 0}));
  EXPECT_TRUE(near(cone.vertices[1].position, {0, 0, 0.5F}));
  // Vertices from index 2 on are rim points and must all share the radius, height and black
  // colour.
  for (std::size_t i = 2; i < cone.vertices.size(); ++i) {
    EXPECT_NEAR(glm::length(glm::vec2(cone.vertices[i].position)), 0.05F, 1e-6F);
    EXPECT_EQ(cone.vertices[i].position.z, 0.5F);
    EXPECT_EQ(cone.vertices[i].color, glm::vec3(0.0F));
  }

  // Torque arc: a quarter circle about x at x = 0.5, ending in a head pointing along -y.
  const auto arc = makeTorqueArc();
  // Indices 0 to 24 are the 25 arc points; 25 to 27 are the head.
  for (std::size_t k = 0; k <= 24; ++k) {
    EXPECT_EQ(arc.vertices[k].position.x, 0.5F);
    EXPECT_NEAR(glm::length(glm::vec2(arc.vertices[k].position.y, arc.vertices[k].position.z)), 0.05F, 1e-6F);
  }
  EXPECT_TRUE(near(arc.vertices[0].position, {0.5F, 0.05F, 0.0F}));
  EXPECT_TRUE(near(arc.vertices[24].position, {0.5F, 0.0F, 0.05F}));
  EXPECT_TRUE(near(arc.vertices[25].position, {0.5F, -0.05F, 0.05F}));
  EXPECT_TRUE(near(arc.vertices[26].position, {0.5F, 0.0F, 0.07F}));
  EXPECT_TRUE(near(arc.vertices[27].position, {0.5F, 0.0F, 0.03F}));

  // Sphere: unit radius, poles on y.
  const auto sphere = makeSphere();
  for (const auto& v : sphere.vertices) {
    // ASSERT stops at the first vertex that is off the unit radius instead of reporting hundreds
    // of failures.
    ASSERT_NEAR(glm::length(v.position), 1.0F, 1e-5F);
  }
  EXPECT_TRUE(near(sphere.vertices.front().position, {0, 1, 0}));
  EXPECT_TRUE(near(sphere.vertices.back().position, {0, -1, 0}));

  // Arrow: one unit along +x with its tip at (1, 0, 0), red.
  const auto arrow = makeHeadingArrow();
  const auto [arrowLow, arrowHigh] = bounds(arrow);
  EXPECT_TRUE(near(arrowLow, {0, -0.12F, -0.12F}));
  EXPECT_TRUE(near(arrowHigh, {1, 0.12F, 0.12F}));
  EXPECT_TRUE(near(arrow.vertices[8].position, {1, 0, 0}));
  EXPECT_EQ(arrow.vertices[8].color, glm::vec3(1, 0, 0));

  // Launch pad: 1 m square with its top face at z = 0, 2 cm slab and 1 cm feet below.
  const auto pad = makeLaunchPad();
  const auto [padLow, padHigh] = bounds(pad);
  EXPECT_TRUE(near(padLow, {-0.5F, -0.5F, -0.03F}));
  EXPECT_TRUE(near(padHigh, {0.5F, 0.5F, 0.0F}));
  // Only the first four pad vertices carry texture coordinates; every later vertex must be (0, 0).
  EXPECT_EQ(pad.vertices[2].texCoord, glm::vec2(1, 1));
  EXPECT_TRUE(std::all_of(pad.vertices.begin() + 4, pad.vertices.end(),
                          [](const TexturedVertex& v) { return v.texCoord == glm::vec2(0, 0); }));

  // Event sign: the panel spans 1 m from y = -0.3 to -1.3 and z = 0.5 to 1.5, the label's top row at the top.
  const auto sign = makeEventSign();
  EXPECT_TRUE(near(sign.vertices[11].position, {0, -0.3F, 1.5F}));
  EXPECT_EQ(sign.vertices[11].texCoord, glm::vec2(0, 0));
  EXPECT_TRUE(near(sign.vertices[9].position, {0, -1.3F, 0.5F}));
  EXPECT_EQ(sign.vertices[9].texCoord, glm::vec2(1, 1));
}

TEST(SceneGeometry, WindBufferLayout) {
  // 44500 = 500 × 89; slot 499 starts at 499 × 89 = 44411, and adding one slot's vertices reaches
  // the total exactly, so the slots are packed back to back with no gap or overlap.
  EXPECT_EQ(kWindVertices, 44500);
  const auto firsts = windFirsts();
  EXPECT_EQ(firsts[0], 0);
  EXPECT_EQ(firsts[1], 89);
  EXPECT_EQ(firsts[499], 44411);
  EXPECT_EQ(firsts[499] + kWindSlotVertices, kWindVertices);
}

}  // namespace
}  // namespace aerovant::gfx
