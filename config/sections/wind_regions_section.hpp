#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "config/value_readers.hpp"
#include "msg/params/wind_region.hpp"

namespace aerovant {

// Most regions read from one file; later elements are ignored.
inline constexpr std::size_t kMaxWindRegions = 100;

// Ranges of a region's number parameters in the file. The editor keeps what is typed within them,
// so that every region it stores reads back.
// Speeds, slope, amplitude, swirl strength and the combination factors:
inline constexpr ParamRange<double> kWindSignedParam{0.0, -1000.0, 1000.0};
inline constexpr ParamRange<double> kWindFrequencyParam{0.0, 0.0, 1000000.0};
inline constexpr ParamRange<double> kWindSwirlDecayParam{0.0, 0.0, 1000.0};
// Turbulent scales and time scales:
inline constexpr ParamRange<double> kWindScaleParam{0.0, 0.0, 1000000.0};

// "wind_regions" array. Missing or not an array: empty list with one warning. Every element
// taken yields one region; a region without a "params" object takes the record's params defaults.
std::vector<WindRegion> readWindRegions(const nlohmann::json& document);
// Replaces document["wind_regions"] with one object per region, values as stored.
void writeWindRegions(nlohmann::json& document, const std::vector<WindRegion>& regions);

}  // namespace aerovant
