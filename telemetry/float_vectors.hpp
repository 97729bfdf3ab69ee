#pragma once

// The message doubles as the single-precision triples and quadruples the window keeps, and back.

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <array>

namespace aerovant::session {

using Vec3f = std::array<float, 3>;
using Vec4f = std::array<float, 4>;
// A quaternion as the window keeps it: x, y, z, w.
using Quat4f = std::array<float, 4>;

inline Vec3f toFloats(const Eigen::Vector3d& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

inline Vec4f toFloats(const Eigen::Vector4d& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])};
}

inline Quat4f toFloats(const Eigen::Quaterniond& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}

inline Eigen::Vector3d toDoubles(const Vec3f& v) {
  return {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
}

}  // namespace aerovant::session
