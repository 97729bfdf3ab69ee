#pragma once

// Bursts of wild GPS fixes flown through the real filter: a vehicle at rest 10 m up, the filter
// settled on 20 fixes of the configured 0.5 m noise, then a burst of fixes with far more noise,
// each burst from the same settled filter with a noise of its own seed. The IMU predicts once
// between two fixes: at rest one step of 0.1 s moves the estimate and its covariance as the 30
// steps at the IMU's 300 Hz do, at a thirtieth of the cost.
// Shared by the benchmark that measures how often a burst re-initialises the filter and by the
// test that holds it to none.

#include <cstdint>
#include <random>

#include <Eigen/Core>

#include "flight/ekf.hpp"
#include "flight/ekf_filter.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/estimator_params.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant::bench {

class GpsBurstTrial {
 public:
  static constexpr std::int64_t kGpsPeriodUs = 100'000;
  static constexpr int kSettlingFixes = 20;

  struct Burst {
    int refused = 0;  // fixes of the burst the gate refused
    int checks = 0;   // refused fixes that ended a run of at least four: each one judged
    bool reset = false;
    double errorM = 0.0;  // the estimate from the vehicle after the burst
  };

  // burstNoiseM: the burst's noise per axis (north, east, down), m.
  explicit GpsBurstTrial(const Eigen::Vector3d& burstNoiseM)
      : burstNoiseM_(burstNoiseM), settled_(settings(), "EKF"), settledEstimate_(start()) {
    std::mt19937_64 engine(0x5e771ed);
    std::normal_distribution<double> noise(0.0, EstimatorParams{}.gps.position_noise_stddev_xy);
    settledEstimate_.position = kVehicle;
    settled_.propagate(settledEstimate_, level(stampUs_));
    for (int k = 0; k < kSettlingFixes; ++k) {
      fly(settled_, settledEstimate_, kVehicle + Eigen::Vector3d(noise(engine), noise(engine), noise(engine)));
    }
  }

  Burst fly(int fixes, std::uint64_t seed) const {
    sim::EkfFilter filter = settled_;
    msg::StateEstimate x = settledEstimate_;
    std::int64_t stampUs = stampUs_;
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> unit(0.0, 1.0);
    Burst burst;
    int inARow = 0;
    for (int k = 0; k < fixes; ++k) {
      const Eigen::Vector3d error(unit(engine), unit(engine), unit(engine));
      const sim::EkfFilter::Outcome outcome =
          fly(filter, x, kVehicle + error.cwiseProduct(burstNoiseM_), stampUs);
      const bool refused = outcome == sim::EkfFilter::Outcome::Rejected || outcome == sim::EkfFilter::Outcome::Reset;
      inARow = refused ? inARow + 1 : 0;
      burst.refused += refused ? 1 : 0;
      burst.checks += inARow >= 4 ? 1 : 0;
      burst.reset = burst.reset || outcome == sim::EkfFilter::Outcome::Reset;
    }
    burst.errorM = (x.position - kVehicle).norm();
    return burst;
  }

 private:
  inline static const Eigen::Vector3d kVehicle{0.0, 0.0, -10.0};

  static sim::EkfFilter::Settings settings() {
    return sim::Ekf::settingsFrom(EstimatorParams{}, msg::DroneParameters{});
  }
  static msg::StateEstimate start() { return sim::Ekf::initialEstimate(EstimatorParams{}); }
  static msg::ImuData level(std::int64_t stampUs) {
    msg::ImuData imu;
    imu.accel = Eigen::Vector3d(0.0, 0.0, -9.81);
    imu.stamp = stampUs;
    imu.valid = true;
    return imu;
  }

  // A GPS period's prediction, then the fix.
  static sim::EkfFilter::Outcome fly(sim::EkfFilter& filter, msg::StateEstimate& x, const Eigen::Vector3d& fix,
                                     std::int64_t& stampUs) {
    const std::int64_t fixUs = stampUs + kGpsPeriodUs;
    filter.propagate(x, level(fixUs));
    stampUs = fixUs;
    msg::GpsData gps;
    gps.position = fix;
    gps.stamp = fixUs;
    return filter.updateGps(x, gps);
  }
  void fly(sim::EkfFilter& filter, msg::StateEstimate& x, const Eigen::Vector3d& fix) {
    fly(filter, x, fix, stampUs_);
  }

  const Eigen::Vector3d burstNoiseM_;
  sim::EkfFilter settled_;
  msg::StateEstimate settledEstimate_;
  std::int64_t stampUs_ = 0;
};

}  // namespace aerovant::bench
