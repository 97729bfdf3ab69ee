#pragma once

// Typed readers of single configuration values.
//
// Each reader looks one key up in one JSON object, converts it, checks it against the
// key's default and inclusive range, and on any problem returns the default and logs one
// warning on the default logger. Readers never throw and never modify the document.
// An object argument that is not a JSON object makes every key count as missing.
//
//   readBool(obj, "key", true)                       -> bool
//   readNumber(obj, "key", ParamRange<double>{...})  -> double         (out of range: default, never clamped)
//   readNumber(obj, "key", ParamRange<uint64_t>{..}) -> std::uint64_t  (rates, seeds, priorities)
//   readNumberU32(obj, "key")                        -> std::uint32_t  (central_thread_number: 0..4, default 0)
//   readEnum(obj, "key", E::Default)                 -> E              (text, case rules of msg::fromString<E>)
//   readArrayElement(array, index, ParamRange<double>{...}) -> double  (caller guarantees index < size)
//   readVec3(obj, "key", Vec3Range{...})             -> Eigen::Vector3d (clamped per axis, no warning)
//   readGainVector(obj, "key")                       -> Eigen::Vector3d (default 0.1 each, 0..100 per axis)
//
//   readMicros(obj, "key", ParamRange<double>{..})  -> std::int64_t   (seconds in the file, µs in memory)
//
// Unit helpers: the file holds seconds and degrees, memory holds microseconds and radians.
// secondsToMicros rounds to the nearest microsecond and microsToSeconds writes the seconds nearest
// the exact quotient, so a written value reads back unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <Eigen/Core>
#include <nlohmann/json.hpp>

#include "core/units.hpp"
#include "msg/enums.hpp"

namespace aerovant {

// Default, minimum, maximum of one number key; bounds inclusive.
template <typename T>
struct ParamRange {
  T def;
  T min;
  T max;
};

// Default, minimum and maximum of a 3-vector key, per axis (x, y, z).
struct Vec3Range {
  std::array<double, 3> def;
  std::array<double, 3> min;
  std::array<double, 3> max;
};

// Largest text readEnum converts; longer texts get the default.
inline constexpr std::size_t kMaxEnumTextLength = 1024;

bool readBool(const nlohmann::json& obj, std::string_view key, bool def);

double readNumber(const nlohmann::json& obj, std::string_view key, const ParamRange<double>& range);

// JSON signed integers are taken as their two's-complement pattern (so negatives are above
// any maximum), floating numbers are truncated toward zero; a floating number beyond the
// 64-bit range is out of range.
std::uint64_t readNumber(const nlohmann::json& obj, std::string_view key, const ParamRange<std::uint64_t>& range);

// Fixed default 0 and range 0..4; a JSON Boolean reads as 0 or 1.
std::uint32_t readNumberU32(const nlohmann::json& obj, std::string_view key);

// A duration: seconds in the file, whole microseconds (to the nearest) in memory. The range is
// checked on the microseconds, so a whole number of microseconds at either end of the range reads
// back whichever way its seconds were rounded when written.
std::int64_t readMicros(const nlohmann::json& obj, std::string_view key, const ParamRange<double>& seconds);

double readArrayElement(const nlohmann::json& array, std::size_t index, const ParamRange<double>& range);

Eigen::Vector3d readVec3(const nlohmann::json& obj, std::string_view key, const Vec3Range& range);

Eigen::Vector3d readGainVector(const nlohmann::json& obj, const std::string& key);

// The member, or null when the value is not an object or lacks it.
const nlohmann::json* findMember(const nlohmann::json& obj, std::string_view key);

namespace detail {
// Lookup, type and length steps of readEnum: the text to convert, or nothing after a warning.
std::optional<std::string> readEnumText(const nlohmann::json& obj, std::string_view key, std::string_view defText);
// Warning for a text the enumeration rejected.
void warnEnumValue(std::string_view key, std::string_view error, std::string_view defText);
}  // namespace detail

// Reads an enumeration by its text with the given conversions.
template <typename E>
E readEnum(const nlohmann::json& obj, std::string_view key, E def, msg::FromTextFn<E> fromText,
           msg::ToTextFn<E> toText) {
  const std::string_view defText = toText(def);
  const std::optional<std::string> text = detail::readEnumText(obj, key, defText);
  if (!text) return def;
  try {
    return fromText(*text);
  } catch (const std::exception& e) {
    detail::warnEnumValue(key, e.what(), defText);
  } catch (...) {
    detail::warnEnumValue(key, "unknown conversion error", defText);
  }
  return def;
}

// Same, with the enumeration's own msg::fromString / msg::toString.
template <typename E>
E readEnum(const nlohmann::json& obj, std::string_view key, E def) {
  return readEnum<E>(obj, key, def, &msg::fromString<E>, msg::toTextFn<E>());
}

// ---- units ----

// Seconds in the file to microseconds in memory, to the nearest microsecond.
std::int64_t secondsToMicros(double seconds);
double microsToSeconds(std::int64_t micros);

// ---- writing helpers ----

nlohmann::json vec3ToJson(const Eigen::Vector3d& v);

// The member `key` of `parent` as an object: created when absent, replaced by an empty
// object when it holds anything else. `parent` itself becomes an object if it is not one.
nlohmann::json& objectMember(nlohmann::json& parent, std::string_view key);

}  // namespace aerovant
