/*
 * Computes one PID step per call on a mutable gain record, with a first-order low-pass filter on
 * the derivative. A separate clamped integrator is run by the caller before each step.
 */
#include "flight/pid_law.hpp"

#include <algorithm>

namespace aerovant::sim {

namespace {

void filterDerivative(PIDGains& g, const Eigen::Vector3d& raw, double dtS) {
  // alpha = tau / (dt + tau); e.g. tau 0.01 s and dt 0.01 s give alpha 0.5, an even blend of new
  // and filtered value, while tau 0 passes the raw derivative straight through.
  const double alpha = g.tau / (dtS + g.tau);
  g.derivativeFiltered = (1.0 - alpha) * raw + alpha * g.derivativeFiltered;
}

}  // namespace

Eigen::Vector3d computePid(PIDGains& g, const Eigen::Vector3d& error, double dtS, Eigen::Vector3d& pTerm,
                           Eigen::Vector3d& iTerm, Eigen::Vector3d& dTerm) {
  if (!g.initialized) {
    // Seeding previousError with the first error makes the first raw derivative zero instead of
    // error / dt.
    g.previousError = error;
    g.initialized = true;
  }
  // Tracked in every mode, so switching to a derivative mode never sees a stale error.
  const Eigen::Vector3d raw = (error - g.previousError) / dtS;
  g.previousError = error;

  switch (g.mode) {
    case msg::PIDMode::P:
      pTerm = g.kp.cwiseProduct(error);
      return pTerm;
    case msg::PIDMode::PD:
      filterDerivative(g, raw, dtS);
      pTerm = g.kp.cwiseProduct(error);
      dTerm = g.kd.cwiseProduct(g.derivativeFiltered);
      return pTerm + dTerm;
    case msg::PIDMode::PI:
      pTerm = g.kp.cwiseProduct(error);
      iTerm = g.ki.cwiseProduct(g.integral);
      return pTerm + iTerm;
    case msg::PIDMode::PID:
      filterDerivative(g, raw, dtS);
      pTerm = g.kp.cwiseProduct(error);
      iTerm = g.ki.cwiseProduct(g.integral);
      dTerm = g.kd.cwiseProduct(g.derivativeFiltered);
      return iTerm + pTerm + dTerm;
  }
  // Reached only for a mode outside the four cases.
  return Eigen::Vector3d::Zero();
}

void integrate(PIDGains& g, const Eigen::Vector3d& error, double dtS) {
  for (int i = 0; i < 3; ++i) {
    // E.g. integral 0.9, max_integral 1, dt 0.01 and error 20 give 1.1, which is clamped to 1.
    g.integral[i] = std::min(std::max(g.integral[i] + dtS * error[i], -g.max_integral), g.max_integral);
  }
}

}  // namespace aerovant::sim
