#pragma once

#include <array>
#include <cstdint>

#include <Eigen/Core>

namespace aerovant::msg {

// Motor model output; index 0..3 are motors 1 (front right) to 4 (front left).
struct ActuatorFeedback {
  Eigen::Vector4d speeds = Eigen::Vector4d::Zero();        // rad/s
  Eigen::Vector4d currents = Eigen::Vector4d::Zero();      // A
  Eigen::Vector4d temperatures = Eigen::Vector4d::Zero();  // °C
  Eigen::Vector4d voltages = Eigen::Vector4d::Zero();      // V
  std::array<bool, 4> failed = {false, false, false, false};  // cut off in this step
  std::int64_t stamp = 0;                                     // µs of simulated time
};

}  // namespace aerovant::msg
