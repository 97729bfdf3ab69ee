#include "recording/field_conversion.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace aerovant::sim {
namespace {

bool isSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimFront(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return text.substr(i);
}

bool isDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

// Splits off a sign; "+-1" and "-+1" have no number after the sign.
std::string_view takeSign(std::string_view text, bool& negative) noexcept {
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return text;
}

// Eight characters as one little-endian word, the first character in the lowest byte.
std::uint64_t loadWord(const char* p) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  return word;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The value of eight digit bytes (0 to 9 each, the most significant first in memory).
std::uint64_t eightDigits(std::uint64_t digits) noexcept {
  digits = (digits * 10) + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return static_cast<std::uint32_t>(digits);
}

constexpr std::uint64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Takes the run of decimal digits at p into `value` (value × 10^n + digits, wrapping like the
// digit-by-digit product; the caller refuses runs too long to fit). Eight characters are
// looked at together while eight remain, so a recorded number costs a few steps, not one per digit.
const char* scanDigits(const char* p, const char* end, std::uint64_t& value) noexcept {
  while (end - p >= 8) {
    const std::uint64_t digits = loadWord(p) ^ (0x30 * kEachByte);  // '0'..'9' become 0..9
    // A byte of 10 or more gets its high bit from the addition, one of 0x80 or more has it
    // already. A carry only reaches bytes after the first non-digit, which are not used.
    const std::uint64_t nonDigit = ((digits + 0x76 * kEachByte) | digits) & kHighBits;
    if (nonDigit == 0) {
      value = value * kPow10[8] + eightDigits(digits);
      p += 8;
      continue;
    }
    const int count = std::countr_zero(nonDigit) / 8;
    if (count > 0) {
      // Shifted up, the digits sit behind zero bytes, which read as leading zeros.
      value = value * kPow10[count] + eightDigits(digits << (8 * (8 - count)));
    }
    return p + count;
  }
  while (p < end && isDigit(*p)) value = value * 10 + static_cast<std::uint64_t>(*p++ - '0');
  return p;
}

template <typename F>
struct FastPath;
template <>
struct FastPath<float> {
  static constexpr std::uint64_t kMaxMantissa = 1ull << 24;
  static constexpr int kMaxExponent = 10;
  static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
template <>
struct FastPath<double> {
  static constexpr std::uint64_t kMaxMantissa = 1ull << 53;
  static constexpr int kMaxExponent = 22;
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

// The decimal numbers the recorder writes (six significant digits, small exponents) are
// exact integers scaled by an exact power of ten, so one multiplication or division rounds
// them correctly. Anything else goes to the full conversion.
template <typename F>
bool fastDecimal(std::string_view body, F& value, const char*& stop) noexcept {
  const char* p = body.data();
  const char* const end = p + body.size();
  std::uint64_t mantissa = 0;  // may wrap; discarded below when too many digits were taken
  const char* const intStart = p;
  p = scanDigits(p, end, mantissa);
  std::ptrdiff_t digits = p - intStart;
  int exponent = 0;
  if (p < end && *p == '.') {
    const char* const fracStart = ++p;
    p = scanDigits(p, end, mantissa);
    exponent = -static_cast<int>(p - fracStart);
    digits += p - fracStart;
  }
  if (digits == 0 || digits > 19) return false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q < end && isDigit(*q)) {
      int e = 0;
      for (; q < end && isDigit(*q); ++q) {
        if (e > 1000) return false;
        e = e * 10 + (*q - '0');
      }
      exponent += negative ? -e : e;
      p = q;
    }
  }
  stop = p;
  if (mantissa > FastPath<F>::kMaxMantissa) return false;
  if (mantissa == 0) {
    value = 0;
    return true;
  }
  if (exponent < -FastPath<F>::kMaxExponent || exponent > FastPath<F>::kMaxExponent) return false;
  const F m = static_cast<F>(mantissa);
  value = exponent < 0 ? m / FastPath<F>::kPowers[-exponent] : m * FastPath<F>::kPowers[exponent];
  return true;
}

template <typename F>
F toFloating(std::string_view text, const char* name, const char*& stop) {
  bool negative = false;
  std::string_view body = takeSign(trimFront(text), negative);
  if (body.empty() || body[0] == '+' || body[0] == '-') throw std::invalid_argument(name);
  F value{};
  std::from_chars_result result{};
  const bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
  if (!hex && fastDecimal(body, value, stop)) return negative ? -value : value;
  if (hex) {
    // Hexadecimal as the C conversion accepts it; "0x" alone is the number 0.
    result = std::from_chars(body.data() + 2, body.data() + body.size(), value, std::chars_format::hex);
    if (result.ec == std::errc::invalid_argument) {
      value = 0;
      result = {body.data() + 1, std::errc{}};
    }
  } else {
    result = std::from_chars(body.data(), body.data() + body.size(), value);
  }
  if (result.ec == std::errc::invalid_argument) throw std::invalid_argument(name);
  stop = result.ptr;
  if (result.ec == std::errc::result_out_of_range) {
    if (hex) throw std::out_of_range(name);
    // Either past the largest value or below the smallest: only the first is refused.
    long double wide = 0.0L;
    const auto again = std::from_chars(body.data(), body.data() + body.size(), wide);
    const bool underflow = again.ec == std::errc{} && std::fabs(wide) <= std::numeric_limits<F>::max();
    if (!underflow) throw std::out_of_range(name);
    value = static_cast<F>(wide);
  }
  return negative ? -value : value;
}

// Digits after optional white space and sign, as an unsigned magnitude.
std::uint64_t magnitude(std::string_view text, bool& negative, const char* name) {
  std::string_view body = takeSign(trimFront(text), negative);
  if (body.empty() || !isDigit(body[0])) throw std::invalid_argument(name);
  std::uint64_t value = 0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec == std::errc::result_out_of_range) throw std::out_of_range(name);
  return value;
}

std::int64_t toSigned(std::string_view text, const char* name) {
  bool negative = false;
  const std::uint64_t value = magnitude(text, negative, name);
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (value > kMax + 1) throw std::out_of_range(name);
    return value == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
  }
  if (value > kMax) throw std::out_of_range(name);
  return static_cast<std::int64_t>(value);
}

}  // namespace

float toFloat(std::string_view text) {
  const char* stop = nullptr;
  return toFloating<float>(text, "stof", stop);
}

double toDouble(std::string_view text) {
  const char* stop = nullptr;
  return toFloating<double>(text, "stod", stop);
}

double toFiniteDouble(std::string_view text) {
  const double value = toDouble(text);
  if (!std::isfinite(value)) throw std::out_of_range("stod");
  return value;
}

float FieldCursor::nextFloat() {
  // A number never runs over a comma, so it can be read from the rest of the line and
  // the field's end looked for only after it.
  const char* stop = rest_.data();
  const float value = toFloating<float>(rest_, "stof", stop);
  const auto offset = static_cast<std::size_t>(stop - rest_.data());
  if (offset < rest_.size() && rest_[offset] == ',') {
    rest_.remove_prefix(offset + 1);
  } else {
    const std::size_t comma = rest_.find(',', offset);
    rest_ = comma == std::string_view::npos ? std::string_view{} : rest_.substr(comma + 1);
  }
  return value;
}

std::int64_t toInt64(std::string_view text) { return toSigned(text, "stoll"); }

int toInt(std::string_view text) {
  const std::int64_t value = toSigned(text, "stoi");
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw std::out_of_range("stoi");
  }
  return static_cast<int>(value);
}

std::uint32_t toUint32(std::string_view text) {
  bool negative = false;
  std::uint64_t value = magnitude(text, negative, "stoul");
  if (negative) value = 0 - value;
  if (value > std::numeric_limits<std::uint32_t>::max()) throw std::out_of_range("stoul");
  return static_cast<std::uint32_t>(value);
}

std::optional<std::int64_t> parseStamp(std::string_view line) noexcept {
  const std::string_view field = line.substr(0, line.find(','));
  bool negative = false;
  std::string_view body = takeSign(trimFront(field), negative);
  if (body.empty() || !isDigit(body[0])) return std::nullopt;
  std::uint64_t value = 0;
  const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
  if (result.ec != std::errc{}) return std::nullopt;
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (value > kMax + 1) return std::nullopt;
    return value == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
  }
  if (value > kMax) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::size_t commaCount(std::string_view line) noexcept {
  const char* p = line.data();
  const char* const end = p + line.size();
  std::size_t count = 0;
  for (; end - p >= 8; p += 8) {
    const std::uint64_t x = loadWord(p) ^ (',' * kEachByte);  // commas become zero bytes
    // High bit of each byte set when the byte is not zero; no carry crosses bytes.
    const std::uint64_t nonZero = ((x & ~kHighBits) + ~kHighBits) | x;
    // One bit per comma moved to the bottom of its byte; the multiplication sums the bytes.
    count += static_cast<std::size_t>((((~nonZero & kHighBits) >> 7) * kEachByte) >> 56);
  }
  for (; p < end; ++p) count += *p == ',';
  return count;
}

}  // namespace aerovant::sim
