/*
 * Simulates a barometer reading from the true position. The model converts altitude to
 * standard-atmosphere pressure, then adds Gaussian noise and a bias that random-walks over time.
 * It rounds the result to the resolution and can pass it through a first-order low-pass filter.
 * The Barometer node feeds the model its latest state on each sample, logs abnormal intervals and
 * publishes the record.
 */
#include "sim/barometer.hpp"

#include <cmath>

#include <spdlog/spdlog.h>

#include "flight/standard_atmosphere.hpp"

namespace aerovant {

namespace sim {

// z is negated before the altitude lookup, so z = −100 is treated as 100 above sea level.
double standardAtmospherePressure(double seaLevelPressure, double z) { return pressureAtAltitude(seaLevelPressure, -z); }

BarometerModel::BarometerModel(std::int64_t sensorSeed, const BarometerParams& params)
    : params_(params),
      noise_(noiseSeed(sensorSeed, kSeedOffsetNoise), params.pressure_noise_stddev),
      biasWalk_(noiseSeed(sensorSeed, kSeedOffsetBiasWalk), params.pressure_drift_stddev) {}

const msg::BarometerData& BarometerModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  // The interval is measured from the previous record's stamp and drives both the filter and the
  // bias walk.
  interval_ = sampleInterval(nowUs, record_.stamp);
  const double truePressure = standardAtmospherePressure(params_.sea_level_pressure, state.position.z());

  double reading = noise_.sample() + (truePressure + bias_);
  // A resolution of 0 (an edited configuration) would divide by zero: no quantisation then.
  if (params_.resolution > 0.0) {
    // Example: a resolution of 0.5 and a reading of 101325.3 give 0.5 × round(202650.6) =
    // 101325.5.
    reading = params_.resolution * std::round(reading / params_.resolution);
  }

  double output = reading;
  if (params_.low_pass_enabled) {
    // While filterPending_ is set, the filter starts from the reading itself, so the first output
    // equals the reading.
    const double previous = filterPending_ ? reading : filtered_;
    filterPending_ = false;
    // The blend factor is dt / (τ + dt). With dt 0.02 and τ 0.08 it is 0.2, so a previous value of
    // 100 and a reading of 110 give 102.
    output = previous + (reading - previous) * interval_.dt / (params_.low_pass_time_constant + interval_.dt);
    filtered_ = output;
  }

  record_.pressure = output;
  record_.stamp = nowUs;
  // The bias moves after the record is built, so this step only affects the next reading, scaled
  // by √dt.
  bias_ += biasWalk_.sample() * interval_.sqrtDt;
  return record_;
}

}  // namespace sim

Barometer::Barometer(Context& context)
    : SwitchableSensor<msg::BarometerData>(context, NodeType::Magnetometer, TopicKey::BarometerData,
                                           context.config.rate().barometer, msg::SensorID::Barometer,
                                           context.config.getSensorsEnabled().barometer),
      model_(static_cast<std::int64_t>(context.config.general().sensor_seed), context.config.getBarometer()) {
  startSwitching();
}

Barometer::~Barometer() { stopInputs(); }

void Barometer::sample(std::int64_t nowUs) {
  const msg::BarometerData& record = model_.measure(state_, nowUs);
  if (model_.lastInterval().abnormal) {
    spdlog::debug("[{}] Abnormal dt = {}, setting to 1e-3", name(), model_.lastInterval().measuredDt);
  }
  publish(record);
}

}  // namespace aerovant
