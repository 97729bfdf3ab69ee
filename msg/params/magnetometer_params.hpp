#pragma once

#include <Eigen/Core>

namespace aerovant {

// Magnetometer model (sensors.magnetometer; also the estimator's own copy), all µT.
struct MagnetometerParams {
  Eigen::Vector3d earth_magnetic_field = Eigen::Vector3d(21.0, 0.0, -45.0);  // world, north-east-down
  Eigen::Vector3d noise_stddev = Eigen::Vector3d(0.05, 0.08, 0.12);          // per body axis
  Eigen::Vector3d bias = Eigen::Vector3d(0.01, 0.02, -0.01);                 // per body axis

  bool operator==(const MagnetometerParams&) const = default;
};

}  // namespace aerovant
