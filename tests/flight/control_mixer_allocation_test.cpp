/*
 * Checks MixerAllocation, which maps a collective thrust and a body torque to four motor thrusts
 * and speeds from arm length, thrust and moment coefficients, a speed limit (8000 here) and a
 * thrust limit (30 here). A parameterized table traces the per-motor thrusts for hover, roll,
 * pitch and yaw, then the clamping cases. The remaining tests check the speed derivation, speed
 * capping, and that the allocation matrix inverts the effectiveness matrix.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <Eigen/LU>

#include "flight/mixer_allocation.hpp"

namespace aerovant::sim {
namespace {

constexpr double kArm = 0.225;
constexpr double kKf = 4.5e-5;
constexpr double kKm = 3e-7;
constexpr double kW = 0.15909902576697318;  // sqrt(2) * arm / 2
// Ratio of moment to thrust coefficient, the yaw torque produced per newton of motor thrust.
constexpr double kC = kKm / kKf;

MixerAllocation defaultMixer() { return MixerAllocation(kArm, kKf, kKm, 8000.0, 30.0); }

struct MixCase {
  const char* name;
  double thrustN;
  Eigen::Vector3d torqueNm;
  Eigen::Vector4d expectedThrustsN;
};

class ControlMixerTable : public ::testing::TestWithParam<MixCase> {};

// Each speed must be sqrt(thrust / kKf), the inverse of thrust = kKf * speed^2.
TEST_P(ControlMixerTable, AllocatesThrustAndTorqueToTheFourMotors) {
  const MixCase& c = GetParam();
  const MotorSetpoints out = defaultMixer().allocate(c.thrustN, c.torqueNm);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.thrustsN[i], c.expectedThrustsN[i], 1e-9) << "motor " << i + 1;
    EXPECT_NEAR(out.speedsRadS[i], std::sqrt(out.thrustsN[i] / kKf), 1e-9) << "motor " << i + 1;
  }
}

// Hover share: 14.715 N split evenly is 3.67875 N per motor.
const double kHover = 14.715 / 4.0;
// A 0.1 N m roll or pitch torque spread over four motors at lever kW changes each motor by 0.1 /
// (4 * 0.159), about 0.157 N.
const double kDx = 0.1 / (4.0 * kW);
// Yaw acts through kC instead of a lever: 0.001 / (4 * 0.00667) gives 0.0375 N per motor.
const double kDz = 0.001 / (4.0 * kC);

// The expected rows fix the motor layout: roll raises motors 3 and 4, pitch raises 1 and 4, and
// yaw raises 1 and 3. At zero thrust the minus-kDx shares clamp to 0 without moving to other
// motors, and at 1000 N every motor sits at 7.5 N.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlMixerTable,
    ::testing::Values(
        MixCase{"Hover", 14.715, Eigen::Vector3d::Zero(), Eigen::Vector4d::Constant(kHover)},
        MixCase{"RollRightRaisesTheLeftMotors", 14.715, Eigen::Vector3d(0.1, 0, 0),
                Eigen::Vector4d(kHover - kDx, kHover - kDx, kHover + kDx, kHover + kDx)},
        MixCase{"PitchUpRaisesTheFrontMotors", 14.715, Eigen::Vector3d(0, 0.1, 0),
                Eigen::Vector4d(kHover + kDx, kHover - kDx, kHover - kDx, kHover + kDx)},
        MixCase{"YawRaisesMotors1And3", 14.715, Eigen::Vector3d(0, 0, 0.001),
                Eigen::Vector4d(kHover + kDz, kHover - kDz, kHover + kDz, kHover - kDz)},
        MixCase{"ZeroThrustClampsNegativeShares", 0.0, Eigen::Vector3d(0.1, 0, 0),
                Eigen::Vector4d(0.0, 0.0, kDx, kDx)},
        MixCase{"LargeThrustSaturatesEveryMotor", 1000.0, Eigen::Vector3d(0.1, -0.2, 0.01),
                Eigen::Vector4d::Constant(7.5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlMixer, SaturatedSpeedIsTheSpeedOfAQuarterOfMaxThrust) {
  const MotorSetpoints out = defaultMixer().allocate(1000.0, Eigen::Vector3d::Zero());
  // Saturated thrust is 30 / 4 = 7.5 N per motor, so the speed is sqrt(7.5 / 4.5e-5), about
  // 408.248 rad/s.
  EXPECT_NEAR(out.speedsRadS[0], 408.248, 1e-3);
}

TEST(ControlMixer, HoverSpeedMatchesTheThrustCoefficient) {
  const MotorSetpoints out = defaultMixer().allocate(14.715, Eigen::Vector3d::Zero());
  // sqrt(3.67875 / 4.5e-5) = sqrt(81750), about 285.92 rad/s.
  EXPECT_NEAR(out.speedsRadS[2], 285.92, 0.01);
}

TEST(ControlMixer, SpeedIsCappedByTheMotorLimit) {
  // A 100 rad/s limit is below the hover speed of about 286 rad/s; the speed is capped while the
  // reported thrust stays the unclamped hover share.
  const MotorSetpoints out = MixerAllocation(kArm, kKf, kKm, 100.0, 30.0).allocate(14.715, Eigen::Vector3d::Zero());
  EXPECT_DOUBLE_EQ(out.speedsRadS[0], 100.0);
  EXPECT_NEAR(out.thrustsN[0], kHover, 1e-12);
}

TEST(ControlMixer, AllocationInvertsTheEffectivenessWithinLimits) {
  const MixerAllocation mixer = defaultMixer();
  const Eigen::Matrix4d a = MixerAllocation::effectiveness(kArm, kKf, kKm);
  // allocationMatrix must be the exact inverse of effectiveness, so an unsaturated request maps
  // back through the effectiveness matrix to the requested thrust and torques.
  EXPECT_TRUE((a * mixer.allocationMatrix()).isIdentity(1e-12));
  const Eigen::Vector3d torque(0.05, -0.03, 0.0005);
  const MotorSetpoints out = mixer.allocate(12.0, torque);
  const Eigen::Vector4d wrench = a * out.thrustsN;
  EXPECT_NEAR(wrench[0], 12.0, 1e-9);
  EXPECT_NEAR(wrench[1], torque.x(), 1e-9);
  EXPECT_NEAR(wrench[2], torque.y(), 1e-9);
  EXPECT_NEAR(wrench[3], torque.z(), 1e-9);
}

}  // namespace
}  // namespace aerovant::sim
