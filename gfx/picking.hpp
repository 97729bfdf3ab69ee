#pragma once

#include <glm/glm.hpp>

namespace aerovant::gfx {

// A ray in scene coordinates (east-north-up metres); direction of unit length.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// The ray from the eye through a point of the framebuffer (pixels, y downwards).
Ray screenPointToRay(double x, double y, int width, int height, const glm::mat4& view, const glm::mat4& projection);

// Whether the ray's whole line passes within `radius` of the centre: a sphere behind the eye also
// counts, and a touching line hits.
bool rayIntersectsSphere(const Ray& ray, const glm::vec3& centre, float radius);

}  // namespace aerovant::gfx
