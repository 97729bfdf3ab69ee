/*
 * Checks QuinticPolynomial, which fits a fifth-order polynomial to position, velocity and
 * acceleration at both ends of a duration, and the angle helpers wrapAngle, yawOf and
 * headingError. The parameterised suite runs six boundary cases through fit and samples each
 * result at t = 0 and at t = duration.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "flight/mission_heading.hpp"
#include "flight/quintic.hpp"

namespace aerovant::sim {
namespace {

struct BoundaryCase {
  const char* name;
  QuinticPolynomial::Boundary start;
  QuinticPolynomial::Boundary end;
  double durationS;
};

class QuinticBoundaryTest : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(QuinticBoundaryTest, MeetsPositionVelocityAndAccelerationAtBothEnds) {
  const auto& c = GetParam();
  const auto poly = QuinticPolynomial::fit(c.start, c.end, c.durationS);
  // The tolerance grows with the positions: LongHorizon, with ends 100 and -100, allows 2e-7.
  const double tol = 1e-9 * std::max(1.0, std::abs(c.end.position) + std::abs(c.start.position));
  EXPECT_NEAR(poly.position(0.0), c.start.position, tol);
  EXPECT_NEAR(poly.velocity(0.0), c.start.velocity, tol);
  EXPECT_NEAR(poly.acceleration(0.0), c.start.acceleration, tol);
  EXPECT_NEAR(poly.position(c.durationS), c.end.position, tol);
  EXPECT_NEAR(poly.velocity(c.durationS), c.end.velocity, tol);
  EXPECT_NEAR(poly.acceleration(c.durationS), c.end.acceleration, tol);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuinticBoundaryTest,
    ::testing::Values(BoundaryCase{"RestToRest", {0, 0, 0}, {10, 0, 0}, 4.0},
                      BoundaryCase{"MovingStart", {2, 1.5, 0}, {-3, 0, 0}, 2.0},
                      BoundaryCase{"AllNonZero", {-1, 0.3, -0.7}, {5, -0.4, 0.2}, 7.5},
                      BoundaryCase{"ShortHorizon", {0, 3, 0}, {0.1, 0, 0}, 0.05},
                      BoundaryCase{"LongHorizon", {100, 0, 0}, {-100, 0, 0}, 30.0},
                      BoundaryCase{"StayPut", {4, 0, 0}, {4, 0, 0}, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuinticPolynomial, RestToRestIsSymmetricAndMonotone) {
  const auto poly = QuinticPolynomial::fit({0, 0, 0}, {10, 0, 0}, 4.0);
  // Minimum-jerk profile: half way at half time, fastest there (15/8 * D/T).
  EXPECT_NEAR(poly.position(2.0), 5.0, 1e-9);
  // 15/8 * 10 / 4 = 4.6875 m/s, the peak speed at the midpoint.
  EXPECT_NEAR(poly.velocity(2.0), 15.0 / 8.0 * 10.0 / 4.0, 1e-9);
  double previous = poly.position(0.0);
  // Forty samples every 0.1 s up to 4 s must never decrease, allowing 1e-12 for rounding.
  for (int i = 1; i <= 40; ++i) {
    const double p = poly.position(0.1 * i);
    EXPECT_GE(p, previous - 1e-12);
    previous = p;
  }
}

TEST(QuinticPolynomial, MatrixRowsEvaluateTheBasis) {
  // For T = 2: a(3,5) = T^5 = 32; a(4,5) = 5T^4 = 80 from the velocity row at T; a(5,5) = 20T^3 =
  // 160; a(2,2) = 2 from the acceleration row at 0.
  const auto a = QuinticPolynomial::boundaryMatrix(2.0);
  // Position at T row: 1, T, T^2, ... ; acceleration at T: 0, 0, 2, 6T, 12T^2, 20T^3.
  EXPECT_DOUBLE_EQ(a(3, 5), 32.0);
  EXPECT_DOUBLE_EQ(a(4, 5), 80.0);
  EXPECT_DOUBLE_EQ(a(5, 5), 160.0);
  EXPECT_DOUBLE_EQ(a(2, 2), 2.0);
}

TEST(QuinticPolynomial, NonPositiveDurationJumpsToTheEnd) {
  // For each of these durations the fit holds the end position, with zero velocity and
  // acceleration at every time sampled.
  for (double duration : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    const auto poly = QuinticPolynomial::fit({1, 2, 0}, {7, 0, 0}, duration);
    EXPECT_DOUBLE_EQ(poly.position(0.0), 7.0) << duration;
    EXPECT_DOUBLE_EQ(poly.velocity(0.0), 0.0) << duration;
    EXPECT_DOUBLE_EQ(poly.acceleration(3.0), 0.0) << duration;
  }
}

struct WrapCase {
  double in;
  double out;
};

TEST(MissionHeading, WrapAngleKeepsValuesInsideHalfTurns) {
  constexpr double pi = std::numbers::pi;
  // Both pi and -pi are kept as given, so the range is closed at both ends; 7pi maps to pi and
  // -7pi to -pi.
  const WrapCase cases[] = {{0.0, 0.0},          {pi, pi},           {-pi, -pi},
                            {pi + 0.1, -pi + 0.1}, {-pi - 0.1, pi - 0.1}, {6.0, 6.0 - 2 * pi},
                            {7 * pi, pi},        {-7 * pi, -pi},     {1e6, std::remainder(1e6, 2 * pi)}};
  for (const auto& c : cases) {
    EXPECT_NEAR(wrapAngle(c.in), c.out, 1e-9) << c.in;
    EXPECT_LE(std::abs(wrapAngle(c.in)), pi + 1e-12) << c.in;
  }
  // NaN and infinity are not brought into range: NaN stays NaN and infinity stays infinite.
  EXPECT_TRUE(std::isnan(wrapAngle(std::nan(""))));
  EXPECT_TRUE(std::isinf(wrapAngle(std::numeric_limits<double>::infinity())));
}

TEST(MissionHeading, YawOfQuaternionAboutDownAxis) {
  for (double yaw : {0.0, 0.5, -2.0, 3.0}) {
    const Eigen::Quaterniond q(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()));
    EXPECT_NEAR(yawOf(q), yaw, 1e-12);
  }
  // The difference 3 - (-3) = 6 is wrapped to 6 - 2pi, about -0.28, so the first argument minus
  // the second is returned.
  EXPECT_NEAR(headingError(3.0, -3.0), 6.0 - 2 * std::numbers::pi, 1e-12);
}

}  // namespace
}  // namespace aerovant::sim
