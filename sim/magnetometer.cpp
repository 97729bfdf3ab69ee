#include "sim/magnetometer.hpp"

namespace aerovant {

namespace sim {

MagnetometerModel::MagnetometerModel(std::int64_t sensorSeed, const Eigen::Vector3d& earthField,
                                     const Eigen::Vector3d& noiseStddev, const Eigen::Vector3d& bias)
    : earthField_(earthField), bias_(bias), noise_(noiseSeed(sensorSeed, kSeedOffset), noiseStddev) {}

Eigen::Vector3d MagnetometerModel::bodyField(const Eigen::Quaterniond& q, const Eigen::Vector3d& earthField) {
  const double s = q.squaredNorm();
  if (!(s > 0.0)) {
    return earthField;
  }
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

}  // namespace aerovant
