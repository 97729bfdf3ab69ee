#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/sensors_enabled.hpp"

namespace aerovant {

// The "enabled" switches of sensors.imu / gps / magnetometer. Without "sensors": all on, one warning.
// The barometer is always on and never in the file.
SensorsEnabled readSensorsEnabled(const nlohmann::json& document);
// Sets the three "enabled" keys, keeping whatever else the sensor objects hold.
void writeSensorsEnabled(nlohmann::json& document, const SensorsEnabled& enabled);

}  // namespace aerovant
