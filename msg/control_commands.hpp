#pragma once

#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

struct ControlCommands {
  double thrust = 0.0;                               // N along body -z
  Eigen::Vector3d torque = Eigen::Vector3d::Zero();  // N·m, body
  std::int64_t stamp = 0;                            // µs, time of the attitude tick
};

}  // namespace aerovant::msg
