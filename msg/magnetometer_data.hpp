#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

struct MagnetometerData {
  Eigen::Vector3d field = Eigen::Vector3d::Zero();  // µT, body
  std::int64_t stamp = 0;                           // µs of simulated time
};

}  // namespace aerovant::msg
