/*
 * Reads and writes the "estimator" section: the initial position estimate, the IMU, GPS and
 * magnetometer blocks through their own section helpers, and the fifteen initial uncertainty
 * sigmas. Sigmas at indices 6..11 are degrees in the file and radians in memory, and are converted
 * in both directions. When the section is present, reading resets the barometer block to its
 * default whatever the file holds. A missing section, or a document that is not an object, leaves
 * every field at its section default.
 */
#include "config/sections/estimator_section.hpp"

#include "config/sections/degrees_for_file.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

// Default, minimum and maximum share z = kGroundOffsetZ, so kGroundOffsetZ is the only z that
// passes the range; x and y may lie within ±200 m.
constexpr Vec3Range kInitialPositionEstimate{
    {0.0, 0.0, kGroundOffsetZ}, {-200.0, -200.0, kGroundOffsetZ}, {200.0, 200.0, kGroundOffsetZ}};
// Half-open index range [6, 12) of the angle sigmas: six entries, indices 6 to 11.
constexpr std::size_t kFirstAngle = 6;
constexpr std::size_t kPastLastAngle = 12;

bool isAngle(std::size_t index) { return index >= kFirstAngle && index < kPastLastAngle; }

// Numbers replace the defaults at their index; anything else keeps it. No range check, no warning.
void readUncertainty(const json& estimator, std::array<double, 15>& sigmas) {
  if (!estimator.is_object()) return;
  const auto it = estimator.find("initial_uncertainty");
  if (it == estimator.end() || !it->is_array()) return;
  // Reads only the shorter of the two lengths. A 20-element array uses its first 15 entries; a
  // 4-element array replaces indices 0..3 and keeps the defaults at 4..14.
  const std::size_t count = std::min(it->size(), sigmas.size());
  for (std::size_t i = 0; i < count; ++i) {
    const json& element = (*it)[i];
    if (!element.is_number()) continue;
    const double value = element.get<double>();
    // A 5 at index 6 is stored as 5 * kDegToRad, while the same 5 at index 3 is stored as 5.
    sigmas[i] = isAngle(i) ? value * kDegToRad : value;
  }
}

}  // namespace

EstimatorParams readEstimator(const json& document) {
  EstimatorParams estimator;  // section defaults, fixed barometer block
  if (!document.is_object()) return estimator;
  const auto it = document.find("estimator");
  if (it == document.end()) return estimator;
  const json& e = *it;
  estimator.initial_position_estimate = readVec3(e, "initial_position_estimate", kInitialPositionEstimate);
  estimator.imu = readImuNoise(e);
  estimator.gps = readGpsNoise(e);
  estimator.magnetometer = readMagnetometer(e);
  readUncertainty(e, estimator.initial_uncertainty);
  // Assigned after all other reads, so any barometer values in the file are discarded.
  estimator.barometer = BarometerParams{};
  return estimator;
}

void writeEstimator(json& document, const EstimatorParams& estimator) {
  json& e = objectMember(document, "estimator");
  e["initial_position_estimate"] = vec3ToJson(estimator.initial_position_estimate);
  writeImuNoise(e, estimator.imu);
  writeGpsNoise(e, estimator.gps);
  writeMagnetometer(e, estimator.magnetometer);
  json sigmas = json::array();
  for (std::size_t i = 0; i < estimator.initial_uncertainty.size(); ++i) {
    const double value = estimator.initial_uncertainty[i];
    // Angle sigmas go back through degreesForFile, so a file that is saved and read again yields
    // the same radians.
    sigmas.push_back(isAngle(i) ? degreesForFile(value) : value);
  }
  e["initial_uncertainty"] = std::move(sigmas);
}

}  // namespace aerovant
