/*
 * Turns the drone's true north-east-down pose into a scene-frame camera pose, and builds the
 * column-major view and projection matrices it is drawn with; cameraViewMatrix consumes what
 * cameraPose returns.
 */
#include "sim/camera_pose.hpp"

#include <cmath>

#include "core/units.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {

namespace {

// North-east-down to east-north-up as a rotation: half a turn about the (1, 1, 0) diagonal.
constexpr std::array<float, 4> kAxisSwap{0.70710677f, 0.70710677f, 0.0f, 0.0f};  // x, y, z, w

// Column-major index: at(3, 0) is 12, the first translation slot.
constexpr int at(int column, int row) { return column * 4 + row; }

}  // namespace

CameraPose cameraPose(const Eigen::Vector3d& dronePositionNed, const Eigen::Quaterniond& droneOrientation,
                      const CameraMount& mount) {
  // The default offset (0, 0, −0.5) in body axes puts the camera half a metre above the body
  // centre, turning with the drone.
  const Eigen::Vector3d positionNed = dronePositionNed + droneOrientation * mount.offset;
  // Eigen's constructor takes w first, so the x, y, z, w array is reordered.
  const Eigen::Quaterniond swap(kAxisSwap[3], kAxisSwap[0], kAxisSwap[1], kAxisSwap[2]);
  const Eigen::Quaterniond orientation = swap * (droneOrientation * mount.orientation);

  CameraPose pose;
  const Eigen::Vector3f scene = nedToEnuFloat(positionNed);
  pose.position = {scene.x(), scene.y(), scene.z()};
  pose.orientation = {static_cast<float>(orientation.x()), static_cast<float>(orientation.y()),
                      static_cast<float>(orientation.z()), static_cast<float>(orientation.w())};
  return pose;
}

Mat4f cameraViewMatrix(const CameraPose& pose) {
  const auto& o = pose.orientation;
  const Eigen::Quaternionf q(o[3], o[0], o[1], o[2]);
  const Eigen::Vector3f eye(pose.position[0], pose.position[1], pose.position[2]);
  const Eigen::Vector3f forward = (q * Eigen::Vector3f::UnitX()).normalized();
  // The body's z axis points down, so its negation is the camera's up.
  const Eigen::Vector3f up = -(q * Eigen::Vector3f::UnitZ());
  const Eigen::Vector3f side = forward.cross(up).normalized();
  const Eigen::Vector3f trueUp = side.cross(forward);

  Mat4f m{};
  for (int i = 0; i < 3; ++i) {
    m[at(i, 0)] = side[i];
    m[at(i, 1)] = trueUp[i];
    m[at(i, 2)] = -forward[i];
  }
  m[at(3, 0)] = -side.dot(eye);
  m[at(3, 1)] = -trueUp.dot(eye);
  // The sign differs from the two rows above because the third row holds −forward.
  m[at(3, 2)] = forward.dot(eye);
  m[at(3, 3)] = 1.0f;
  return m;
}

Mat4f cameraProjectionMatrix(const CameraLens& lens) {
  const float tanHalf = std::tan(lens.fieldOfViewDeg * static_cast<float>(kDegToRad) / 2.0f);
  const float depth = lens.farM - lens.nearM;
  Mat4f m{};
  // Default lens: tan 30° ≈ 0.577, so the y scale is 1.732 and this x scale is 1.732 / 1.333 ≈
  // 1.299.
  m[at(0, 0)] = 1.0f / (lens.aspect * tanHalf);
  m[at(1, 1)] = 1.0f / tanHalf;
  // Maps eye depth −near to −1 and −far to +1; with 0.1 and 500 m this entry is about −1.0004, and
  // the one below about −0.2.
  m[at(2, 2)] = -(lens.farM + lens.nearM) / depth;
  m[at(2, 3)] = -1.0f;
  m[at(3, 2)] = -2.0f * lens.farM * lens.nearM / depth;
  return m;
}

}  // namespace aerovant::sim
