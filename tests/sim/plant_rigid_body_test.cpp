#include <cmath>

#include <gtest/gtest.h>

#include "core/exceptions.hpp"
#include "msg/frames.hpp"
#include "sim/rigid_body.hpp"

namespace aerovant::sim {
namespace {

constexpr double kG = 9.81;

RigidBodyModel defaultModel() { return makeRigidBodyModel(msg::DroneParameters{}); }

double hoverSpeed(const RigidBodyModel& m) { return std::sqrt(m.massKg * kG / (4.0 * m.thrustCoefficient)); }

class ConstantWind : public WindSampler {
 public:
  explicit ConstantWind(Eigen::Vector3d wind) : wind_(std::move(wind)) {}
  Eigen::Vector3d windAt(const Eigen::Vector3d&) const override { return wind_; }

 private:
  Eigen::Vector3d wind_;
};

RigidBodyState run(const RigidBodyModel& model, RigidBodyState s, const Eigen::Vector4d& speeds, int steps,
                   const WindSampler* wind = nullptr, double dt = 0.002) {
  for (int i = 0; i < steps; ++i) s = stepRigidBody(model, s, speeds, wind, dt).state;
  return s;
}

TEST(PlantRigidBody, FreeFallFromRestFollowsHalfGTSquared) {
  msg::DroneParameters drone;
  drone.use_quadratic_drag = false;
  const RigidBodyModel model = makeRigidBodyModel(drone);
  RigidBodyState s;
  s.position = Eigen::Vector3d(3.0, -2.0, -500.0);
  const double t = 2.0;
  const RigidBodyState end = run(model, s, Eigen::Vector4d::Zero(), 1000);
  EXPECT_NEAR(end.position.z(), -500.0 + 0.5 * kG * t * t, 1e-9);
  EXPECT_NEAR(end.velocity.z(), kG * t, 1e-9);
  EXPECT_DOUBLE_EQ(end.position.x(), 3.0);
  EXPECT_DOUBLE_EQ(end.position.y(), -2.0);
}

TEST(PlantRigidBody, DragSlowsAFallAlongTheFallOnly) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position.z() = -500.0;
  const RigidBodyState end = run(model, s, Eigen::Vector4d::Zero(), 1000);
  EXPECT_GT(end.velocity.z(), 0.0);
  EXPECT_LT(end.velocity.z(), kG * 2.0);
  EXPECT_DOUBLE_EQ(end.velocity.x(), 0.0);
  EXPECT_DOUBLE_EQ(end.velocity.y(), 0.0);
}

TEST(PlantRigidBody, HoverThrustHoldsAltitude) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position = Eigen::Vector3d(1.0, 2.0, -10.0);
  const double w = hoverSpeed(model);
  const Eigen::Vector4d speeds(w, w, w, w);
  RigidBodyStepResult last;
  for (int i = 0; i < 5000; ++i) {
    last = stepRigidBody(model, s, speeds, nullptr, 0.002);
    s = last.state;
  }
  EXPECT_NEAR(s.position.z(), -10.0, 1e-9);
  EXPECT_NEAR(s.velocity.norm(), 0.0, 1e-9);
  EXPECT_NEAR(s.angularVelocity.norm(), 0.0, 1e-12);
  EXPECT_NEAR((last.forceN / model.massKg).norm(), 0.0, 1e-9);
}

TEST(PlantRigidBody, ConstantWindPushesAVehicleAtRestAlongTheWind) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position.z() = -10.0;
  const double w = hoverSpeed(model);
  const Eigen::Vector4d speeds(w, w, w, w);
  const ConstantWind north(Eigen::Vector3d(5.0, 0.0, 0.0));
  const RigidBodyStepResult first = stepRigidBody(model, s, speeds, &north, 0.002);
  // 0.5 rho Cd A |v|^2 with the vehicle still almost at rest.
  EXPECT_NEAR(first.forceN.x(), 0.459375, 1e-3);
  EXPECT_NEAR(first.forceN.y(), 0.0, 1e-12);

  const RigidBodyState later = run(model, s, speeds, 500, &north);
  EXPECT_GT(later.velocity.x(), 0.0);
  EXPECT_LT(later.velocity.x(), 5.0);
  EXPECT_NEAR(later.velocity.y(), 0.0, 1e-12);
  EXPECT_NEAR(later.position.z(), -10.0, 1e-9);
}

TEST(PlantRigidBody, WithoutQuadraticDragTheWindHasNoEffect) {
  msg::DroneParameters drone;
  drone.use_quadratic_drag = false;
  const RigidBodyModel model = makeRigidBodyModel(drone);
  RigidBodyState s;
  s.position.z() = -10.0;
  const ConstantWind north(Eigen::Vector3d(5.0, 0.0, 0.0));
  const RigidBodyStepResult out = stepRigidBody(model, s, Eigen::Vector4d::Zero(), &north, 0.002);
  EXPECT_DOUBLE_EQ(out.forceN.x(), 0.0);
}

TEST(PlantRigidBody, GroundContactKeepsARestingVehicleFromSinking) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position = Eigen::Vector3d(0.0, 0.0, model.groundLevelZ);
  RigidBodyStepResult out;
  for (int i = 0; i < 1000; ++i) {
    out = stepRigidBody(model, s, Eigen::Vector4d::Zero(), nullptr, 0.002);
    s = out.state;
    ASSERT_DOUBLE_EQ(s.position.z(), -0.05);
    ASSERT_DOUBLE_EQ(s.velocity.z(), 0.0);
  }
  // Weight less the damped reaction to one step's sink, over the mass.
  EXPECT_NEAR(out.forceN.z() / model.massKg, 9.68, 0.01);
}

TEST(PlantRigidBody, GroundContactKeepsAnUpwardVelocity) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position.z() = model.groundLevelZ;
  const double w = 1.5 * hoverSpeed(model);
  const RigidBodyState end = run(model, s, Eigen::Vector4d(w, w, w, w), 200);
  EXPECT_LT(end.position.z(), model.groundLevelZ - 0.1);
  EXPECT_LT(end.velocity.z(), 0.0);
}

struct TorqueCase {
  const char* name;
  Eigen::Vector4d delta;  // added to hover speeds, motors 1..4
  int axis;               // body axis whose rate must grow
  double sign;
};

class PlantRigidBodyTorque : public ::testing::TestWithParam<TorqueCase> {};

TEST_P(PlantRigidBodyTorque, DifferentialSpeedsTurnTheRightWay) {
  const TorqueCase& c = GetParam();
  const RigidBodyModel model = defaultModel();
  const double w = hoverSpeed(model);
  const Eigen::Vector4d speeds = Eigen::Vector4d::Constant(w) + c.delta;
  const RotorWrench wrench = rotorWrench(model, speeds);
  EXPECT_GT(c.sign * wrench.torqueNm[c.axis], 0.0);
  for (int other = 0; other < 3; ++other) {
    if (other != c.axis) {
      EXPECT_NEAR(wrench.torqueNm[other], 0.0, 1e-12) << other;
    }
  }
  RigidBodyState s;
  s.position.z() = -50.0;
  const RigidBodyState end = run(model, s, speeds, 50);
  EXPECT_GT(c.sign * end.angularVelocity[c.axis], 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, PlantRigidBodyTorque,
    ::testing::Values(TorqueCase{"LeftSideFasterRollsRight", Eigen::Vector4d(0, 0, 10, 10), 0, 1.0},
                      TorqueCase{"RightSideFasterRollsLeft", Eigen::Vector4d(10, 10, 0, 0), 0, -1.0},
                      TorqueCase{"FrontFasterPitchesUp", Eigen::Vector4d(10, 0, 0, 10), 1, 1.0},
                      TorqueCase{"RearFasterPitchesDown", Eigen::Vector4d(0, 10, 10, 0), 1, -1.0},
                      TorqueCase{"Motors1And3FasterYawPositive", Eigen::Vector4d(10, 0, 10, 0), 2, 1.0},
                      TorqueCase{"Motors2And4FasterYawNegative", Eigen::Vector4d(0, 10, 0, 10), 2, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlantRigidBody, PureYawTorqueTurnsTheHeadingEastward) {
  const RigidBodyModel model = defaultModel();
  const double w = hoverSpeed(model);
  RigidBodyState s;
  s.position.z() = -50.0;
  // Motors 1 and 3 faster: positive yaw torque about body z (down), heading turns north to east.
  const RigidBodyState end = run(model, s, Eigen::Vector4d(w + 20, w - 20, w + 20, w - 20), 250);
  EXPECT_GT(yawOf(end.orientation), 0.01);
  EXPECT_NEAR(end.angularVelocity.x(), 0.0, 1e-9);
  EXPECT_NEAR(end.angularVelocity.y(), 0.0, 1e-9);
  EXPECT_NEAR(end.orientation.norm(), 1.0, 1e-12);
}

TEST(PlantRigidBody, NegativeSpeedsGiveTheSameThrustAndReverseTheYawTorque) {
  const RigidBodyModel model = defaultModel();
  const Eigen::Vector4d forward(300, 250, 300, 250);
  const RotorWrench a = rotorWrench(model, forward);
  const RotorWrench b = rotorWrench(model, -forward);
  EXPECT_DOUBLE_EQ(a.thrustN, b.thrustN);
  EXPECT_DOUBLE_EQ(a.torqueNm.z(), -b.torqueNm.z());
  EXPECT_GT(a.torqueNm.z(), 0.0);
}

TEST(PlantRigidBody, TiltedThrustAcceleratesSideways) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position.z() = -50.0;
  // Rolled right by 10 degrees: the thrust axis leans east.
  s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.1745, Eigen::Vector3d::UnitX()));
  const double w = hoverSpeed(model);
  const RigidBodyState end = run(model, s, Eigen::Vector4d(w, w, w, w), 100);
  EXPECT_GT(end.velocity.y(), 0.0);
}

TEST(PlantRigidBody, ZeroMassIsRefusedWithAConfigurationError) {
  msg::DroneParameters drone;
  drone.mass = 0.0;
  try {
    makeRigidBodyModel(drone);
    FAIL() << "a zero mass was accepted";
  } catch (const exceptions::ConfigurationException& e) {
    EXPECT_NE(std::string(e.what()).find("mass"), std::string::npos);
  }
}

}  // namespace
}  // namespace aerovant::sim
