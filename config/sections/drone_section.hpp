#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/actuator_params.hpp"
#include "msg/params/drone_parameters.hpp"

namespace aerovant {

// "drone" section of the configuration document, with its "actuator" object.
// Key defaults, section defaults and member defaults are the same numbers here.

// Never throws. A document without "drone" gives the record's defaults with one warning.
msg::DroneParameters readDrone(const nlohmann::json& document);
// `drone` is the "drone" value; not an object or no "actuator": defaults with one warning.
ActuatorParams readActuator(const nlohmann::json& drone);

// Writes into document["drone"] (made an object if it is not one); max_tilt_angle in degrees.
void writeDrone(nlohmann::json& document, const msg::DroneParameters& drone);
// Writes into drone["actuator"] (made an object if it is not one).
void writeActuator(nlohmann::json& drone, const ActuatorParams& actuator);

}  // namespace aerovant
