#include "gfx/scene_rules.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <gtest/gtest.h>

#include "msg/waypoint.hpp"

namespace aerovant::gfx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

glm::vec3 apply(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0F)); }
glm::vec3 turn(const glm::mat4& m, glm::vec3 v) { return glm::vec3(m * glm::vec4(v, 0.0F)); }

void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-5F) {
  EXPECT_LT(glm::length(actual - expected), tolerance)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
      << ", " << expected.z << ")";
}

TEST(SceneRules, AxisSwapTurnsNorthEastDownIntoEastNorthUp) {
  const glm::mat3 swap = glm::mat3_cast(axisSwap());
  expectNear(swap[0], {0, 1, 0});
  expectNear(swap[1], {1, 0, 0});
  expectNear(swap[2], {0, 0, -1});
}

TEST(SceneRules, BodyMatrixCarriesForwardRightDownIntoTheScene) {
  const float half = std::sqrt(0.5F);
  struct Case {
    glm::vec4 orientation;  // x, y, z, w
    glm::vec3 forward, right, down;
  };
  const std::vector<Case> cases{
      {{0, 0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},             // level, heading north
      {{0, 0, half, half}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},      // heading east (yaw 90°)
      {{half, 0, 0, half}, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},      // rolled 90° right
  };
  const glm::vec3 p{3, 4, 10};
  for (const Case& c : cases) {
    const glm::mat4 b = bodyMatrix(p, c.orientation);
    expectNear(apply(b, {0, 0, 0}), p);
    expectNear(turn(b, {1, 0, 0}), c.forward);
    expectNear(turn(b, {0, 1, 0}), c.right);
    expectNear(turn(b, {0, 0, 1}), c.down);
  }
}

TEST(SceneRules, ArmsReachFromTheBodyToTheirMotors) {
  const glm::vec3 body{0.3F, 0.2F, 0.1F};
  const float arm = 0.225F;
  const float d = arm * std::sqrt(0.5F);
  const std::vector<glm::vec3> motors{{d, d, 0}, {-d, d, 0}, {-d, -d, 0}, {d, -d, 0}};
  const std::vector<glm::vec3> roots{{0.1125F, 0.075F, 0}, {-0.1125F, 0.075F, 0}, {-0.1125F, -0.075F, 0},
                                     {0.1125F, -0.075F, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expectNear(motorPosition(i, arm), motors[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(glm::length(motorPosition(i, arm)), arm, 1e-6F);
    const glm::mat4 a = armTransform(i, body, arm, 0.75F);
    expectNear(apply(a, {0, 0, 0}), roots[static_cast<std::size_t>(i)]);
    expectNear(apply(a, {1, 0, 0}), motors[static_cast<std::size_t>(i)]);
    // The ghost's arms start further out but end at the same motors.
    expectNear(apply(armTransform(i, body, arm, 0.8F), {1, 0, 0}), motors[static_cast<std::size_t>(i)]);
    // The propeller turns about the motor, 2.5 cm above the arm plane, one radius long.
    const glm::mat4 prop = propellerTransform(i, arm, 0.0F, 0.254F);
    expectNear(apply(prop, {0, 0, 0}), motors[static_cast<std::size_t>(i)] + glm::vec3(0, 0, -0.025F));
    EXPECT_NEAR(glm::length(turn(prop, {1, 0, 0})), 0.127F, 1e-6F);
  }
  // Diagonal pairs turn the opposite way: a quarter turn carries the blade to +y or -y.
  EXPECT_NEAR(turn(propellerTransform(1, arm, kPi / 2, 2.0F), {1, 0, 0}).y, 1.0F, 1e-5F);
  EXPECT_NEAR(turn(propellerTransform(0, arm, kPi / 2, 2.0F), {1, 0, 0}).y, -1.0F, 1e-5F);
}

TEST(SceneRules, PropellerAngleAdvancesAndWraps) {
  struct Case {
    float angle, speed, dt, expected;
  };
  const float twoPi = 2.0F * kPi;
  const std::vector<Case> cases{
      {0.0F, twoPi, 0.25F, kPi / 2},              // a quarter turn
      {6.0F, 1.0F, 1.0F, 7.0F - twoPi},           // past a whole turn
      {0.5F, -1.0F, 1.0F, twoPi - 0.5F},          // backwards below zero
      {1.0F, 0.0F, 1.0F, 1.0F},                   // motor stopped
      {0.0F, 1000.0F, 1.0F, 1000.0F - 159 * twoPi},  // many turns in one frame
  };
  for (const Case& c : cases) {
    const float a = advancePropellerAngle(c.angle, c.speed, c.dt);
    EXPECT_NEAR(a, c.expected, 2e-4F) << c.angle << " + " << c.speed << " x " << c.dt;
    EXPECT_GE(a, 0.0F);
    EXPECT_LT(a, twoPi);
  }
}

TEST(SceneRules, ThrustConeLengthAndColourFromThrust) {
  struct Case {
    float thrust;
    float extent;
    glm::vec4 colour;
  };
  const double maxThrust = 30.0;
  const std::vector<Case> cases{
      {7.5F, 1.0F, {1.0F, 0.1F, 0.0F, 1.0F}},                              // a quarter of the maximum
      {0.0F, 0.0F, {0.1F, 0.4F, 1.0F, 1.0F}},                              // none
      {3.75F, 0.35355339F, {0.41819805F, 0.29393398F, 0.64644661F, 1.0F}},  // half of it: e = 0.5^1.5
      {-2.0F, 0.0F, {0.1F, 0.4F, 1.0F, 1.0F}},                             // negative: as none, not NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thrust);
    const float e = thrustConeExtent(c.thrust, maxThrust);
    EXPECT_NEAR(e, c.extent, 1e-6F);
    const glm::vec4 colour = thrustConeColour(e);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(colour[k], c.colour[k], 1e-6F) << k;
    }
  }
  EXPECT_FALSE(anyThrust({0.0F, 9e-7F, -9e-7F, 0.0F}));
  EXPECT_TRUE(anyThrust({0.0F, 0.0F, 1e-6F, 0.0F}));
  EXPECT_TRUE(anyThrust({0.0F, -1e-6F, 0.0F, 0.0F}));

  // Each cone hangs below its own motor, 2 cm under the arm plane, 0.5 e long, opening downwards.
  const float arm = 0.225F;
  for (int i = 0; i < 4; ++i) {
    const glm::mat4 cone = thrustConeTransform(i, arm, 1.0F);
    expectNear(apply(cone, {0, 0, 0}), motorPosition(i, arm) + glm::vec3(0, 0, 0.02F));
    expectNear(apply(cone, {0, 0, 0.5F}), motorPosition(i, arm) + glm::vec3(0, 0, 0.52F));
  }
}

TEST(SceneRules, TorqueArcsTurnWithTheSignOfTheirTorque) {
  EXPECT_FALSE(torqueShown(0.0F));
  EXPECT_FALSE(torqueShown(-9e-7F));
  EXPECT_TRUE(torqueShown(-1e-3F));

  // One revolution per second; a change of sense shifts a quarter turn before the step.
  struct Step {
    float torque;
    float dt;
    float phase;
    int direction;
  };
  const std::vector<Step> steps{
      {1.0F, 0.25F, kPi / 2, 1},           // positive from rest
      {1.0F, 0.25F, kPi, 1},               // keeps turning
      {-1.0F, 0.0F, 1.5F * kPi, -1},       // reversal: +π/2, no time passed
      {-1.0F, 0.25F, kPi, -1},             // turning back
      {1.0F, 0.0F, kPi / 2, 1},            // reversal again: -π/2
      {-1e-3F, 0.5F, 0.0F, -1},            // +π/2 then -π: fmod keeps the sign of its dividend
  };
  TorqueIndicator indicator;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.torque << " for " << s.dt);
    const glm::mat4 m = stepTorqueIndicator(indicator, 0, s.torque, s.dt);
    EXPECT_NEAR(indicator.phaseRad, s.phase, 1e-5F);
    EXPECT_EQ(indicator.direction, s.direction);
    // A negative torque draws the arc mirrored.
    EXPECT_EQ(glm::determinant(glm::mat3(m)) < 0.0F, s.torque < 0.0F);
  }
  // The arc's axis lies along body x, y or z.
  for (int axis = 0; axis < 3; ++axis) {
    TorqueIndicator fresh;
    const glm::vec3 along = turn(stepTorqueIndicator(fresh, axis, 1.0F, 0.0F), {1, 0, 0});
    glm::vec3 expected(0.0F);
    expected[axis] = 1.0F;
    expectNear(along, expected);
  }
  struct Width {
    float torque;
    float width;
  };
  for (const Width& w : std::vector<Width>{{0.05F, 10.0F}, {0.5F, 10.0F}, {0.01F, 2.0F}, {1e-4F, 1.0F},
                                           {-0.05F, 1.0F}}) {
    EXPECT_NEAR(torqueArcWidth(w.torque, 5.0), w.width, 1e-5F) << w.torque;
  }
}

TEST(SceneRules, CovarianceEllipsoidAlongItsEigenvectors) {
  // Eigenvectors north, east, up (columns) with radii 1, 2, 3.
  const std::array<float, 9> axes{0, 1, 0, 1, 0, 0, 0, 0, 1};
  const glm::mat4 m = covarianceEllipsoidTransform({5, 6, 7}, axes, {1, 2, 3});
  expectNear(apply(m, {1, 0, 0}), {5, 7, 7});   // 1 m north
  expectNear(apply(m, {-1, 0, 0}), {5, 5, 7});  // and south
  expectNear(apply(m, {0, 1, 0}), {7, 6, 7});   // 2 m east
  expectNear(apply(m, {0, 0, -1}), {5, 6, 4});  // 3 m down
}

TEST(SceneRules, GroundFollowsTheCameraInFiveMetreSteps) {
  struct Case {
    glm::vec3 camera;
    glm::vec2 offset;
  };
  for (const Case& c : std::vector<Case>{{{12.4F, -0.1F, 3.0F}, {10, -5}},
                                         {{0.0F, 0.0F, 50.0F}, {0, 0}},
                                         {{-5.0F, 4.999F, 0.0F}, {-5, 0}},
                                         {{-5.01F, 5.0F, 0.0F}, {-10, 5}}}) {
    EXPECT_EQ(groundOffset(c.camera), c.offset) << c.camera.x << ", " << c.camera.y;
  }
}

msg::Waypoint waypointAt(double north, double east, double down, double yaw, double radius, double yawLimit) {
  msg::Waypoint w;
  w.position = {north, east, down};
  w.yaw = yaw;
  w.acceptance_radius = radius;
  w.acceptance_yaw = yawLimit;
  return w;
}

TEST(SceneRules, WaypointsAreColouredByProgressWithStrictAcceptance) {
  EXPECT_EQ(scenePosition(waypointAt(1, 2, -10, 0, 1, 1)), glm::vec3(2, 1, 10));

  // A configured mission: only the first has its sphere and is red.
  for (std::size_t i = 0; i < 3; ++i) {
    const WaypointStyle style = configuredWaypointStyle(i);
    EXPECT_EQ(style.sphere, i == 0);
    EXPECT_EQ(style.colour, i == 0 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
  }
  // A mission in progress with waypoint 1 active.
  const glm::vec3 grey{0.5F, 0.5F, 0.5F};
  const glm::vec3 green{0, 1, 0};
  const glm::vec3 red{1, 0, 0};
  const glm::vec3 orange{1.0F, 0.647F, 0.0F};
  EXPECT_EQ(progressWaypointStyle(0, 1, true).colour, grey);
  EXPECT_EQ(progressWaypointStyle(2, 1, true).colour, green);
  EXPECT_EQ(progressWaypointStyle(1, 1, false).colour, red);
  EXPECT_EQ(progressWaypointStyle(1, 1, true).colour, orange);
  EXPECT_TRUE(progressWaypointStyle(1, 1, false).sphere);
  EXPECT_FALSE(progressWaypointStyle(0, 1, false).sphere);
  // Past the last waypoint everything is passed.
  EXPECT_EQ(progressWaypointStyle(2, 3, false).colour, grey);

  struct Case {
    const char* what;
    msg::Waypoint waypoint;
    glm::vec3 drone;
    double yaw;
    bool inside;
  };
  const std::vector<Case> cases{
      {"at the centre", waypointAt(0, 0, -10, 0, 2, 0.1), {0, 0, 10}, 0.0, true},
      {"exactly at the radius", waypointAt(0, 0, -10, 0, 2, 0.1), {2, 0, 10}, 0.0, false},
      {"just inside the radius", waypointAt(0, 0, -10, 0, 2, 0.1), {1.999F, 0, 10}, 0.0, true},
      {"yaw off by exactly the limit", waypointAt(0, 0, -10, 0.5, 2, 0.25), {0, 0, 10}, 0.25, false},
      {"yaw within the limit", waypointAt(0, 0, -10, 0.5, 2, 0.25), {0, 0, 10}, 0.3, true},
      {"yaws across ±π are not wrapped", waypointAt(0, 0, -10, kPi, 2, 0.1), {0, 0, 10}, -kPi + 0.01, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insideAcceptance(c.waypoint, c.drone, c.yaw), c.inside) << c.what;
  }
}

TEST(SceneRules, HeadingArrowPointsAlongTheWaypointYawWithItsRadius) {
  // North-east-down yaw: 0 points north, π/2 east.
  const glm::mat4 north = headingArrowTransform(waypointAt(10, 20, -5, 0.0, 2.0, 0.1));
  expectNear(apply(north, {0, 0, 0}), {20, 10, 5});
  expectNear(apply(north, {1, 0, 0}), {20, 12, 5});
  const glm::mat4 east = headingArrowTransform(waypointAt(10, 20, -5, kPi / 2, 3.0, 0.1));
  expectNear(apply(east, {1, 0, 0}), {23, 10, 5}, 1e-4F);
}

TEST(SceneRules, SignPanelMeasuresSevenMillimetresPerLabelPixel) {
  const glm::mat4 sign = glm::scale(glm::mat4(1.0F), eventSignScale(200, 40));
  // Panel corners of the event sign.
  const glm::vec3 top = apply(sign, {0, -0.3F, 1.5F});
  const glm::vec3 bottom = apply(sign, {0, -1.3F, 0.5F});
  EXPECT_NEAR(top.y - bottom.y, 1.4F, 1e-5F);
  EXPECT_NEAR(top.z - bottom.z, 0.28F, 1e-5F);
}

}  // namespace
}  // namespace aerovant::gfx
