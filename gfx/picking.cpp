/*
 * Turns a framebuffer pixel into a scene ray by undoing the projection and the view, then tests
 * the ray's line against a sphere.
 */
#include "gfx/picking.hpp"

namespace aerovant::gfx {

Ray screenPointToRay(double x, double y, int width, int height, const glm::mat4& view, const glm::mat4& projection) {
  // x = 0 maps to -1 and x = width to 1; y is flipped, so the top row maps to 1.
  const float ndcX = 2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f;
  const float ndcY = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(height);
  const glm::vec4 nearPoint = glm::inverse(projection) * glm::vec4(ndcX, ndcY, -1.0f, 1.0f);
  // w = 0 makes this a direction, so the inverse view rotates it without translating it.
  const glm::vec4 eyeDirection(nearPoint.x, nearPoint.y, -1.0f, 0.0f);
  const glm::mat4 viewInverse = glm::inverse(view);
  const glm::vec4 worldDirection = viewInverse * eyeDirection;
  Ray ray;
  ray.direction = glm::normalize(glm::vec3(worldDirection));
  ray.origin = glm::vec3(viewInverse * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
  return ray;
}

bool rayIntersectsSphere(const Ray& ray, const glm::vec3& centre, float radius) {
  const glm::vec3 oc = ray.origin - centre;
  const float b = 2.0f * glm::dot(ray.direction, oc);
  const float c = glm::dot(oc, oc) - radius * radius;
  // This is the discriminant of the quadratic; its leading coefficient is 1 because the direction
  // has unit length.
  return b * b - 4.0f * c >= 0.0f;
}

}  // namespace aerovant::gfx
