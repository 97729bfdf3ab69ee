/*
 * Checks the equality rules of two message records and the degree conversion used when writing
 * angles to files. Waypoint equality is tested through a table of cases. Each case copies a base
 * waypoint, applies one change and expects a given result in both operand orders. Drone parameters
 * are expected to compare exactly, field by field. degreesForFile is checked on random and fixed
 * angles for exact round trips through kDegToRad.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "config/sections/degrees_for_file.hpp"
#include "config/value_readers.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/waypoint.hpp"

namespace aerovant {
namespace {

// One table row holds the base waypoint a, a change applied to a copy of it, and whether the copy
// should still compare equal to a.
struct WaypointCase {
  std::string name;
  msg::Waypoint a;
  std::function<void(msg::Waypoint&)> change;
  bool equal;
};

// Builds a waypoint at the given position with a fixed nonzero yaw, acceptance values and a
// present hold time, so each case can vary one field from a known baseline.
msg::Waypoint at(double x, double y, double z) {
  msg::Waypoint w;
  w.position = {x, y, z};
  w.yaw = 0.5;
  w.acceptance_radius = 0.2;
  w.acceptance_yaw = 0.08;
  w.hold_time = 1.0;
  return w;
}

TEST(SectionsBRecords, WaypointEquality) {
  // The cases expect position to compare with a relative tolerance and no absolute floor: at 100 a
  // shift of 5e-5 passes and 2e-4 fails, while at the origin even 1e-9 fails. Yaw, radius and hold
  // time fail once off by about 1e-6. The id is not compared, an empty hold time differs from a
  // present one, and a NaN coordinate never matches.
  const std::vector<WaypointCase> cases = {
      {"identical", at(1, 2, -3), [](msg::Waypoint&) {}, true},
      {"both_at_origin", at(0, 0, 0), [](msg::Waypoint&) {}, true},
      {"origin_and_near_origin", at(0, 0, 0), [](msg::Waypoint& w) { w.position.z() = 1e-9; }, false},
      {"relative_tolerance_inside", at(100, 0, 0), [](msg::Waypoint& w) { w.position.x() = 100.00005; }, true},
      {"relative_tolerance_outside", at(100, 0, 0), [](msg::Waypoint& w) { w.position.x() = 100.0002; }, false},
      {"id_ignored", at(1, 2, -3), [](msg::Waypoint& w) { w.id = 42; }, true},
      {"yaw_within", at(1, 2, -3), [](msg::Waypoint& w) { w.yaw += 9e-7; }, true},
      {"yaw_beyond", at(1, 2, -3), [](msg::Waypoint& w) { w.yaw += 1.1e-6; }, false},
      {"radius_beyond", at(1, 2, -3), [](msg::Waypoint& w) { w.acceptance_radius += 2e-6; }, false},
      {"acceptance_yaw_beyond", at(1, 2, -3), [](msg::Waypoint& w) { w.acceptance_yaw -= 2e-6; }, false},
      {"hold_emptied", at(1, 2, -3), [](msg::Waypoint& w) { w.hold_time.reset(); }, false},
      {"hold_within", at(1, 2, -3), [](msg::Waypoint& w) { *w.hold_time += 5e-7; }, true},
      {"hold_beyond", at(1, 2, -3), [](msg::Waypoint& w) { *w.hold_time += 5e-6; }, false},
      {"both_without_hold", [] { auto w = at(1, 2, -3); w.hold_time.reset(); return w; }(), [](msg::Waypoint&) {},
       true},
      {"nan_position", at(1, 2, -3), [](msg::Waypoint& w) { w.position.x() = std::nan(""); }, false},
  };
  for (const WaypointCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying first leaves a untouched, so each row starts from its own base.
    msg::Waypoint b = c.a;
    c.change(b);
    EXPECT_EQ(c.a == b, c.equal);
    EXPECT_EQ(b == c.a, c.equal);  // symmetric
  }
}

// Each change alters one field, some by a single representable step, and each one must make the
// copy unequal, so none of these fields may be compared with a tolerance or skipped.
TEST(SectionsBRecords, DroneEqualityIsExactOnEveryField) {
  const msg::DroneParameters a;
  const std::vector<std::function<void(msg::DroneParameters&)>> changes = {
      [](msg::DroneParameters& d) { d.inertia(0, 1) = 1e-12; },
      [](msg::DroneParameters& d) { d.body_dimensions.z() = std::nextafter(0.1, 1.0); },
      [](msg::DroneParameters& d) { d.use_quadratic_drag = false; },
      [](msg::DroneParameters& d) { d.actuator.max_voltage_compensation = 2.0000000001; },
      [](msg::DroneParameters& d) { d.max_tilt_angle = std::nextafter(d.max_tilt_angle, 0.0); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    msg::DroneParameters b = a;
    changes[i](b);
    EXPECT_FALSE(a == b) << "change " << i;
  }
  // These two zeros differ only in sign and must still compare equal, as plain floating-point ==
  // treats them.
  msg::DroneParameters zero = a;
  zero.mass = -0.0;
  msg::DroneParameters negativeZero = a;
  negativeZero.mass = 0.0;
  EXPECT_EQ(zero, negativeZero);
}

TEST(SectionsBRecords, DegreesForFileReadBackExactly) {
  // Angles that come from degrees (files, the editor) always read back to the same radians.
  std::mt19937_64 rng(99);
  // The fixed seed makes the 20000 sampled angles the same on every run.
  std::uniform_real_distribution<double> degrees(-360.0, 360.0);
  for (int i = 0; i < 20000; ++i) {
    const double radians = degrees(rng) * kDegToRad;
    // ASSERT stops at the first failure and prints the radians that did not read back.
    ASSERT_EQ(degreesForFile(radians) * kDegToRad, radians) << radians;
  }
  // Where the plain product already reads back, it is what the file gets.
  for (const double d : {0.0, 1.0, 2.0, 2.5, 5.0, 45.0, 90.0, 180.0, -360.0}) {
    EXPECT_EQ(degreesForFile(d * kDegToRad), d) << d;
  }
  // At 30 degrees the plain product does not read back, so the file gets a neighbouring value,
  // 29.999999999999996, whose product with kDegToRad does.
  EXPECT_EQ(degreesForFile(30.0 * kDegToRad), 29.999999999999996);
  // A zero angle stays a plain zero in the file.
  EXPECT_FALSE(std::signbit(degreesForFile(0.0)));
  // Arbitrary radians stay within a few steps of the plain product.
  std::uniform_real_distribution<double> radians(-6.3, 6.3);
  // For radians not derived from degrees, the bound used is an absolute 1e-12 around r times
  // kRadToDeg.
  for (int i = 0; i < 1000; ++i) {
    const double r = radians(rng);
    EXPECT_NEAR(degreesForFile(r), r * kRadToDeg, 1e-12);
  }
  // NaN must stay NaN and infinity must stay infinity.
  EXPECT_TRUE(std::isnan(degreesForFile(std::nan(""))));
  EXPECT_EQ(degreesForFile(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace aerovant
