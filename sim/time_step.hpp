#pragma once

#include <cstdint>

namespace aerovant::sim {

// The eight node rates (Hz) whose common multiple sets the clock's step.
struct ClockRates {
  std::uint64_t dynamics = 0;
  std::uint64_t posController = 0;
  std::uint64_t attController = 0;
  std::uint64_t actuator = 0;
  std::uint64_t imu = 0;
  std::uint64_t gps = 0;
  std::uint64_t trajectory = 0;
  std::uint64_t waypointBehaviour = 0;
};

struct TimeStep {
  std::uint64_t lcmHz = 0;  // least common multiple of the rates
  std::int32_t stepUs = 0;  // round(1e6 / lcmHz), never 0
};

// Greatest common divisor by the binary (shift-and-subtract) method; gcd(0, y) = y.
std::uint64_t binaryGcd(std::uint64_t x, std::uint64_t y);

// Derives the common clock step. A rate of 0, a common multiple that overflows
// 64 bits or a step that rounds to 0 µs would freeze the clock, so they are
// refused with exceptions::InitializationException.
TimeStep computeTimeStep(const ClockRates& rates);

// Wall-clock advance of one tick at the given speed factor, step / speed, in whole nanoseconds.
// The part of a nanosecond left over is kept in `carryNs` (0 <= carryNs < 1) and added to the
// next tick's advance, so that any run of ticks advances by step / speed each on average: a
// truncated advance (333 µs for 333.5 at speed 2) would slow the clock for the whole run.
std::int64_t pacedStepNs(std::int32_t stepUs, float speed, double& carryNs) noexcept;

}  // namespace aerovant::sim
