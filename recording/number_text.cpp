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

// "00" to "99".
constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void twoDigits(char* out, std::uint32_t value) noexcept { std::memcpy(out, kTwoDigits + 2 * value, 2); }

// `digits` holds six significant digits (100000..999999) of a value d.ddddd x 10^exponent.
// Copies are made eight bytes at a time, so bytes past the returned end get overwritten.
char* layOut(char* out, bool negative, std::uint32_t digits, int exponent) noexcept {
  char d[16] = {};
  twoDigits(d, digits / 10000);
  twoDigits(d + 2, digits / 100 % 100);
  twoDigits(d + 4, digits % 100);
  int length = 6;  // without the trailing zeros, which %g drops
  while (length > 1 && d[length - 1] == '0') --length;

  if (negative) *out++ = '-';
  if (exponent >= 0 && exponent < 6) {
    std::memcpy(out, d, 8);
    if (length <= exponent + 1) return out + exponent + 1;
    out[exponent + 1] = '.';
    std::memcpy(out + exponent + 2, d + exponent + 1, 8);
    return out + length + 1;
  }
  if (exponent < 0 && exponent >= -4) {
    std::memcpy(out, "0.000000", 8);
    std::memcpy(out + 1 - exponent, d, 8);
    return out + 1 - exponent + length;
  }
  out[0] = d[0];
  out[1] = '.';
  std::memcpy(out + 2, d + 1, 8);
  out += length > 1 ? length + 1 : 1;
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
  if (magnitude >= 100) {
    *out++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  twoDigits(out, magnitude);
  return out + 2;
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
// value to s in [1e5, 2e6): six digits, or seven of which the last is rounded away. Every
// halfway point of that rounding (n + 0.5 below 1e6, 10n + 5 above) is itself a double, so
// rounding the product to double never carries s across one: rounding s gives printf's six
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
  const double s = scaled(magnitude, exponent);
  if (!(s >= 99999.5 && s < 1e7)) return exactText(out, value);
  auto digits = static_cast<std::uint32_t>(s);
  double rest = s - static_cast<double>(digits);  // exact: s has at most 21 integer bits
  double half = 0.5;
  if (digits >= 1000000U) {
    rest += static_cast<double>(digits % 10);  // exact as well
    digits /= 10;
    half = 5.0;
    ++exponent;
  }
  if (std::fabs(rest - half) <= 1e-9) return exactText(out, value);
  if (rest > half) ++digits;
  if (digits == 1000000U) {  // 999999.5 and up carry into the next power of ten
    digits = 100000U;
    ++exponent;
  }
  return layOut(out, negative, digits, exponent);
}

}  // namespace aerovant::sim
