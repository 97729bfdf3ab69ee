/*
 * Simulates an always-on IMU. ImuModel turns the true state into body-frame specific force and
 * body rate, adds the current biases and white noise divided by the square root of the interval,
 * then moves each bias one random-walk step scaled by that root. IMUSensor stores each DroneState
 * under its mutex and, on each tick, samples only once a state has arrived. It logs at debug level
 * when the model flags the measured interval as abnormal.
 */
#include "sim/imu_sensor.hpp"

#include <spdlog/spdlog.h>

#include "msg/frames.hpp"

namespace aerovant {

namespace sim {

// Each generator has its own seed offset and unit deviation; the configured deviations scale the
// draws in measure.
ImuModel::ImuModel(std::int64_t sensorSeed, const ImuNoiseParams& noise)
    : noise_(noise),
      gyroNoise_(noiseSeed(sensorSeed, kSeedOffsetGyro), 1.0),
      accelNoise_(noiseSeed(sensorSeed, kSeedOffsetAccel), 1.0),
      gyroWalkNoise_(noiseSeed(sensorSeed, kSeedOffsetGyroWalk), 1.0),
      accelWalkNoise_(noiseSeed(sensorSeed, kSeedOffsetAccelWalk), 1.0) {
  record_.valid = true;
}

const msg::ImuData& ImuModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  // The previous stamp is kept in record_, so the first sample measures its interval from the
  // record's default stamp.
  interval_ = sampleInterval(nowUs, record_.stamp);
  // The stored quaternion is used as it is, without normalising it.
  const Eigen::Matrix3d r = state.orientation.toRotationMatrix();

  const Eigen::Vector3d gyroWhite = gyroNoise_.sample3();
  const Eigen::Vector3d accelWhite = accelNoise_.sample3();

  // The reported biases are those used in this sample, before the walk step below moves them.
  record_.gyroBias = gyroBias_;
  record_.accelBias = accelBias_;
  // White noise is a density over sqrtDt: with a 0.004 s interval sqrtDt is about 0.063, so a
  // density of 0.01 gives noise of about 0.16 per axis.
  record_.gyro = state.angularVelocity + gyroBias_ + noise_.gyro_noise_stddev * gyroWhite / interval_.sqrtDt;
  // Specific force is acceleration minus gravity, rotated into the body frame by the transpose; at
  // rest with zero acceleration the reading is the negated gravity vector in body axes.
  record_.accel = r.transpose() * (state.acceleration - GRAVITY_NED) + accelBias_ +
                  noise_.accel_noise_stddev * accelWhite / interval_.sqrtDt;

  const Eigen::Vector3d gyroStep = gyroWalkNoise_.sample3();
  const Eigen::Vector3d accelStep = accelWalkNoise_.sample3();
  // The walk comes after the measurement, so a bias change first shows in the next sample.
  gyroBias_ += noise_.gyro_random_walk_noise_stddev * interval_.sqrtDt * gyroStep;
  accelBias_ += noise_.accel_random_walk_noise_stddev * interval_.sqrtDt * accelStep;

  record_.stamp = nowUs;
  return record_;
}

}  // namespace sim

IMUSensor::IMUSensor(Context& context)
    : SensorNode<msg::ImuData>(context, NodeType::IMU, TopicKey::ImuData, context.config.rate().imu),
      model_(static_cast<std::int64_t>(context.config.general().sensor_seed), context.config.getImu()) {
  subscribeInputs();
}

IMUSensor::~IMUSensor() { stopInputs(); }

void IMUSensor::onFirstState() {
  spdlog::debug("[{}] Drone state registered, initialized for IMU data processing.", name());
}

void IMUSensor::onDroneState(const msg::DroneState& state) {
  spdlog::trace("[{}] On Received Drone State, on lock acquisition.", name());
  std::lock_guard lock(mutex_);
  spdlog::trace("[{}] On Received Drone State, lock acquired.", name());
  storeState(state);
}

void IMUSensor::step(std::int64_t nowUs) {
  std::lock_guard lock(mutex_);
  spdlog::trace("[{}] On IMU Data processing", name());
  if (!hasState_) {
    spdlog::trace("[{}] Exiting IMU Data processing, not yet initialized with any drone state.", name());
    return;
  }
  sample(nowUs);
}

// Reached from step with the mutex already held.
void IMUSensor::sample(std::int64_t nowUs) {
  const msg::ImuData& record = model_.measure(state_, nowUs);
  if (model_.lastInterval().abnormal) {
    spdlog::debug("[{}] Abnormal dt = {}, setting to 1e-3", name(), model_.lastInterval().measuredDt);
  }
  publish(record);
}

}  // namespace aerovant
