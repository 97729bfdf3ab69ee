#pragma once

// Where the drone's forward camera is and how it sees: its pose in the scene from the drone's
// true state, and the view and projection matrices it is drawn with.

#include <array>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace aerovant::sim {

// A 4 × 4 matrix, column-major (element [column][row] at column × 4 + row), as OpenGL takes it.
using Mat4f = std::array<float, 16>;

struct CameraMount {
  Eigen::Vector3d offset{0.0, 0.0, -0.5};                    // m, body frame (forward-right-down)
  Eigen::Quaterniond orientation = Eigen::Quaterniond::Identity();  // relative to the body
};

struct CameraLens {
  float fieldOfViewDeg = 60.0f;  // vertical
  float aspect = 1.3333334f;     // width / height
  float nearM = 0.1f;
  float farM = 500.0f;
};

// The camera's pose in the scene frame (east-north-up): position and orientation (x, y, z, w).
struct CameraPose {
  std::array<float, 3> position{};
  std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Position: the drone's north-east-down position plus the mount offset turned by its orientation,
// then as scene floats. Orientation: the north-east-down to east-north-up axis swap, times the
// drone's orientation, times the mount's (Hamilton products in double precision).
CameraPose cameraPose(const Eigen::Vector3d& dronePositionNed, const Eigen::Quaterniond& droneOrientation,
                      const CameraMount& mount = {});

// Look-at from the pose's position along its forward axis (body x), with the body's up (−z) as up.
Mat4f cameraViewMatrix(const CameraPose& pose);

// Perspective projection of the lens.
Mat4f cameraProjectionMatrix(const CameraLens& lens = {});

}  // namespace aerovant::sim
