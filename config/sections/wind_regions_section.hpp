#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "msg/params/wind_region.hpp"

namespace aerovant {

// Most regions read from one file; later elements are ignored.
inline constexpr std::size_t kMaxWindRegions = 100;

// "wind_regions" array. Missing or not an array: empty list with one warning. Every element
// taken yields one region; a region without a "params" object takes the record's params defaults.
std::vector<WindRegion> readWindRegions(const nlohmann::json& document);
// Replaces document["wind_regions"] with one object per region, values as stored.
void writeWindRegions(nlohmann::json& document, const std::vector<WindRegion>& regions);

}  // namespace aerovant
