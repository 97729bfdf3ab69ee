/*
 * Typed readers that take one value from a JSON object and fall back to a default, with a warning,
 * when the key is missing, has the wrong type or is out of range. It also holds the helpers the
 * writers use. Each reader puts its body inside try/catch(...), so a throwing library or logging
 * call gives the default instead of an exception. Warnings reuse the JSON library's own type-error
 * wording. Seconds are rounded to whole microseconds, so a written value reads back unchanged.
 * objectMember forces a path to be objects for writing.
 */
#include "config/value_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace aerovant {
namespace {

using nlohmann::json;

// Texts of the JSON library's own type errors, as its get<>() and operator[] raise them.
std::string typeMustBe(std::string_view wanted, const json& value) {
  // Builds the same wording get<>() would throw, so a warning reads as if the library had reported
  // it.
  return fmt::format("[json.exception.type_error.302] type must be {}, but is {}", wanted, value.type_name());
}

std::string numericIndexOn(const json& value) {
  return fmt::format("[json.exception.type_error.305] cannot use operator[] with a numeric argument with {}",
                     value.type_name());
}

// Number (integer, unsigned or floating) as double; Booleans are not numbers here.
std::optional<double> asDouble(const json& value) {
  // Booleans have their own value type, so a boolean under a number key is reported as the wrong
  // type.
  switch (value.type()) {
    case json::value_t::number_integer:
      // Integers above 2^53 round to the nearest double.
      return static_cast<double>(value.get<json::number_integer_t>());
    case json::value_t::number_unsigned:
      return static_cast<double>(value.get<json::number_unsigned_t>());
    case json::value_t::number_float:
      return value.get<json::number_float_t>();
    default:
      return std::nullopt;
  }
}

// Floating value truncated toward zero into the unsigned 64-bit pattern, when representable.
// Negatives take the two's-complement pattern of their signed value.
std::optional<std::uint64_t> truncateToU64(double value) {
  // NaN and the infinities have no integer value.
  if (!std::isfinite(value)) return std::nullopt;
  const double t = std::trunc(value);
  constexpr double kTwo63 = 9223372036854775808.0;
  constexpr double kTwo64 = 18446744073709551616.0;
  // Values in [-2^63, 2^63) convert through int64, which is defined for negatives. For example,
  // -1.5 truncates to -1 and becomes 18446744073709551615, which then fails any small maximum.
  if (t >= -kTwo63 && t < kTwo63) return static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
  // Values in [2^63, 2^64) fit only the unsigned type. 2^64 and above give nullopt.
  if (t >= kTwo63 && t < kTwo64) return static_cast<std::uint64_t>(t);
  return std::nullopt;
}

// Both bounds are inclusive, so a value equal to min or max is accepted.
bool inRange(double value, const ParamRange<double>& range) { return !(value < range.min) && !(value > range.max); }

// x, y, z of a 3-vector range element.
Eigen::Vector3d toVector(const std::array<double, 3>& a) { return {a[0], a[1], a[2]}; }

}  // namespace

// Only JSON true or false is accepted. A number such as 1 warns as the wrong type and gives def.
bool readBool(const json& obj, std::string_view key, bool def) {
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default: {}", key, def);
      return def;
    }
    if (!value->is_boolean()) {
      spdlog::warn("Config key '{}' wrong type. {} Using default: {}", key, typeMustBe("boolean", *value), def);
      return def;
    }
    return value->get<bool>();
  } catch (...) {
    // Only a failing log call can get here; the value stays the default.
  }
  return def;
}

// Missing, non-numeric and out-of-range values each log their own warning and give range.def. An
// integer in the file comes back as a double.
double readNumber(const json& obj, std::string_view key, const ParamRange<double>& range) {
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default: {}", key, range.def);
      return range.def;
    }
    const std::optional<double> number = asDouble(*value);
    if (!number) {
      spdlog::warn("Config key '{}' wrong type. {} Using default: {}", key, typeMustBe("number", *value), range.def);
      return range.def;
    }
    if (!inRange(*number, range)) {
      spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", key, range.min, range.max,
                   *number, range.def);
      return range.def;
    }
    return *number;
  } catch (...) {
  }
  return range.def;
}

std::int64_t readMicros(const json& obj, std::string_view key, const ParamRange<double>& seconds) {
  // The default is converted first, so every fallback path returns the same microsecond value.
  const std::int64_t defUs = secondsToMicros(seconds.def);
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default: {}", key, seconds.def);
      return defUs;
    }
    const std::optional<double> number = asDouble(*value);
    if (!number) {
      spdlog::warn("Config key '{}' wrong type. {} Using default: {}", key, typeMustBe("number", *value), seconds.def);
      return defUs;
    }
    // Beyond about 9e12 s the microseconds leave the 64-bit range.
    constexpr double kLargestSeconds = 9.0e12;
    const std::int64_t micros = secondsToMicros(*number);
    // The bounds are compared in microseconds after rounding. For example, 0.0049996 s rounds to
    // 5000 µs and passes a 0.005 s minimum. NaN fails the magnitude test and is refused.
    if (!(std::fabs(*number) < kLargestSeconds) || micros < secondsToMicros(seconds.min) ||
        micros > secondsToMicros(seconds.max)) {
      spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", key, seconds.min, seconds.max,
                   *number, seconds.def);
      return defUs;
    }
    return micros;
  } catch (...) {
  }
  return defUs;
}

// Accepts unsigned, signed and floating JSON numbers and compares them all as uint64 against the
// range.
std::uint64_t readNumber(const json& obj, std::string_view key, const ParamRange<std::uint64_t>& range) {
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default: {}", key, range.def);
      return range.def;
    }
    std::optional<std::uint64_t> number;
    // A warning shows the number as the file holds it, not the pattern it was compared as.
    std::string shown;
    switch (value->type()) {
      case json::value_t::number_unsigned:
        number = value->get<json::number_unsigned_t>();
        shown = fmt::format("{}", *number);
        break;
      case json::value_t::number_integer: {
        const std::int64_t signedNumber = value->get<json::number_integer_t>();
        // A negative value becomes a large pattern. For example, -1 becomes 18446744073709551615,
        // which is above every rate maximum, while shown keeps "-1" for the warning.
        number = static_cast<std::uint64_t>(signedNumber);
        shown = fmt::format("{}", signedNumber);
        break;
      }
      case json::value_t::number_float: {
        const double d = value->get<json::number_float_t>();
        // Floating values truncate toward zero. For example, 10.9 reads as 10.
        number = truncateToU64(d);
        shown = fmt::format("{}", d);
        if (!number) {
          spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", key, range.min,
                       range.max, shown, range.def);
          return range.def;
        }
        break;
      }
      default:
        spdlog::warn("Config key '{}' wrong type. {} Using default: {}", key, typeMustBe("number", *value),
                     range.def);
        return range.def;
    }
    // Inclusive bounds. For example, with {10, 1, 200}, both 1 and 200 are kept.
    if (*number < range.min || *number > range.max) {
      spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", key, range.min, range.max,
                   shown, range.def);
      return range.def;
    }
    return *number;
  } catch (...) {
  }
  return range.def;
}

// Accepts counts 0..4 and falls back to 0. A boolean is also taken, as 1 or 0.
std::uint32_t readNumberU32(const json& obj, std::string_view key) {
  constexpr std::uint32_t kDefault = 0;
  constexpr std::int64_t kMax = 4;
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default", key);
      return kDefault;
    }
    // A boolean is taken directly, without a warning.
    if (value->is_boolean()) return value->get<bool>() ? 1U : 0U;
    // The whole number is range-checked: a huge count must not wrap into a small one.
    std::optional<std::int64_t> number;
    std::string shown;
    switch (value->type()) {
      case json::value_t::number_integer:
        number = value->get<json::number_integer_t>();
        break;
      case json::value_t::number_unsigned: {
        const std::uint64_t u = value->get<json::number_unsigned_t>();
        // A value above 4 leaves number empty, so it can never wrap into range. The text is kept
        // for the warning.
        if (u <= static_cast<std::uint64_t>(kMax)) number = static_cast<std::int64_t>(u);
        shown = fmt::format("{}", u);
        break;
      }
      case json::value_t::number_float: {
        const double d = value->get<json::number_float_t>();
        // The 9e18 bound keeps the truncated value inside int64. For example, 3.7 reads as 3, and
        // -0.5 truncates to 0 and is accepted.
        if (std::isfinite(d) && std::fabs(d) < 9.0e18) number = static_cast<std::int64_t>(std::trunc(d));
        shown = fmt::format("{}", d);
        break;
      }
      default:
        spdlog::warn("Config key '{}' wrong type. {} Using default: {}", key, typeMustBe("number", *value), kDefault);
        return kDefault;
    }
    if (number && *number >= 0 && *number <= kMax) return static_cast<std::uint32_t>(*number);
    // When a converted number exists, the warning shows it. For example, a float 7.9 is reported
    // as 7 and an integer -2 as -2.
    if (number) shown = fmt::format("{}", *number);
    // This is also reached when number is empty (a huge unsigned or a non-finite float), and then
    // the original text is shown.
    spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", key, 0, kMax, shown, kDefault);
  } catch (...) {
  }
  return kDefault;
}

// Reads one numeric element by position. A non-array, an index past the end, a non-number or an
// out-of-range value each give range.def with a warning.
double readArrayElement(const json& array, std::size_t index, const ParamRange<double>& range) {
  try {
    if (!array.is_array()) {
      spdlog::warn("Config array index '{}' wrong type. {} Using default: {}", index, numericIndexOn(array),
                   range.def);
      return range.def;
    }
    if (index >= array.size()) {
      // Callers check the size; an index past the end is treated like a missing element.
      spdlog::warn("Config array index '{}' wrong type. {} Using default: {}", index,
                   typeMustBe("number", json()), range.def);
      return range.def;
    }
    const json& element = array[index];
    const std::optional<double> number = asDouble(element);
    if (!number) {
      spdlog::warn("Config array index '{}' wrong type. {} Using default: {}", index, typeMustBe("number", element),
                   range.def);
      return range.def;
    }
    if (!inRange(*number, range)) {
      spdlog::warn("Config array index '{}' out of range ({}..{}). Got: {}. Using default: {}", index, range.min,
                   range.max, *number, range.def);
      return range.def;
    }
    return *number;
  } catch (...) {
  }
  return range.def;
}

Eigen::Vector3d readVec3(const json& obj, std::string_view key, const Vec3Range& range) {
  const Eigen::Vector3d def = toVector(range.def);
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default", key);
      return def;
    }
    // The array must have exactly three elements. Any other size gives the whole default vector.
    if (!value->is_array() || value->size() != 3) {
      spdlog::warn("Config key '{}' not array of size {}. Using default", key, 3);
      return def;
    }
    Eigen::Vector3d result;
    for (std::size_t i = 0; i < 3; ++i) {
      const json& element = (*value)[i];
      const std::optional<double> number = asDouble(element);
      if (!number) {
        spdlog::warn("Config key '{}' wrong type. {} Using default", key, typeMustBe("number", element));
        return def;
      }
      // Raise to the minimum, then lower to the maximum: a bad axis is clamped, not replaced.
      result[static_cast<Eigen::Index>(i)] = std::min(std::max(*number, range.min[i]), range.max[i]);
    }
    return result;
  } catch (...) {
  }
  return def;
}

Eigen::Vector3d readGainVector(const json& obj, const std::string& key) {
  // Gains are clamped to 0..100 on each axis, with 0.1 as the default.
  static constexpr Vec3Range kGainRange{{0.1, 0.1, 0.1}, {0.0, 0.0, 0.0}, {100.0, 100.0, 100.0}};
  return readVec3(obj, key, kGainRange);
}

// Returns null for a non-object, so every reader treats the keys of a non-object as missing.
const json* findMember(const json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

namespace detail {

// Each failure warns and returns nullopt, leaving the caller to use its default. Texts longer than
// kMaxEnumTextLength are refused before they are returned.
std::optional<std::string> readEnumText(const json& obj, std::string_view key, std::string_view defText) {
  try {
    const json* value = findMember(obj, key);
    if (value == nullptr) {
      spdlog::warn("Config key '{}' missing. Using default: {}", key, defText);
      return std::nullopt;
    }
    if (!value->is_string()) {
      warnEnumValue(key, typeMustBe("string", *value), defText);
      return std::nullopt;
    }
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() > kMaxEnumTextLength) {
      spdlog::warn("Config key '{}' length out of bounds ({}..{}). Got: {}. Using default: {}", key, 0,
                   kMaxEnumTextLength, text.size(), defText);
      return std::nullopt;
    }
    return text;
  } catch (...) {
  }
  return std::nullopt;
}

void warnEnumValue(std::string_view key, std::string_view error, std::string_view defText) {
  try {
    // Logging inside its own try keeps a failing log call from throwing into the caller.
    spdlog::warn("Config key '{}' wrong type/value. {} Using default: {}", key, error, defText);
  } catch (...) {
  }
}

}  // namespace detail

std::int64_t secondsToMicros(double seconds) {
  // For example, 0.1 s gives 100000 µs, and 1e-7 s rounds to 0.
  const double micros = std::round(seconds * 1e6);
  // Every caller range-checks first; the guard only keeps the conversion defined.
  constexpr double kLimit = 9.2e18;
  // NaN fails both comparisons and also gives 0.
  if (!(micros > -kLimit && micros < kLimit)) return 0;
  return static_cast<std::int64_t>(micros);
}

// Dividing rounds once, to the double nearest the exact quotient: 100000 µs is written as 0.1, where
// multiplying by the inexact 1e-6 gave 0.09999999999999999, below a range that starts at 0.1.
double microsToSeconds(std::int64_t micros) { return static_cast<double>(micros) / 1e6; }

// Written in the [x, y, z] order that readVec3 reads.
json vec3ToJson(const Eigen::Vector3d& v) { return json::array({v.x(), v.y(), v.z()}); }

json& objectMember(json& parent, std::string_view key) {
  // A non-object parent is replaced. For example, "monitor": 5 becomes {} before members are set.
  if (!parent.is_object()) parent = json::object();
  json& member = parent[std::string(key)];
  // An existing object member is kept with all its keys, so writers only overwrite the keys they
  // set.
  if (!member.is_object()) member = json::object();
  return member;
}

}  // namespace aerovant
