#pragma once

// The camera sensor's picture in the window: an off-screen framebuffer the scene renderer draws the
// camera's view into, read back as the published image and shown as a small overlay.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "sim/camera.hpp"

namespace aerovant::gfx {

class DroneRenderer;

// How much of the GUI thread the sensor may take. After a picture that took `costS` to draw, the
// next one waits until costS / share has passed since that one began, so a slow (software) driver
// lowers the sensor's frame rate instead of the window's.
struct CaptureBudget {
  double share = 0.25;
};

// True when a picture may be drawn `sinceLastStartS` after the last one began, which took `lastCostS`.
// The first picture (no last one) is always due.
bool captureDue(std::optional<double> sinceLastStartS, double lastCostS, const CaptureBudget& budget);

class CameraSensorSurface final : public sim::CameraSurface {
 public:
  using RendererSource = std::function<DroneRenderer*()>;
  using FramebufferSize = std::function<std::pair<int, int>()>;

  // Needs the OpenGL context current. The renderer is looked up at each picture (the window builds
  // it after the session); the window's framebuffer size is the viewport put back after drawing.
  CameraSensorSurface(RendererSource renderer, FramebufferSize framebufferSize, CaptureBudget budget = {});
  ~CameraSensorSurface() override;
  CameraSensorSurface(const CameraSensorSurface&) = delete;
  CameraSensorSurface& operator=(const CameraSensorSurface&) = delete;

  bool ready() const override;
  void render(const sim::Mat4f& view, const sim::Mat4f& projection, const std::array<float, 3>& eye,
              std::vector<std::uint8_t>& pixels) override;
  void drawOverlay() override;
  std::uint32_t texture() const override { return texture_; }

  std::uint32_t framebuffer() const noexcept { return framebuffer_; }
  // Pictures drawn so far.
  std::uint64_t pictures() const noexcept { return pictures_; }

 private:
  using Clock = std::chrono::steady_clock;

  RendererSource renderer_;
  FramebufferSize framebufferSize_;
  CaptureBudget budget_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  std::uint64_t pictures_ = 0;
  Clock::time_point lastStart_{};
  double lastCostS_ = 0.0;
};

}  // namespace aerovant::gfx
