#pragma once

#include <cstdint>

#include "msg/drone_state.hpp"
#include "msg/gps_data.hpp"
#include "sim/noise_generator.hpp"

namespace aerovant {

namespace sim {

// Position fix: true position plus horizontal and vertical Gaussian noise drawn from one engine.
class GpsModel {
 public:
  static constexpr std::int64_t kSeedOffset = 10;

  GpsModel(std::int64_t sensorSeed, double horizontalStddev, double verticalStddev);

  msg::GpsData measure(const msg::DroneState& state, std::int64_t nowUs);

  void setHorizontalStddev(double stddev) { horizontal_.setParameters(0.0, stddev); }
  void setVerticalStddev(double stddev) { vertical_.setParameters(0.0, stddev); }
  double horizontalStddev() const { return horizontal_.stddev(); }
  double verticalStddev() const { return vertical_.stddev(); }

 private:
  NoiseEngine engine_;
  NormalDistribution horizontal_;
  NormalDistribution vertical_;
};

}  // namespace sim

}  // namespace aerovant
