/*
 * Implements the placement and styling arithmetic declared with it; the only mutable state is the
 * TorqueIndicator that callers pass in and stepTorqueIndicator updates each frame. Body-frame
 * parts share the per-motor sign tables, so motorPosition, armTransform and thrustConeTransform
 * agree on where each motor sits. World placement goes through axisSwap, both in the drone's body
 * matrix and in waypoint heading arrows.
 */
#include "gfx/scene_rules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "msg/frames.hpp"
#include "msg/waypoint.hpp"

namespace aerovant::gfx {

namespace {

constexpr float kTwoPi = 2.0F * std::numbers::pi_v<float>;
// Per-motor signs of the body x and y coordinates: motor 0 (+, +), 1 (-, +), 2 (-, -), 3 (+, -).
// Any motor index must be 0 to 3.
constexpr std::array<float, 4> kSx{1.0F, -1.0F, -1.0F, 1.0F};
constexpr std::array<float, 4> kSy{1.0F, 1.0F, -1.0F, -1.0F};

glm::mat4 scaleOf(float x, float y, float z) { return glm::scale(glm::mat4(1.0F), glm::vec3(x, y, z)); }

}  // namespace

glm::quat axisSwap() {
  // glm::mat3 takes columns here. Swapping x and y and negating z each flip the determinant's
  // sign, so it is +1 and quat_cast receives a proper rotation.
  const glm::mat3 swap(glm::vec3(0.0F, 1.0F, 0.0F), glm::vec3(1.0F, 0.0F, 0.0F), glm::vec3(0.0F, 0.0F, -1.0F));
  return glm::quat_cast(swap);
}

// glm::quat's constructor takes w first, so the stored (x, y, z, w) is reordered.
glm::quat quaternionOf(const glm::vec4& xyzw) { return glm::quat(xyzw.w, xyzw.x, xyzw.y, xyzw.z); }

glm::mat4 bodyMatrix(const glm::vec3& positionEnu, const glm::vec4& orientationXyzw) {
  // The stored orientation acts first and axisSwap after it; the translation comes last.
  const glm::quat body = axisSwap() * quaternionOf(orientationXyzw);
  return glm::translate(glm::mat4(1.0F), positionEnu) * glm::mat4_cast(body);
}

// Needed for normals when the model matrix scales unevenly, as the arm and propeller transforms
// do.
glm::mat3 normalMatrix(const glm::mat4& model) { return glm::transpose(glm::inverse(glm::mat3(model))); }

glm::vec3 motorPosition(int motor, float armLength) {
  // d = L·√2/2 puts the motor on the diagonal at distance √(2d²) = L; for L = 0.2, d ≈ 0.1414.
  const float d = armLength * std::numbers::sqrt2_v<float> / 2.0F;
  return {kSx[static_cast<std::size_t>(motor)] * d, kSy[static_cast<std::size_t>(motor)] * d, 0.0F};
}

glm::mat4 armTransform(int motor, const glm::vec3& bodyDimensions, float armLength, float rootFactor) {
  const auto i = static_cast<std::size_t>(motor);
  const glm::vec3 root{rootFactor * bodyDimensions.x * kSx[i] / 2.0F, rootFactor * bodyDimensions.y * kSy[i] / 2.0F,
                       0.0F};
  // Worked case: body 0.2 × 0.2, rootFactor 0.5, L = 0.2, motor 0 gives root (0.05, 0.05) and
  // motor (0.1414, 0.1414), so angle π/4 and length ≈ 0.1293; the matrix carries (1, 0, 0) onto
  // the motor. The body's z size is not used.
  const glm::vec3 toMotor = motorPosition(motor, armLength) - root;
  const float angle = std::atan2(toMotor.y, toMotor.x);
  const float length = std::sqrt(toMotor.x * toMotor.x + toMotor.y * toMotor.y);
  return glm::translate(glm::mat4(1.0F), root) * glm::rotate(glm::mat4(1.0F), angle, glm::vec3(0, 0, 1)) *
         scaleOf(length, 1.0F, 1.0F);
}

glm::mat4 propellerTransform(int motor, float armLength, float angleRad, float propDiameter) {
  const glm::vec3 m = motorPosition(motor, armLength);
  // Motors 1 and 3 turn about +z and 0 and 2 about -z, so the diagonal pairs counter-turn for the
  // same angle; z = -0.025 is above the arms because body z points down.
  const float turn = motor == 1 || motor == 3 ? 1.0F : -1.0F;
  return glm::translate(glm::mat4(1.0F), glm::vec3(m.x, m.y, -0.025F)) *
         glm::rotate(glm::mat4(1.0F), angleRad, glm::vec3(0.0F, 0.0F, turn)) * scaleOf(propDiameter / 2.0F, 1.0F, 1.0F);
}

float advancePropellerAngle(float angleRad, float speedRadS, float dtS) {
  const float a = angleRad + speedRadS * dtS;
  // Subtracting whole turns by floor keeps negative angles in range too, unlike fmod: 6.0 rad at
  // 10 rad/s for 0.05 s gives 6.5 - 2π ≈ 0.217, and -0.5 gives 2π - 0.5 ≈ 5.783.
  return a - std::floor(a / kTwoPi) * kTwoPi;
}

float thrustConeExtent(float thrustN, double maxThrustN) {
  // A negative command has no real power 1.5: it draws as no thrust instead of a NaN cone.
  const double share = std::max(0.0, 4.0 * static_cast<double>(thrustN) / maxThrustN);
  // 4T / max is 1 when a motor gives a quarter of the maximum; with max 20 N, T = 2.5 N gives
  // share 0.5 and extent ≈ 0.354.
  return static_cast<float>(std::pow(share, 1.5));
}

glm::vec4 thrustConeColour(float e) {
  // Linear in e: e = 0.5 gives (0.55, 0.25, 0.5).
  return {e + 0.1F * (1.0F - e), 0.4F * (1.0F - e) + 0.1F * e, 1.0F - e, 1.0F};
}

glm::mat4 thrustConeTransform(int motor, float armLength, float extent) {
  // 45° + 90°·i points along motor i's diagonal (45° for motor 0 at (+, +), 135° for motor 1, and
  // so on); translating after the turn puts the cone's apex armLength out and 2 cm below the arm
  // plane, body z being down.
  const float angle = glm::radians(45.0F + 90.0F * static_cast<float>(motor));
  return glm::rotate(glm::mat4(1.0F), angle, glm::vec3(0, 0, 1)) *
         glm::translate(glm::mat4(1.0F), glm::vec3(armLength, 0.0F, 0.02F)) * scaleOf(1.0F, 1.0F, extent);
}

bool anyThrust(const std::array<float, 4>& thrustsN) {
  return std::any_of(thrustsN.begin(), thrustsN.end(), [](float t) { return std::fabs(t) >= 1e-6F; });
}

bool torqueShown(float torqueNm) { return std::fabs(torqueNm) >= 1e-6F; }

glm::mat4 stepTorqueIndicator(TorqueIndicator& indicator, int axis, float torqueNm, float dtS) {
  // Orientations that carry the arc's x axis onto body x, y and z.
  static const std::array<glm::mat4, 3> onto{
      glm::mat4(1.0F), glm::rotate(glm::mat4(1.0F), glm::radians(90.0F), glm::vec3(0, 0, 1)),
      glm::rotate(glm::mat4(1.0F), glm::radians(90.0F), glm::vec3(0, -1, 0))};
  // onto[1] turns x onto y by 90° about z and onto[2] turns x onto z by 90° about -y; axis must be
  // 0 to 2.
  const glm::mat4& a = onto[static_cast<std::size_t>(axis)];
  const float quarter = std::numbers::pi_v<float> / 2.0F;
  // The phase moves one full turn per second: from phase 0 with dt = 1/60 the positive branch
  // gives ≈ 0.105 rad. Any torque not above zero, zero included, takes the mirrored branch below.
  if (torqueNm > 0.0F) {
    const float offset = indicator.direction == 1 ? 0.0F : -quarter;
    indicator.direction = 1;
    // std::fmod keeps the dividend's sign, so the phase stays within (-2π, 2π) rather than [0,
    // 2π).
    indicator.phaseRad = std::fmod(indicator.phaseRad + kTwoPi * dtS + offset, kTwoPi);
    return a * glm::rotate(glm::mat4(1.0F), indicator.phaseRad, glm::vec3(1, 0, 0));
  }
  const float offset = indicator.direction == -1 ? 0.0F : quarter;
  indicator.direction = -1;
  indicator.phaseRad = std::fmod(indicator.phaseRad - kTwoPi * dtS + offset, kTwoPi);
  // Mirroring z reverses which way round the x axis the arc and its head point.
  return a * glm::rotate(glm::mat4(1.0F), indicator.phaseRad, glm::vec3(1, 0, 0)) * scaleOf(1.0F, 1.0F, -1.0F);
}

float torqueArcWidth(float torqueNm, double maxTorqueNm) {
  // With a maximum of 1 N·m, τ = 0.005 gives width 5 and τ = 0.02 is clamped to 10.
  const double width = 1000.0 * static_cast<double>(torqueNm) / maxTorqueNm;
  return static_cast<float>(std::min(10.0, std::max(1.0, width)));
}

glm::mat4 covarianceEllipsoidTransform(const glm::vec3& positionEnu, const std::array<float, 9>& axes,
                                       const std::array<float, 3>& radii) {
  glm::mat4 eigenvectors(1.0F);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // glm indexes [column][row], so column k receives axes[k], axes[3 + k] and axes[6 + k]; the
      // fourth column stays (0, 0, 0, 1), leaving the translation to the first factor.
      eigenvectors[column][row] = axes[static_cast<std::size_t>(3 * row + column)];
    }
  }
  return glm::translate(glm::mat4(1.0F), positionEnu) * eigenvectors * scaleOf(radii[0], radii[1], radii[2]);
}

glm::vec2 groundOffset(const glm::vec3& cameraEnu) {
  // floor snaps towards -∞, so 7.4 gives 5 and -3 gives -5; shifting by whole 5 m steps keeps the
  // grid's lines, 5 m apart, at the same world positions.
  return {5.0F * std::floor(cameraEnu.x / 5.0F), 5.0F * std::floor(cameraEnu.y / 5.0F)};
}

glm::vec3 scenePosition(const msg::Waypoint& waypoint) {
  const Eigen::Vector3f enu = nedToEnuFloat(waypoint.position);
  return {enu.x(), enu.y(), enu.z()};
}

glm::mat4 headingArrowTransform(const msg::Waypoint& waypoint) {
  const auto r = static_cast<float>(waypoint.acceptance_radius);
  // The yaw turns about the north-east-down z (down) before axisSwap, so yaw 0 points the +x arrow
  // north and +π/2 points it east; scaling by r makes the arrow as long as the acceptance radius.
  return glm::translate(glm::mat4(1.0F), scenePosition(waypoint)) * glm::mat4_cast(axisSwap()) *
         glm::rotate(glm::mat4(1.0F), static_cast<float>(waypoint.yaw), glm::vec3(0, 0, 1)) * scaleOf(r, r, r);
}

bool insideAcceptance(const msg::Waypoint& waypoint, const glm::vec3& droneEnu, double droneYawRad) {
  const glm::vec3 d = droneEnu - scenePosition(waypoint);
  const float r = static_cast<float>(waypoint.acceptance_radius);
  // Comparing the squared distance with r² avoids a square root; both tests are strict.
  return r * r > d.x * d.x + d.y * d.y + d.z * d.z && waypoint.acceptance_yaw > std::fabs(waypoint.yaw - droneYawRad);
}

WaypointStyle configuredWaypointStyle(std::size_t index) {
  return index == 0 ? WaypointStyle{{1.0F, 0.0F, 0.0F}, true} : WaypointStyle{{0.0F, 1.0F, 0.0F}, false};
}

WaypointStyle progressWaypointStyle(std::size_t index, std::uint64_t activeIndex, bool inside) {
  // With activeIndex 2, indices 0 and 1 are grey, 2 red or orange, and 3 onwards green.
  if (index < activeIndex) {
    return {{0.5F, 0.5F, 0.5F}, false};
  }
  if (index > activeIndex) {
    return {{0.0F, 1.0F, 0.0F}, false};
  }
  return {inside ? glm::vec3(1.0F, 0.647F, 0.0F) : glm::vec3(1.0F, 0.0F, 0.0F), true};
}

glm::vec3 eventSignScale(std::int32_t labelWidthPx, std::int32_t labelHeightPx) {
  // A 200 × 100 px label gives (1, 1.4, 0.7); x stays 1 because the sign is flat in x = 0.
  return {1.0F, 0.007F * static_cast<float>(labelWidthPx), 0.007F * static_cast<float>(labelHeightPx)};
}

}  // namespace aerovant::gfx
