// Any double into the recorder's number writer: its text must be exactly what printf's %g
// writes. The input is read as the text of a number (with the two doubles next to it, where
// decimal halfway points hide) and, from eight bytes on, its first eight bytes as the bits
// of a double.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "recording/number_text.hpp"

namespace {

void check(double value) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "%g", value);
  char text[aerovant::sim::kNumberTextCapacity];
  const char* end = aerovant::sim::writeNumber(text, value);
  if (std::string_view(text, static_cast<std::size_t>(end - text)) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= sizeof(double)) {
    double bits = 0.0;
    std::memcpy(&bits, data, sizeof bits);
    check(bits);
  }
  const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
  const double parsed = std::strtod(text.c_str(), nullptr);
  check(parsed);
  check(std::nextafter(parsed, 0.0));
  check(std::nextafter(parsed, std::numeric_limits<double>::infinity()));
  return 0;
}
