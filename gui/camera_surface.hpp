#pragma once

// The camera sensor's picture on the window's OpenGL context: an off-screen framebuffer the scene
// renderer draws the camera's view into, read back for the published frame, and shown as a small
// overlay at the left edge of the scene.

#include <cstdint>
#include <vector>

#include "sim/camera.hpp"

namespace aerovant::gui {

struct GUIContext;

class SceneCameraSurface : public sim::CameraSurface {
 public:
  // Creates the framebuffer with its colour texture; GUI thread, with the window's context current.
  explicit SceneCameraSurface(const GUIContext& gui);
  ~SceneCameraSurface() override;
  SceneCameraSurface(const SceneCameraSurface&) = delete;
  SceneCameraSurface& operator=(const SceneCameraSurface&) = delete;

  // Draws with the GUI context's renderer (nothing to draw before there is one) and puts the
  // window's viewport back afterwards.
  void render(const sim::Mat4f& view, const sim::Mat4f& projection, const std::array<float, 3>& eye,
              std::vector<std::uint8_t>& pixels) override;
  void drawOverlay() override;
  std::uint32_t texture() const override { return texture_; }

 private:
  const GUIContext* gui_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
};

}  // namespace aerovant::gui
