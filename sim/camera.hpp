#pragma once

// The drone's forward camera. The simulation thread asks for a picture at the camera's rate of
// simulated time; the GUI thread, which owns the OpenGL context, takes it at its next frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "core/tick_gate.hpp"
#include "msg/drone_state.hpp"
#include "msg/mono_camera_frame.hpp"
#include "sim/camera_pose.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

inline constexpr int kCameraImageWidth = 640;
inline constexpr int kCameraImageHeight = 480;
inline constexpr std::size_t kCameraImageBytes = std::size_t{kCameraImageWidth} * kCameraImageHeight * 3;

// What the camera's picture is drawn on: an off-screen image of kCameraImageWidth ×
// kCameraImageHeight that the scene renderer fills, on the GUI thread with the window's OpenGL
// context current. The window supplies one; a camera without a window has none.
class CameraSurface {
 public:
  virtual ~CameraSurface() = default;
  // Draws the scene seen with this view and projection from `eye` (scene frame) and reads the
  // picture back into `pixels`: RGB, 8 bits a channel, rows bottom-up, no padding.
  virtual void render(const Mat4f& view, const Mat4f& projection, const std::array<float, 3>& eye,
                      std::vector<std::uint8_t>& pixels) = 0;
  // Draws the last picture as a small overlay at the left edge of the window.
  virtual void drawOverlay() = 0;
  // The picture's texture, as the GUI shows it.
  virtual std::uint32_t texture() const = 0;
  // False while the surface would rather not draw now; the request then stays pending and is
  // taken at a later frame with the latest stamp and drone state.
  virtual bool ready() const { return true; }
};

class Camera : public Node {
 public:
  // Reads its rate from the configuration's battery rate. Construct and destroy on the GUI thread.
  explicit Camera(Context& context, std::unique_ptr<CameraSurface> surface = nullptr);
  ~Camera() override;

  // Acquire read of the request flag.
  bool isCapturePending() const noexcept;
  // GUI thread: takes the pending request and, with a surface, draws and publishes the picture.
  // A surface that is not ready leaves the request pending.
  void captureFrame();
  // GUI thread, inside the scene drawing; nothing without a surface.
  void drawOverlay();
  // The picture's texture as a one-element list; empty without a surface.
  std::span<const std::uint32_t> views() const noexcept;

  std::int32_t capturePeriodUs() const noexcept { return gate_.periodUs(); }
  // The pose the camera would be captured from now (copied under the state mutex).
  CameraPose currentPose() const;

 private:
  bool capturePeriodElapsed(std::int64_t simTimeUs);
  void onSimTime(std::int64_t simTimeUs);
  void onDroneState(const msg::DroneState& state);

  Subscriber<long long> simTimeSubscriber_;
  Subscriber<msg::DroneState> droneStateSubscriber_;
  Publisher<msg::MonoCameraFrame> framePublisher_;
  std::unique_ptr<CameraSurface> surface_;
  std::uint32_t texture_ = 0;
  CameraMount mount_;
  CameraLens lens_;

  mutable std::mutex stateMutex_;
  msg::DroneState latestState_;

  // Claimed in the filter on the publishing thread: the last request time.
  TickGate gate_;
  std::atomic<bool> capturePending_{false};
  std::atomic<std::int64_t> captureStampUs_;
};

}  // namespace aerovant::sim
