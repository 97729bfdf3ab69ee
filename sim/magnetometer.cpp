/*
 * Simulates a magnetometer. MagnetometerModel rotates the configured earth field into the body
 * frame with the inverse of the vehicle's orientation, then adds a per-axis bias and per-axis
 * noise. The switchable Magnetometer node samples the model from its stored DroneState and retunes
 * the bias or noise of one axis from magnetometer commands, refusing an axis above 2.
 */
#include "sim/magnetometer.hpp"

#include <spdlog/spdlog.h>

namespace aerovant {

namespace sim {

MagnetometerModel::MagnetometerModel(std::int64_t sensorSeed, const MagnetometerParams& params)
    : earthField_(params.earth_magnetic_field),
      bias_(params.bias),
      noise_(noiseSeed(sensorSeed, kSeedOffset), params.noise_stddev) {}

Eigen::Vector3d MagnetometerModel::bodyField(const Eigen::Quaterniond& q, const Eigen::Vector3d& earthField) {
  // The inverse of q is its conjugate over the squared norm, so the vector and scalar parts below
  // are divided by s.
  const double s = q.squaredNorm();
  // Written as a negated comparison so that a zero norm and a NaN norm both return the field
  // unrotated.
  if (!(s > 0.0)) {
    return earthField;
  }
  // With u and w the parts of the inverse, the result is v + w·2u×v + u×(2u×v); for a 180° turn
  // about z, u = (0,0,-1), w = 0, and a field (1,0,0) becomes (-1,0,0).
  const Eigen::Vector3d u = -q.vec() / s;
  const double w = q.w() / s;
  const Eigen::Vector3d c = 2.0 * u.cross(earthField);
  return earthField + w * c + u.cross(c);
}

msg::MagnetometerData MagnetometerModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  const Eigen::Vector3d n = noise_.sample();
  msg::MagnetometerData sample;
  sample.field = bodyField(state.orientation, earthField_) + bias_ + n;
  sample.stamp = nowUs;
  return sample;
}

bool MagnetometerModel::setBias(std::uint8_t axis, double value) {
  // axis is unsigned, so only the upper bound needs a check.
  if (axis > 2) {
    return false;
  }
  bias_[axis] = value;
  return true;
}

bool MagnetometerModel::setNoise(std::uint8_t axis, double stddev) {
  if (axis > 2) {
    return false;
  }
  noise_.update(axis, stddev);
  return true;
}

}  // namespace sim

Magnetometer::Magnetometer(Context& context)
    : SwitchableSensor<msg::MagnetometerData>(context, NodeType::Magnetometer, TopicKey::MagnetometerData,
                                              context.config.rate().magnetometer, msg::SensorID::Magnetometer,
                                              context.config.getSensorsEnabled().magnetometer),
      model_(static_cast<std::int64_t>(context.config.general().sensor_seed), context.config.getMagnetometer()) {
  startSwitching();
}

Magnetometer::~Magnetometer() { stopInputs(); }

Eigen::Vector3d Magnetometer::bias() const {
  std::lock_guard lock(mutex_);
  return model_.bias();
}

double Magnetometer::noiseStddev(std::size_t axis) const {
  std::lock_guard lock(mutex_);
  return model_.noiseStddev(axis);
}

void Magnetometer::sample(std::int64_t nowUs) { publish(model_.measure(state_, nowUs)); }

void Magnetometer::retune(const msg::SensorCmd& command) {
  const auto* mag = std::get_if<msg::MagNoiseCmd>(&command);
  if (mag == nullptr) {
    return;
  }
  const auto axis = static_cast<std::uint8_t>(mag->axis);
  bool applied = false;
  switch (mag->target) {
    case msg::MagNoiseTarget::Bias:
      applied = model_.setBias(axis, mag->value);
      break;
    case msg::MagNoiseTarget::Noise:
      applied = model_.setNoise(axis, mag->value);
      break;
    // An unknown target returns early, so the axis warning below concerns only Bias and Noise
    // commands.
    default:
      spdlog::warn("[{}] Ignoring magnetometer command with unknown target {}", name(),
                   static_cast<unsigned>(mag->target));
      return;
  }
  // An axis outside x, y, z would index past the three components: refused, never written.
  if (!applied) {
    spdlog::warn("[{}] Ignoring magnetometer command for axis {} (x, y, z are 0, 1, 2)", name(),
                 static_cast<unsigned>(axis));
  }
}

}  // namespace aerovant
