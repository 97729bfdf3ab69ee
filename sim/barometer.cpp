#include "sim/barometer.hpp"

#include <cmath>

namespace aerovant {

namespace sim {

double standardAtmospherePressure(double seaLevelPressure, double z) {
  const double altitude = -z;
  return seaLevelPressure * std::pow(1.0 - altitude / 44330.0, 5.255);
}

BarometerModel::BarometerModel(std::int64_t sensorSeed, const Parameters& parameters)
    : parameters_(parameters),
      noise_(noiseSeed(sensorSeed, kSeedOffsetNoise), parameters.noiseStddev),
      biasWalk_(noiseSeed(sensorSeed, kSeedOffsetBiasWalk), parameters.biasWalkStddev) {}

const msg::BarometerData& BarometerModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  interval_ = sampleInterval(nowUs, record_.stamp);
  const double truePressure = standardAtmospherePressure(parameters_.seaLevelPressure, state.position.z());

  double reading = noise_.sample() + (truePressure + bias_);
  // A resolution of 0 (an edited configuration) would divide by zero: no quantisation then.
  if (parameters_.resolution > 0.0) {
    reading = parameters_.resolution * std::round(reading / parameters_.resolution);
  }

  double output = reading;
  if (parameters_.lowPassEnabled) {
    const double previous = filterPending_ ? reading : filtered_;
    filterPending_ = false;
    output = previous + (reading - previous) * interval_.dt / (parameters_.lowPassTau + interval_.dt);
    filtered_ = output;
  }

  record_.pressure = output;
  record_.stamp = nowUs;
  bias_ += biasWalk_.sample() * interval_.sqrtDt;
  return record_;
}

}  // namespace sim

}  // namespace aerovant
