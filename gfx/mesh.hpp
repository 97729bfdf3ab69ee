#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace aerovant::gfx {

// Vertex types: tightly packed floats; each shader that draws one declares its inputs at the
// locations noted beside the fields.
struct PositionVertex {
  glm::vec3 position{0.0F};  // location 0
};
struct ColorVertex {
  glm::vec3 position{0.0F};  // location 0
  glm::vec3 color{0.0F};     // location 1
};
struct TexturedVertex {
  glm::vec3 position{0.0F};  // location 0
  glm::vec2 texCoord{0.0F};  // location 1
};
struct ModelVertex {
  glm::vec3 position{0.0F};  // location 0
  glm::vec3 normal{0.0F};    // location 1
  glm::vec2 texCoord{0.0F};  // location 2
};
struct AlphaVertex {
  glm::vec3 position{0.0F};  // location 0
  float alpha = 0.0F;        // location 1
};
struct ScreenVertex {
  glm::vec2 position{0.0F};  // location 0
  glm::vec2 texCoord{0.0F};  // location 1
};

static_assert(sizeof(PositionVertex) == 12 && sizeof(ColorVertex) == 24 && sizeof(TexturedVertex) == 20 &&
              sizeof(ModelVertex) == 32 && sizeof(AlphaVertex) == 16 && sizeof(ScreenVertex) == 16);

// Describes and enables the attributes of V on the bound vertex array and array buffer.
template <class V>
void applyVertexLayout();

// CPU-side geometry; indices count from the first vertex.
template <class V>
struct MeshData {
  std::vector<V> vertices;
  std::vector<std::uint32_t> indices;
};

// OpenGL primitives the meshes use.
inline constexpr std::uint32_t kPoints = 0x0000;     // GL_POINTS
inline constexpr std::uint32_t kLines = 0x0001;      // GL_LINES
inline constexpr std::uint32_t kLineStrip = 0x0003;  // GL_LINE_STRIP
inline constexpr std::uint32_t kTriangles = 0x0004;  // GL_TRIANGLES

// A vertex array with its vertex buffer and, when indexed, its index buffer; draws itself.
template <class V>
class GpuMesh {
 public:
  GpuMesh(const MeshData<V>& data, std::uint32_t primitive, bool dynamic, bool indexed);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;

  // Replaces the buffer contents; a line list draws an even number of elements.
  void update(const MeshData<V>& data);
  // Draws every element. Line width applies to lines and line strips, point size to points; both are
  // reset to 1 afterwards, as is the polygon mode after a wireframe draw.
  void draw(float lineWidth, float pointSize, bool wireframe) const;
  // Draws elements [first, first + elements) with the same state rules.
  void drawRange(std::uint64_t first, std::uint64_t elements, float lineWidth, float pointSize,
                 bool wireframe) const;
  // The renderer's usual draws: lines 2 px (or the width given), points 10 px, filled.
  void draw() const { draw(2.0F, 10.0F, false); }
  void draw(float lineWidth) const { draw(lineWidth, 10.0F, false); }

  std::uint32_t vao = 0;
  std::uint32_t vbo = 0;
  std::uint32_t ebo = 0;
  std::uint64_t count = 0;
  std::uint64_t vertexBytes = 0;
  std::uint32_t primitive = kTriangles;
  bool dynamic = false;
  bool indexed = false;
};

extern template class GpuMesh<PositionVertex>;
extern template class GpuMesh<ColorVertex>;
extern template class GpuMesh<TexturedVertex>;
extern template class GpuMesh<ModelVertex>;
extern template class GpuMesh<AlphaVertex>;
extern template class GpuMesh<ScreenVertex>;

}  // namespace aerovant::gfx
