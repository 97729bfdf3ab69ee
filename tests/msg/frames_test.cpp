/*
 * Checks the frame helpers: the swap between north-east-down and east-north-up vectors in double,
 * float and three-scalar forms, and the float rounding of the mixed conversions. It also checks
 * the gravity constant and the extraction of yaw and Z-Y-X Euler angles from quaternions,
 * including the pitch singularity and zero or non-finite inputs. Expected orientations come from
 * fromYawPitchRoll, which composes Eigen angle-axis rotations.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include "msg/frames.hpp"

namespace aerovant {
namespace {

constexpr double kPi = std::numbers::pi;

// Body-to-world orientation of a yaw, then pitch, then roll (Z-Y-X), angles in radians.
Eigen::Quaterniond fromYawPitchRoll(double yaw, double pitch, double roll) {
  // The product applies to a vector right to left: roll about X first, then pitch about Y, then
  // yaw about Z.
  return Eigen::Quaterniond(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()) *
                            Eigen::AngleAxisd(pitch, Eigen::Vector3d::UnitY()) *
                            Eigen::AngleAxisd(roll, Eigen::Vector3d::UnitX()));
}

TEST(Frames, NorthEastDownAndEastNorthUpSwapHorizontalAxesAndFlipTheVertical) {
  struct Case {
    Eigen::Vector3d ned;
    Eigen::Vector3d enu;
  };
  // North 10, east 20, 5 m up shows as x 20, y 10, z 5.
  const Case cases[] = {{{10, 20, -5}, {20, 10, 5}}, {{0, 0, 0}, {0, 0, 0}}, {{-1.5, 2.25, 3}, {2.25, -1.5, -3}}};
  for (const auto& c : cases) {
    // Exact equality holds because the conversion only swaps and negates components.
    EXPECT_EQ(nedToEnu(c.ned), c.enu);
    EXPECT_EQ(enuToNed(c.enu), c.ned);
    EXPECT_EQ(enuToNed(nedToEnu(c.ned)), c.ned);
    EXPECT_EQ(nedToEnuFloat(c.ned), c.enu.cast<float>());
    EXPECT_EQ(enuFloatToNed(c.enu.cast<float>()), c.ned);
    const auto triple = nedToEnu(c.ned.x(), c.ned.y(), c.ned.z());
    EXPECT_EQ(Eigen::Vector3d(triple[0], triple[1], triple[2]), c.enu);
    const auto back = enuToNed(triple[0], triple[1], triple[2]);
    EXPECT_EQ(Eigen::Vector3d(back[0], back[1], back[2]), c.ned);
  }
  // The float overload of nedToEnu returns a float vector: (1, 2, 3) becomes (2, 1, -3).
  EXPECT_EQ(nedToEnu(Eigen::Vector3f(1, 2, 3)), Eigen::Vector3f(2, 1, -3));
}

// Double to float must equal one static_cast per component, and float to double widens exactly. So
// 1/3 loses precision once, and the round trip recovers the float value.
TEST(Frames, DoubleToFloatRoundsOnceAndFloatToDoubleIsExact) {
  const Eigen::Vector3d ned(0.1, 1.0 / 3.0, -2.0 / 3.0);
  const Eigen::Vector3f enu = nedToEnuFloat(ned);
  EXPECT_EQ(enu.x(), static_cast<float>(ned.y()));
  EXPECT_EQ(enu.y(), static_cast<float>(ned.x()));
  EXPECT_EQ(enu.z(), static_cast<float>(-ned.z()));
  const Eigen::Vector3d back = enuFloatToNed(enu);
  EXPECT_EQ(back.z(), -static_cast<double>(enu.z()));
  EXPECT_EQ(back.x(), static_cast<double>(enu.y()));
}

TEST(Frames, GravityPointsDownTheWorldFrame) {
  // Gravity is +9.81 on z because down is positive in north-east-down.
  EXPECT_EQ(GRAVITY_NED, Eigen::Vector3d(0.0, 0.0, 9.81));
  EXPECT_EQ(GRAVITY_NED.z(), kGravityMps2);
}

TEST(Frames, YawOfAnOrientation) {
  struct Case {
    double yaw, pitch, roll;
  };
  const Case cases[] = {{0, 0, 0},       {kPi / 2, 0, 0},      {-kPi / 2, 0.3, -0.2}, {3.0, -0.4, 0.5},
                        {-3.0, 0.1, 2.0}, {kPi / 4, -1.2, 0.0}, {0.7, 0.0, -3.0}};
  for (const auto& c : cases) {
    const Eigen::Quaterniond q = fromYawPitchRoll(c.yaw, c.pitch, c.roll);
    EXPECT_NEAR(yawOf(q), c.yaw, 1e-12) << c.yaw;
    // The four-scalar overload takes x, y, z, w, in Eigen's coefficient order.
    EXPECT_NEAR(yawOf(q.x(), q.y(), q.z(), q.w()), c.yaw, 1e-12) << c.yaw;
    // q and -q are one rotation.
    EXPECT_NEAR(yawOf(-q.x(), -q.y(), -q.z(), -q.w()), c.yaw, 1e-12) << c.yaw;
  }
  // Turned half way round: the heading is at the edge of the range, never beyond it.
  EXPECT_NEAR(std::abs(yawOf(fromYawPitchRoll(kPi, 0, 0))), kPi, 1e-12);
}

TEST(Frames, EulerAnglesOfAnOrientation) {
  struct Case {
    double yawDeg, pitchDeg, rollDeg;
  };
  const Case cases[] = {{0, 0, 0}, {90, 0, 0}, {30, 20, -10}, {-120, 5, 170}, {179, -60, 45}, {-45, 89, 0}};
  for (const auto& c : cases) {
    const Eigen::Quaterniond q = fromYawPitchRoll(c.yawDeg * kDegToRad, c.pitchDeg * kDegToRad, c.rollDeg * kDegToRad);
    // The quaternion is cast to float before extraction, hence the 0.02 degree tolerance.
    const auto qf = q.coeffs().cast<float>();
    // Results come out in the order yaw, pitch, roll, matching expected[].
    const auto rad = quaternionToEuler(qf.x(), qf.y(), qf.z(), qf.w());
    const auto deg = quaternionToEulerDegrees(qf.x(), qf.y(), qf.z(), qf.w());
    const double expected[] = {c.yawDeg, c.pitchDeg, c.rollDeg};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(deg[i], expected[i], 0.02) << c.yawDeg << " axis " << i;
      // Exact equality pins the degree form to the radian result times this float factor.
      EXPECT_EQ(deg[i], rad[i] * 57.29578f) << c.yawDeg << " axis " << i;
    }
  }
}

TEST(Frames, EulerAnglesAtTheSingularityAndOfBrokenQuaternions) {
  // Pitched straight up: the roll is folded into the yaw.
  const Eigen::Quaterniond up = fromYawPitchRoll(0.5, kPi / 2, 0.25);
  const auto qf = up.coeffs().cast<float>();
  const auto a = quaternionToEuler(qf.x(), qf.y(), qf.z(), qf.w());
  // At this pitch, index 2 must be exactly zero and index 0 near 0.25, the roll that was given.
  // Float input limits the accuracy to 5e-3.
  EXPECT_NEAR(a[1], kPi / 2, 5e-3);
  EXPECT_EQ(a[2], 0.0f);
  EXPECT_NEAR(a[0], 0.25f, 5e-3);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The cases are an all-zero quaternion, a NaN component, an infinite component, and components
  // whose squares overflow float. Each must give all-zero angles.
  const float broken[][4] = {{0, 0, 0, 0}, {nan, 0, 0, 1}, {0, inf, 0, 1}, {1e30f, 1e30f, 0, 0}};
  for (const auto& b : broken) {
    const auto angles = quaternionToEuler(b[0], b[1], b[2], b[3]);
    for (float v : angles) EXPECT_EQ(v, 0.0f);
  }
}

}  // namespace
}  // namespace aerovant
