/*
 * Simulates GPS position fixes. GpsModel adds zero-mean Gaussian noise to the true position, with
 * one deviation shared by x and y and another for z, all drawn from a single engine. The
 * switchable GpsSensor node feeds the model its stored DroneState on each sample and retunes the
 * deviations from GPS noise commands; the deviation getters read the model under the sensor's
 * mutex.
 */
#include "sim/gps_sensor.hpp"

#include <spdlog/spdlog.h>

namespace aerovant {

namespace sim {

// The engine is seeded through noiseSeed from the sensor seed and the GPS offset.
GpsModel::GpsModel(std::int64_t sensorSeed, const GpsNoiseParams& noise)
    : engine_(noiseSeed(sensorSeed, kSeedOffset)),
      horizontal_(0.0, noise.position_noise_stddev_xy),
      vertical_(0.0, noise.position_noise_stddev_z) {}

msg::GpsData GpsModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  // Draws run z, then y, then x from one engine; changing this order changes which number lands on
  // which axis for a given seed.
  const double nz = vertical_(engine_);
  const double ny = horizontal_(engine_);
  const double nx = horizontal_(engine_);
  msg::GpsData fix;
  fix.position = state.position + Eigen::Vector3d(nx, ny, nz);
  // The fix never carries velocity, so consumers must not read one from it.
  fix.hasVelocity = false;
  fix.stamp = nowUs;
  return fix;
}

}  // namespace sim

GpsSensor::GpsSensor(Context& context)
    : SwitchableSensor<msg::GpsData>(context, NodeType::GpsSensor, TopicKey::GpsData, context.config.rate().gps,
                                     msg::SensorID::Gps, context.config.getSensorsEnabled().gps),
      model_(static_cast<std::int64_t>(context.config.general().sensor_seed), context.config.getGps()) {
  startSwitching();
}

GpsSensor::~GpsSensor() { stopInputs(); }

double GpsSensor::horizontalStddev() const {
  std::lock_guard lock(mutex_);
  return model_.horizontalStddev();
}

double GpsSensor::verticalStddev() const {
  std::lock_guard lock(mutex_);
  return model_.verticalStddev();
}

void GpsSensor::sample(std::int64_t nowUs) { publish(model_.measure(state_, nowUs)); }

void GpsSensor::retune(const msg::SensorCmd& command) {
  const auto* noise = std::get_if<msg::GPSNoiseCmd>(&command);
  if (noise == nullptr) {
    return;
  }
  // Xy sets one deviation that both horizontal axes share, since they draw from the same
  // distribution.
  switch (noise->target) {
    case msg::GPSNoiseTarget::Xy:
      model_.setHorizontalStddev(noise->value);
      break;
    case msg::GPSNoiseTarget::Z:
      model_.setVerticalStddev(noise->value);
      break;
    case msg::GPSNoiseTarget::Vel:
      break;  // the fix carries no velocity
    default:
      spdlog::warn("[{}] Ignoring GPS noise command with unknown target {}", name(),
                   static_cast<unsigned>(noise->target));
      break;
  }
}

}  // namespace aerovant
