#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace aerovant::gfx {

enum class CameraMode : std::uint8_t {
  Orbit = 0,
  Free = 1,
};

// Keys held this frame for free flight: W, S, A, D, Q, E, Left Shift, Left Control.
struct FreeMoveKeys {
  bool forward = false;
  bool backward = false;
  bool left = false;
  bool right = false;
  bool down = false;
  bool up = false;
  bool fast = false;
  bool slow = false;
};

// The viewer's camera of the east-north-up scene (x east, y north, z up, metres; radians). In orbit
// mode it trails the followed point at `orbitOffset`; in free mode it flies on its own. yaw and pitch
// always give the direction from the followed point to the eye.
class SceneCamera {
 public:
  // Orbit distance and pitch limits, free-flight speed and the box the eye stays in.
  static constexpr float kMinDistanceM = 0.5f;
  static constexpr float kMaxDistanceM = 20.0f;
  static constexpr float kMaxPitchRad = 1.5393804f;  // 0.49 pi: the look-at matrix stays defined
  static constexpr float kRotateRadPerUnit = 0.002f;
  static constexpr float kFreeSpeedMps = 5.0f;
  static constexpr float kHorizontalLimitM = 1000.0f;
  static constexpr float kMinHeightM = 0.2f;
  static constexpr float kMaxHeightM = 500.0f;
  // The follow glide: a tenth of the way per frame at 60 frames per second, the same per second at
  // any frame rate.
  static constexpr float kFollowGain = 0.1f;
  static constexpr float kFollowReferenceFps = 60.0f;
  static constexpr float kAnimationRadiusM = 4.0f;
  static constexpr float kFovYDeg = 60.0f;
  static constexpr float kNearM = 0.1f;
  static constexpr float kFarM = 500.0f;

  SceneCamera();

  void setDirection(const glm::vec3& direction);
  // Positive delta (scroll up) brings the eye closer; the distance stays within [0.5, 20] m.
  void zoom(float delta);
  void rotate(float dx, float dy);
  void moveFree(const FreeMoveKeys& keys, float dt);
  CameraMode toggleMode();
  // Orbit mode: the eye and the target glide towards the point over a frame of `frameSeconds`.
  void follow(const glm::vec3& point, float time, bool animate, float frameSeconds);
  void animateOrbit(const glm::vec3& point, float time);

  glm::mat4 getViewMatrix() const;
  glm::mat4 getProjectionMatrix(float aspect) const;
  CameraMode getMode() const { return mode; }
  glm::vec3 getPosition() const { return position; }

  glm::vec3 getTarget() const { return target; }
  glm::vec3 getFront() const { return front; }
  glm::vec3 getRight() const { return right; }
  glm::vec3 getOrbitOffset() const { return orbitOffset; }
  float getYaw() const { return yaw; }
  float getPitch() const { return pitch; }

 private:
  glm::vec3 position{-2.0f, -2.0f, 2.0f};
  glm::vec3 target{0.0f, 0.0f, 0.0f};
  glm::vec3 front{-0.57735026f, -0.57735026f, 0.57735026f};
  glm::vec3 worldUp{0.0f, 0.0f, 1.0f};
  glm::vec3 right{0.0f, 0.0f, 0.0f};
  glm::vec3 orbitOffset{-2.0f, -2.0f, 2.0f};
  glm::vec3 freeStart{-2.0f, -2.0f, 2.0f};  // the eye where free mode was last entered
  float yaw = 0.0f;
  float pitch = 0.0f;
  CameraMode mode = CameraMode::Orbit;
};

}  // namespace aerovant::gfx
