#pragma once

#include <cstdint>

#include "msg/barometer_data.hpp"
#include "msg/drone_state.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant {

namespace sim {

// Static pressure of the standard atmosphere at altitude −z (m), for altitudes below 44330 m.
double standardAtmospherePressure(double seaLevelPressure, double z);

// Pressure with white noise and a drifting bias, quantised and smoothed by a first-order low-pass.
class BarometerModel {
 public:
  static constexpr std::int64_t kSeedOffsetNoise = 30;
  static constexpr std::int64_t kSeedOffsetBiasWalk = 31;

  struct Parameters {
    double seaLevelPressure;
    double noiseStddev;
    double biasWalkStddev;
    double resolution;
    bool lowPassEnabled;
    double lowPassTau;
  };

  BarometerModel(std::int64_t sensorSeed, const Parameters& parameters);

  const msg::BarometerData& measure(const msg::DroneState& state, std::int64_t nowUs);

  // The next output seeds the low-pass filter instead of blending with the held value.
  void restartFilter() { filterPending_ = true; }

  const SampleInterval& lastInterval() const { return interval_; }
  double bias() const { return bias_; }

 private:
  Parameters parameters_;
  msg::BarometerData record_;
  NoiseGenerator noise_;
  NoiseGenerator biasWalk_;
  double bias_ = 0.0;
  double filtered_ = 0.0;
  bool filterPending_ = true;
  SampleInterval interval_;
};

}  // namespace sim

}  // namespace aerovant
