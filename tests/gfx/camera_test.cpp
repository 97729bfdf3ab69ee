/*
 * Checks SceneCamera through its getters. In orbit mode, zoom and rotate reshape an orbit offset
 * whose direction comes from yaw and pitch, and follow glides the eye and target towards a tracked
 * point. In free mode, rotate turns only the view, moveFree flies the eye, and follow does
 * nothing. toggleMode hands state across between the two modes, and the eye is kept inside x and y
 * of ±1000 m and z from 0.2 to 500 m. Each case builds a fresh camera because mode, offset and
 * glide carry over between calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>

#include "gfx/scene_camera.hpp"

namespace aerovant::gfx {
namespace {

// Absolute tolerance for angles and unit vectors; checks on lengths near 3.46 m or on accumulated
// glides use 1e-4 instead.
constexpr float kTol = 1e-5f;
// One frame at 60 fps; at this step follow covers exactly a tenth of the way.
constexpr float kFrame60 = 1.0f / 60.0f;  // s

// Compares axis by axis so a failure names the axis that is off.
void expectVec(const glm::vec3& actual, const glm::vec3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// The default offset (-2,-2,2) gives yaw atan2(-2,-2) = -3π/4 ≈ -2.3562 and pitch asin(2/√12) ≈
// 0.6155. In orbit mode the front is that offset normalised, ±1/√3 ≈ 0.5774 per axis.
TEST(SceneCamera, StartsInOrbitBehindAndAboveTheOrigin) {
  const SceneCamera camera;
  EXPECT_EQ(camera.getMode(), CameraMode::Orbit);
  expectVec(camera.getPosition(), {-2.0f, -2.0f, 2.0f});
  expectVec(camera.getTarget(), {0.0f, 0.0f, 0.0f});
  expectVec(camera.getOrbitOffset(), {-2.0f, -2.0f, 2.0f});
  expectVec(camera.getFront(), {-0.57735026f, -0.57735026f, 0.57735026f});
  EXPECT_NEAR(camera.getYaw(), -2.3561945f, kTol);
  EXPECT_NEAR(camera.getPitch(), 0.6154797f, kTol);
}

// Yaw is atan2(y, x) and pitch the elevation above the x-y plane: (0,3,0) gives π/2 and 0, and
// (-1,0,1) gives π and π/4. A zero vector and one of length 1e-7 both leave yaw and pitch at 0.
TEST(SceneCamera, DirectionOfAVectorAndOfZero) {
  struct Case {
    glm::vec3 direction;
    float yaw;
    float pitch;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0.0f, 0.0f},         {{0, 3, 0}, 1.5707964f, 0.0f},
      {{0, 0, -2}, 0.0f, -1.5707964f}, {{-1, 0, 1}, 3.1415927f, 0.7853982f},
      {{0, 0, 0}, 0.0f, 0.0f},         {{1e-7f, 0, 0}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SceneCamera camera;
    camera.setDirection(c.direction);
    SCOPED_TRACE(c.direction.x);
    EXPECT_NEAR(camera.getYaw(), c.yaw, kTol);
    EXPECT_NEAR(camera.getPitch(), c.pitch, kTol);
  }
}

// The start distance is |(-2,-2,2)| = √12 ≈ 3.464, and a positive delta shortens it. Delta 3 would
// give 0.464, so it clamps to 0.5, and -100 clamps to 20; the offset's direction never changes.
TEST(SceneCamera, ZoomKeepsTheDirectionAndClampsTheDistance) {
  const float start = std::sqrt(12.0f);
  struct Case {
    float delta;
    float distance;
  };
  const Case cases[] = {{1.0f, start - 1.0f}, {-2.5f, start + 2.5f}, {3.0f, 0.5f}, {100.0f, 0.5f}, {-100.0f, 20.0f}};
  for (const auto& c : cases) {
    SceneCamera camera;
    camera.zoom(c.delta);
    SCOPED_TRACE(c.delta);
    EXPECT_NEAR(glm::length(camera.getOrbitOffset()), c.distance, 1e-4f);
    expectVec(glm::normalize(camera.getOrbitOffset()), glm::normalize(glm::vec3(-2, -2, 2)));
  }
  // Clamped at either end, the next step starts from the clamp.
  SceneCamera camera;
  // After the clamp to 20, zooming in by 1 gives 19, so the clamp is written into the stored
  // distance itself.
  camera.zoom(-100.0f);
  camera.zoom(1.0f);
  EXPECT_NEAR(glm::length(camera.getOrbitOffset()), 19.0f, 1e-4f);
}

// Each unit of dx moves yaw by -0.002 rad and each unit of dy moves pitch by +0.002 rad, so dx 100
// gives yaw0 - 0.2. Pitch stops at ±1.5393804 = π/2 - π/100, so the offset is never exactly
// vertical.
TEST(SceneCamera, RotateTurnsTheOrbitAndStopsShortOfTheVertical) {
  struct Case {
    float dx;
    float dy;
    float yaw;
    float pitch;
  };
  const float yaw0 = -2.3561945f;
  const float pitch0 = 0.6154797f;
  const Case cases[] = {
      {100.0f, 0.0f, yaw0 - 0.2f, pitch0},
      {-50.0f, 100.0f, yaw0 + 0.1f, pitch0 + 0.2f},
      {0.0f, 1e6f, yaw0, 1.5393804f},
      {0.0f, -1e6f, yaw0, -1.5393804f},
  };
  for (const auto& c : cases) {
    SceneCamera camera;
    camera.rotate(c.dx, c.dy);
    SCOPED_TRACE(c.dy);
    EXPECT_NEAR(camera.getYaw(), c.yaw, kTol);
    EXPECT_NEAR(camera.getPitch(), c.pitch, kTol);
    // The offset keeps its length √12 and points along (cos yaw cos pitch, sin yaw cos pitch, sin
    // pitch).
    const float length = std::sqrt(12.0f);
    expectVec(
        camera.getOrbitOffset(),
        length * glm::vec3(std::cos(c.yaw) * std::cos(c.pitch), std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch)),
        1e-4f);
    // The eye moves only through follow.
    expectVec(camera.getPosition(), {-2.0f, -2.0f, 2.0f});
  }
  // At the clamp the view matrix is still finite.
  SceneCamera camera;
  camera.rotate(0.0f, 1e6f);
  // One follow step moves the eye towards the near-vertical orbit, so the look-at is built from an
  // almost vertical line of sight; all 16 entries must stay finite.
  camera.follow({0, 0, 0}, 0.0f, false, kFrame60);
  const glm::mat4 view = camera.getViewMatrix();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(view[c][r]));
  }
}

// In free mode the front is the negative of the yaw-pitch direction, and right is front crossed
// with world up (0,0,1), normalised.
TEST(SceneCamera, FreeModeRotationTurnsTheViewNotTheEye) {
  SceneCamera camera;
  camera.toggleMode();
  const glm::vec3 eye = camera.getPosition();
  camera.rotate(200.0f, -100.0f);
  expectVec(camera.getPosition(), eye);
  const float yaw = camera.getYaw();
  const float pitch = camera.getPitch();
  expectVec(camera.getFront(),
            -glm::vec3(std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)));
  expectVec(camera.getRight(), glm::normalize(glm::cross(camera.getFront(), glm::vec3(0, 0, 1))));
}

// Base speed is 5 m/s. Fast triples horizontal speed to 15 m/s, slow divides it by 6 to 5/6 m/s,
// and fast wins when both are held. Up and down stay at 5 m/s whatever the modifiers, and opposing
// keys cancel.
TEST(SceneCamera, FreeFlightSpeeds) {
  struct Case {
    const char* name;
    FreeMoveKeys keys;
    float horizontalM;  // along front or right, in one second
    float verticalM;
  };
  FreeMoveKeys forward;
  forward.forward = true;
  FreeMoveKeys fast = forward;
  fast.fast = true;
  FreeMoveKeys slow = forward;
  slow.slow = true;
  FreeMoveKeys both = forward;
  both.fast = both.slow = true;
  FreeMoveKeys climbFast;
  climbFast.up = climbFast.fast = true;
  FreeMoveKeys sinkSlow;
  sinkSlow.down = sinkSlow.slow = true;
  FreeMoveKeys rightOnly;
  rightOnly.right = true;
  FreeMoveKeys opposite;
  opposite.forward = opposite.backward = opposite.left = opposite.right = true;
  const Case cases[] = {
      {"forward", forward, 5.0f, 0.0f},
      {"shift", fast, 15.0f, 0.0f},
      {"control", slow, 5.0f / 6.0f, 0.0f},
      {"shift wins", both, 15.0f, 0.0f},
      {"climb with shift", climbFast, 0.0f, 5.0f},
      {"sink with control", sinkSlow, 0.0f, -5.0f},
      {"right", rightOnly, 5.0f, 0.0f},
      {"opposite keys", opposite, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneCamera camera;
    camera.toggleMode();
    // Climb to 100 m first, clear of the floor.
    FreeMoveKeys up;
    up.up = true;
    // (100 - 2) / 5 = 19.6 s of climbing at 5 m/s puts the eye at z = 100, so a 5 m sink cannot
    // reach the 0.2 m floor.
    camera.moveFree(up, (100.0f - camera.getPosition().z) / 5.0f);
    const glm::vec3 before = camera.getPosition();
    camera.moveFree(c.keys, 1.0f);
    const glm::vec3 moved = camera.getPosition() - before;
    // Forward runs along the full front vector, downward tilt included, so the expected step is
    // the speed times front, plus any vertical move along z.
    const glm::vec3 direction = c.keys.right ? camera.getRight() : camera.getFront();
    const glm::vec3 horizontal = c.keys.forward || c.keys.right ? c.horizontalM * direction : glm::vec3(0.0f);
    expectVec(moved, horizontal + glm::vec3(0, 0, c.verticalM), 1e-4f);
  }
}

// Ten seconds down would reach z = -48 and is held at 0.2, while 1000 s up is held at 500. At 15
// m/s for 1000 s, forward and backward run far past ±1000 in x and y and stop on those bounds.
TEST(SceneCamera, FreeFlightStaysInsideTheScene) {
  FreeMoveKeys down;
  down.down = true;
  FreeMoveKeys up;
  up.up = true;
  SceneCamera camera;
  camera.toggleMode();
  camera.moveFree(down, 10.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().z, 0.2f);
  camera.moveFree(up, 1000.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().z, 500.0f);
  FreeMoveKeys forward;
  forward.forward = true;
  forward.fast = true;
  // Looking at the origin from (-2, -2, 2): forward runs towards +x and +y.
  camera.moveFree(forward, 1000.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().x, 1000.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().y, 1000.0f);
  FreeMoveKeys backward;
  backward.backward = true;
  backward.fast = true;
  camera.moveFree(backward, 1000.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().x, -1000.0f);
  EXPECT_FLOAT_EQ(camera.getPosition().y, -1000.0f);
}

TEST(SceneCamera, FreeFlightDoesNothingInOrbitMode) {
  SceneCamera camera;
  FreeMoveKeys keys;
  keys.forward = keys.up = keys.fast = true;
  // In orbit mode the keys are ignored and the eye stays at its default.
  camera.moveFree(keys, 1.0f);
  expectVec(camera.getPosition(), {-2.0f, -2.0f, 2.0f});
}

// At 1/60 s each follow moves the eye a tenth of the way to drone plus offset, and the target a
// tenth of the way to the drone. After 400 more frames the share left, 0.9^400, is negligible.
TEST(SceneCamera, FollowGlidesATenthOfTheWayPerFrameAtSixtyFramesPerSecond) {
  SceneCamera camera;
  const glm::vec3 drone{10.0f, 4.0f, 3.0f};
  camera.follow(drone, 0.0f, false, kFrame60);
  expectVec(camera.getPosition(), 0.1f * (drone + glm::vec3(-2, -2, 2)) + 0.9f * glm::vec3(-2, -2, 2));
  expectVec(camera.getTarget(), 0.1f * drone);
  for (int i = 0; i < 400; ++i) camera.follow(drone, 0.0f, false, kFrame60);
  expectVec(camera.getPosition(), drone + glm::vec3(-2, -2, 2), 1e-3f);
  expectVec(camera.getTarget(), drone, 1e-3f);
}

// The glide is the same per second at any frame rate: after one second of frames towards a still
// drone, the eye and the target have left the same share of the way as sixty frames of a tenth.
TEST(SceneCamera, FollowGlidesAsFarPerSecondAtAnyFrameRate) {
  const glm::vec3 drone{10.0f, 4.0f, 3.0f};
  const glm::vec3 startEye{-2.0f, -2.0f, 2.0f};
  // After one second the share still left is 0.9^60 ≈ 0.0018 at any frame count; at 2 fps, for
  // example, each frame must leave 0.9^30.
  const float left = std::pow(0.9f, 60.0f);
  for (const int fps : {2, 3, 12, 30, 60, 144}) {
    SCOPED_TRACE(fps);
    SceneCamera camera;
    const glm::vec3 offset = camera.getOrbitOffset();
    for (int frame = 0; frame < fps; ++frame) camera.follow(drone, 0.0f, false, 1.0f / static_cast<float>(fps));
    expectVec(camera.getPosition(), drone + offset + left * (startEye - drone - offset), 1e-4f);
    expectVec(camera.getTarget(), drone - left * drone, 1e-4f);
  }
  // A frame of no time moves nothing.
  SceneCamera still;
  still.follow(drone, 0.0f, false, 0.0f);
  expectVec(still.getPosition(), startEye);
  expectVec(still.getTarget(), {0.0f, 0.0f, 0.0f});
}

// Drone plus offset lies outside the scene box, so the eye stops on (1000,-1000,0.2) while the
// target converges on the drone itself, z = -50 included.
TEST(SceneCamera, FollowClampsTheEyeButNotTheTarget) {
  SceneCamera camera;
  const glm::vec3 far{5000.0f, -5000.0f, -50.0f};
  for (int i = 0; i < 400; ++i) camera.follow(far, 0.0f, false, kFrame60);
  expectVec(camera.getPosition(), {1000.0f, -1000.0f, 0.2f});
  expectVec(camera.getTarget(), far, 0.1f);
}

// Neither the plain nor the animated follow changes eye or target in free mode.
TEST(SceneCamera, FollowDoesNothingInFreeMode) {
  SceneCamera camera;
  camera.toggleMode();
  const glm::vec3 eye = camera.getPosition();
  const glm::vec3 target = camera.getTarget();
  camera.follow({10, 10, 10}, 3.0f, false, kFrame60);
  camera.follow({10, 10, 10}, 3.0f, true, kFrame60);
  expectVec(camera.getPosition(), eye);
  expectVec(camera.getTarget(), target);
}

// With animation on, the eye is placed directly, not glided, on a 4 m circle around the point at
// angle time/2 and height point.z + sin(0.3·time). At time π that gives (1, 6, 5 + sin(0.3π)). The
// eye is then held in the scene box, and the stored offset is untouched.
TEST(SceneCamera, AnimatedOrbitCirclesAtFourMetresAndBobs) {
  struct Case {
    float time;
    glm::vec3 point;
    glm::vec3 eye;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {0.0f, {1, 2, 5}, {5, 2, 5}},
      {pi, {1, 2, 5}, {1.0f + 4.0f * std::cos(pi / 2), 6, 5.0f + std::sin(0.3f * pi)}},
      {2 * pi, {0, 0, 5}, {-4, 0.0f + 4.0f * std::sin(pi), 5.0f + std::sin(0.6f * pi)}},
      {0.0f, {0, 0, 0}, {4, 0, 0.2f}},              // at ground level the eye stays 0.2 m up
      {0.0f, {998, -998, 600}, {1000, -998, 500}},  // and inside the scene's box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    SceneCamera camera;
    const glm::vec3 offset = camera.getOrbitOffset();
    camera.follow(c.point, c.time, true, kFrame60);
    expectVec(camera.getPosition(), c.eye, 1e-4f);
    expectVec(camera.getTarget(), 0.1f * c.point, 1e-4f);  // a tenth, within the rounding of 1/60 s
    expectVec(camera.getOrbitOffset(), offset);
  }
}

// Entering free mode keeps yaw and pitch and turns the front to face the old target, (2,2,-2)
// normalised. Leaving it puts the target one metre along that front and keeps the offset, so the
// eye does not jump.
TEST(SceneCamera, ToggleToFreeLooksAtTheTargetAndBackKeepsTheOffsetDirection) {
  SceneCamera camera;
  EXPECT_EQ(camera.toggleMode(), CameraMode::Free);
  expectVec(camera.getFront(), glm::normalize(glm::vec3(2, 2, -2)));
  expectVec(camera.getRight(), glm::normalize(glm::cross(glm::vec3(2, 2, -2), glm::vec3(0, 0, 1))));
  EXPECT_NEAR(camera.getYaw(), -2.3561945f, kTol);
  EXPECT_NEAR(camera.getPitch(), 0.6154797f, kTol);

  EXPECT_EQ(camera.toggleMode(), CameraMode::Orbit);
  expectVec(camera.getTarget(), glm::vec3(-2, -2, 2) + glm::normalize(glm::vec3(2, 2, -2)));
  expectVec(camera.getOrbitOffset(), {-2.0f, -2.0f, 2.0f});
  expectVec(camera.getPosition(), {-2.0f, -2.0f, 2.0f});
}

// The offset on return is the eye minus the target left at entry, and with that target at the
// origin it points along the eye. A 20 s climb puts the eye at z = 102, about 102 m out, which is
// cut to 20.
TEST(SceneCamera, ToggleBackClampsTheOffsetLength) {
  struct Case {
    float climbS;  // seconds of free climb before toggling back
    float length;
  };
  // From (-2,-2,2) the old target (0,0,0) is 3.46 m away; climbing 5 m/s moves away from it.
  const Case cases[] = {{0.0f, std::sqrt(12.0f)}, {20.0f, 20.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.climbS);
    SceneCamera camera;
    camera.toggleMode();
    FreeMoveKeys up;
    up.up = true;
    camera.moveFree(up, c.climbS);
    const glm::vec3 eye = camera.getPosition();
    camera.toggleMode();
    EXPECT_NEAR(glm::length(camera.getOrbitOffset()), c.length, 1e-4f);
    expectVec(glm::normalize(camera.getOrbitOffset()), glm::normalize(eye), 1e-5f);
  }
}

// Back in orbit the offset is the one left, moved by the free flight between: whether or not the
// eye had reached its orbit when free mode began (here it has not: the zoom to 20 m is not yet
// followed), and however many switches come one after the other.
TEST(SceneCamera, ToggleBackMovesTheOffsetByTheFreeFlightAlone) {
  struct Case {
    const char* name;
    int pairs;       // orbit-free-orbit switches, the flight in the first free period
    float climbS;    // seconds of free climb at 5 m/s
    glm::vec3 offset;
  };
  // The zoom sets this 20 m offset at once, though no follow has yet carried the eye out to it.
  const glm::vec3 far = glm::normalize(glm::vec3(-2, -2, 2)) * 20.0f;
  // The last case climbs 4 s, which is 20 m, giving far + (0,0,20) of about 35.5 m; that is cut
  // back to 20 m along its own direction.
  const Case cases[] = {
      {"one switch and back", 1, 0.0f, far},
      {"five switches and back", 5, 0.0f, far},
      {"a metre down", 1, -0.2f, far - glm::vec3(0, 0, 1)},
      {"a climb past the farthest", 3, 4.0f, glm::normalize(far + glm::vec3(0, 0, 20)) * 20.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneCamera camera;
    camera.zoom(-100.0f);
    // Only the first free period flies, and the later pairs must leave the offset as they found
    // it.
    for (int pair = 0; pair < c.pairs; ++pair) {
      EXPECT_EQ(camera.toggleMode(), CameraMode::Free);
      if (pair == 0) {
        FreeMoveKeys climb;
        (c.climbS < 0.0f ? climb.down : climb.up) = true;
        // A negative time picks the down key: 0.2 s at 5 m/s is one metre.
        camera.moveFree(climb, std::fabs(c.climbS));
      }
      EXPECT_EQ(camera.toggleMode(), CameraMode::Orbit);
    }
    expectVec(camera.getOrbitOffset(), c.offset, 1e-4f);
  }
}

// View space looks down -z, so the target at the origin lands on the axis at depth -√12, and a
// point above it must show with positive y.
TEST(SceneCamera, ViewMatrixLooksAtTheTargetOrAlongFront) {
  SceneCamera camera;
  const glm::vec4 target = camera.getViewMatrix() * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(target.x, 0.0f, kTol);
  EXPECT_NEAR(target.y, 0.0f, kTol);
  EXPECT_NEAR(target.z, -std::sqrt(12.0f), 1e-4f);
  // Up in the scene is up on the screen.
  const glm::vec4 above = camera.getViewMatrix() * glm::vec4(0, 0, 1, 1);
  EXPECT_GT(above.y, 0.0f);

  camera.toggleMode();
  camera.rotate(300.0f, 0.0f);
  // In free mode the point one metre along front maps to (0,0,-1) after any rotation.
  const glm::vec4 ahead = camera.getViewMatrix() * glm::vec4(camera.getPosition() + camera.getFront(), 1.0f);
  EXPECT_NEAR(ahead.x, 0.0f, kTol);
  EXPECT_NEAR(ahead.y, 0.0f, kTol);
  EXPECT_NEAR(ahead.z, -1.0f, kTol);
}

// The entries match a perspective with a 60° vertical field, near 0.1 and far 500: 1/tan 30° =
// 1.7320508, -(500.1/499.9) = -1.0004001 and -2·500·0.1/499.9 = -0.20004001. Only [0][0] depends
// on the aspect.
TEST(SceneCamera, ProjectionEntries) {
  const float aspects[] = {1.0f, 16.0f / 9.0f, 0.5f};
  for (float aspect : aspects) {
    SCOPED_TRACE(aspect);
    const glm::mat4 p = SceneCamera().getProjectionMatrix(aspect);
    EXPECT_NEAR(p[0][0], 1.0f / (aspect * std::tan(glm::radians(30.0f))), 1e-5f);
    EXPECT_NEAR(p[1][1], 1.7320508f, 1e-6f);
    EXPECT_NEAR(p[2][2], -1.0004001f, 1e-6f);
    EXPECT_FLOAT_EQ(p[2][3], -1.0f);
    EXPECT_NEAR(p[3][2], -0.20004001f, 1e-7f);
    EXPECT_FLOAT_EQ(p[3][3], 0.0f);
    // Near and far planes land on -1 and 1.
    const glm::vec4 nearPoint = p * glm::vec4(0, 0, -0.1f, 1);
    const glm::vec4 farPoint = p * glm::vec4(0, 0, -500.0f, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace aerovant::gfx
