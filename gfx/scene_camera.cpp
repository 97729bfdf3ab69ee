#include "gfx/scene_camera.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace aerovant::gfx {

namespace {

// The eye stays inside the scene's box: ±1000 m horizontally, 0.2 to 500 m up.
glm::vec3 clampToScene(glm::vec3 p) {
  p.x = std::clamp(p.x, -SceneCamera::kHorizontalLimitM, SceneCamera::kHorizontalLimitM);
  p.y = std::clamp(p.y, -SceneCamera::kHorizontalLimitM, SceneCamera::kHorizontalLimitM);
  p.z = std::clamp(p.z, SceneCamera::kMinHeightM, SceneCamera::kMaxHeightM);
  return p;
}

// The share of the remaining way covered in a frame: compounding a tenth per 1/60 s, so that a
// slow frame catches up as far as the frames it stands for would have.
float followShare(float frameSeconds) {
  if (!(frameSeconds > 0.0f)) return 0.0f;
  return 1.0f - std::pow(1.0f - SceneCamera::kFollowGain, frameSeconds * SceneCamera::kFollowReferenceFps);
}

glm::vec3 directionOf(float yaw, float pitch) {
  return {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
}

}  // namespace

SceneCamera::SceneCamera() { setDirection(orbitOffset); }

void SceneCamera::setDirection(const glm::vec3& direction) {
  const float length = glm::length(direction);
  if (length < 1e-6f) {
    yaw = 0.0f;
    pitch = 0.0f;
    return;
  }
  yaw = std::atan2(direction.y / length, direction.x / length);
  pitch = std::asin(direction.z / length);
}

void SceneCamera::zoom(float delta) {
  const float length = glm::length(orbitOffset);
  const float distance = std::min(std::max(length - delta, kMinDistanceM), kMaxDistanceM);
  orbitOffset = orbitOffset / length * distance;
}

void SceneCamera::rotate(float dx, float dy) {
  yaw -= dx * kRotateRadPerUnit;
  pitch = std::clamp(pitch + dy * kRotateRadPerUnit, -kMaxPitchRad, kMaxPitchRad);
  if (mode == CameraMode::Orbit) {
    orbitOffset = glm::length(orbitOffset) * directionOf(yaw, pitch);
  } else {
    front = -directionOf(yaw, pitch);
    right = glm::normalize(glm::cross(front, worldUp));
  }
}

void SceneCamera::moveFree(const FreeMoveKeys& keys, float dt) {
  if (mode != CameraMode::Free) {
    return;
  }
  const float step = kFreeSpeedMps * dt;
  // Shift wins over Control; neither changes the climb rate.
  const float horizontal = keys.fast ? 3.0f * step : (keys.slow ? step / 6.0f : step);
  if (keys.forward) position += front * horizontal;
  if (keys.backward) position -= front * horizontal;
  if (keys.left) position -= right * horizontal;
  if (keys.right) position += right * horizontal;
  if (keys.down) position -= worldUp * step;
  if (keys.up) position += worldUp * step;
  position = clampToScene(position);
}

CameraMode SceneCamera::toggleMode() {
  if (mode == CameraMode::Orbit) {
    front = glm::normalize(target - position);
    right = glm::normalize(glm::cross(front, worldUp));
    setDirection(-front);
    freeStart = position;
    mode = CameraMode::Free;
    return mode;
  }
  // The orbit offset moves as far as the eye flew in free mode. The eye's distance to the target
  // would say the same only once both had settled: a switch back within a few frames would measure
  // to a target still gliding from a metre ahead of the eye.
  const glm::vec3 offset = orbitOffset + (position - freeStart);
  const float length = glm::length(offset);
  target = position + front;
  const float distance = std::clamp(length, kMinDistanceM, kMaxDistanceM);
  // An eye flown exactly onto the followed point gives no direction: keep the offset's own.
  const glm::vec3 direction = length > 1e-6f ? offset / length : glm::normalize(orbitOffset);
  orbitOffset = direction * distance;
  setDirection(orbitOffset);
  mode = CameraMode::Orbit;
  return mode;
}

void SceneCamera::follow(const glm::vec3& point, float time, bool animate, float frameSeconds) {
  if (mode != CameraMode::Orbit) {
    return;
  }
  const float share = followShare(frameSeconds);
  if (animate) {
    animateOrbit(point, time);
  } else {
    position = clampToScene(share * (point + orbitOffset) + (1.0f - share) * position);
  }
  target = share * point + (1.0f - share) * target;
}

void SceneCamera::animateOrbit(const glm::vec3& point, float time) {
  position = clampToScene({point.x + kAnimationRadiusM * std::cos(time / 2.0f),
                           point.y + kAnimationRadiusM * std::sin(time / 2.0f), point.z + std::sin(0.3f * time)});
}

glm::mat4 SceneCamera::getViewMatrix() const {
  const glm::vec3 lookAt = mode == CameraMode::Orbit ? target : position + front;
  return glm::lookAtRH(position, lookAt, worldUp);
}

glm::mat4 SceneCamera::getProjectionMatrix(float aspect) const {
  return glm::perspectiveRH_NO(glm::radians(kFovYDeg), aspect, kNearM, kFarM);
}

}  // namespace aerovant::gfx
