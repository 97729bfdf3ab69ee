/*
 * Tests GpuMesh against a live OpenGL 3.3 context from GlTest: the attribute layout each vertex
 * type declares, the element count after construction and after update, and that draw and
 * destruction leave GL state and object names as they found them. Each test builds meshes from
 * MeshData vectors and then queries GL directly, so the assertions rest on what the driver reports
 * rather than on GpuMesh's own fields alone.
 */
#include "gfx/mesh.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "gfx/gl_test_context.hpp"

namespace aerovant::gfx {
namespace {

using testing::GlTest;

// One expected attribute: its location, its number of floats and its byte offset within the
// vertex.
struct Attribute {
  GLuint location;
  GLint floats;
  std::size_t offset;
};

template <class V>
void expectLayout(const std::vector<Attribute>& attributes) {
  MeshData<V> data;
  data.vertices.resize(3);
  // Three default vertices are enough, since only the layout recorded in the VAO is queried.
  GpuMesh<V> mesh(data, kTriangles, false, false);
  EXPECT_EQ(mesh.vertexBytes, 3 * sizeof(V));
  glBindVertexArray(mesh.vao);
  // Locations 0 to 3 are checked; any location not listed must be disabled, so stray attributes
  // fail.
  for (GLuint location = 0; location < 4; ++location) {
    GLint enabled = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    const auto described = std::find_if(attributes.begin(), attributes.end(),
                                        [&](const Attribute& a) { return a.location == location; });
    if (described == attributes.end()) {
      EXPECT_EQ(enabled, GL_FALSE) << "location " << location;
      continue;
    }
    EXPECT_EQ(enabled, GL_TRUE) << "location " << location;
    GLint size = 0;
    GLint type = 0;
    GLint normalized = 0;
    GLint stride = 0;
    void* offset = nullptr;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(size, described->floats) << "location " << location;
    EXPECT_EQ(type, GL_FLOAT);
    EXPECT_EQ(normalized, GL_FALSE);
    EXPECT_EQ(stride, static_cast<GLint>(sizeof(V)));
    // GL reports the offset as a pointer value; it is read back as a byte count.
    EXPECT_EQ(reinterpret_cast<std::size_t>(offset), described->offset) << "location " << location;
  }
  glBindVertexArray(0);
}

TEST_F(GlTest, VertexTypesDescribeTheirAttributes) {
  expectLayout<PositionVertex>({{0, 3, 0}});
  expectLayout<ColorVertex>({{0, 3, 0}, {1, 3, 12}});
  expectLayout<TexturedVertex>({{0, 3, 0}, {1, 2, 12}});
  // Offsets follow 4-byte floats: three floats end at 12, three more at 24.
  expectLayout<ModelVertex>({{0, 3, 0}, {1, 3, 12}, {2, 2, 24}});
  expectLayout<AlphaVertex>({{0, 3, 0}, {1, 1, 12}});
  expectLayout<ScreenVertex>({{0, 2, 0}, {1, 2, 8}});
}

// Element counts after construction and after an update: a line list never ends on half a segment.
TEST_F(GlTest, ElementCountsFollowIndicesOrVertices) {
  struct Case {
    std::uint32_t primitive;
    bool indexed;
    std::size_t vertices;
    std::size_t indices;
    std::uint64_t constructed;
    std::uint64_t updated;  // after an update with the same counts
  };
  // Lines with 7 elements count 7 when built but 6 after update, while 8 stays 8; triangles with 7
  // indices keep 7, so only the line update trims an odd element.
  const std::vector<Case> cases{
      {kLines, true, 7, 7, 7, 6},      {kLines, false, 7, 0, 7, 6},     {kLines, true, 8, 8, 8, 8},
      {kTriangles, true, 4, 7, 7, 7},  {kTriangles, false, 5, 0, 5, 5}, {kPoints, true, 3, 3, 3, 3},
      {kLineStrip, false, 7, 0, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "primitive " << c.primitive << " indexed " << c.indexed << " vertices "
                                      << c.vertices);
    MeshData<PositionVertex> data;
    data.vertices.resize(c.vertices);
    for (std::size_t i = 0; i < c.indices; ++i) {
      // Indices wrap over the vertices: 4 vertices and 7 indices give 0,1,2,3,0,1,2.
      data.indices.push_back(static_cast<std::uint32_t>(i % c.vertices));
    }
    GpuMesh<PositionVertex> mesh(data, c.primitive, true, c.indexed);
    EXPECT_EQ(mesh.count, c.constructed);
    EXPECT_EQ(mesh.indexed, c.indexed);
    // An element buffer exists exactly when the mesh is indexed.
    EXPECT_EQ(mesh.ebo != 0, c.indexed);
    mesh.update(data);
    EXPECT_EQ(mesh.count, c.updated);
    EXPECT_EQ(mesh.vertexBytes, c.vertices * sizeof(PositionVertex));
  }
}

TEST_F(GlTest, EmptyMeshDrawsNothingAndChangesNoState) {
  // No vertices and no indices, so count is 0 and draw has nothing to issue.
  GpuMesh<ColorVertex> mesh(MeshData<ColorVertex>{}, kLines, false, true);
  EXPECT_EQ(mesh.count, 0U);
  GLuint other = 0;
  glGenVertexArrays(1, &other);
  glBindVertexArray(other);
  glLineWidth(3.0F);
  mesh.draw(5.0F, 10.0F, true);
  GLint bound = 0;
  float width = 0.0F;
  GLint polygon[2] = {};
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetIntegerv(GL_POLYGON_MODE, polygon);
  // The other VAO stays bound and width 3 stays set, so an empty draw returns before touching any
  // state.
  EXPECT_EQ(static_cast<GLuint>(bound), other);
  EXPECT_EQ(width, 3.0F);
  EXPECT_EQ(polygon[0], GL_FILL);
  glBindVertexArray(0);
  glLineWidth(1.0F);
  glDeleteVertexArrays(1, &other);
}

TEST_F(GlTest, DrawPutsWidthSizeAndPolygonModeBack) {
  MeshData<PositionVertex> data;
  data.vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  data.indices = {0, 1, 2};
  // A fresh mesh per primitive; wireframe is requested only for triangles, where polygon mode
  // matters.
  for (const std::uint32_t primitive : {kPoints, kLines, kLineStrip, kTriangles}) {
    SCOPED_TRACE(primitive);
    GpuMesh<PositionVertex> mesh(data, primitive, false, true);
    mesh.draw(4.0F, 6.0F, primitive == kTriangles);
    float width = 0.0F;
    float size = 0.0F;
    GLint polygon[2] = {};
    GLint bound = -1;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetIntegerv(GL_POLYGON_MODE, polygon);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    // Whatever width, size and mode were passed, draw leaves 1, 1, fill and no bound VAO.
    EXPECT_EQ(width, 1.0F);
    EXPECT_EQ(size, 1.0F);
    EXPECT_EQ(polygon[0], GL_FILL);
    EXPECT_EQ(bound, 0);
  }
}

TEST_F(GlTest, DestroyedMeshReleasesItsObjects) {
  MeshData<PositionVertex> data;
  data.vertices.resize(2);
  data.indices = {0, 1};
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  {
    GpuMesh<PositionVertex> mesh(data, kLines, false, true);
    vao = mesh.vao;
    vbo = mesh.vbo;
    ebo = mesh.ebo;
    EXPECT_EQ(glIsVertexArray(vao), GL_TRUE);
    EXPECT_EQ(glIsBuffer(vbo), GL_TRUE);
    EXPECT_EQ(glIsBuffer(ebo), GL_TRUE);
  }
  // Once the mesh is out of scope, its three names no longer refer to GL objects.
  EXPECT_EQ(glIsVertexArray(vao), GL_FALSE);
  EXPECT_EQ(glIsBuffer(vbo), GL_FALSE);
  EXPECT_EQ(glIsBuffer(ebo), GL_FALSE);
}

}  // namespace
}  // namespace aerovant::gfx
