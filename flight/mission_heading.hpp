#pragma once

#include <cmath>
#include <numbers>

#include <Eigen/Geometry>

#include "msg/frames.hpp"

namespace aerovant::sim {

// Brings an angle into [-pi, pi] by whole turns. Non-finite input is returned
// as it is so that a corrupt value cannot spin the loop for ever.
inline double wrapAngle(double angleRad) {
  constexpr double kPi = std::numbers::pi;
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  if (!std::isfinite(angleRad)) {
    return angleRad;
  }
  // Far-off values are reduced in one go; the loops then settle the edges exactly.
  if (std::abs(angleRad) > 64.0 * kTwoPi) {
    angleRad = std::remainder(angleRad, kTwoPi);
  }
  if (angleRad > kPi) {
    while (angleRad > kPi) {
      angleRad -= kTwoPi;
    }
  } else {
    while (angleRad < -kPi) {
      angleRad += kTwoPi;
    }
  }
  return angleRad;
}

// Heading error from `fromRad` to `toRad`, the short way round.
inline double headingError(double toRad, double fromRad) { return wrapAngle(toRad - fromRad); }

}  // namespace aerovant::sim
