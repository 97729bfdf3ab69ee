/*
 * Renders the scene from the camera sensor's pose into an off-screen colour texture the size of
 * the camera image, and copies the pixels back for the sensor; the same texture is then drawn over
 * the scene as an overlay. render depends on the GUI context's renderer, which exists only after
 * set-up. It puts the window's viewport back afterwards, so the main scene pass that follows draws
 * at full size.
 */
#include "gui/camera_surface.hpp"

// clang-format off
#include <glad/gl.h>
// clang-format on
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

#include "gfx/drone_renderer.hpp"
#include "gfx/window.hpp"
#include "gui/gui_context.hpp"

namespace aerovant::gui {

namespace {

// glm::make_mat4 reads the 16 floats in column-major order, so m's storage must already be
// column-major.
glm::mat4 toGlmMatrix(const sim::Mat4f& m) { return glm::make_mat4(m.data()); }

}  // namespace

SceneCameraSurface::SceneCameraSurface(const GUIContext& gui) : gui_(&gui) {
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // A null data pointer allocates the texture without contents; each render overwrites it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, sim::kCameraImageWidth, sim::kCameraImageHeight, 0, GL_RGB,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    spdlog::error("[Camera] Camera framebuffer not complete!");
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

SceneCameraSurface::~SceneCameraSurface() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

void SceneCameraSurface::render(const sim::Mat4f& view, const sim::Mat4f& projection,
                                const std::array<float, 3>& eye, std::vector<std::uint8_t>& pixels) {
  // Before set-up creates the renderer, nothing is drawn and pixels are left as they are.
  if (gui_->renderer == nullptr) {
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, sim::kCameraImageWidth, sim::kCameraImageHeight);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gui_->renderer->renderForCamera(toGlmMatrix(view), toGlmMatrix(projection), glm::vec3(eye[0], eye[1], eye[2]));
  // Resizing to the same size keeps the buffer, so after the first frame no allocation happens.
  pixels.resize(sim::kCameraImageBytes);
  // Rows of 640 RGB bytes are a multiple of 4: the default pack alignment reads them tightly.
  glReadPixels(0, 0, sim::kCameraImageWidth, sim::kCameraImageHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (gui_->window != nullptr) {
    const auto [width, height] = gui_->window->getFramebufferSize();
    glViewport(0, 0, width, height);
  }
}

void SceneCameraSurface::drawOverlay() {
  if (gui_->renderer != nullptr) {
    gui_->renderer->drawCameraOverlay(texture_, glm::vec2(-1.0f, -0.2f), glm::vec2(0.4f, 0.4f));
  }
}

}  // namespace aerovant::gui
