/*
 * Checks the pressure–altitude functions against the reference pressure kP0. It covers known
 * values, a slope against a central difference, and altitude inverting pressure. It also checks
 * finite, non-negative results for altitudes and pressures past the model's top, where pressure
 * and slope drop to zero.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "flight/standard_atmosphere.hpp"

namespace aerovant::sim {
namespace {

// Reference pressure in Pa, passed to every call.
constexpr double kP0 = 101325.0;

TEST(ControlStandardAtmosphere, KnownPressures) {
  EXPECT_DOUBLE_EQ(pressureAtAltitude(kP0, 0.0), kP0);
  EXPECT_NEAR(pressureAtAltitude(kP0, 100.0), 1.0012962e5, 1.0);
  EXPECT_GT(pressureAtAltitude(kP0, -100.0), kP0);
}

struct DomainCase {
  const char* name;
  double altitudeM;
};

class ControlStandardAtmosphereDomain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(ControlStandardAtmosphereDomain, EveryFiniteAltitudeGivesAFinitePressureAndSlope) {
  const double h = GetParam().altitudeM;
  const double p = pressureAtAltitude(kP0, h);
  EXPECT_TRUE(std::isfinite(p));
  EXPECT_GE(p, 0.0);
  EXPECT_TRUE(std::isfinite(pressureAltitudeSlope(kP0, h)));
  // Above the top the pressure fed back is zero, so this also checks the inversion at the domain's
  // edge.
  EXPECT_TRUE(std::isfinite(altitudeAtPressure(kP0, p)));
}

INSTANTIATE_TEST_SUITE_P(Altitudes, ControlStandardAtmosphereDomain,
                         ::testing::Values(DomainCase{"DeepBelowSeaLevel", -10000.0}, DomainCase{"Ground", 0.0},
                                           DomainCase{"JustBelowTheTop", 44329.0},
                                           DomainCase{"AtTheTop", 44330.0}, DomainCase{"AboveTheTop", 50000.0},
                                           DomainCase{"Huge", 1e12},
                                           DomainCase{"Largest", std::numeric_limits<double>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ControlStandardAtmosphere, AboveTheModelTopThePressureIsZero) {
  // Beyond the top both pressure and its slope are exactly zero, not small negative or non-finite
  // values.
  EXPECT_DOUBLE_EQ(pressureAtAltitude(kP0, 50000.0), 0.0);
  EXPECT_DOUBLE_EQ(pressureAltitudeSlope(kP0, 50000.0), 0.0);
}

TEST(ControlStandardAtmosphere, AltitudeInvertsPressure) {
  for (double h : {-50.0, 0.0, 12.5, 100.0, 3000.0, 20000.0}) {
    EXPECT_NEAR(altitudeAtPressure(kP0, pressureAtAltitude(kP0, h)), h, 1e-6) << h;
  }
}

TEST(ControlStandardAtmosphere, SlopeMatchesAFiniteDifference) {
  const double h = 250.0;
  // Central difference over ±0.01 m around 250 m, compared with the analytic slope.
  const double numeric = (pressureAtAltitude(kP0, h + 0.01) - pressureAtAltitude(kP0, h - 0.01)) / 0.02;
  EXPECT_NEAR(pressureAltitudeSlope(kP0, h), numeric, 1e-6);
}

TEST(ControlStandardAtmosphere, PressuresOutsideTheDomainGiveFiniteAltitudes) {
  // Zero and negative readings both map to 44330 m rather than a non-finite altitude.
  EXPECT_DOUBLE_EQ(altitudeAtPressure(kP0, 0.0), 44330.0);
  EXPECT_DOUBLE_EQ(altitudeAtPressure(kP0, -5.0), 44330.0);
  EXPECT_LT(altitudeAtPressure(kP0, 2.0 * kP0), 0.0);
  // A reference pressure of zero or below gives altitude 0, whatever the reading.
  EXPECT_DOUBLE_EQ(altitudeAtPressure(0.0, 90000.0), 0.0);
  EXPECT_DOUBLE_EQ(altitudeAtPressure(-1.0, 90000.0), 0.0);
}

}  // namespace
}  // namespace aerovant::sim
