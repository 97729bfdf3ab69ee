/*
 * Table and sequence tests for the waypoint approach helpers. convergenceBudget is checked against
 * raw and clamped times for chosen distances, turns, speeds and bounds. ApproachTracker is driven
 * through scripted distance and heading samples at 0.1 s per step, and its per-step outcome, entry
 * count and exit count are compared with an expected string and totals. A last test checks that
 * restart clears what earlier steps left behind.
 */
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flight/waypoint_approach.hpp"

namespace aerovant::sim {
namespace {

// Degrees to radians.
constexpr double kDeg = std::numbers::pi / 180.0;

// One budget row: the inputs, then the expected raw and clamped seconds.
struct BudgetCase {
  const char* name;
  double distance, yawFrom, yawTo, speed, tmin, tmax;
  double raw, clamped;
};

TEST(MissionConvergenceBudget, Table) {
  // The raw values fit distance/speed plus the heading change at 45 degrees per second: 10/5 +
  // 90/45 = 4; a 179 to -179 degree turn counts as 358 degrees; when tmin exceeds tmax the result
  // is tmax, so 1 becomes 5.
  const BudgetCase cases[] = {
      {"distance and quarter turn", 10, 0, 90 * kDeg, 5, 2, 20, 4.0, 4.0},
      {"far away hits the upper bound", 200, 0, 0, 5, 2, 20, 40.0, 20.0},
      {"close by hits the lower bound", 1, 0, 0, 5, 2, 20, 0.2, 2.0},
      {"turn is not wrapped", 0, 179 * kDeg, -179 * kDeg, 5, 1, 120, 358.0 / 45.0, 358.0 / 45.0},
      {"upper bound wins when bounds cross", 5, 0, 0, 5, 10, 5, 1.0, 5.0},
      {"hover at home with heading 90", 0, 90 * kDeg, 0, 2, 5, 30, 2.0, 5.0},
  };
  for (const auto& c : cases) {
    const auto b = convergenceBudget(c.distance, c.yawFrom, c.yawTo, c.speed, c.tmin, c.tmax);
    EXPECT_NEAR(b.rawS, c.raw, 1e-9) << c.name;
    EXPECT_NEAR(b.clampedS, c.clamped, 1e-9) << c.name;
  }
}

// One step of a scripted approach: distance and heading error seen by the behaviour.
struct Sample {
  double distance;
  double yaw;
};

// Expected per step: '.' outside, 'i' inside, 'R' reached, 'T' timeout reported.
struct SequenceCase {
  const char* name;
  ZoneLimits zone;
  std::optional<double> hold;
  double allowed;
  std::vector<Sample> samples;
  std::string expected;
  int entries;
  int exits;
};

// Enter below 1.0 m and 0.05 rad, leave only above 1.1 m or 0.055 rad: in the cases 1.0 does not
// enter and 1.1 does not leave.
constexpr ZoneLimits kWaypointZone{1.0, 0.05, 1.1, 0.055};
constexpr ZoneLimits kHomeZone{0.1, 2 * kDeg, 0.11, 2.2 * kDeg};

class MissionApproachSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(MissionApproachSequence, FollowsTheScript) {
  const auto& c = GetParam();
  ApproachTracker tracker;
  tracker.restart(c.allowed);
  std::string seen;
  int entries = 0;
  int exits = 0;
  for (const auto& s : c.samples) {
    // Each step advances the tracker by 0.1 s.
    const auto step = tracker.step(s.distance, s.yaw, c.zone, c.hold, 0.1);
    entries += step.entered ? 1 : 0;
    exits += step.left ? 1 : 0;
    // A Reached or TimedOut outcome replaces the inside/outside mark for that step, while entries
    // and exits are still counted on it.
    switch (step.outcome) {
      case ApproachTracker::Outcome::Reached:
        seen += 'R';
        break;
      case ApproachTracker::Outcome::TimedOut:
        seen += 'T';
        break;
      case ApproachTracker::Outcome::None:
        seen += step.inside ? 'i' : '.';
        break;
    }
    if (step.outcome == ApproachTracker::Outcome::Reached) {
      break;  // the behaviours stop tracking a reached target
    }
  }
  EXPECT_EQ(seen, c.expected);
  EXPECT_EQ(entries, c.entries);
  EXPECT_EQ(exits, c.exits);
}

// Thirty steps 0.5 m off with no heading error, inside the waypoint zone throughout; with a 3 s
// hold the thirtieth is Reached.
const std::vector<Sample> kThirtyInside(30, Sample{0.5, 0.0});

// Traced, HoldCountsTheEntryStep: a 0.3 s hold at 0.1 s steps is met on the third step inside, the
// entry step included, hence iiR; TimeoutReportedOnceWhileOutside: with 0.25 s allowed, elapsed
// reaches 0.3 on the third step, which shows T, and later steps do not repeat it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionApproachSequence,
    ::testing::Values(
        SequenceCase{"EnterWithoutHoldIsReachedAtOnce", kWaypointZone, std::nullopt, 100,
                     {{5, 0}, {3, 0}, {0.5, 0}}, "..R", 1, 0},
        SequenceCase{"HoldCountsTheEntryStep", kWaypointZone, 0.3, 100,
                     {{0.5, 0}, {0.5, 0}, {0.5, 0}}, "iiR", 1, 0},
        SequenceCase{"HoldOfThreeSecondsAtTenHertzTakesThirtySteps", kWaypointZone, 3.0, 100,
                     kThirtyInside, std::string(29, 'i') + "R", 1, 0},
        SequenceCase{"BetweenAcceptanceAndExitStaysInside", kWaypointZone, 0.5, 100,
                     {{0.5, 0}, {1.05, 0}, {1.1, 0}, {1.05, 0}, {0.2, 0}}, "iiiiR", 1, 0},
        SequenceCase{"ExitResetsHoldAndReEntryStartsAgain", kWaypointZone, 0.5, 100,
                     {{0.5, 0}, {1.05, 0}, {1.2, 0}, {0.9, 0}, {0.9, 0}, {0.9, 0}, {0.9, 0}, {0.9, 0}},
                     "ii.iiiiR", 2, 1},
        SequenceCase{"OutsideBetweenZonesDoesNotEnter", kWaypointZone, std::nullopt, 100,
                     {{1.05, 0}, {1.0, 0}, {0.99, 0}}, "..R", 1, 0},
        SequenceCase{"HeadingOffKeepsOutEvenOnTop", kWaypointZone, std::nullopt, 100,
                     {{0, 0.1}, {0, -0.1}, {0, 0.05}, {0, 0.049}}, "...R", 1, 0},
        SequenceCase{"WaypointLeftOnHeadingAlone", kWaypointZone, 1.0, 100,
                     {{0, 0}, {0, 0.06}, {0, 0.0}}, "i.i", 2, 1},
        // Home zone: 0.1 m and 2 deg to enter, 0.11 m and 2.2 deg to leave; either limit
        // passed leaves it, and a hold counts only the steps within both.
        SequenceCase{"HomeZoneLeftOnDistanceAlone", kHomeZone, 0.4, 100,
                     {{0.05, 0}, {0.5, 0}, {0.5, 2.1 * kDeg}, {0.05, 0}, {0.05, 0}}, "i..ii", 2, 1},
        SequenceCase{"HomeZoneLeftOnHeadingAlone", kHomeZone, 0.4, 100,
                     {{0.05, 0}, {0.05, 2.3 * kDeg}, {0.05, 1.9 * kDeg}, {0.05, 0}}, "i.ii", 2, 1},
        SequenceCase{"HomeZoneKeptUpToBothExitLimits", kHomeZone, 0.4, 100,
                     {{0.05, 0}, {0.11, 0}, {0.05, 2.2 * kDeg}, {0.11, -2.2 * kDeg}}, "iiiR", 1, 0},
        SequenceCase{"HomeZoneNotEnteredBetweenAcceptanceAndExit", kHomeZone, std::nullopt, 100,
                     {{0.105, 0}, {0.05, 2.1 * kDeg}, {0.1, 0}, {0.099, 1.99 * kDeg}}, "...R", 1, 0},
        SequenceCase{"HomeDriftRestartsTheHold", kHomeZone, 0.3, 100,
                     {{0.05, 0}, {0.05, 0}, {0.12, 0}, {0.05, 0}, {0.05, 0}, {0.05, 0}}, "ii.iiR", 2, 1},
        SequenceCase{"TimeoutReportedOnceWhileOutside", kWaypointZone, std::nullopt, 0.25,
                     {{5, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}}, "..T..", 0, 0},
        SequenceCase{"NoTimeoutWhileHoldingInside", kWaypointZone, 10.0, 0.15,
                     {{0.5, 0}, {0.5, 0}, {0.5, 0}, {0.5, 0}, {5, 0}, {5, 0}}, "iiiiT.", 1, 1},
        SequenceCase{"ReachedAfterTimeout", kWaypointZone, std::nullopt, 0.15,
                     {{5, 0}, {5, 0}, {5, 0}, {0.5, 0}}, ".T.R", 1, 0},
        SequenceCase{"HomeTimeoutThenHoldReachesHome", kHomeZone, 0.2, 0.15,
                     {{1, 0}, {1, 0}, {0.05, 0}, {0.05, 0}}, ".TiR", 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionApproachTracker, RestartClearsEverything) {
  ApproachTracker tracker;
  // With 0.05 s allowed, one 0.1 s step outside reports the timeout, and a step 0.1 m away with no
  // hold then reaches.
  tracker.restart(0.05);
  tracker.step(5, 0, kWaypointZone, std::nullopt, 0.1);
  EXPECT_TRUE(tracker.timeoutReported());
  tracker.step(0.1, 0, kWaypointZone, std::nullopt, 0.1);
  EXPECT_TRUE(tracker.reached());
  // Restart zeroes the timers and flags and takes the new allowed time.
  tracker.restart(6.0);
  EXPECT_FALSE(tracker.reached());
  EXPECT_FALSE(tracker.timeoutReported());
  EXPECT_FALSE(tracker.inside());
  EXPECT_DOUBLE_EQ(tracker.elapsedS(), 0.0);
  EXPECT_DOUBLE_EQ(tracker.timeInsideS(), 0.0);
  EXPECT_DOUBLE_EQ(tracker.allowedS(), 6.0);
}

}  // namespace
}  // namespace aerovant::sim
