/*
 * Checks the rigid-body plant through four entry points: the per-step integrator stepRigidBody,
 * the rotor force and torque model rotorWrench, the parameter-checking factory makeRigidBodyModel,
 * and integrationMinimum. The run helper chains steps by feeding each returned state into the next
 * step, so a step count times 2 ms gives the simulated time. Positions follow north-east-down, so
 * a fall makes z grow. The tests cover free fall, drag, hover, wind, ground contact, torque signs,
 * heading and tilt. They also cover the lightest mass and inertia a given step can integrate, and
 * the refusal of models that fall below them.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/exceptions.hpp"
#include "msg/frames.hpp"
#include "sim/rigid_body.hpp"

namespace aerovant::sim {
namespace {

// The free-fall test compares against 0.5 * kG * t², so this value must equal the plant's gravity
// to within its 1e-9 tolerance.
constexpr double kG = 9.81;
constexpr double kDtS = 0.002;  // the default 500 Hz dynamics

// Uses the default parameters, in which quadratic drag is on, as the drag and wind tests show.
RigidBodyModel defaultModel() { return makeRigidBodyModel(msg::DroneParameters{}, kDtS); }

// Solves 4 * k_f * w² = m * g for w, so each of the four motors carries a quarter of the weight.
// For example, with a 1.5 kg body and a thrust coefficient of 4.5e-5: sqrt(14.715 / 1.8e-4) ≈
// 285.9 rad/s.
double hoverSpeed(const RigidBodyModel& m) { return std::sqrt(m.massKg * kG / (4.0 * m.thrustCoefficient)); }

// Gives the same wind vector at every position, so any drag it causes depends only on the
// vehicle's own velocity.
class ConstantWind : public WindSampler {
 public:
  explicit ConstantWind(Eigen::Vector3d wind) : wind_(std::move(wind)) {}
  Eigen::Vector3d windAt(const Eigen::Vector3d&) const override { return wind_; }

 private:
  Eigen::Vector3d wind_;
};

// Keeps only the state from each step and drops the reported force. With the default dt, 1000
// steps make 2 s.
RigidBodyState run(const RigidBodyModel& model, RigidBodyState s, const Eigen::Vector4d& speeds, int steps,
                   const WindSampler* wind = nullptr, double dt = 0.002) {
  for (int i = 0; i < steps; ++i) s = stepRigidBody(model, s, speeds, wind, dt).state;
  return s;
}

// Drag is off and the motors are stopped, so gravity is the only force. After 1000 steps (2 s), z
// must have grown by 0.5 * 9.81 * 4 = 19.62 m and the velocity must be 19.62 m/s. This holds to
// 1e-9, so constant acceleration has to come out exact up to rounding. x and y must not move at
// all.
TEST(PlantRigidBody, FreeFallFromRestFollowsHalfGTSquared) {
  msg::DroneParameters drone;
  drone.use_quadratic_drag = false;
  const RigidBodyModel model = makeRigidBodyModel(drone, kDtS);
  RigidBodyState s;
  s.position = Eigen::Vector3d(3.0, -2.0, -500.0);
  const double t = 2.0;
  const RigidBodyState end = run(model, s, Eigen::Vector4d::Zero(), 1000);
  EXPECT_NEAR(end.position.z(), -500.0 + 0.5 * kG * t * t, 1e-9);
  EXPECT_NEAR(end.velocity.z(), kG * t, 1e-9);
  EXPECT_DOUBLE_EQ(end.position.x(), 3.0);
  EXPECT_DOUBLE_EQ(end.position.y(), -2.0);
}

// With drag, the fall speed after 2 s is positive but below the 19.62 m/s of a free fall. The
// horizontal velocity stays exactly zero because the drag acts only along the motion.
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

// 5000 steps make 10 s at exact hover thrust. last keeps the final step result, because the net
// force is only reported there and not in the state.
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

// With a drag factor of 0.018375 and a 5 m/s relative wind, the first-step force is 0.018375 * 25
// = 0.459375 N northward. After 500 steps (1 s), the vehicle must be drifting north but slower
// than the wind. The altitude holds because the wind has no vertical part.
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

// The wind reaches the body only through the quadratic drag, so with drag off a 5 m/s wind gives
// exactly zero force.
TEST(PlantRigidBody, WithoutQuadraticDragTheWindHasNoEffect) {
  msg::DroneParameters drone;
  drone.use_quadratic_drag = false;
  const RigidBodyModel model = makeRigidBodyModel(drone, kDtS);
  RigidBodyState s;
  s.position.z() = -10.0;
  const ConstantWind north(Eigen::Vector3d(5.0, 0.0, 0.0));
  const RigidBodyStepResult out = stepRigidBody(model, s, Eigen::Vector4d::Zero(), &north, 0.002);
  EXPECT_DOUBLE_EQ(out.forceN.x(), 0.0);
}

// Starting on the ground with motors off, every one of 1000 steps must leave z exactly at
// groundLevelZ (-0.05 here) with zero vertical speed. The ASSERT stops the test at the first step
// that sinks.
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

// At 1.5 times hover speed the thrust is 2.25 times the weight, since thrust grows with speed
// squared, which leaves a net 1.25 g upward. Without drag that gives about 1 m of climb in 200
// steps (0.4 s), so ground handling must not cancel an upward velocity.
TEST(PlantRigidBody, GroundContactKeepsAnUpwardVelocity) {
  const RigidBodyModel model = defaultModel();
  RigidBodyState s;
  s.position.z() = model.groundLevelZ;
  const double w = 1.5 * hoverSpeed(model);
  const RigidBodyState end = run(model, s, Eigen::Vector4d(w, w, w, w), 200);
  EXPECT_LT(end.position.z(), model.groundLevelZ - 0.1);
  EXPECT_LT(end.velocity.z(), 0.0);
}

// axis indexes body x, y, z as 0, 1, 2. sign is +1 or -1 for the direction the rate must take on
// that axis.
struct TorqueCase {
  const char* name;
  Eigen::Vector4d delta;  // added to hover speeds, motors 1..4
  int axis;               // body axis whose rate must grow
  double sign;
};

class PlantRigidBodyTorque : public ::testing::TestWithParam<TorqueCase> {};

// Checks two things. First, the torque itself: only the chosen axis may get torque, and the other
// two must cancel to 1e-12 because each delta raises a symmetric pair of motors. Second, the
// resulting rotation: after 50 steps (0.1 s), the body rate has the same sign.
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

// Each delta raises two motors by 10 rad/s, so the thrust rises equally in every case. Together
// the cases fix the motor layout: raising motors 3 and 4 gives positive roll, 1 and 4 positive
// pitch, and 1 and 3 positive yaw. The lambda names each test from its name field.
INSTANTIATE_TEST_SUITE_P(
    Axes, PlantRigidBodyTorque,
    ::testing::Values(TorqueCase{"LeftSideFasterRollsRight", Eigen::Vector4d(0, 0, 10, 10), 0, 1.0},
                      TorqueCase{"RightSideFasterRollsLeft", Eigen::Vector4d(10, 10, 0, 0), 0, -1.0},
                      TorqueCase{"FrontFasterPitchesUp", Eigen::Vector4d(10, 0, 0, 10), 1, 1.0},
                      TorqueCase{"RearFasterPitchesDown", Eigen::Vector4d(0, 10, 10, 0), 1, -1.0},
                      TorqueCase{"Motors1And3FasterYawPositive", Eigen::Vector4d(10, 0, 10, 0), 2, 1.0},
                      TorqueCase{"Motors2And4FasterYawNegative", Eigen::Vector4d(0, 10, 0, 10), 2, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Because thrust grows with speed squared, the ±20 rad/s split adds 800 (rad/s)² to the sum of
// squared speeds instead of cancelling, so there is slightly more than hover thrust. Over 250
// steps (0.5 s) the roll and pitch rates must stay at zero, and the orientation must stay a unit
// quaternion to 1e-12.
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

// Thrust follows the square of each speed, so reversing every motor gives identical thrust. The
// yaw torque follows the signed speed and flips. With motors 1 and 3 faster, the forward case must
// give positive yaw, as in the torque table.
TEST(PlantRigidBody, NegativeSpeedsGiveTheSameThrustAndReverseTheYawTorque) {
  const RigidBodyModel model = defaultModel();
  const Eigen::Vector4d forward(300, 250, 300, 250);
  const RotorWrench a = rotorWrench(model, forward);
  const RotorWrench b = rotorWrench(model, -forward);
  EXPECT_DOUBLE_EQ(a.thrustN, b.thrustN);
  EXPECT_DOUBLE_EQ(a.torqueNm.z(), -b.torqueNm.z());
  EXPECT_GT(a.torqueNm.z(), 0.0);
}

// 0.1745 rad is about 10 degrees of roll about north. At hover speed, the tilted thrust gives an
// eastward (positive y) velocity after 100 steps.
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

// The factory must throw a ConfigurationException whose message mentions mass. Any other exception
// type escapes the catch and fails the test.
TEST(PlantRigidBody, ZeroMassIsRefusedWithAConfigurationError) {
  msg::DroneParameters drone;
  drone.mass = 0.0;
  try {
    makeRigidBodyModel(drone, kDtS);
    FAIL() << "a zero mass was accepted";
  } catch (const exceptions::ConfigurationException& e) {
    EXPECT_NE(std::string(e.what()).find("mass"), std::string::npos);
  }
}

// With the defaults (drag factor 0.018375, 30 N, arm 0.225 m, k_m / k_f 1/150) at 500 Hz.
TEST(PlantRigidBody, IntegrationMinimumFollowsTheStep) {
  const msg::DroneParameters drone;
  const IntegrationMinimum m500 = integrationMinimum(drone, 0.002);
  // Traced: sqrt(0.018375 * 30) = 0.74246; times 2 * 0.002 gives 0.0029698; divided by 2.785 gives
  // about 1.066e-3 kg.
  EXPECT_NEAR(m500.massKg, 2.0 * std::sqrt(0.018375 * 30.0) * 0.002 / 2.785, 1e-12);
  EXPECT_NEAR(m500.massKg, 1.066e-3, 1e-6);
  // Traced: 0.225 * 0.7071 * 15 * 4e-6 = 9.546e-6, divided by pi / 2 gives about 6.08e-6 kg m².
  // The z minimum below works out to about 2.55e-7 kg m².
  EXPECT_NEAR(m500.inertiaKgM2.x(), 0.225 * std::sqrt(0.5) * 15.0 * 4e-6 / (M_PI / 2.0), 1e-12);
  EXPECT_DOUBLE_EQ(m500.inertiaKgM2.y(), m500.inertiaKgM2.x());
  EXPECT_NEAR(m500.inertiaKgM2.z(), 15.0 / 150.0 * 4e-6 / (M_PI / 2.0), 1e-12);
  // A ten times longer step needs a ten times heavier body and a hundred times the inertia.
  const IntegrationMinimum m50 = integrationMinimum(drone, 0.02);
  EXPECT_NEAR(m50.massKg / m500.massKg, 10.0, 1e-9);
  EXPECT_NEAR(m50.inertiaKgM2.x() / m500.inertiaKgM2.x(), 100.0, 1e-9);
  msg::DroneParameters noDrag;
  noDrag.use_quadratic_drag = false;
  // With drag off, the mass minimum is exactly zero.
  EXPECT_EQ(integrationMinimum(noDrag, 0.002).massKg, 0.0);
}

// The mass minimum is where the integration stops being stable: a body flying at the speed full
// thrust sustains against the drag, nudged off it, settles back at twice the minimum mass and
// diverges at half of it.
TEST(PlantRigidBody, BelowTheMinimumMassTheDragModeDiverges) {
  msg::DroneParameters drone;
  const double minimum = integrationMinimum(drone, kDtS).massKg;
  const double dragFactor = 0.5 * drone.air_density * drone.drag_coefficient * drone.frontal_area;
  // The per-motor speed at which four motors give 30 N. With a thrust coefficient of 4.5e-5 that
  // is sqrt(30 / 1.8e-4) ≈ 408 rad/s.
  const double fullThrustSpeed = std::sqrt(30.0 / (4.0 * drone.thrust_coefficient));
  for (const double factor : {2.0, 0.5}) {
    // Given the mass after it is built: the factory itself refuses the lighter body.
    RigidBodyModel model = makeRigidBodyModel(drone, kDtS);
    model.massKg = factor * minimum;
    // Climbing at terminal speed (thrust = weight + drag), 10 % too fast.
    const double terminal = std::sqrt((30.0 - model.massKg * kG) / dragFactor);
    RigidBodyState s;
    s.position.z() = -1000.0;
    // A negative z velocity is a climb, started 10 % faster than the terminal speed.
    s.velocity.z() = -1.1 * terminal;
    s = run(model, s, Eigen::Vector4d::Constant(fullThrustSpeed), 200);
    if (factor > 1.0) {
      // The stable body must settle on the terminal speed within 1e-6 of it after 200 steps.
      EXPECT_NEAR(s.velocity.z(), -terminal, 1e-6 * terminal);
    } else {
      // Passes only if the velocity is no longer finite, or has left the band between 0 and twice
      // the terminal climb speed.
      EXPECT_FALSE(std::isfinite(s.velocity.z()) && std::abs(s.velocity.z() + terminal) < terminal)
          << s.velocity.z();
    }
  }
}

TEST(PlantRigidBody, MassesAndInertiasTheStepCannotIntegrateAreRefused) {
  const msg::DroneParameters defaults;
  const IntegrationMinimum minimum = integrationMinimum(defaults, kDtS);
  // At 10 Hz the drag minimum (0.0533 kg) lies above the mass full thrust lifts 100 times (0.0306 kg).
  constexpr double kSlowDtS = 0.1;
  const IntegrationMinimum slow = integrationMinimum(defaults, kSlowDtS);
  // mentions is a substring the refusal must contain. dtS defaults to the 500 Hz step, so only the
  // cases that set it run at 10 Hz.
  struct Case {
    const char* name;
    double mass;
    Eigen::Vector3d inertia;
    bool drag;
    const char* mentions;  // empty when accepted
    double dtS = kDtS;
  };
  const Eigen::Vector3d i0(0.03, 0.03, 0.05);
  // The table shows the order of the checks. A mass of zero, below zero or NaN fails the
  // positivity check, since NaN fails every comparison. A mass below the drag minimum names drag.
  // A mass that passes the drag minimum but is lifted more than 100 times, as 1.01 times the 500
  // Hz minimum is (about 2800 times), fails on thrust to weight. Without drag, a vanishing mass
  // reaches only the thrust-to-weight check. An inertia below the per-axis minimum names the axis.
  const Case cases[] = {
      {"defaults", 1.5, i0, true, ""},
      {"just above the minimum mass", 1.01 * slow.massKg, i0, true, "", kSlowDtS},
      {"just below the minimum mass", 0.99 * slow.massKg, i0, true, "below 0.0533 kg", kSlowDtS},
      {"below the minimum mass at 500 Hz", 0.99 * minimum.massKg, i0, true, "below 0.00107 kg"},
      {"above the minimum mass at 500 Hz, but lifted 2800 times over", 1.01 * minimum.massKg, i0, true,
       "too light for its rotors"},
      {"vanishing mass", 1e-300, i0, true, "drag"},
      {"vanishing mass without drag", 1e-300, i0, false, "too light for its rotors"},
      {"full thrust lifts 99 times the weight", 30.0 / (99.0 * kG), i0, false, ""},
      {"full thrust lifts 101 times the weight", 30.0 / (101.0 * kG), i0, false, "lift 101 times"},
      {"above the drag minimum, but 101 times", 30.0 / (101.0 * kG), i0, true, "no rotorcraft lifts"},
      {"zero mass", 0.0, i0, true, "greater than 0 kg"},
      {"negative mass", -1.0, i0, true, "greater than 0 kg"},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), i0, true, "greater than 0 kg"},
      {"smallest inertia the file allows", 1.5, Eigen::Vector3d(1e-4, 1e-4, 1e-4), true, ""},
      {"thin about x", 1.5, Eigen::Vector3d(0.9 * minimum.inertiaKgM2.x(), 0.03, 0.05), true, "about body x"},
      {"thin about z", 1.5, Eigen::Vector3d(0.03, 0.03, 0.9 * minimum.inertiaKgM2.z()), true, "about body z"},
      {"vanishing inertia", 1.5, Eigen::Vector3d(0.03, 1e-300, 0.05), true, "quarter turn"},
  };
  // Every case builds fresh parameters, and SCOPED_TRACE tags any failure with the case name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    msg::DroneParameters drone;
    drone.mass = c.mass;
    // Turns the three-vector into a diagonal inertia matrix with no products of inertia.
    drone.inertia = c.inertia.asDiagonal();
    drone.use_quadratic_drag = c.drag;
    const std::string mentions = c.mentions;
    // A case is accepted exactly when mentions is empty. A refusal must contain that text, and any
    // refusal that says "below" must also name the step rate, 500 Hz or 10 Hz, chosen by dtS.
    try {
      makeRigidBodyModel(drone, c.dtS);
      EXPECT_TRUE(mentions.empty()) << "accepted";
    } catch (const exceptions::ConfigurationException& e) {
      const std::string text = e.what();
      EXPECT_FALSE(mentions.empty()) << text;
      EXPECT_NE(text.find(mentions), std::string::npos) << text;
      if (text.find("below") != std::string::npos) {
        EXPECT_NE(text.find(c.dtS == kDtS ? "500 Hz" : "10 Hz"), std::string::npos) << text;
      }
    }
  }
}

// The thrust that counts is what the rotors can give: the cap, or less when the motors' top speed
// gives less (four motors at 100 rad/s give 1.8 N of the 30 N allowed).
TEST(PlantRigidBody, ThrustToWeightCountsTheThrustTheMotorsCanGive) {
  msg::DroneParameters drone;
  drone.use_quadratic_drag = false;
  drone.max_motor_speed = 100.0;
  // Four motors at 100 rad/s give 4 * 4.5e-5 * 10000 = 1.8 N, below the 30 N cap.
  EXPECT_DOUBLE_EQ(fullThrustN(drone), 4.0 * 4.5e-5 * 100.0 * 100.0);
  // 1.8 N lifting 90 times the weight is accepted, while 110 times is refused. The limit is
  // measured against the thrust the motors can give, not the cap.
  drone.mass = 1.8 / (90.0 * kG);
  EXPECT_NO_THROW(makeRigidBodyModel(drone, kDtS));
  drone.mass = 1.8 / (110.0 * kG);
  EXPECT_THROW(makeRigidBodyModel(drone, kDtS), exceptions::ConfigurationException);
}

}  // namespace
}  // namespace aerovant::sim
