#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant::msg {

// One loop of one controller step: the law's input, its terms and its output.
struct PIDLog {
  PIDLoop loop = PIDLoop::Pos;
  Eigen::Vector3d error = Eigen::Vector3d::Zero();
  Eigen::Vector3d pTerm = Eigen::Vector3d::Zero();   // kp ⊙ error
  Eigen::Vector3d iTerm = Eigen::Vector3d::Zero();   // ki ⊙ integral; zero in modes p and pd
  Eigen::Vector3d dTerm = Eigen::Vector3d::Zero();   // kd ⊙ filtered derivative; zero in p and pi
  Eigen::Vector3d output = Eigen::Vector3d::Zero();  // sum of the terms the mode uses
  std::int64_t stamp = 0;                            // µs of simulated time
};

}  // namespace aerovant::msg
