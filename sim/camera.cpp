/*
 * Splits a picture into a request and a render. The clock's thread, at the rate its gate admits,
 * records the simulated stamp and raises an atomic flag. Drone-state updates are copied under a
 * mutex. The GUI thread, which owns the surface, later takes the flag, renders from the latest
 * pose and publishes the frame with the request's stamp. Frames are made only when a surface was
 * supplied.
 */
#include "sim/camera.hpp"

#include "config/context.hpp"
#include "core/units.hpp"

namespace aerovant::sim {

Camera::Camera(Context& context, std::unique_ptr<CameraSurface> surface)
    : Node(context, NodeType::Camera),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      droneStateSubscriber_(context, this, TopicKey::DroneState),
      framePublisher_(context, this, TopicKey::MonoCameraFrame),
      surface_(std::move(surface)),
      texture_(surface_ ? surface_->texture() : 0),
      gate_(context.config.rate().battery),
      captureStampUs_(kNeverUs) {
  // The request runs on the clock's thread, so that a picture is asked for at its simulated time.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { onSimTime(m.get()); },
                               [this](const Message<long long>& m) { return capturePeriodElapsed(m.get()); }, true);
  droneStateSubscriber_.subscribe([this](const Message<msg::DroneState>& m) { onDroneState(m.get()); }, {}, false);
}

Camera::~Camera() {
  droneStateSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

bool Camera::capturePeriodElapsed(std::int64_t simTimeUs) { return gate_.tryClaim(simTimeUs); }

void Camera::onSimTime(std::int64_t simTimeUs) {
  captureStampUs_.store(simTimeUs, std::memory_order_relaxed);
  // The stamp is stored before the flag, and the flag's release pairs with the acquire in
  // captureFrame, so a reader that sees the flag also sees this stamp.
  capturePending_.store(true, std::memory_order_release);
}

void Camera::onDroneState(const msg::DroneState& state) {
  const std::lock_guard lock(stateMutex_);
  latestState_ = state;
}

bool Camera::isCapturePending() const noexcept { return capturePending_.load(std::memory_order_acquire); }

CameraPose Camera::currentPose() const {
  Eigen::Vector3d position;
  Eigen::Quaterniond orientation;
  {
    const std::lock_guard lock(stateMutex_);
    position = latestState_.position;
    orientation = latestState_.orientation;
  }
  return cameraPose(position, orientation, mount_);
}

void Camera::captureFrame() {
  if (surface_ && !surface_->ready()) {
    return;
  }
  // Acquire: the stamp of the request is read after its flag.
  capturePending_.exchange(false, std::memory_order_acquire);
  // Without a surface the flag has already been cleared above, though nothing is drawn.
  if (!surface_) {
    return;
  }
  const std::int64_t stampUs = captureStampUs_.load(std::memory_order_relaxed);
  // The pose is taken now, at render time, so it follows the latest drone state rather than the
  // state at the request's stamp.
  const CameraPose pose = currentPose();

  msg::MonoCameraFrame frame;
  // 640 × 480 × 3 = 921600 bytes, the size the surface fills.
  frame.pixels.resize(kCameraImageBytes);
  surface_->render(cameraViewMatrix(pose), cameraProjectionMatrix(lens_), pose.position, frame.pixels);
  frame.position = pose.position;
  frame.orientation = pose.orientation;
  frame.stamp = stampUs;
  framePublisher_.publish(Message<msg::MonoCameraFrame>(std::move(frame)));
}

void Camera::drawOverlay() {
  if (surface_) {
    surface_->drawOverlay();
  }
}

std::span<const std::uint32_t> Camera::views() const noexcept {
  if (!surface_) {
    return {};
  }
  // The span points at the member, so it is valid only while this camera lives.
  return {&texture_, 1};
}

}  // namespace aerovant::sim
