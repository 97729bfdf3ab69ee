#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "config/context.hpp"
#include "msg/drone_state.hpp"
#include "msg/imu_data.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant {

namespace sim {

// Strapdown IMU measurement: specific force and body rate with white noise (densities scaled
// by the sample interval) and biases that drift as random walks.
class ImuModel {
 public:
  static constexpr std::int64_t kSeedOffsetGyro = 0;
  static constexpr std::int64_t kSeedOffsetAccel = 1;
  static constexpr std::int64_t kSeedOffsetGyroWalk = 2;
  static constexpr std::int64_t kSeedOffsetAccelWalk = 3;

  ImuModel(std::int64_t sensorSeed, const ImuNoiseParams& noise);

  // One sample of the state at time t; the interval is measured from the previous sample.
  const msg::ImuData& measure(const msg::DroneState& state, std::int64_t nowUs);

  const SampleInterval& lastInterval() const { return interval_; }
  const Eigen::Vector3d& gyroBias() const { return gyroBias_; }
  const Eigen::Vector3d& accelBias() const { return accelBias_; }

 private:
  msg::ImuData record_;
  ImuNoiseParams noise_;
  Eigen::Vector3d gyroBias_ = Eigen::Vector3d::Zero();
  Eigen::Vector3d accelBias_ = Eigen::Vector3d::Zero();
  NoiseGenerator gyroNoise_;
  NoiseGenerator accelNoise_;
  NoiseGenerator gyroWalkNoise_;
  NoiseGenerator accelWalkNoise_;
  SampleInterval interval_;
};

}  // namespace sim

// Always-on IMU node: DroneState in, ImuData out at the imu rate. Takes no simulation commands.
class IMUSensor : public SensorNode<msg::ImuData> {
 public:
  explicit IMUSensor(Context& context);
  ~IMUSensor() override;

 protected:
  void onDroneState(const msg::DroneState& state) override;
  void step(std::int64_t nowUs) override;
  void sample(std::int64_t nowUs) override;
  void onFirstState() override;

 private:
  sim::ImuModel model_;
};

}  // namespace aerovant
