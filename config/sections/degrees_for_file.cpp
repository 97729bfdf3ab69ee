#include "config/sections/degrees_for_file.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "config/value_readers.hpp"

namespace aerovant {

double degreesForFile(double radians) {
  const double product = radians * kRadToDeg;
  if (!std::isfinite(product)) return product;
  // One double step in degrees moves the read-back value by about one step in radians, so every
  // candidate lies within a few steps of the product.
  constexpr int kSteps = 4;
  double candidate = product;
  for (int i = 0; i < kSteps; ++i) candidate = std::nextafter(candidate, -std::numeric_limits<double>::infinity());
  double best = product;
  std::size_t bestLength = std::numeric_limits<std::size_t>::max();
  int bestDistance = 0;
  for (int step = -kSteps; step <= kSteps; ++step) {
    if (candidate * kDegToRad == radians) {
      const std::size_t length = fmt::formatted_size("{}", candidate);
      if (length < bestLength || (length == bestLength && std::abs(step) < bestDistance)) {
        best = candidate;
        bestLength = length;
        bestDistance = std::abs(step);
      }
    }
    candidate = std::nextafter(candidate, std::numeric_limits<double>::infinity());
  }
  return best;
}

}  // namespace aerovant
