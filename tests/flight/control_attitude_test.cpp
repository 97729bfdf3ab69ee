/*
 * Checks the attitude-control geometry in NED axes. thrustDirectionFor turns a required force into
 * a unit body z axis and a thrust magnitude, capping the tilt at a given angle. desiredAxes builds
 * a rotation from that axis and a yaw, and quaternionFromAxes and yawOf convert it to and from a
 * quaternion. attitudeError gives the body-frame rotation vector from current to target, and each
 * test pins one piece with a worked geometric case.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "flight/attitude_control.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMass = 1.5;

TEST(ControlAttitude, HoverForceGivesALevelThrustAxisAndTheWeight) {
  // The force is mass times minus gravity, pointing up (negative z in NED), so the body z axis
  // points straight down and the thrust is 1.5 * 9.81 N.
  const ThrustDirection d = thrustDirectionFor(kMass * (Eigen::Vector3d::Zero() - GRAVITY_NED), kPi / 4);
  EXPECT_FALSE(d.capped);
  EXPECT_TRUE(d.zBody.isApprox(Eigen::Vector3d::UnitZ()));
  EXPECT_NEAR(d.thrustN, 9.81 * kMass, 1e-12);
  const Eigen::Matrix3d axes = desiredAxes(d.zBody, 0.0);
  EXPECT_TRUE(axes.isApprox(Eigen::Matrix3d::Identity()));
  EXPECT_TRUE(quaternionFromAxes(axes).isApprox(Eigen::Quaterniond::Identity()));
}

TEST(ControlAttitude, TiltBeyondTheLimitIsCappedInThePlaneOfTheRequest) {
  // Required force 60 degrees from vertical, toward north.
  const Eigen::Vector3d force(std::sin(kPi / 3) * 10.0, 0.0, -std::cos(kPi / 3) * 10.0);
  // With a 45 degree cap the thrust direction -zBody becomes (sin 45, 0, -cos 45); projecting the
  // 10 N request onto it gives 10 cos 15 degrees, about 9.66 N, hence below 10.
  const ThrustDirection d = thrustDirectionFor(force, kPi / 4);
  EXPECT_TRUE(d.capped);
  EXPECT_NEAR(std::acos(d.zBody.z()), kPi / 4, 1e-12);
  EXPECT_NEAR(d.zBody.y(), 0.0, 1e-12);
  EXPECT_LT(d.zBody.x(), 0.0);  // body z leans south when thrust (along -z) leans north
  EXPECT_NEAR(d.zBody.norm(), 1.0, 1e-12);
  EXPECT_NEAR(d.thrustN, -d.zBody.dot(force), 1e-12);
  EXPECT_LT(d.thrustN, 10.0);
}

TEST(ControlAttitude, ZeroForceGivesZeroThrustAndAValidAxis) {
  // A zero request has no direction, yet the result is still a unit axis tilted exactly at the
  // limit, flagged as capped, with zero thrust.
  const ThrustDirection d = thrustDirectionFor(Eigen::Vector3d::Zero(), kPi / 4);
  EXPECT_TRUE(d.capped);
  EXPECT_DOUBLE_EQ(d.thrustN, 0.0);
  EXPECT_NEAR(d.zBody.norm(), 1.0, 1e-12);
  EXPECT_NEAR(std::acos(d.zBody.z()), kPi / 4, 1e-12);
}

TEST(ControlAttitude, YawNinetyDegreesPointsTheNoseEast) {
  const Eigen::Matrix3d axes = desiredAxes(Eigen::Vector3d::UnitZ(), kPi / 2);
  EXPECT_TRUE(axes.col(0).isApprox(Eigen::Vector3d::UnitY(), 1e-12));
  EXPECT_TRUE(axes.col(1).isApprox(-Eigen::Vector3d::UnitX(), 1e-12));
  EXPECT_NEAR(yawOf(quaternionFromAxes(axes)), kPi / 2, 1e-12);
}

TEST(ControlAttitude, ThrustAxisAlongTheHeadingStillGivesOrthonormalAxes) {
  // Degenerate input: the thrust axis lies along the zero-yaw heading itself, and the result must
  // still be orthonormal with determinant +1, a proper rotation.
  const Eigen::Matrix3d axes = desiredAxes(Eigen::Vector3d::UnitX(), 0.0);
  EXPECT_TRUE((axes.transpose() * axes).isIdentity(1e-12));
  EXPECT_NEAR(axes.determinant(), 1.0, 1e-12);
}

TEST(ControlAttitude, ErrorIsTheBodyRotationVectorToTheTarget) {
  const Eigen::Quaterniond current(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()));
  // The target is current followed by a 0.2 rad roll about the body x axis, so the error expressed
  // in the body frame is exactly (0.2, 0, 0).
  const Eigen::Quaterniond target = current * Eigen::Quaterniond(Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitX()));
  const Eigen::Vector3d error = attitudeError(current, target);
  EXPECT_TRUE(error.isApprox(Eigen::Vector3d(0.2, 0.0, 0.0), 1e-12));
}

TEST(ControlAttitude, ErrorTakesTheShortWayAndIgnoresTheQuaternionSign) {
  const Eigen::Quaterniond target(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY()));
  Eigen::Quaterniond flipped = target;
  // Negating every coefficient gives the same rotation, so the error must be zero, not a full
  // turn.
  flipped.coeffs() = -flipped.coeffs();
  EXPECT_TRUE(attitudeError(flipped, target).isZero(1e-12));
  const Eigen::Quaterniond far(Eigen::AngleAxisd(3.0, Eigen::Vector3d::UnitZ()));
  const Eigen::Quaterniond back(Eigen::AngleAxisd(-3.0, Eigen::Vector3d::UnitZ()));
  // 6 rad apart one way is 0.283 rad the other way.
  EXPECT_NEAR(attitudeError(far, back).z(), 2 * kPi - 6.0, 1e-9);
}

TEST(ControlAttitude, YawOfAHeadingQuaternion) {
  // Yaws as far out as 3.1 rad, near the wrap at pi, must come back unchanged.
  for (double yaw : {-3.0, -1.0, 0.0, 0.7, 3.1}) {
    EXPECT_NEAR(yawOf(Eigen::Quaterniond(Eigen::AngleAxisd(yaw, Eigen::Vector3d::UnitZ()))), yaw, 1e-12);
  }
}

}  // namespace
}  // namespace aerovant::sim
