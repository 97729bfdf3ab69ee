#include "recording/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace aerovant::sim {
namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

// Exact for every double, but about ten times slower than the path below.
char* exactText(char* out, double value) noexcept {
  return std::to_chars(out, out + kNumberTextCapacity, value, std::chars_format::general, 6).ptr;
}

// `digits` holds six significant digits (100000..999999) of a value d.ddddd x 10^exponent.
char* layOut(char* out, bool negative, std::uint32_t digits, int exponent) noexcept {
  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int length = 6;
  while (length > 1 && d[length - 1] == '0') --length;

  if (negative) *out++ = '-';
  if (exponent >= -4 && exponent < 6) {
    if (exponent >= 0) {
      for (int i = 0; i <= exponent; ++i) *out++ = d[i];
      if (length > exponent + 1) {
        *out++ = '.';
        for (int i = exponent + 1; i < length; ++i) *out++ = d[i];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
      for (int i = 0; i < length; ++i) *out++ = d[i];
    }
    return out;
  }
  *out++ = d[0];
  if (length > 1) {
    *out++ = '.';
    for (int i = 1; i < length; ++i) *out++ = d[i];
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// |value| x 10^(5 - exponent), correctly rounded, or a negative number when the power is
// not exact in a double.
double scaled(double magnitude, int exponent) noexcept {
  const int k = 5 - exponent;
  if (k >= 0 && k <= kLargestExactPower) return magnitude * kExactPowersOfTen[k];
  if (k < 0 && -k <= kLargestExactPower) return magnitude / kExactPowersOfTen[-k];
  return -1.0;
}

}  // namespace

// One correctly rounded multiplication or division by an exact power of ten brings the
// value to s in [1e5, 1e6]. Every halfway point n + 0.5 in that range is itself a double, so
// rounding to double never carries s across one: rounding s to an integer gives printf's six
// digits, except when s lands on a halfway point (the exact product may lie on either side
// of it, or on it). Those values, with a margin, go the exact way, as do values outside the
// range of exact powers (subnormals, below 1e-17, above 1e27) and those that are not finite.
char* writeNumber(char* out, double value) noexcept {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (biasedExponent == 0x7FF) return exactText(out, value);  // infinities and NaN
  if (biasedExponent == 0) {
    if ((bits << 1) != 0) return exactText(out, value);  // subnormal
    if (negative) *out++ = '-';
    *out++ = '0';
    return out;
  }
  const double magnitude = std::fabs(value);  // in [2^b, 2^(b+1)) with b below
  const int binaryExponent = biasedExponent - 1023;
  // floor(b log10 2), exact for |b| < 2620: floor(log10(magnitude)) is this or one more.
  int exponent = (binaryExponent * 315653) >> 20;
  double s = scaled(magnitude, exponent);
  if (s >= 1e6) {
    ++exponent;
    s = scaled(magnitude, exponent);
  }
  if (!(s >= 99999.5 && s <= 1e6)) return exactText(out, value);
  auto digits = static_cast<std::uint32_t>(s);
  const double fraction = s - static_cast<double>(digits);  // exact: s has at most 20 integer bits
  if (std::fabs(fraction - 0.5) <= 1e-9) return exactText(out, value);
  if (fraction > 0.5) ++digits;
  if (digits == 1000000U) {  // 999999.5 and up carry into the next power of ten
    digits = 100000U;
    ++exponent;
  }
  return layOut(out, negative, digits, exponent);
}

}  // namespace aerovant::sim
