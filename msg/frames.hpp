#pragma once

// Frames of the messages and of what the window shows. Messages are north-east-down (z down,
// altitude = −z); the scene and the panels are east-north-up. Orientations are quaternions
// stored (x, y, z, w) that turn body (forward-right-down) vectors into the world frame.

#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "core/units.hpp"

namespace aerovant {

// Gravity in the north-east-down world frame.
inline const Eigen::Vector3d GRAVITY_NED{0.0, 0.0, kGravityMps2};

// North-east-down (x, y, z) to east-north-up and back: both are (y, x, −z).
template <typename T>
constexpr std::array<T, 3> nedToEnu(T x, T y, T z) {
  return {y, x, -z};
}
template <typename T>
constexpr std::array<T, 3> enuToNed(T east, T north, T up) {
  return {north, east, -up};
}

template <typename Scalar>
Eigen::Matrix<Scalar, 3, 1> nedToEnu(const Eigen::Matrix<Scalar, 3, 1>& ned) {
  return {ned.y(), ned.x(), -ned.z()};
}
template <typename Scalar>
Eigen::Matrix<Scalar, 3, 1> enuToNed(const Eigen::Matrix<Scalar, 3, 1>& enu) {
  return {enu.y(), enu.x(), -enu.z()};
}

// A double north-east-down vector as the float east-north-up triple the window uses.
inline Eigen::Vector3f nedToEnuFloat(const Eigen::Vector3d& ned) {
  return {static_cast<float>(ned.y()), static_cast<float>(ned.x()), static_cast<float>(-ned.z())};
}
// A float east-north-up triple back to the double north-east-down vector; the sign of z is
// flipped in single precision, then widened.
inline Eigen::Vector3d enuFloatToNed(const Eigen::Vector3f& enu) {
  const float down = -enu.z();
  return {static_cast<double>(enu.y()), static_cast<double>(enu.x()), static_cast<double>(down)};
}

// Heading of an orientation (x, y, z, w), radians in [-π, π].
inline double yawOf(double x, double y, double z, double w) {
  return std::atan2(2.0 * (z * w + x * y), 1.0 - 2.0 * (y * y + z * z));
}
inline double yawOf(const Eigen::Quaterniond& q) { return yawOf(q.x(), q.y(), q.z(), q.w()); }

// Yaw, pitch and roll (Z-Y-X) of an orientation (x, y, z, w), in radians, single precision,
// taken from the inverse of the quaternion divided by its squared norm; at |sin pitch| of
// 0.99999 and above the roll is folded into the yaw. A zero or non-finite quaternion, or one
// that gives a non-finite angle, has no attitude: (0, 0, 0).
inline std::array<float, 3> quaternionToEuler(float x, float y, float z, float w) noexcept {
  const float n = x * x + y * y + z * z + w * w;
  if (!(n > 0.0f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
  const float wi = w / n, xi = -x / n, yi = -y / n, zi = -z / n;
  const float s = 2.0f * (xi * zi + wi * yi);
  const float pitch = std::asin(std::clamp(-s, -1.0f, 1.0f));
  float yaw = 0.0f;
  float roll = 0.0f;
  if (std::fabs(s) < 0.99999f) {
    yaw = std::atan2(2.0f * (xi * yi - wi * zi), 1.0f - 2.0f * (yi * yi + zi * zi));
    roll = std::atan2(2.0f * (yi * zi - wi * xi), 1.0f - 2.0f * (xi * xi + yi * yi));
  } else {
    yaw = std::atan2(-2.0f * (xi * yi + wi * zi), 1.0f - 2.0f * (xi * xi + zi * zi));
  }
  if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)) return {0.0f, 0.0f, 0.0f};
  return {yaw, pitch, roll};
}

// The same angles in degrees, scaled by the single-precision factor.
inline std::array<float, 3> quaternionToEulerDegrees(float x, float y, float z, float w) noexcept {
  auto angles = quaternionToEuler(x, y, z, w);
  for (float& a : angles) a *= kEulerRadToDeg;
  return angles;
}

}  // namespace aerovant
