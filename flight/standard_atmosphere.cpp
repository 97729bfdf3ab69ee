/*
 * Evaluates the standard-atmosphere relation, its slope and its inverse. The base is clamped at
 * zero, so altitudes above the scale height give zero pressure and zero slope.
 */
#include "flight/standard_atmosphere.hpp"

#include <algorithm>
#include <cmath>

namespace aerovant::sim {

namespace {

double base(double altitudeM) { return std::max(1.0 - altitudeM / kAtmosphereScaleHeightM, 0.0); }

}  // namespace

double pressureAtAltitude(double seaLevelPressurePa, double altitudeM) {
  return seaLevelPressurePa * std::pow(base(altitudeM), kAtmosphereExponent);
}

double pressureAltitudeSlope(double seaLevelPressurePa, double altitudeM) {
  return -seaLevelPressurePa * (kAtmosphereExponent / kAtmosphereScaleHeightM) *
         std::pow(base(altitudeM), kAtmosphereExponent - 1.0);
}

double altitudeAtPressure(double seaLevelPressurePa, double pressurePa) {
  // Written as a negated comparison, so a NaN sea-level pressure also returns 0.
  if (!(seaLevelPressurePa > 0.0)) return 0.0;
  // A negative pressure ratio is clamped so that pow never sees a negative base.
  const double ratio = std::max(pressurePa / seaLevelPressurePa, 0.0);
  return kAtmosphereScaleHeightM * (1.0 - std::pow(ratio, 1.0 / kAtmosphereExponent));
}

}  // namespace aerovant::sim
