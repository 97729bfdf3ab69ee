#include "sim/gps_sensor.hpp"

namespace aerovant {

namespace sim {

GpsModel::GpsModel(std::int64_t sensorSeed, double horizontalStddev, double verticalStddev)
    : engine_(noiseSeed(sensorSeed, kSeedOffset)),
      horizontal_(0.0, horizontalStddev),
      vertical_(0.0, verticalStddev) {}

msg::GpsData GpsModel::measure(const msg::DroneState& state, std::int64_t nowUs) {
  const double nz = vertical_(engine_);
  const double ny = horizontal_(engine_);
  const double nx = horizontal_(engine_);
  msg::GpsData fix;
  fix.position = state.position + Eigen::Vector3d(nx, ny, nz);
  fix.hasVelocity = false;
  fix.stamp = nowUs;
  return fix;
}

}  // namespace sim

}  // namespace aerovant
