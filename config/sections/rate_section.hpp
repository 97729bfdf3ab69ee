#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/rate_params.hpp"

namespace aerovant {

// "rate" section, Hz. Absent: the defaults, silently. The barometer's rate is always 10, never in the file.
RateParams readRate(const nlohmann::json& document);
void writeRate(nlohmann::json& document, const RateParams& rate);

}  // namespace aerovant
