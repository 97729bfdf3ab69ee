/*
 * Compares waypoints approximately: positions by relative distance, yaw, radius and hold time
 * within an absolute 1e-6, the id not at all.
 */
#include "msg/waypoint.hpp"

#include <algorithm>
#include <cmath>

namespace aerovant::msg {

namespace {
constexpr double kRelativePositionTolerance2 = 1e-12;
constexpr double kValueTolerance = 1e-6;

bool near(double a, double b) { return std::abs(a - b) < kValueTolerance; }
}  // namespace

// Example: (1000,0,0) against (1000.0005,0,0) gives 2.5e-7 ≤ 1e-12·1e6. When either point is the
// origin, the bound is 0.
bool samePosition(const Eigen::Vector3d& p, const Eigen::Vector3d& q) {
  return (p - q).squaredNorm() <= kRelativePositionTolerance2 * std::min(p.squaredNorm(), q.squaredNorm());
}

bool Waypoint::operator==(const Waypoint& other) const {
  if (!samePosition(position, other.position)) return false;
  if (!near(yaw, other.yaw) || !near(acceptance_radius, other.acceptance_radius) ||
      !near(acceptance_yaw, other.acceptance_yaw)) {
    return false;
  }
  // Two empty hold times are equal; one empty and one set are not.
  if (hold_time.has_value() != other.hold_time.has_value()) return false;
  return !hold_time.has_value() || near(*hold_time, *other.hold_time);
}

}  // namespace aerovant::msg
