/*
 * Tests the wind model in three layers. regionContains decides whether a point lies in a region's
 * shape. regionWind gives one region's wind for its type at a point and time. WindField sums the
 * winds of every region containing a point and converts east-north-up queries to and from
 * north-east-down. The field reads the region list it was built on at each query, not a copy of
 * it.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sim/wind_field.hpp"

namespace aerovant::sim {
namespace {

// Builds a constant-wind region. Every other field keeps its default, so constant_wind is the
// default unless a test sets it.
WindRegion region(msg::RegionShape shape, Eigen::Vector3d centre, Eigen::Vector3d size) {
  WindRegion r;
  r.type = msg::WindFieldType::Constant;
  r.shape = shape;
  r.position = std::move(centre);
  r.size = std::move(size);
  return r;
}

struct ContainmentCase {
  const char* name;
  msg::RegionShape shape;
  Eigen::Vector3d centre;
  Eigen::Vector3d size;
  Eigen::Vector3d point;
  bool inside;
};

class PlantWindRegionContainment : public ::testing::TestWithParam<ContainmentCase> {};

// Each case needs only its shape, centre and size; the wind type plays no part in containment.
TEST_P(PlantWindRegionContainment, ShapeHoldsThePointOrNot) {
  const ContainmentCase& c = GetParam();
  EXPECT_EQ(regionContains(region(c.shape, c.centre, c.size), c.point), c.inside);
}

using V = Eigen::Vector3d;
using S = msg::RegionShape;

// The cases fix the size convention. A box takes full edge lengths, so size (2, 4, 6) spans ±(1,
// 2, 3), and faces and corners count as inside. A sphere uses only size.x, as its diameter. A
// cylinder lies along y: size.x is its diameter and size.y its length, so (2, 10, 0) gives radius
// 1 and y within ±5, with the radius measured in the x-z plane. An unknown shape contains nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PlantWindRegionContainment,
    ::testing::Values(
        ContainmentCase{"BoxCentre", S::Box, V(1, 2, -3), V(2, 4, 6), V(1, 2, -3), true},
        ContainmentCase{"BoxOnAFace", S::Box, V(1, 2, -3), V(2, 4, 6), V(2, 2, -3), true},
        ContainmentCase{"BoxOnACorner", S::Box, V(1, 2, -3), V(2, 4, 6), V(0, 4, 0), true},
        ContainmentCase{"BoxJustOutsideInX", S::Box, V(1, 2, -3), V(2, 4, 6), V(2.001, 2, -3), false},
        ContainmentCase{"BoxJustOutsideInY", S::Box, V(1, 2, -3), V(2, 4, 6), V(1, -0.001, -3), false},
        ContainmentCase{"BoxJustOutsideInZ", S::Box, V(1, 2, -3), V(2, 4, 6), V(1, 2, 0.001), false},
        ContainmentCase{"SphereCentre", S::Sphere, V(0, 0, -5), V(4, 0, 0), V(0, 0, -5), true},
        ContainmentCase{"SphereOnTheSurface", S::Sphere, V(0, 0, -5), V(4, 0, 0), V(0, 2, -5), true},
        ContainmentCase{"SphereDiagonalOutside", S::Sphere, V(0, 0, -5), V(4, 0, 0), V(1.5, 1.5, -5), false},
        ContainmentCase{"SphereIgnoresSizeYZ", S::Sphere, V(0, 0, 0), V(2, 100, 100), V(0, 0, 1.5), false},
        ContainmentCase{"CylinderInsideNearTheEnd", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(0, 4, 0.9), true},
        ContainmentCase{"CylinderOnTheEnd", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(0, 5, 0), true},
        ContainmentCase{"CylinderOnTheMantle", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(0.6, 0, 0.8), true},
        ContainmentCase{"CylinderBeyondTheEnd", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(0, 6, 0), false},
        ContainmentCase{"CylinderOutsideRadially", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(1.1, 0, 0), false},
        ContainmentCase{"CylinderZIsRadial", S::Cylinder, V(0, 0, 0), V(2, 10, 0), V(0, 0, 1.1), false},
        ContainmentCase{"UnknownShapeHoldsNothing", static_cast<S>(7), V(0, 0, 0), V(10, 10, 10), V(0, 0, 0),
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty list gives zero wind at any point and time.
TEST(PlantWindField, EmptyListIsCalmEverywhere) {
  const std::vector<WindRegion> none;
  const WindField field(none);
  EXPECT_TRUE(field.getWind(V(0, 0, 0), 0.0).isZero());
  EXPECT_TRUE(field.getWind(V(100, -50, -20), 12.5).isZero());
}

// The box spans ±5 around the origin and the sphere has radius 2 at (4, 0, 0). At (4.5, 0, 0) and
// (4, 0, 1.5) both apply and their winds add. (5.5, 0, 0) lies past the box's x = 5 but 1.5 m from
// the sphere's centre, so only the sphere applies.
TEST(PlantWindField, OverlappingRegionsAddUpAndOutsideIsCalm) {
  std::vector<WindRegion> regions{region(S::Box, V(0, 0, 0), V(10, 10, 10)), region(S::Sphere, V(4, 0, 0), V(4, 0, 0))};
  regions[0].constant_wind = V(1, 0, 0);
  regions[1].constant_wind = V(0, 2, 0);
  const WindField field(regions);
  EXPECT_EQ(field.getWind(V(4.5, 0, 0), 0.0), V(1, 2, 0));
  EXPECT_EQ(field.getWind(V(-4, 0, 0), 0.0), V(1, 0, 0));
  EXPECT_EQ(field.getWind(V(4, 0, 1.5), 0.0), V(1, 2, 0));
  EXPECT_EQ(field.getWind(V(5.5, 0, 0), 0.0), V(0, 2, 0));
  EXPECT_TRUE(field.getWind(V(20, 0, 0), 0.0).isZero());
}

// A region pushed after construction is seen, so the vector must outlive the field.
TEST(PlantWindField, TheFieldSeesTheListAsItIsNow) {
  std::vector<WindRegion> regions;
  const WindField field(regions);
  regions.push_back(region(S::Box, V(0, 0, 0), V(10, 10, 10)));
  regions[0].constant_wind = V(0, 0, -1);
  EXPECT_EQ(field.getWind(V(0, 0, 0), 0.0), V(0, 0, -1));
}

// The north wind comes out as base + slope * z, and the point's x and y play no part. At z = -10:
// 2 + 0.5 * (-10) = -3. At z = 2: 2 + 0.5 * 2 = 3.
TEST(PlantWindField, GradientGrowsWithDepthAlongNorth) {
  WindRegion r = region(S::Box, V(0, 0, 0), V(100, 100, 100));
  r.type = msg::WindFieldType::Gradient;
  r.gradient_base_speed = 2.0;
  r.gradient_slope = 0.5;
  EXPECT_EQ(regionWind(r, V(3, 4, -10), 0.0), V(-3, 0, 0));
  EXPECT_EQ(regionWind(r, V(0, 0, 2), 0.0), V(3, 0, 0));
}

// The direction (0, 0, 2) is normalised to a unit vector. With frequency 0.25, the speed at t = 1
// is 1 + 0.5 * sin(pi / 2) = 1.5, and at t = 3 it is 1 + 0.5 * sin(3pi / 2) = 0.5. A zero
// direction gives zero wind, not NaN.
TEST(PlantWindField, GustAlongItsNormalisedDirection) {
  WindRegion r = region(S::Box, V(0, 0, 0), V(100, 100, 100));
  r.type = msg::WindFieldType::Gusty;
  r.gusty_base_speed = 1.0;
  r.gusty_amplitude = 0.5;
  r.gusty_frequency = 0.25;
  r.gusty_direction = V(0, 0, 2);
  EXPECT_TRUE(regionWind(r, V(0, 0, 0), 1.0).isApprox(V(0, 0, 1.5), 1e-12));
  EXPECT_TRUE(regionWind(r, V(0, 0, 0), 3.0).isApprox(V(0, 0, 0.5), 1e-12));
  r.gusty_direction = V::Zero();
  EXPECT_TRUE(regionWind(r, V(0, 0, 0), 1.0).isZero());
}

// With strength 2 and decay 1, the wind is perpendicular to the horizontal offset from the centre,
// turning north to east. Its magnitude is 1 at radius 1 and 0.5 at radius 3. A point straight
// below or above the centre gets none.
TEST(PlantWindField, SwirlTurnsClockwiseSeenFromAbove) {
  WindRegion r = region(S::Cylinder, V(0, 0, 0), V(100, 100, 100));
  r.type = msg::WindFieldType::Swirl;
  r.swirl_strength = 2.0;
  r.swirl_decay = 1.0;
  EXPECT_TRUE(regionWind(r, V(0, 1, 0), 0.0).isApprox(V(-1, 0, 0), 1e-12));  // east of centre: blown south
  EXPECT_TRUE(regionWind(r, V(1, 0, 0), 0.0).isApprox(V(0, 1, 0), 1e-12));    // north of centre: blown east
  EXPECT_TRUE(regionWind(r, V(0, 0, -3), 0.0).isZero());                      // the centre line is calm
  EXPECT_NEAR(regionWind(r, V(3, 0, 0), 0.0).norm(), 0.5, 1e-12);
}

// Each axis is a sine of that coordinate and the time, with its own spatial and time factors, so
// no axis can exceed 1 m/s.
TEST(PlantWindField, TurbulenceStaysWithinOneMetrePerSecondPerAxis) {
  WindRegion r = region(S::Box, V(0, 0, 0), V(100, 100, 100));
  r.type = msg::WindFieldType::Turbulent;
  const V w = regionWind(r, V(1, 2, 3), 0.5);
  EXPECT_NEAR(w.x(), std::sin(0.1 * 1 + 1.0 * 0.5), 1e-15);
  EXPECT_NEAR(w.y(), std::sin(0.15 * 2 + 1.1 * 0.5), 1e-15);
  EXPECT_NEAR(w.z(), std::sin(0.2 * 3 + 0.9 * 0.5), 1e-15);
}

// Combo adds 0.2 times the swirl, 0.5 times the turbulence and the region's constant wind. An
// unknown type value gives zero wind.
TEST(PlantWindField, ComboWeighsSwirlAndTurbulenceAndAddsTheConstant) {
  WindRegion r = region(S::Box, V(0, 0, 0), V(100, 100, 100));
  WindRegion swirl = r;
  swirl.type = msg::WindFieldType::Swirl;
  WindRegion turbulent = r;
  turbulent.type = msg::WindFieldType::Turbulent;
  r.type = msg::WindFieldType::Combo;
  const V p(2, -1, -4);
  const V expected = 0.2 * regionWind(swirl, p, 1.5) + 0.5 * regionWind(turbulent, p, 1.5) + r.constant_wind;
  EXPECT_TRUE(regionWind(r, p, 1.5).isApprox(expected, 1e-14));
  r.type = static_cast<msg::WindFieldType>(9);
  EXPECT_TRUE(regionWind(r, p, 1.5).isZero());
}

// The float query (1, 2, 3) east-north-up becomes (2, 1, -3) north-east-down, which is inside the
// tiny box. The wind (4, 5, 6) comes back as (5, 4, -6). The query (2, 1, 3) maps to (1, 2, -3)
// and misses the box.
TEST(PlantWindField, EastNorthUpAdapterSwapsAxesBothWays) {
  // A tiny box around one north-east-down point shows which point was queried.
  WindRegion r = region(S::Box, V(2, 1, -3), V(0.01, 0.01, 0.01));
  r.constant_wind = V(4, 5, 6);
  const std::vector<WindRegion> regions{r};
  const WindField field(regions);
  EXPECT_EQ(field.getWindEnu(Eigen::Vector3f(1, 2, 3), 0.0), Eigen::Vector3f(5, 4, -6));
  EXPECT_TRUE(field.getWindEnu(Eigen::Vector3f(2, 1, 3), 0.0).isZero());
}

}  // namespace
}  // namespace aerovant::sim
