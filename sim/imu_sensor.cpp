#include "sim/imu_sensor.hpp"

namespace aerovant {

namespace sim {

namespace {
const Eigen::Vector3d kGravityNed(0.0, 0.0, 9.81);
}  // namespace

ImuModel::ImuModel(std::int64_t sensorSeed, double gyroDensity, double accelDensity, double gyroWalk,
                   double accelWalk)
    : gyroDensity_(gyroDensity),
      accelDensity_(accelDensity),
      gyroWalk_(gyroWalk),
      accelWalk_(accelWalk),
      gyroNoise_(noiseSeed(sensorSeed, kSeedOffsetGyro), 1.0),
      accelNoise_(noiseSeed(sensorSeed, kSeedOffsetAccel), 1.0),
      gyroWalkNoise_(noiseSeed(sensorSeed, kSeedOffsetGyroWalk), 1.0),
      accelWalkNoise_(noiseSeed(sensorSeed, kSeedOffsetAccelWalk), 1.0) {
  record_.valid = true;
}

const msg::ImuData& ImuModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  interval_ = sampleInterval(nowUs, record_.stamp);
  // The stored quaternion is used as it is, without normalising it.
  const Eigen::Matrix3d r = state.orientation.toRotationMatrix();

  const Eigen::Vector3d gyroWhite = gyroNoise_.sample3();
  const Eigen::Vector3d accelWhite = accelNoise_.sample3();

  record_.gyroBias = gyroBias_;
  record_.accelBias = accelBias_;
  record_.gyro = state.angularVelocity + gyroBias_ + gyroDensity_ * gyroWhite / interval_.sqrtDt;
  record_.accel = r.transpose() * (state.acceleration - kGravityNed) + accelBias_ +
                  accelDensity_ * accelWhite / interval_.sqrtDt;

  const Eigen::Vector3d gyroStep = gyroWalkNoise_.sample3();
  const Eigen::Vector3d accelStep = accelWalkNoise_.sample3();
  gyroBias_ += gyroWalk_ * interval_.sqrtDt * gyroStep;
  accelBias_ += accelWalk_ * interval_.sqrtDt * accelStep;

  record_.stamp = nowUs;
  return record_;
}

}  // namespace sim

}  // namespace aerovant
