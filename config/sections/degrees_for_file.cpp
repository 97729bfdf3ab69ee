#include "config/sections/degrees_for_file.hpp"

#include <cmath>
#include <limits>

#include "config/value_readers.hpp"

namespace aerovant {

double degreesForFile(double radians) {
  const double degrees = radians * kRadToDeg;
  if (!std::isfinite(degrees) || degrees * kDegToRad == radians) return degrees;
  // One double step in degrees moves the read-back value by about one step in radians, so a
  // preimage, when there is one, lies within a couple of steps of the product.
  constexpr int kSteps = 4;
  double below = degrees;
  double above = degrees;
  for (int i = 0; i < kSteps; ++i) {
    below = std::nextafter(below, -std::numeric_limits<double>::infinity());
    above = std::nextafter(above, std::numeric_limits<double>::infinity());
    if (below * kDegToRad == radians) return below;
    if (above * kDegToRad == radians) return above;
  }
  return degrees;
}

}  // namespace aerovant
