/*
 * Turns the estimator and drone parameters into the filter's noise model and starting estimate,
 * then hands each sensor record to EkfFilter, which changes the shared estimate in place. Ekf sets
 * the estimate before it starts the subscriptions, so no callback sees it unset. The counters and
 * the reset history are read under the same estimateMutex_ that the callbacks hold. summarize
 * publishes its own JSON report only when at least one GPS reset happened.
 */
#include "flight/ekf.hpp"

#include <memory>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/message.hpp"
#include "core/sim_report.hpp"
#include "msg/frames.hpp"

namespace aerovant::sim {

EkfFilter::Settings Ekf::settingsFrom(const EstimatorParams& params, const msg::DroneParameters& drone) {
  EkfFilter::Settings s;
  const double xy = params.gps.position_noise_stddev_xy;
  const double z = params.gps.position_noise_stddev_z;
  const double v = params.gps.velocity_noise_stddev;
  // Configured values are standard deviations and the filter wants variances, e.g. xy = 0.5 m
  // gives 0.25 m² on the x and y diagonal.
  s.gpsPositionNoise = Eigen::Vector3d(xy * xy, xy * xy, z * z).asDiagonal();
  s.gpsVelocityNoise = Eigen::Vector3d(v * v, v * v, v * v).asDiagonal();

  const auto& imu = params.imu;
  Eigen::Matrix<double, 12, 1> q;
  // The order gyroscope, accelerometer, gyroscope random walk, accelerometer random walk must
  // match the noise columns the filter's prediction Jacobian uses.
  q << Eigen::Vector3d::Constant(imu.gyro_noise_stddev * imu.gyro_noise_stddev),
      Eigen::Vector3d::Constant(imu.accel_noise_stddev * imu.accel_noise_stddev),
      Eigen::Vector3d::Constant(imu.gyro_random_walk_noise_stddev * imu.gyro_random_walk_noise_stddev),
      Eigen::Vector3d::Constant(imu.accel_random_walk_noise_stddev * imu.accel_random_walk_noise_stddev);
  s.processNoise = q.asDiagonal();

  s.magnetometerNoise = params.magnetometer.noise_stddev.cwiseProduct(params.magnetometer.noise_stddev).asDiagonal();
  s.barometerNoise = params.barometer.pressure_noise_stddev * params.barometer.pressure_noise_stddev;
  s.seaLevelPressure = params.barometer.sea_level_pressure;
  s.earthField = params.magnetometer.earth_magnetic_field;
  s.bodyHeight = drone.body_dimensions.z();
  s.gravity = GRAVITY_NED;
  // A re-initialised velocity is as uncertain as at the start of the run.
  for (int i = 0; i < 3; ++i) {
    // Entries 3 to 5 of initial_uncertainty are the velocity rows of the 15-state covariance, the
    // same ones initialEstimate squares.
    const double sd = params.initial_uncertainty[static_cast<std::size_t>(3 + i)];
    s.resetVelocityVariance[i] = sd * sd;
  }
  return s;
}

msg::StateEstimate Ekf::initialEstimate(const EstimatorParams& params) {
  msg::StateEstimate x;
  x.position = params.initial_position_estimate;
  x.covariance.setZero();
  // Needs at least 15 uncertainty entries; the starting covariance is diagonal with no
  // correlations.
  for (int i = 0; i < 15; ++i) {
    const double sd = params.initial_uncertainty[static_cast<std::size_t>(i)];
    x.covariance(i, i) = sd * sd;
  }
  return x;
}

Ekf::Ekf(Context& context, EkfFilter::PartialCorrection partialCorrection)
    : Estimator(context, NodeType::EKF),
      droneParams_(context.config.getDrone()),
      params_(context.config.getEstimator()),
      filter_(
          [&] {
            // droneParams_ and params_ are declared before filter_, so they are already set when
            // this lambda runs; reordering those members would break it.
            EkfFilter::Settings s = settingsFrom(params_, droneParams_);
            s.partialCorrection = partialCorrection;
            s.gpsRateHz = context.config.getRate().gps;
            return s;
          }(),
          name()) {
  {
    std::lock_guard lock(estimateMutex_);
    // Must precede startInputs, since the callbacks update this estimate.
    estimate = initialEstimate(params_);
  }
  startInputs();
}

// Subscriptions stop before filter_ and the other members are destroyed.
Ekf::~Ekf() { stopInputs(); }

EkfFilter::Rejections Ekf::rejections() const {
  std::lock_guard lock(estimateMutex_);
  return filter_.rejections();
}

int Ekf::gpsResets() const {
  std::lock_guard lock(estimateMutex_);
  return filter_.gpsResets();
}

void Ekf::summarize() {
  int count = 0;
  std::vector<EkfFilter::GpsReset> recorded;
  {
    // Pooled updates may still run while the simulator collects reports.
    std::lock_guard lock(estimateMutex_);
    // Copied under the lock so a late update cannot change them while the report is built.
    count = filter_.gpsResets();
    recorded = filter_.recordedGpsResets();
  }
  if (count == 0) {
    Node::summarize();
    return;
  }
  nlohmann::json resets = nlohmann::json::array();
  for (const EkfFilter::GpsReset& r : recorded) {
    // Stamps are microseconds, e.g. 2500000 becomes 2.5 s.
    resets.push_back({{"time_s", static_cast<double>(r.stampUs) / 1e6},
                      {"rejected_fixes", r.refusedFixes},
                      {"position_change_m", r.positionChangeM},
                      {"velocity_change_m_s", r.velocityChangeMps}});
  }
  nlohmann::json report = nlohmann::json::object();
  report["module"] = name();
  report["gps_reinitialisations"] = count;
  // Holds at most the first kRecordedGpsResets, while the count covers every reset.
  report["first_gps_reinitialisations"] = std::move(resets);
  reportPublisher().publish(Message<SimReportCmd>(
      SimReportCmd{SimReportCmd::kReport, NodeType::EKF,
                   std::make_shared<SimReportable>(SimReportable{std::move(report)})}));
}

// Called with estimateMutex_ held by Estimator; the filter's Outcome is dropped.
void Ekf::propagate(const msg::ImuData& imu) { filter_.propagate(estimate, imu); }

void Ekf::updateGps(const msg::GpsData& gps) { filter_.updateGps(estimate, gps); }

void Ekf::updateBarometer(const msg::BarometerData& baro) { filter_.updateBarometer(estimate, baro); }

void Ekf::updateMagnetometer(const msg::MagnetometerData& mag) { filter_.updateMagnetometer(estimate, mag); }

}  // namespace aerovant::sim
