#pragma once

// Units and constants shared by every area: one definition each.

#include <cstdint>

namespace aerovant {

// Magnitude of gravity, m/s²; the world frame is north-east-down, so it points along +z.
inline constexpr double kGravityMps2 = 9.81;

// Radians to degrees and back, double precision.
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kDegToRad = 0.017453292519943295;
// Radians to degrees for attitude (Euler) angles, single precision.
inline constexpr float kEulerRadToDeg = 57.29578f;

// Stamp of something that has not happened yet, µs of simulated time. Far enough before the
// clock's start at 0 that every clock-driven node steps at the first tick.
inline constexpr std::int64_t kNeverUs = -1000000;

// Rates come from the configuration, whose rate keys start at 1 Hz; a rate of 0 is taken as
// 1 Hz so that no period is ever infinite.
constexpr double ratePeriodS(std::uint64_t rateHz) {
  return 1.0 / static_cast<double>(rateHz == 0 ? std::uint64_t{1} : rateHz);
}

// Period of a clock-driven node: (1 / rate) × 1e6 truncated toward zero (3333 µs at 300 Hz).
constexpr std::int32_t ratePeriodUs(std::uint64_t rateHz) {
  return static_cast<std::int32_t>(ratePeriodS(rateHz) * 1e6);
}

}  // namespace aerovant
