#pragma once

#include <cstdint>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "config/context.hpp"
#include "msg/drone_state.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/params/magnetometer_params.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant {

namespace sim {

// Earth field rotated into the body frame, plus a per-axis bias and per-axis noise.
class MagnetometerModel {
 public:
  static constexpr std::int64_t kSeedOffset = 20;

  MagnetometerModel(std::int64_t sensorSeed, const MagnetometerParams& params);

  msg::MagnetometerData measure(const msg::DroneState& state, std::int64_t nowUs);

  // Both return false and change nothing for an axis above 2.
  bool setBias(std::uint8_t axis, double value);
  bool setNoise(std::uint8_t axis, double stddev);

  const Eigen::Vector3d& bias() const { return bias_; }
  double noiseStddev(std::size_t axis) const { return noise_.stddev(axis); }

  // Earth field in the body frame for orientation q, by the unit-quaternion rotation formula
  // applied to q⁻¹ (conjugate over the squared norm; the field unrotated for a zero q).
  static Eigen::Vector3d bodyField(const Eigen::Quaterniond& q, const Eigen::Vector3d& earthField);

 private:
  Eigen::Vector3d earthField_;
  Eigen::Vector3d bias_;
  Enh3NoiseGenerator noise_;
};

}  // namespace sim

// Switchable magnetometer node: DroneState in, MagnetometerData out at the magnetometer rate.
class Magnetometer : public SwitchableSensor<msg::MagnetometerData> {
 public:
  explicit Magnetometer(Context& context);
  ~Magnetometer() override;

  Eigen::Vector3d bias() const;
  double noiseStddev(std::size_t axis) const;

 protected:
  void sample(std::int64_t nowUs) override;
  void retune(const msg::SensorCmd& command) override;

 private:
  sim::MagnetometerModel model_;
};

}  // namespace aerovant
