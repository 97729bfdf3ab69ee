#pragma once

// The arithmetic of the scene renderer's passes as plain functions: where the drone's parts go, how
// the thrust cones, propellers and torque arcs move, where the ground is drawn, how waypoints are
// coloured and how big an event sign is.

#include <array>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace aerovant::msg {
struct Waypoint;
}

namespace aerovant::gfx {

// ---- the drone ----

// The rotation that carries north-east-down axes onto east-north-up ones: the matrix with the columns
// (0, 1, 0), (1, 0, 0), (0, 0, -1).
glm::quat axisSwap();
// A stored orientation (x, y, z, w) as a quaternion.
glm::quat quaternionOf(const glm::vec4& xyzw);
// Body (forward-right-down) to world (east-north-up): T(position) × R(axisSwap ⊗ q).
glm::mat4 bodyMatrix(const glm::vec3& positionEnu, const glm::vec4& orientationXyzw);
// Inverse transpose of the upper-left 3 × 3 block.
glm::mat3 normalMatrix(const glm::mat4& model);

// Motor i (0 front right, 1 rear right, 2 rear left, 3 front left) at distance L from the centre.
glm::vec3 motorPosition(int motor, float armLength);
// Arm of motor i in the body frame: T(root) × R_z(α) × S(ℓ, 1, 1) from the root near the body's
// corner (rootFactor × body size / 2) out to the motor.
glm::mat4 armTransform(int motor, const glm::vec3& bodyDimensions, float armLength, float rootFactor);
// Propeller of motor i in the body frame: 2.5 cm above the arm plane, turned by its angle about z
// (counter-turning pairs), one radius long.
glm::mat4 propellerTransform(int motor, float armLength, float angleRad, float propDiameter);
// Angle after turning at speed for dt, kept in [0, 2π).
float advancePropellerAngle(float angleRad, float speedRadS, float dtS);

// Thrust cone of one motor: length factor e = (4 T / maxThrust)^1.5 (0 for no or negative thrust).
float thrustConeExtent(float thrustN, double maxThrustN);
// Blue (0.1, 0.4, 1.0) at e = 0 to red (1.0, 0.1, 0.0) at e = 1, opaque.
glm::vec4 thrustConeColour(float extent);
// Below motor i in the body frame, opening downwards with length 0.5 e.
glm::mat4 thrustConeTransform(int motor, float armLength, float extent);
// Whether any commanded thrust reaches 1e-6 N in magnitude.
bool anyThrust(const std::array<float, 4>& thrustsN);

// The turning arc of one torque axis: phase (radians) and the sense it last turned in.
struct TorqueIndicator {
  float phaseRad = 0.0F;
  int direction = 1;
};
// Whether a torque is drawn at all (|τ| ≥ 1e-6).
bool torqueShown(float torqueNm);
// Advances the arc one frame for a shown torque and returns its transform relative to the body
// frame: A_axis × R_x(phase), mirrored in z for a negative torque. A change of sense shifts the
// phase by a quarter turn first.
glm::mat4 stepTorqueIndicator(TorqueIndicator& indicator, int axis, float torqueNm, float dtS);
// Line width of the arc: 1000 τ / maxTorque clamped to [1, 10] (negative torques draw at 1).
float torqueArcWidth(float torqueNm, double maxTorqueNm);

// Ellipsoid of the position estimate: T(position) × E × S(radii), E's column k the unit eigenvector k
// (element (r, k) of E is axes[3 r + k]).
glm::mat4 covarianceEllipsoidTransform(const glm::vec3& positionEnu, const std::array<float, 9>& axes,
                                       const std::array<float, 3>& radii);

// ---- ground ----

// Where the floor and grid are drawn for a camera: the camera's east and north snapped down to 5 m.
glm::vec2 groundOffset(const glm::vec3& cameraEnu);

// ---- mission ----

// A waypoint's scene position (east, north, up) as floats.
glm::vec3 scenePosition(const msg::Waypoint& waypoint);
// Heading arrow of a waypoint: T(P) × R(axisSwap) × R_z(yaw) × S(r, r, r).
glm::mat4 headingArrowTransform(const msg::Waypoint& waypoint);
// The drone is inside the active waypoint's acceptance when both the distance (single precision) and
// the unwrapped yaw difference are strictly below their limits.
bool insideAcceptance(const msg::Waypoint& waypoint, const glm::vec3& droneEnu, double droneYawRad);

struct WaypointStyle {
  glm::vec3 colour{0.0F};
  bool sphere = false;  // the acceptance sphere is drawn (alpha 0.1)
};
// Configured mission: the first waypoint red with its sphere, the others green.
WaypointStyle configuredWaypointStyle(std::size_t index);
// Mission in progress: passed grey, active red or orange (inside) with its sphere, coming green.
WaypointStyle progressWaypointStyle(std::size_t index, std::uint64_t activeIndex, bool inside);

// ---- event signs ----

// Scale of a sign whose panel carries a label of width × height pixels: 7 mm per pixel.
glm::vec3 eventSignScale(std::int32_t labelWidthPx, std::int32_t labelHeightPx);

}  // namespace aerovant::gfx
