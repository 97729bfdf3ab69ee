#pragma once

#include <nlohmann/json.hpp>

#include "config/value_readers.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"

namespace aerovant {

// Ranges of the magnetometer's vectors in the file, per stored axis (the field north-east-down, the
// noise and the bias per sensor axis). The field and the bias have negative lower bounds: a
// north-east-down field points down (z < 0 here) and a bias has either sign, so the member defaults
// (21, 0, -45) and (0.01, 0.02, -0.01) read back. The editor keeps what is typed within them, so that
// every value it stores reads back as stored.
inline constexpr Vec3Range kEarthFieldRange{{21.0, 0.0, 45.0}, {-100.0, -100.0, -100.0}, {100.0, 100.0, 100.0}};
inline constexpr Vec3Range kMagBiasRange{{0.001, 0.001, 0.001}, {-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}};
inline constexpr Vec3Range kMagNoiseRange{{0.03, 0.03, 0.03}, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}};

// Sensor noise models below root["sensors"]["imu" | "gps" | "magnetometer"]. The root is the
// document, or the "estimator" object for the estimator's own copies. When the sensor object is
// absent the section defaults come back silently; a sensor value that is not an object makes
// every key missing.
ImuNoiseParams readImuNoise(const nlohmann::json& root);
GpsNoiseParams readGpsNoise(const nlohmann::json& root);
// Field and bias admit negative components (the defaults have them): kEarthFieldRange, kMagBiasRange.
MagnetometerParams readMagnetometer(const nlohmann::json& root);

// Write below root["sensors"][...], creating the objects (non-objects are replaced).
void writeImuNoise(nlohmann::json& root, const ImuNoiseParams& imu);
void writeGpsNoise(nlohmann::json& root, const GpsNoiseParams& gps);
void writeMagnetometer(nlohmann::json& root, const MagnetometerParams& magnetometer);

}  // namespace aerovant
