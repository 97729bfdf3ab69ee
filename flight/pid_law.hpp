#pragma once

#include <Eigen/Core>

#include "msg/params/pid_gains.hpp"

namespace aerovant::sim {

// Terms of one three-axis PID step; the ones the mode does not form stay zero.
struct PidTerms {
  Eigen::Vector3d p = Eigen::Vector3d::Zero();
  Eigen::Vector3d i = Eigen::Vector3d::Zero();
  Eigen::Vector3d d = Eigen::Vector3d::Zero();
};

// One step of the loop law: updates the record's derivative filter and previous error and
// returns the output. The integral is only read; the caller integrates first.
Eigen::Vector3d computePid(PIDGains& gains, const Eigen::Vector3d& error, double dtS, Eigen::Vector3d& pTerm,
                           Eigen::Vector3d& iTerm, Eigen::Vector3d& dTerm);

// Adds dt * error to the integral, each axis held within ±max_integral.
void integrate(PIDGains& gains, const Eigen::Vector3d& error, double dtS);

}  // namespace aerovant::sim
