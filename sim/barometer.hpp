#pragma once

#include <cstdint>

#include "config/context.hpp"
#include "msg/barometer_data.hpp"
#include "msg/drone_state.hpp"
#include "msg/params/barometer_params.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant {

namespace sim {

// Static pressure of the standard atmosphere at the down position z (altitude −z, m).
double standardAtmospherePressure(double seaLevelPressure, double z);

// Pressure with white noise and a drifting bias, quantised and smoothed by a first-order low-pass.
class BarometerModel {
 public:
  static constexpr std::int64_t kSeedOffsetNoise = 30;
  static constexpr std::int64_t kSeedOffsetBiasWalk = 31;

  BarometerModel(std::int64_t sensorSeed, const BarometerParams& params);

  const msg::BarometerData& measure(const msg::DroneState& state, std::int64_t nowUs);

  // The next output seeds the low-pass filter instead of blending with the held value.
  void restartFilter() { filterPending_ = true; }

  const SampleInterval& lastInterval() const { return interval_; }
  double bias() const { return bias_; }

 private:
  BarometerParams params_;
  msg::BarometerData record_;
  NoiseGenerator noise_;
  NoiseGenerator biasWalk_;
  double bias_ = 0.0;
  double filtered_ = 0.0;
  bool filterPending_ = true;
  SampleInterval interval_;
};

}  // namespace sim

// Switchable barometer node: DroneState in, BarometerData out at 10 Hz. It shares the
// magnetometer's node type (there is no barometer type), so it logs as "Magnetometer".
class Barometer : public SwitchableSensor<msg::BarometerData> {
 public:
  explicit Barometer(Context& context);
  ~Barometer() override;

 protected:
  void sample(std::int64_t nowUs) override;
  void onDeactivate() override { model_.restartFilter(); }

 private:
  sim::BarometerModel model_;
};

}  // namespace aerovant
