#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant::msg {

// Mixer output for motors 1 (front right) to 4 (front left).
struct ActuatorCommands {
  ActuatorMode mode = ActuatorMode::MotorSpeed;  // which of the two arrays the motors follow
  Eigen::Vector4d motorSpeeds = Eigen::Vector4d::Zero();   // rad/s
  Eigen::Vector4d motorThrusts = Eigen::Vector4d::Zero();  // N
  std::int64_t stamp = 0;  // stamp of the ControlCommands that produced it
};

}  // namespace aerovant::msg
