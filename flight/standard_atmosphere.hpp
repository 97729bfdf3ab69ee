#pragma once

namespace aerovant::sim {

// The standard-atmosphere relation between pressure and altitude used by the barometer and the
// estimator, P = P0 (1 - h / 44330)^5.255, kept defined over every finite input: above 44330 m,
// where the base turns negative, the pressure is 0 rather than not-a-number.

inline constexpr double kAtmosphereScaleHeightM = 44330.0;
inline constexpr double kAtmosphereExponent = 5.255;

// Static pressure (Pa) at an altitude (m, up positive) for a sea-level pressure P0.
double pressureAtAltitude(double seaLevelPressurePa, double altitudeM);

// d(pressure)/d(altitude) (Pa/m); 0 above 44330 m.
double pressureAltitudeSlope(double seaLevelPressurePa, double altitudeM);

// Altitude (m) of a static pressure. A pressure at or below 0 gives the top of the model,
// 44330 m; a sea-level pressure at or below 0 has no altitude and gives 0.
double altitudeAtPressure(double seaLevelPressurePa, double pressurePa);

}  // namespace aerovant::sim
