#pragma once

// Number conversions of recording fields, with the rules of the standard string
// conversions (leading white space skipped, a sign allowed, trailing characters ignored,
// a failure thrown as std::invalid_argument or std::out_of_range naming the conversion),
// but without copying the field and without the locale. Like them they read "nan",
// "-nan", "inf" and "infinity" (any case), which the recorder writes for a value that went
// non-finite, so a recording reads back as it was written; a finite number beyond the
// type's range is refused. A value too small for the type becomes zero or a subnormal
// instead of failing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace aerovant::sim {

float toFloat(std::string_view text);           // fails as "stof"
double toDouble(std::string_view text);         // fails as "stod"
// For values that come from the configuration and cannot go non-finite: a non-finite one
// is refused ("stod") as a sign of a damaged line.
double toFiniteDouble(std::string_view text);
std::int64_t toInt64(std::string_view text);    // fails as "stoll"
int toInt(std::string_view text);               // fails as "stoi"
std::uint32_t toUint32(std::string_view text);  // fails as "stoul"; a negative value wraps as unsigned long does

// The stamp before the first comma; empty when it does not convert.
std::optional<std::int64_t> parseStamp(std::string_view line) noexcept;

// Hands out the comma-separated fields of a line in order.
class FieldCursor {
 public:
  explicit FieldCursor(std::string_view line) noexcept : rest_(line) {}
  std::string_view next() noexcept {
    const std::size_t comma = rest_.find(',');
    std::string_view field = rest_.substr(0, comma);
    rest_ = comma == std::string_view::npos ? std::string_view{} : rest_.substr(comma + 1);
    return field;
  }
  // The next field as a float, converted like toFloat.
  float nextFloat();
  void skip(int count) noexcept {
    for (int i = 0; i < count; ++i) next();
  }

 private:
  std::string_view rest_;
};

// Number of commas in a line.
std::size_t commaCount(std::string_view line) noexcept;

}  // namespace aerovant::sim
