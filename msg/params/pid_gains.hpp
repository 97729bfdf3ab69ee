#pragma once

#include <Eigen/Core>

#include "msg/enums.hpp"

namespace aerovant {

// One PID loop: its configured settings and the run-time state the controller keeps beside them.
// The default is the loop used when the configuration has none: zero gains, proportional only.
struct PIDGains {
  Eigen::Vector3d kp = Eigen::Vector3d::Zero();  // proportional gain per axis
  Eigen::Vector3d ki = Eigen::Vector3d::Zero();  // integral gain, multiplies `integral`
  Eigen::Vector3d kd = Eigen::Vector3d::Zero();  // derivative gain, multiplies `derivativeFiltered`
  double max_integral = 10.0;                    // each axis of `integral` stays within ±max_integral

  // Run-time state of the loop law: zero whenever a configuration produces the record.
  Eigen::Vector3d derivativeFiltered = Eigen::Vector3d::Zero();  // low-pass filtered error derivative
  Eigen::Vector3d previousError = Eigen::Vector3d::Zero();
  bool initialized = false;                                      // set by the loop's first step
  Eigen::Vector3d integral = Eigen::Vector3d::Zero();            // error unit × s

  double tau = 0.1;  // s, derivative low-pass time constant; not in the file
  msg::PIDMode mode = msg::PIDMode::P;

  // Compares the settings only (gains, max_integral, tau, mode): two loops configured alike are
  // equal whatever state they have run into.
  bool operator==(const PIDGains& other) const {
    return kp == other.kp && ki == other.ki && kd == other.kd && max_integral == other.max_integral &&
           tau == other.tau && mode == other.mode;
  }
};

}  // namespace aerovant
