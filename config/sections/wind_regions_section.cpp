/*
 * Reads and writes the "wind_regions" array. Each element holds a type, a shape, a centre
 * position, a size and a "params" object of wind-field numbers. Reading takes at most
 * kMaxWindRegions elements and starts each region from its defaults. Vectors are clamped axis by
 * axis, and scalars fall back to their default when they are bad. The gust direction is brought to
 * unit length, and a zero vector is replaced. Writing rebuilds the whole array, so keys that are
 * not listed here are dropped from every element.
 */
#include "config/sections/wind_regions_section.hpp"

#include <cmath>
#include <limits>

#include <spdlog/spdlog.h>

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

// A region's centre cannot lie below the ground plane (z > 0 in north-east-down).
constexpr Vec3Range kPosition{{0.0, 0.0, 0.0}, {-200.0, -200.0, -200.0}, {200.0, 200.0, 0.0}};
// The minimum of 0.1 keeps every extent positive. For example, a size axis of 0 clamps to 0.1.
constexpr Vec3Range kSize{{10.0, 10.0, 10.0}, {0.1, 0.1, 0.1}, {1000.0, 1000.0, 1000.0}};

// Each component is clamped to at least 0. For example, (-3, 2, 0) reads as (0, 2, 0).
constexpr Vec3Range kConstantWind{{1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, {1000.0, 1000.0, 1000.0}};
// These aliases share the header's ranges, which the editor also uses, so the reader and the
// editor agree on the bounds.
constexpr Range kSigned = kWindSignedParam;
constexpr Range kFrequency = kWindFrequencyParam;
// A gust may blow any way, upwards and southwards too: a component is not clamped to zero.
constexpr Vec3Range kGustyDirection{{1.0, 0.0, 0.0}, {-1000.0, -1000.0, -1000.0}, {1000.0, 1000.0, 1000.0}};
constexpr Range kSwirlDecay = kWindSwirlDecayParam;
constexpr Range kTurbulentScale = kWindScaleParam;

// The tolerance is 4 × 2.22e-16, about 8.9e-16. A length within that distance of 1 counts as unit.
bool isUnit(double length) { return std::abs(length - 1.0) <= 4.0 * std::numeric_limits<double>::epsilon(); }

// Components far below the normal range lose precision; a second division then lands on unit length.
Eigen::Vector3d unitVector(const Eigen::Vector3d& direction, double length) {
  // For example, (3, 0, 4) with length 5 gives (0.6, 0, 0.8), whose norm passes isUnit, so no
  // second division follows.
  Eigen::Vector3d unit = direction / length;
  const double again = unit.stableNorm();
  if (!isUnit(again)) unit /= again;
  return unit;
}

void readParams(const json& params, WindRegion& region) {
  region.constant_wind = readVec3(params, "constant_wind", kConstantWind);
  region.gradient_base_speed = readNumber(params, "gradient_base_speed", kSigned);
  region.gradient_slope = readNumber(params, "gradient_slope", kSigned);
  region.gusty_base_speed = readNumber(params, "gusty_base_speed", kSigned);
  region.gusty_amplitude = readNumber(params, "gusty_amplitude", kSigned);
  region.gusty_frequency = readNumber(params, "gusty_frequency", kFrequency);
  const Eigen::Vector3d direction = readVec3(params, "gusty_direction", kGustyDirection);
  // stableNorm scales before squaring, so tiny components do not underflow to a zero length. For
  // example, (1000, 0, 0) becomes (1, 0, 0).
  const double length = direction.stableNorm();
  // A missing or badly typed "gusty_direction" gives the default (1, 0, 0), which has length 1 and
  // is kept as it is.
  if (length > 0.0) {
    // A direction that is already a unit vector (as written after an earlier load) stays as it
    // is: dividing again could move it by a rounding step on every save and load.
    region.gusty_direction = isUnit(length) ? direction : unitVector(direction, length);
  } else {
    spdlog::warn("Gusty Direction read zeroed vector. Using default");
    // A zero vector has no direction. This replacement matches kGustyDirection's default.
    region.gusty_direction = Eigen::Vector3d(1.0, 0.0, 0.0);
  }
  region.swirl_strength = readNumber(params, "swirl_strength", kSigned);
  region.swirl_decay = readNumber(params, "swirl_decay", kSwirlDecay);
  region.turbulent_scale_x = readNumber(params, "turbulent_scale_x", kTurbulentScale);
  region.turbulent_scale_y = readNumber(params, "turbulent_scale_y", kTurbulentScale);
  region.turbulent_scale_z = readNumber(params, "turbulent_scale_z", kTurbulentScale);
  region.turbulent_time_scale_x = readNumber(params, "turbulent_time_scale_x", kTurbulentScale);
  region.turbulent_time_scale_y = readNumber(params, "turbulent_time_scale_y", kTurbulentScale);
  region.turbulent_time_scale_z = readNumber(params, "turbulent_time_scale_z", kTurbulentScale);
  region.combo_turbulence_factor = readNumber(params, "combo_turbulence_factor", kSigned);
  region.combo_swirl_factor = readNumber(params, "combo_swirl_factor", kSigned);
}

WindRegion readRegion(const json& element) {
  WindRegion region;  // params defaults
  // Type and shape fall back to Constant and Box when they cannot be read.
  region.type = readEnum(element, "type", msg::WindFieldType::Constant);
  region.shape = readEnum(element, "shape", msg::RegionShape::Box);
  region.position = readVec3(element, "position", kPosition);
  region.size = readVec3(element, "size", kSize);
  // If "params" is missing or is not an object, every wind parameter keeps its WindRegion default,
  // with no warning.
  if (element.is_object()) {
    const auto params = element.find("params");
    if (params != element.end() && params->is_object()) readParams(*params, region);
  }
  return region;
}

}  // namespace

std::vector<WindRegion> readWindRegions(const json& document) {
  std::vector<WindRegion> regions;
  const auto it = document.is_object() ? document.find("wind_regions") : document.end();
  // A "wind_regions" that exists but is not an array also gets the warning and yields no regions.
  if (!document.is_object() || it == document.end() || !it->is_array()) {
    spdlog::warn("[WindEnvironment] Missing or invalid 'regions' array in config, no wind regions loaded.");
    return regions;
  }
  // For example, 150 elements read as the first 100. A region element that is not an object still
  // yields a region built from defaults.
  const std::size_t count = std::min(it->size(), kMaxWindRegions);
  regions.reserve(count);
  for (std::size_t i = 0; i < count; ++i) regions.push_back(readRegion((*it)[i]));
  return regions;
}

void writeWindRegions(json& document, const std::vector<WindRegion>& regions) {
  // A non-object document is replaced by an empty object before the array is added.
  if (!document.is_object()) document = json::object();
  json array = json::array();
  for (const WindRegion& region : regions) {
    json params = json::object();
    params["constant_wind"] = vec3ToJson(region.constant_wind);
    params["gradient_base_speed"] = region.gradient_base_speed;
    params["gradient_slope"] = region.gradient_slope;
    params["gusty_base_speed"] = region.gusty_base_speed;
    params["gusty_amplitude"] = region.gusty_amplitude;
    params["gusty_frequency"] = region.gusty_frequency;
    params["gusty_direction"] = vec3ToJson(region.gusty_direction);
    params["swirl_strength"] = region.swirl_strength;
    params["swirl_decay"] = region.swirl_decay;
    params["turbulent_scale_x"] = region.turbulent_scale_x;
    params["turbulent_scale_y"] = region.turbulent_scale_y;
    params["turbulent_scale_z"] = region.turbulent_scale_z;
    params["turbulent_time_scale_x"] = region.turbulent_time_scale_x;
    params["turbulent_time_scale_y"] = region.turbulent_time_scale_y;
    params["turbulent_time_scale_z"] = region.turbulent_time_scale_z;
    params["combo_turbulence_factor"] = region.combo_turbulence_factor;
    params["combo_swirl_factor"] = region.combo_swirl_factor;
    json object = json::object();
    // Type and shape are stored as the text msg::toString gives, which readEnum reads back.
    object["type"] = std::string(msg::toString(region.type));
    object["shape"] = std::string(msg::toString(region.shape));
    object["position"] = vec3ToJson(region.position);
    object["size"] = vec3ToJson(region.size);
    // The params object is moved into the element, so it is not copied for each region.
    object["params"] = std::move(params);
    array.push_back(std::move(object));
  }
  document["wind_regions"] = std::move(array);
}

}  // namespace aerovant
