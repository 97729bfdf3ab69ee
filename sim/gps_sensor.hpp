#pragma once

#include <cstdint>

#include "config/context.hpp"
#include "msg/drone_state.hpp"
#include "msg/gps_data.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant {

namespace sim {

// Position fix: true position plus horizontal and vertical Gaussian noise drawn from one engine.
class GpsModel {
 public:
  static constexpr std::int64_t kSeedOffset = 10;

  GpsModel(std::int64_t sensorSeed, const GpsNoiseParams& noise);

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

// Switchable GPS node: DroneState in, GpsData (position only) out at the gps rate.
class GpsSensor : public SwitchableSensor<msg::GpsData> {
 public:
  explicit GpsSensor(Context& context);
  ~GpsSensor() override;

  double horizontalStddev() const;
  double verticalStddev() const;

 protected:
  void sample(std::int64_t nowUs) override;
  void retune(const msg::SensorCmd& command) override;

 private:
  sim::GpsModel model_;
};

}  // namespace aerovant
