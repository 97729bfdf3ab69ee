#include <gtest/gtest.h>

#include "flight/pid_law.hpp"

namespace aerovant::sim {
namespace {

PIDGains gainsFor(msg::PIDMode mode) {
  PIDGains g;
  g.kp = Eigen::Vector3d(1.0, 2.0, 3.0);
  g.ki = Eigen::Vector3d(0.5, 0.5, 0.5);
  g.kd = Eigen::Vector3d(0.1, 0.2, 0.3);
  g.integral = Eigen::Vector3d(1.0, 2.0, 3.0);
  g.mode = mode;
  return g;
}

struct ModeCase {
  const char* name;
  msg::PIDMode mode;
  bool formsI;
  bool formsD;
};

class ControlPidModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ControlPidModes, FormsOnlyTheTermsOfTheMode) {
  const ModeCase& c = GetParam();
  PIDGains g = gainsFor(c.mode);
  const double dt = 1.0 / 150.0;
  // The filter in the expectations below is new = alpha·old + (1 − alpha)·raw. At dt = 1/150 s,
  // alpha = 0.1 / 0.10667 = 0.9375, so starting from zero one step keeps 1/16 of (e1 − e0)/dt.
  const double alpha = 0.1 / (dt + 0.1);
  const Eigen::Vector3d e0(0.1, -0.2, 0.3);
  const Eigen::Vector3d e1(0.4, 0.1, -0.2);
  Eigen::Vector3d p, i, d;
  p = i = d = Eigen::Vector3d::Zero();
  computePid(g, e0, dt, p, i, d);
  // First call: the raw derivative is zero, so the filter stays at zero.
  EXPECT_TRUE(d.isZero());
  EXPECT_EQ(g.previousError, e0);

  p = i = d = Eigen::Vector3d::Zero();
  const Eigen::Vector3d out = computePid(g, e1, dt, p, i, d);
  const Eigen::Vector3d expectedP = g.kp.cwiseProduct(e1);
  const Eigen::Vector3d expectedI = c.formsI ? Eigen::Vector3d(0.5, 1.0, 1.5) : Eigen::Vector3d::Zero();
  const Eigen::Vector3d filtered = (1.0 - alpha) * (e1 - e0) / dt;
  const Eigen::Vector3d expectedD = c.formsD ? Eigen::Vector3d(g.kd.cwiseProduct(filtered)) : Eigen::Vector3d::Zero();
  EXPECT_TRUE(p.isApprox(expectedP, 1e-12));
  EXPECT_TRUE(i.isApprox(expectedI, 1e-12) || (i.isZero() && expectedI.isZero()));
  EXPECT_TRUE(d.isApprox(expectedD, 1e-12) || (d.isZero() && expectedD.isZero()));
  EXPECT_TRUE(out.isApprox(expectedP + expectedI + expectedD, 1e-12));
  EXPECT_EQ(g.previousError, e1);
  // Only modes that form D write the filter; under P and PI it stays zero.
  EXPECT_EQ(g.derivativeFiltered.isZero(), !c.formsD);
  // The law never writes the integral.
  EXPECT_EQ(g.integral, Eigen::Vector3d(1.0, 2.0, 3.0));
}

INSTANTIATE_TEST_SUITE_P(Modes, ControlPidModes,
                         ::testing::Values(ModeCase{"P", msg::PIDMode::P, false, false},
                                           ModeCase{"PD", msg::PIDMode::PD, false, true},
                                           ModeCase{"PI", msg::PIDMode::PI, true, false},
                                           ModeCase{"PID", msg::PIDMode::PID, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControlPidLaw, ProportionalModeKeepsAnOldFilterValue) {
  PIDGains g = gainsFor(msg::PIDMode::P);
  // A nonzero starting value shows P mode neither updates nor clears the filter, while
  // previousError still follows each call.
  g.derivativeFiltered = Eigen::Vector3d(7.0, 8.0, 9.0);
  Eigen::Vector3d p, i, d;
  p = i = d = Eigen::Vector3d::Zero();
  computePid(g, Eigen::Vector3d(1, 1, 1), 0.01, p, i, d);
  computePid(g, Eigen::Vector3d(5, 5, 5), 0.01, p, i, d);
  EXPECT_EQ(g.derivativeFiltered, Eigen::Vector3d(7.0, 8.0, 9.0));
  EXPECT_EQ(g.previousError, Eigen::Vector3d(5, 5, 5));
}

TEST(ControlPidLaw, ErrorStepGoesThroughTheDerivativeFilter) {
  PIDGains g;
  g.kd = Eigen::Vector3d::Ones();
  g.mode = msg::PIDMode::PD;
  const double dt = 1.0 / 300.0;
  Eigen::Vector3d p, i, d;
  p = i = d = Eigen::Vector3d::Zero();
  computePid(g, Eigen::Vector3d::Zero(), dt, p, i, d);
  computePid(g, Eigen::Vector3d(0.5, 0.0, -1.0), dt, p, i, d);
  // With kd = 1 and dt = 1/300 s, alpha = 0.96774, so one step gives (1 − alpha)/dt = 9.677419 per
  // unit of error change. That is 4.84 for the 0.5 step on x and −9.68 for the −1 step on z.
  EXPECT_NEAR(d.x(), 9.677419 * 0.5, 1e-5);
  EXPECT_NEAR(d.z(), -9.677419, 1e-5);

  // Held constant, the raw derivative is zero and the filter decays by alpha per call.
  const double alpha = 0.1 / (dt + 0.1);
  const Eigen::Vector3d before = g.derivativeFiltered;
  computePid(g, Eigen::Vector3d(0.5, 0.0, -1.0), dt, p, i, d);
  EXPECT_TRUE(g.derivativeFiltered.isApprox(alpha * before, 1e-12));
}

TEST(ControlPidLaw, IntegralIsClampedToItsLimit) {
  PIDGains g;
  g.max_integral = 10.0;
  // Each call adds error·dt = 0.02 with no gain, so x is 9.98 after 499 calls and 10 after the
  // 500th. The last 100 calls show x holding at +10 and y at −10.
  for (int n = 1; n <= 600; ++n) {
    integrate(g, Eigen::Vector3d(2.0, -2.0, 0.0), 0.01);
    if (n == 499) {
      EXPECT_LT(g.integral.x(), 10.0);
    }
  }
  EXPECT_DOUBLE_EQ(g.integral.x(), 10.0);
  EXPECT_DOUBLE_EQ(g.integral.y(), -10.0);
  EXPECT_DOUBLE_EQ(g.integral.z(), 0.0);
}

TEST(ControlPidLaw, ZeroIntegralLimitKeepsTheIntegralAtZero) {
  PIDGains g;
  g.max_integral = 0.0;
  for (int n = 0; n < 10; ++n) integrate(g, Eigen::Vector3d(1.0, -3.0, 2.0), 0.1);
  EXPECT_TRUE(g.integral.isZero());
}

TEST(ControlPidLaw, UnknownModeGivesZeroOutputAndNoTerms) {
  // This mode value matches none of the cases; although the gains and integral are nonzero, the
  // law forms no term and returns zero.
  PIDGains g = gainsFor(static_cast<msg::PIDMode>(9));
  Eigen::Vector3d p, i, d;
  p = i = d = Eigen::Vector3d::Zero();
  EXPECT_TRUE(computePid(g, Eigen::Vector3d(1, 2, 3), 0.01, p, i, d).isZero());
  EXPECT_TRUE(p.isZero());
  EXPECT_TRUE(i.isZero());
  EXPECT_TRUE(d.isZero());
}

}  // namespace
}  // namespace aerovant::sim
