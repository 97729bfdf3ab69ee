/*
 * Uploads MeshData into OpenGL buffers and draws it. The GpuMesh constructor creates a vertex
 * array, fills a vertex buffer and, when indexed, an index buffer, then applies the vertex type's
 * attribute layout while that vertex array is bound, so the layout is recorded in it. update
 * refills the same buffers and recomputes count. draw and drawRange bind the vertex array, set
 * point size, line width or polygon mode around the draw call, and put them back afterwards. Every
 * call here needs a current OpenGL context.
 */
#include "gfx/mesh.hpp"

#include <cstddef>

#include <glad/gl.h>

namespace aerovant::gfx {

namespace {

// Describes one float attribute as a byte stride and a byte offset into the bound array buffer;
// OpenGL takes buffer offsets as pointers. An attribute left disabled would read a constant
// instead of the buffer.
void attribute(GLuint location, GLint floats, std::size_t stride, std::size_t offset) {
  glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  glEnableVertexAttribArray(location);
}

}  // namespace

template <>
void applyVertexLayout<PositionVertex>() {
  attribute(0, 3, sizeof(PositionVertex), offsetof(PositionVertex, position));
}
template <>
void applyVertexLayout<ColorVertex>() {
  // ColorVertex is 24 bytes, so color starts at byte 12, right after the three position floats.
  attribute(0, 3, sizeof(ColorVertex), offsetof(ColorVertex, position));
  attribute(1, 3, sizeof(ColorVertex), offsetof(ColorVertex, color));
}
template <>
void applyVertexLayout<TexturedVertex>() {
  attribute(0, 3, sizeof(TexturedVertex), offsetof(TexturedVertex, position));
  attribute(1, 2, sizeof(TexturedVertex), offsetof(TexturedVertex, texCoord));
}
template <>
void applyVertexLayout<ModelVertex>() {
  attribute(0, 3, sizeof(ModelVertex), offsetof(ModelVertex, position));
  attribute(1, 3, sizeof(ModelVertex), offsetof(ModelVertex, normal));
  attribute(2, 2, sizeof(ModelVertex), offsetof(ModelVertex, texCoord));
}
template <>
void applyVertexLayout<AlphaVertex>() {
  attribute(0, 3, sizeof(AlphaVertex), offsetof(AlphaVertex, position));
  attribute(1, 1, sizeof(AlphaVertex), offsetof(AlphaVertex, alpha));
}
template <>
void applyVertexLayout<ScreenVertex>() {
  attribute(0, 2, sizeof(ScreenVertex), offsetof(ScreenVertex, position));
  attribute(1, 2, sizeof(ScreenVertex), offsetof(ScreenVertex, texCoord));
}

template <class V>
GpuMesh<V>::GpuMesh(const MeshData<V>& data, std::uint32_t primitive_, bool dynamic_, bool indexed_)
    : vertexBytes(data.vertices.size() * sizeof(V)), primitive(primitive_), dynamic(dynamic_), indexed(indexed_) {
  const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // The buffer has to be bound to GL_ARRAY_BUFFER before applyVertexLayout runs, because each
  // attribute pointer records the buffer bound at that moment.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), data.vertices.data(), usage);
  if (indexed) {
    glGenBuffers(1, &ebo);
    // Binding the element buffer while the vertex array is bound records it in the vertex array,
    // so a draw needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), usage);
    // count is in indices when indexed and in vertices otherwise; drawRange's first and elements
    // use the same unit.
    count = data.indices.size();
  } else {
    count = data.vertices.size();
  }
  applyVertexLayout<V>();
  // Unbinding keeps later GL_ELEMENT_ARRAY_BUFFER binds from changing this mesh's index buffer.
  glBindVertexArray(0);
}

template <class V>
GpuMesh<V>::~GpuMesh() {
  // Zero names no object; ebo stays zero for a mesh that is not indexed.
  if (vbo != 0) {
    glDeleteBuffers(1, &vbo);
  }
  if (ebo != 0) {
    glDeleteBuffers(1, &ebo);
  }
  if (vao != 0) {
    glDeleteVertexArrays(1, &vao);
  }
}

template <class V>
void GpuMesh<V>::update(const MeshData<V>& data) {
  const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(V)), data.vertices.data(),
               usage);
  if (indexed) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), usage);
    count = data.indices.size();
  } else {
    count = data.vertices.size();
  }
  // A line list needs pairs: 7 vertices give a count of 6, and the unpaired last vertex is
  // dropped.
  if (primitive == kLines) {
    count -= count % 2;
  }
  glBindVertexArray(0);
}

template <class V>
void GpuMesh<V>::draw(float lineWidth, float pointSize, bool wireframe) const {
  drawRange(0, count, lineWidth, pointSize, wireframe);
}

template <class V>
void GpuMesh<V>::drawRange(std::uint64_t first, std::uint64_t elements, float lineWidth, float pointSize,
                           bool wireframe) const {
  // An empty range returns before any GL state is touched.
  if (elements == 0) {
    return;
  }
  const bool points = primitive == kPoints;
  const bool lines = primitive == kLines || primitive == kLineStrip;
  glBindVertexArray(vao);
  if (points) {
    glPointSize(pointSize);
  } else if (lines) {
    glLineWidth(lineWidth);
  }
  if (wireframe) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  }
  if (indexed) {
    // The offset is in bytes into the index buffer: first = 6 starts 24 bytes in.
    glDrawElements(primitive, static_cast<GLsizei>(elements), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
  } else {
    glDrawArrays(primitive, static_cast<GLint>(first), static_cast<GLsizei>(elements));
  }
  // These restore 1.0 and GL_FILL, so a draw that sets none of them still gets those values.
  if (wireframe) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  if (points) {
    glPointSize(1.0F);
  } else if (lines) {
    glLineWidth(1.0F);
  }
  glBindVertexArray(0);
}

// Only these six vertex types are compiled; a GpuMesh of any other type has no definitions to link
// against.
template class GpuMesh<PositionVertex>;
template class GpuMesh<ColorVertex>;
template class GpuMesh<TexturedVertex>;
template class GpuMesh<ModelVertex>;
template class GpuMesh<AlphaVertex>;
template class GpuMesh<ScreenVertex>;

}  // namespace aerovant::gfx
