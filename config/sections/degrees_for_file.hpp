#pragma once

namespace aerovant {

// Degrees in the file are read back as `degrees * kDegToRad`. Writing `radians * kRadToDeg` does not
// always read back to the same radians (the two products each round), so this picks, among the few
// doubles next to that product, one that reads back exactly, preferring the shortest decimal form
// (an angle entered as 30 degrees is written as 30, not 29.999999999999996). When none reads back
// exactly it returns the plain product.
double degreesForFile(double radians);

}  // namespace aerovant
