#pragma once

#include <cstddef>

namespace aerovant::sim {

// Room for the longest text writeNumber produces ("-1.79769e+308", "-nan"), with some to spare.
inline constexpr std::size_t kNumberTextCapacity = 24;

// Writes `value` as C printf's "%g" does in the classic locale (six significant digits,
// fixed or exponent notation, trailing zeros dropped) at `out`, which must have
// kNumberTextCapacity bytes of room, and returns the end of the text. Bytes of that room
// past the end may be overwritten.
char* writeNumber(char* out, double value) noexcept;

}  // namespace aerovant::sim
