#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/battery_params.hpp"

namespace aerovant {

// "battery" section. Absent: the defaults, silently.
BatteryParams readBattery(const nlohmann::json& document);
void writeBattery(nlohmann::json& document, const BatteryParams& battery);

}  // namespace aerovant
