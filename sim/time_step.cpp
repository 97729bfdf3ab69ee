/*
 * Derives the simulation clock's step from the node rates. Every rate must be nonzero, and their
 * least common multiple is built one rate at a time with a binary gcd and an overflow check. The
 * step is one second divided by that multiple, rounded to whole microseconds. pacedStepNs turns a
 * step into a wall-clock advance at a speed factor, carrying the fractional nanosecond between
 * calls in the caller's variable.
 */
#include "sim/time_step.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/exceptions.hpp"

namespace aerovant::sim {

// The shared power of two is taken out once as shift; then x and y are kept odd and the smaller is
// subtracted from the larger until y is 0. For example gcd(12, 18): shift 1, x 3, y 9 then 6, then
// y 3 then 0, giving 3 << 1 = 6.
std::uint64_t binaryGcd(std::uint64_t x, std::uint64_t y) {
  if (x == 0) return y;
  if (y == 0) return x;
  const int shift = std::countr_zero(x | y);
  x >>= std::countr_zero(x);
  while (y != 0) {
    y >>= std::countr_zero(y);
    if (x > y) std::swap(x, y);
    y -= x;
  }
  return x << shift;
}

TimeStep computeTimeStep(const ClockRates& rates) {
  // Folding order matters only for where an overflow is detected, not for the result.
  const std::array<std::pair<const char*, std::uint64_t>, 8> ordered = {{
      {"dynamics", rates.dynamics},
      {"imu", rates.imu},
      {"gps", rates.gps},
      {"att_controller", rates.attController},
      {"pos_controller", rates.posController},
      {"actuator", rates.actuator},
      {"trajectory", rates.trajectory},
      {"waypoint_behaviour", rates.waypointBehaviour},
  }};
  for (const auto& [name, hz] : ordered) {
    if (hz == 0) {
      throw exceptions::InitializationException(
          fmt::format("Simulation rate '{}' is 0 Hz; the clock needs every rate to be at least 1 Hz.", name));
    }
  }

  std::uint64_t lcm = ordered[0].second;
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    const std::uint64_t y = ordered[i].second;
    // Dividing by the gcd before multiplying keeps the product small: lcm 400 and y 250 give gcd
    // 50, factor 5 and lcm 2000.
    const std::uint64_t factor = y / binaryGcd(lcm, y);
    if (lcm > std::numeric_limits<std::uint64_t>::max() / factor) {
      throw exceptions::InitializationException(
          "The least common multiple of the simulation rates overflows 64 bits, so no time step exists. "
          "Choose rates that share more factors.");
    }
    lcm *= factor;
  }

  // For example, lcm 3000 Hz gives 333.3, which rounds to 333 µs; any lcm above 2,000,000 Hz
  // rounds to 0.
  const double step = std::round((1.0 / static_cast<double>(lcm)) * 1000000.0);
  if (step < 1.0) {
    throw exceptions::InitializationException(fmt::format(
        "The simulation time step rounds to 0 microseconds (least common multiple of the rates is {} Hz). "
        "Choose rates that share more factors.",
        lcm));
  }
  return TimeStep{lcm, static_cast<std::int32_t>(step)};
}

std::int64_t pacedStepNs(std::int32_t stepUs, float speed, double& carryNs) noexcept {
  const double exactNs = static_cast<double>(stepUs) * 1000.0 / static_cast<double>(speed) + carryNs;
  const double wholeNs = std::floor(exactNs);
  carryNs = exactNs - wholeNs;
  return static_cast<std::int64_t>(wholeNs);
}

}  // namespace aerovant::sim
