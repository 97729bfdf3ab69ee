/*
 * Tests QuinticTrajectory planning and RtlTracking. A planned trajectory must start from the given
 * position, velocity, zero acceleration and heading. It must end at rest on the target and stay
 * there for later times. Its heading must turn the short way and be reported wrapped to at most
 * pi. The return-to-home tests step RtlTracking 0.1 s apart through scripted modes and positions,
 * reduce each step to one character with fly, and compare the result with a string built by marks.
 */
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "flight/quintic_trajectory.hpp"
#include "flight/rtl_tracking.hpp"

namespace aerovant::sim {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(MissionQuinticTrajectory, StartsFromTheStateAndEndsAtRest) {
  const Eigen::Vector3d p0(1, -2, -3), v0(0.5, 0.2, -0.1), target(10, 4, -6);
  const auto traj = QuinticTrajectory::plan(p0, v0, 0.3, target, -1.2, 4.0);
  const auto start = traj.evaluate(0.0);
  EXPECT_TRUE(start.position.isApprox(p0, 1e-12));
  EXPECT_TRUE(start.velocity.isApprox(v0, 1e-12));
  EXPECT_LT(start.acceleration.norm(), 1e-12);
  EXPECT_NEAR(start.yawRad, 0.3, 1e-12);
  // 4.04 s and 100 s lie past the 4 s duration, so evaluate must hold the end state rather than
  // keep running the polynomial.
  for (double t : {4.0, 4.04, 100.0}) {
    const auto end = traj.evaluate(t);
    EXPECT_LT((end.position - target).norm(), 1e-9) << t;
    EXPECT_LT(end.velocity.norm(), 1e-9) << t;
    EXPECT_LT(end.acceleration.norm(), 1e-9) << t;
    EXPECT_NEAR(end.yawRad, -1.2, 1e-9) << t;
  }
}

TEST(MissionQuinticTrajectory, HeadingTurnsTheShortWayAndStaysWrapped) {
  const auto traj = QuinticTrajectory::plan(Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), -3.0,
                                            Eigen::Vector3d::Zero(), 3.0, 2.0);
  // The unwrapped heading goes from -3.0 to -3.0 - (2 pi - 6) = about -3.283.
  EXPECT_NEAR(traj.yaw().position(2.0) - traj.yaw().position(0.0), -(2 * kPi - 6.0), 1e-9);
  for (int i = 0; i <= 50; ++i) {
    const double yaw = traj.evaluate(0.04 * i).yawRad;
    EXPECT_LE(std::abs(yaw), kPi) << i;
    // The short turn from -3 to 3 rad crosses plus or minus pi, so every sample stays near pi in
    // magnitude; a long turn would pass through zero.
    EXPECT_GT(std::abs(yaw), 2.9) << "never swings through zero, step " << i;
  }
  // The end heading is reported wrapped: 3.0 rather than the unwrapped -3.283.
  EXPECT_NEAR(traj.evaluate(2.0).yawRad, 3.0, 1e-9);
}

TEST(MissionQuinticTrajectory, YawTurnTable) {
  struct Case {
    double from, to, turn;
  };
  // Each turn is the shorter way round: -pi/2 to pi gives -pi/2 rather than +3pi/2, and headings a
  // full turn apart give no turn.
  const Case cases[] = {{0.0, 1.0, 1.0}, {0.0, -1.0, -1.0}, {3.0, -3.0, 2 * kPi - 6.0}, {-kPi / 2, kPi, -kPi / 2},
                        {0.5, 0.5 + 2 * kPi, 0.0}};
  for (const auto& c : cases) {
    const auto traj =
        QuinticTrajectory::plan(Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero(), c.from, Eigen::Vector3d::Zero(),
                                c.to, 3.0);
    EXPECT_NEAR(traj.yaw().position(3.0) - c.from, c.turn, 1e-9) << c.from << " -> " << c.to;
    // The yaw rate is zero at both ends of every turn, just as the position rate is.
    EXPECT_NEAR(traj.yaw().velocity(0.0), 0.0, 1e-12);
    EXPECT_NEAR(traj.yaw().velocity(3.0), 0.0, 1e-9);
  }
}

// acceptance_yaw is 2 degrees in radians; 2 m/s with a 5 to 30 s target time sets the budgets
// traced below.
RtlBehaviourParams homeAt(std::optional<Eigen::Vector3d> home) {
  RtlBehaviourParams p;
  p.home_position = home;
  p.nominal_speed = 2.0;
  p.minimum_target_time = 5.0;
  p.maximum_target_time = 30.0;
  p.acceptance_radius = 0.1;
  p.acceptance_yaw = 2.0 * kPi / 180.0;
  p.hold_time = 3.0;
  p.clearance_margin = 2.0;
  return p;
}

VehicleSnapshot vehicleAt(Eigen::Vector3d position, double yaw = 0.0) {
  VehicleSnapshot v;
  v.position = position;
  v.yawRad = yaw;
  return v;
}

constexpr auto kRth = msg::FlightMode::ReturnToHome;

TEST(MissionRtlTracking, TargetSitsAboveHomeButTheBudgetIsMeasuredToHome) {
  RtlTracking rtl("RtlBehaviour", homeAt(Eigen::Vector3d(10, 0, -5)), 0.1);
  // Exactly at home with heading 90 deg: distance term 0, 2 s of turning, lower bound 5 s.
  const auto a = rtl.step(1000, kRth, vehicleAt({10, 0, -5}, kPi / 2));
  ASSERT_TRUE(a.target);
  // The target sits 0.5 m above home (z more negative), while the budget is measured to home
  // itself.
  EXPECT_EQ(a.target->position, Eigen::Vector3d(10, 0, -5.5));
  EXPECT_DOUBLE_EQ(a.target->yaw, 0.0);
  EXPECT_EQ(a.target->source, 2);
  EXPECT_EQ(a.target->stamp, 1000);
  EXPECT_DOUBLE_EQ(a.target->target_time, 5.0);
  // The allowed time is three times the 5 s target time, and the 0.11 m exit radius is wider than
  // the 0.1 m acceptance radius.
  EXPECT_DOUBLE_EQ(rtl.tracker().allowedS(), 15.0);
  EXPECT_DOUBLE_EQ(rtl.exitRadiusM(), 0.11);
  EXPECT_FALSE(a.event);
}

TEST(MissionRtlTracking, WithoutHomeReportsReachedEveryStep) {
  RtlTracking rtl("RtlBehaviour", homeAt(std::nullopt), 0.1);
  for (int i = 0; i < 10; ++i) {
    // With no home, no target is ever produced; every step instead reports HomeReached, stamped
    // with that step's time.
    const auto a = rtl.step(i * 100000, kRth, vehicleAt({3, 3, -3}));
    EXPECT_FALSE(a.target);
    ASSERT_TRUE(a.event);
    EXPECT_EQ(a.event->type, msg::MissionEventType::HomeReached);
    EXPECT_EQ(a.event->stamp, i * 100000);
  }
}

// Per step: '.' nothing, 't' target set, 'H' home reached, 'X' home timeout.
std::string fly(RtlTracking& rtl, const std::vector<std::pair<msg::FlightMode, Eigen::Vector3d>>& script) {
  // Steps are 0.1 s apart from t = 0; an event mark replaces the t the same step would otherwise
  // show.
  std::string seen;
  std::int64_t now = 0;
  for (const auto& [mode, position] : script) {
    const auto a = rtl.step(now, mode, vehicleAt(position));
    now += 100000;
    char c = a.target ? 't' : '.';
    if (a.event) {
      c = a.event->type == msg::MissionEventType::HomeReached ? 'H' : 'X';
    }
    seen += c;
  }
  return seen;
}

// The marks of a script written out: each mark followed by its run of quiet steps.
std::string marks(std::initializer_list<std::pair<const char*, std::size_t>> parts) {
  // For example, marks({{"t", 2}, {"H", 0}}) gives t..H.
  std::string out;
  for (const auto& [mark, quietAfter] : parts) {
    out.append(mark);
    out.append(quietAfter, '.');
  }
  return out;
}

TEST(MissionRtlTracking, ScriptedReturns) {
  using Script = std::vector<std::pair<msg::FlightMode, Eigen::Vector3d>>;
  // safe is the target 0.5 m above home; drift is 0.5 m from it, beyond the 0.11 m exit radius;
  // far is 20.1 m away.
  const Eigen::Vector3d home(0, 0, 0), safe(0, 0, -0.5), far(20.1, 0, -0.5), drift(0.5, 0, -0.5);
  const auto stay = [](int n, msg::FlightMode m, Eigen::Vector3d p) { return Script(static_cast<std::size_t>(n), {m, p}); };
  const auto join = [](std::initializer_list<Script> parts) {
    Script s;
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    return s;
  };
  struct Case {
    const char* name;
    Script script;
    std::string expected;
  };
  // Traces: the 3 s hold completes on the 30th step, after which nothing more is reported. After
  // the drift the hold restarts on the 21st step and completes on the 50th. The timeout is
  // reported once, on step 302, and the hold then runs across the 30 safe steps. Leaving for
  // Loiter clears the state, so re-entry first sends a new target.
  const Case cases[] = {
      {"IdleOutsideReturnMode", stay(3, msg::FlightMode::WaypointFollow, safe), "..."},
      {"HoldOfThreeSecondsTakesThirtySteps", stay(32, kRth, safe), marks({{"t", 28}, {"H..", 0}})},
      // Drifting 0.5 m off with the heading kept leaves the zone: the hold starts again on return.
      {"DriftBeyondTheExitRadiusRestartsTheHold",
       join({stay(10, kRth, safe), stay(10, kRth, drift), stay(30, kRth, safe)}), marks({{"t", 48}, {"H", 0}})},
      // From 20.1 m: about 10.05 s budget, 30.16 s allowed; outside the whole time.
      {"TimeoutThenHomeReached", join({stay(302, kRth, far), stay(30, kRth, safe)}),
       marks({{"t", 300}, {"X", 29}, {"H", 0}})},
      {"LeavingAndReturningStartsAfresh",
       join({stay(30, kRth, safe), stay(2, msg::FlightMode::Loiter, safe), stay(30, kRth, safe)}),
       marks({{"t", 28}, {"H", 2}, {"t", 28}, {"H", 0}})},
  };
  for (const auto& c : cases) {
    // A fresh tracker per case, so no hold or timeout carries over between scripts.
    RtlTracking rtl("RtlBehaviour", homeAt(home), 0.1);
    EXPECT_EQ(fly(rtl, c.script), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace aerovant::sim
