#pragma once

#include <nlohmann/json.hpp>

#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"

namespace aerovant {

// Sensor noise models below root["sensors"]["imu" | "gps" | "magnetometer"]. The root is the
// document, or the "estimator" object for the estimator's own copies. When the sensor object is
// absent the section defaults come back silently; a sensor value that is not an object makes
// every key missing.
ImuNoiseParams readImuNoise(const nlohmann::json& root);
GpsNoiseParams readGpsNoise(const nlohmann::json& root);
// Field and bias admit negative components (the defaults have them), bounds -100..100 µT and -1..1 µT.
MagnetometerParams readMagnetometer(const nlohmann::json& root);

// Write below root["sensors"][...], creating the objects (non-objects are replaced).
void writeImuNoise(nlohmann::json& root, const ImuNoiseParams& imu);
void writeGpsNoise(nlohmann::json& root, const GpsNoiseParams& gps);
void writeMagnetometer(nlohmann::json& root, const MagnetometerParams& magnetometer);

}  // namespace aerovant
