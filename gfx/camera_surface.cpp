/*
 * Draws the camera sensor's view into an off-screen framebuffer, copies it into the published
 * pixel buffer and shows the same texture as a small overlay in the window. The constructor
 * creates the framebuffer and its colour texture. ready() decides from the last picture's start
 * time and cost whether render() may run now, and render() records both for the next decision.
 * Every call needs the OpenGL context current.
 */
#include "gfx/camera_surface.hpp"

#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "gfx/drone_renderer.hpp"

namespace aerovant::gfx {

namespace {
// Where the overlay sits in normalized device coordinates (lower-left corner): the left edge, from
// 0.69 to 0.89 of the height down, below the sensor status window (0.32 to 0.68) that would
// otherwise cover it, and above the coordinates line along the bottom.
constexpr glm::vec2 kOverlayPosition{-1.0F, -0.78F};
constexpr glm::vec2 kOverlaySize{0.4F, 0.4F};
}  // namespace

// The wait grows with the last cost: with share 0.25 and a picture that took 0.01 s, the next one
// is due once 0.04 s have passed since that one began.
bool captureDue(std::optional<double> sinceLastStartS, double lastCostS, const CaptureBudget& budget) {
  if (!sinceLastStartS) {
    return true;
  }
  return *sinceLastStartS * budget.share >= lastCostS;
}

CameraSensorSurface::CameraSensorSurface(RendererSource renderer, FramebufferSize framebufferSize,
                                         CaptureBudget budget)
    : renderer_(std::move(renderer)), framebufferSize_(std::move(framebufferSize)), budget_(budget) {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, sim::kCameraImageWidth, sim::kCameraImageHeight, 0, GL_RGB,
               GL_UNSIGNED_BYTE, nullptr);
  // Linear filters without mipmaps, because the default minifying filter would need mipmap levels
  // that this texture never gets.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    spdlog::error("[Camera] Camera framebuffer not complete!");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

CameraSensorSurface::~CameraSensorSurface() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

bool CameraSensorSurface::ready() const {
  if (pictures_ == 0) {
    return captureDue(std::nullopt, 0.0, budget_);
  }
  // lastStart_ means nothing before the first picture, so the first picture takes the branch above
  // instead.
  const std::chrono::duration<double> since = Clock::now() - lastStart_;
  return captureDue(since.count(), lastCostS_, budget_);
}

void CameraSensorSurface::render(const sim::Mat4f& view, const sim::Mat4f& projection,
                                 const std::array<float, 3>& eye, std::vector<std::uint8_t>& pixels) {
  const Clock::time_point start = Clock::now();
  pixels.resize(sim::kCameraImageBytes);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, sim::kCameraImageWidth, sim::kCameraImageHeight);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a renderer, the cleared picture is still read back and counted.
  if (DroneRenderer* renderer = renderer_ ? renderer_() : nullptr) {
    renderer->renderForCamera(glm::make_mat4(view.data()), glm::make_mat4(projection.data()),
                              glm::vec3(eye[0], eye[1], eye[2]));
  }
  // Rows of 640 × 3 bytes need no padding at any pack alignment up to 8.
  glReadPixels(0, 0, sim::kCameraImageWidth, sim::kCameraImageHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const auto [width, height] = framebufferSize_();
  // Puts back the window's viewport, which drawing at the camera's size replaced.
  glViewport(0, 0, width, height);
  lastStart_ = start;
  // The cost covers the clear, the drawing and the readback, and the readback waits for the
  // drawing to finish.
  lastCostS_ = std::chrono::duration<double>(Clock::now() - start).count();
  ++pictures_;
}

void CameraSensorSurface::drawOverlay() {
  // Until the first picture the texture holds nothing worth showing.
  DroneRenderer* renderer = renderer_ ? renderer_() : nullptr;
  if (pictures_ == 0 || renderer == nullptr) {
    return;
  }
  renderer->drawCameraOverlay(texture_, kOverlayPosition, kOverlaySize);
}

}  // namespace aerovant::gfx
