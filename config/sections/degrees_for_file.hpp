#pragma once

namespace aerovant {

// Degrees in the file are read back as `degrees * kDegToRad`. Writing `radians * kRadToDeg` does not
// always read back to the same radians (the two products each round), so this picks, among the few
// doubles next to that product, one that reads back exactly; when none does it returns the product.
double degreesForFile(double radians);

}  // namespace aerovant
