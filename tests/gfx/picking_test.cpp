/*
 * Tests the picking helpers against SceneCamera's own matrices. toNdc projects a scene point into
 * normalised device coordinates, the inverse of what screenPointToRay does, so each ray can be
 * checked against the pixel it came from. The same three camera setups are reused across tests:
 * centre rays must start at the eye and follow the view, corner and interior pixels must map to
 * their expected NDC, and rayIntersectsSphere must treat the ray as a full line.
 */
#include "gfx/picking.hpp"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "gfx/scene_camera.hpp"

namespace aerovant::gfx {
namespace {

// Where a scene point lands in normalised device coordinates.
glm::vec2 toNdc(const glm::mat4& projection, const glm::mat4& view, const glm::vec3& point) {
  // Clip coordinates; dividing x and y by w below gives the NDC position.
  const glm::vec4 clip = projection * view * glm::vec4(point, 1.0f);
  return {clip.x / clip.w, clip.y / clip.w};
}

struct CameraCase {
  const char* name;
  SceneCamera camera;
};

// Three setups: the default camera; one turned, zoomed and following a point for 50 steps of 1/60
// s; and one switched to free mode and turned.
std::vector<CameraCase> cameras() {
  std::vector<CameraCase> all;
  all.push_back({"start", SceneCamera()});
  SceneCamera turned;
  turned.rotate(400.0f, -150.0f);
  turned.zoom(-5.0f);
  for (int i = 0; i < 50; ++i) turned.follow({3, -7, 4}, 0.0f, false, 1.0f / 60.0f);
  all.push_back({"turned and following", turned});
  SceneCamera free;
  free.toggleMode();
  free.rotate(-800.0f, 300.0f);
  all.push_back({"free", free});
  return all;
}

TEST(Picking, CentreRayRunsAlongTheViewFromTheEye) {
  const int width = 1600;
  const int height = 900;
  for (const auto& [name, camera] : cameras()) {
    SCOPED_TRACE(name);
    const glm::mat4 view = camera.getViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
    // The centre pixel of the viewport, which should map to NDC (0, 0).
    const Ray ray = screenPointToRay(width / 2.0, height / 2.0, width, height, view, projection);
    // In orbit mode the view runs from the position to the target; in free mode it runs along
    // front.
    const glm::vec3 looking = camera.getMode() == CameraMode::Orbit
                                  ? glm::normalize(camera.getTarget() - camera.getPosition())
                                  : camera.getFront();
    EXPECT_NEAR(ray.origin.x, camera.getPosition().x, 1e-4f);
    EXPECT_NEAR(ray.origin.y, camera.getPosition().y, 1e-4f);
    EXPECT_NEAR(ray.origin.z, camera.getPosition().z, 1e-4f);
    EXPECT_NEAR(ray.direction.x, looking.x, 1e-5f);
    EXPECT_NEAR(ray.direction.y, looking.y, 1e-5f);
    EXPECT_NEAR(ray.direction.z, looking.z, 1e-5f);
  }
}

TEST(Picking, RaysGoThroughTheirPixel) {
  struct Pixel {
    double x;
    double y;
    glm::vec2 ndc;
  };
  const int width = 1536;
  const int height = 864;
  // Screen y grows downward: (0,0) is NDC (-1,1); 384/1536 = 0.25 gives x = -0.5, and 648/864 =
  // 0.75 gives y = 1 − 2·0.75 = -0.5.
  const Pixel pixels[] = {
      {0.0, 0.0, {-1.0f, 1.0f}},
      {1536.0, 864.0, {1.0f, -1.0f}},
      {384.0, 648.0, {-0.5f, -0.5f}},
      {1536.0, 0.0, {1.0f, 1.0f}},
  };
  for (const auto& [name, camera] : cameras()) {
    const glm::mat4 view = camera.getViewMatrix();
    const glm::mat4 projection = camera.getProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
    for (const auto& p : pixels) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
      const Ray ray = screenPointToRay(p.x, p.y, width, height, view, projection);
      EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-6f);
      // Checking two distances shows the ray stays on the pixel along its length, not only at one
      // point.
      for (float distance : {1.0f, 30.0f}) {
        const glm::vec2 ndc = toNdc(projection, view, ray.origin + distance * ray.direction);
        EXPECT_NEAR(ndc.x, p.ndc.x, 1e-4f);
        EXPECT_NEAR(ndc.y, p.ndc.y, 1e-4f);
      }
    }
  }
}

TEST(Picking, SphereHitsAlongTheWholeLine) {
  struct Case {
    const char* name;
    glm::vec3 centre;
    float radius;
    bool hit;
  };
  const Ray ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
  // "Behind the eye" hits, so the test is one of the whole line; "touching" sits exactly 1 from
  // the axis, and "off to the side" sits √(3²+4²) = 5 away, beyond 4.9.
  const Case cases[] = {
      {"ahead, through the centre", {5, 0, 0}, 0.1f, true}, {"touching", {5, 1, 0}, 1.0f, true},
      {"just missing", {5, 1, 0}, 0.999f, false},           {"behind the eye", {-2, 0, 0}, 0.5f, true},
      {"behind and aside", {-2, 0.6f, 0}, 0.5f, false},     {"eye inside", {0.2f, 0.2f, 0.2f}, 0.5f, true},
      {"off to the side", {0, 3, 4}, 4.9f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rayIntersectsSphere(ray, c.centre, c.radius), c.hit);
  }
}

TEST(Picking, ClickingOnAProjectedSphereHitsIt) {
  const SceneCamera camera;
  const int width = 1600;
  const int height = 900;
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 projection = camera.getProjectionMatrix(16.0f / 9.0f);
  const glm::vec3 waypoint{1.0f, -0.5f, 0.7f};
  const glm::vec2 ndc = toNdc(projection, view, waypoint);
  // Inverts the NDC mapping of the previous test, flipping y for screen rows.
  const double x = (ndc.x + 1.0) / 2.0 * width;
  const double y = (1.0 - ndc.y) / 2.0 * height;
  EXPECT_TRUE(rayIntersectsSphere(screenPointToRay(x, y, width, height, view, projection), waypoint, 0.1f));
  // Sixty pixels to the right takes the ray clear of a 0.1 radius sphere.
  EXPECT_FALSE(rayIntersectsSphere(screenPointToRay(x + 60.0, y, width, height, view, projection), waypoint, 0.1f));
}

}  // namespace
}  // namespace aerovant::gfx
