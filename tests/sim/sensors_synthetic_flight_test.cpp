#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include "flight/ekf.hpp"
#include "flight/ekf_filter.hpp"
#include "msg/params/barometer_params.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/estimator_params.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"
#include "sim/barometer.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"

// The filter flying against a known truth: a smooth quadrotor-like path (take-off, a wide
// figure, heading changes), the four sensor models on it at their default rates, and the
// filter on the sensors, as in a run with the default configuration.
namespace aerovant::sim {
namespace {

constexpr std::int64_t kTickUs = 667;

double ramp(double t, double duration) {
  if (t <= 0.0) return 0.0;
  if (t >= duration) return 1.0;
  // Septic smoothstep: jerk is continuous, so the attitude and the body rate are too.
  const double u = t / duration;
  return u * u * u * u * (35.0 + u * (-84.0 + u * (70.0 - 20.0 * u)));
}

Eigen::Vector3d truePosition(double t) {
  const double climb = ramp(t, 8.0);
  const double move = ramp(t - 8.0, 6.0);
  return {move * 12.0 * std::sin(0.12 * (t - 8.0)), move * 6.0 * (1.0 - std::cos(0.2 * (t - 8.0))),
          -0.05 - climb * 5.0 - move * 1.5 * std::sin(0.07 * (t - 8.0))};
}

double trueYaw(double t) { return ramp(t - 10.0, 5.0) * 0.8 * std::sin(0.05 * (t - 10.0)); }

// Attitude that points the thrust along the required specific force, with the given yaw.
Eigen::Quaterniond attitudeFor(const Eigen::Vector3d& accel, double yaw) {
  const Eigen::Vector3d gravity(0.0, 0.0, 9.81);
  const Eigen::Vector3d b3 = -(accel - gravity).normalized();
  const Eigen::Vector3d heading(std::cos(yaw), std::sin(yaw), 0.0);
  const Eigen::Vector3d b2 = b3.cross(heading).normalized();
  const Eigen::Vector3d b1 = b2.cross(b3);
  Eigen::Matrix3d r;
  r.col(0) = b1;
  r.col(1) = b2;
  r.col(2) = b3;
  return Eigen::Quaterniond(r).normalized();
}

msg::DroneState trueState(double t) {
  const double h = 1e-3;
  msg::DroneState s;
  s.position = truePosition(t);
  s.velocity = (truePosition(t + h) - truePosition(t - h)) / (2.0 * h);
  s.acceleration = (truePosition(t + h) - 2.0 * s.position + truePosition(t - h)) / (h * h);
  auto attitude = [&](double tt) {
    const Eigen::Vector3d a = (truePosition(tt + h) - 2.0 * truePosition(tt) + truePosition(tt - h)) / (h * h);
    return attitudeFor(a, trueYaw(tt));
  };
  s.orientation = attitude(t);
  const Eigen::Quaterniond before = attitude(t - h);
  const Eigen::Quaterniond after = attitude(t + h);
  const Eigen::AngleAxisd delta(before.conjugate() * after);
  s.angularVelocity = delta.axis() * delta.angle() / (2.0 * h);
  return s;
}

struct FlightFigures {
  double positionRms = 0.0;       // m, over the whole flight after the first fix
  double positionMax = 0.0;       // m, after the first 5 s
  double velocityRms = 0.0;       // m/s
  double attitudeRmsDeg = 0.0;    // deg
  double positionNees = 0.0;      // mean of eᵀP⁻¹e over the position block (3 when consistent)
  int gpsRejected = 0;
  int barometerRejected = 0;
  int magnetometerRejected = 0;
  int fixes = 0;
  double minEigenvalue = 1.0;     // smallest covariance eigenvalue seen
  double maxAsymmetry = 0.0;
};

FlightFigures fly(EkfFilter::PartialCorrection mode, double seconds, std::int64_t seed, bool gpsResets = true) {
  // The defaults of the configuration, for the sensors and the estimator's own copies alike.
  const ImuNoiseParams imuNoise;
  const GpsNoiseParams gpsNoise;
  const MagnetometerParams magnetometer;
  const BarometerParams barometer;
  EstimatorParams estimator;
  estimator.initial_position_estimate = Eigen::Vector3d(0.0, 0.0, -0.03);
  const msg::DroneParameters drone;

  ImuModel imu(seed, imuNoise);
  GpsModel gps(seed, gpsNoise);
  MagnetometerModel mag(seed, magnetometer);
  BarometerModel baro(seed, barometer);

  EkfFilter::Settings settings = Ekf::settingsFrom(estimator, drone);
  settings.partialCorrection = mode;
  if (!gpsResets) settings.gpsRejectionsBeforeReset = 0;
  EkfFilter filter(settings, "EKF");
  msg::StateEstimate x = Ekf::initialEstimate(estimator);

  FlightFigures f;
  double sumPos = 0.0;
  double sumVel = 0.0;
  double sumAtt = 0.0;
  double sumNees = 0.0;
  int samples = 0;
  const std::int64_t endUs = static_cast<std::int64_t>(seconds * 1e6);
  std::int64_t lastImu = -1000000;
  std::int64_t lastSlow = -1000000;
  for (std::int64_t t = 0; t <= endUs; t += kTickUs) {
    const bool imuTick = t - lastImu >= 3333;
    const bool slowTick = t - lastSlow >= 100000;
    if (!imuTick && !slowTick) continue;
    const msg::DroneState truth = trueState(t * 1e-6);
    if (imuTick) {
      lastImu = t;
      filter.propagate(x, imu.measure(truth, t));
    }
    if (slowTick) {
      lastSlow = t;
      ++f.fixes;
      f.gpsRejected += filter.updateGps(x, gps.measure(truth, t)) == EkfFilter::Outcome::Rejected;
      f.magnetometerRejected +=
          filter.updateMagnetometer(x, mag.measure(truth, t)) == EkfFilter::Outcome::Rejected;
      f.barometerRejected += filter.updateBarometer(x, baro.measure(truth, t)) == EkfFilter::Outcome::Rejected;

      const Eigen::Vector3d e = x.position - truth.position;
      sumPos += e.squaredNorm();
      sumVel += (x.velocity - truth.velocity).squaredNorm();
      const double att = x.orientation.angularDistance(truth.orientation) * 180.0 / M_PI;
      sumAtt += att * att;
      sumNees += e.dot(x.covariance.topLeftCorner<3, 3>().ldlt().solve(e));
      ++samples;
      if (t > 5000000) f.positionMax = std::max(f.positionMax, e.norm());
      f.maxAsymmetry = std::max(f.maxAsymmetry, (x.covariance - x.covariance.transpose()).cwiseAbs().maxCoeff());
      Eigen::SelfAdjointEigenSolver<EkfFilter::Matrix15> eig(0.5 * (x.covariance + x.covariance.transpose()));
      f.minEigenvalue = std::min(f.minEigenvalue, eig.eigenvalues().minCoeff());
    }
  }
  f.positionRms = std::sqrt(sumPos / samples);
  f.velocityRms = std::sqrt(sumVel / samples);
  f.attitudeRmsDeg = std::sqrt(sumAtt / samples);
  f.positionNees = sumNees / samples;
  return f;
}

// Fixed seed, fixed path: the figures of the filter as it stands. A numeric change to the
// filter or to the sensor models moves them out of these bands.
TEST(SensorsSyntheticFlight, RegressionFiguresForSeed42) {
  const FlightFigures f = fly(EkfFilter::PartialCorrection::ZeroedGain, 120.0, 42);
  EXPECT_NEAR(f.positionRms, 0.2808, 0.015);
  EXPECT_NEAR(f.positionMax, 0.6089, 0.05);
  EXPECT_NEAR(f.velocityRms, 0.2654, 0.015);
  EXPECT_NEAR(f.attitudeRmsDeg, 1.699, 0.1);
  EXPECT_NEAR(f.positionNees, 3.78, 0.3);
  EXPECT_NEAR(f.gpsRejected, 50, 5);
  EXPECT_NEAR(f.barometerRejected, 26, 5);
  EXPECT_NEAR(f.magnetometerRejected, 25, 5);
  EXPECT_EQ(f.fixes, 1200);
}

// Over several seeds: accurate, consistent (position NEES near its dimension, 3), few gated
// fixes, and a covariance that stays symmetric and positive definite for two minutes.
TEST(SensorsSyntheticFlight, EstimateIsAccurateAndConsistent) {
  for (std::int64_t seed : {42, 7, 1000}) {
    const FlightFigures f = fly(EkfFilter::PartialCorrection::ZeroedGain, 120.0, seed);
    EXPECT_LT(f.positionRms, 0.4) << seed;
    EXPECT_LT(f.positionMax, 1.0) << seed;
    EXPECT_GT(f.positionNees, 1.5) << seed;
    EXPECT_LT(f.positionNees, 6.0) << seed;
    EXPECT_LT(f.gpsRejected, f.fixes / 10) << seed;
    EXPECT_GT(f.minEigenvalue, 0.0) << seed;
    EXPECT_LT(f.maxAsymmetry, 1e-9) << seed;
  }
}

// Updating the full covariance while applying only the attitude and bias parts of the barometer
// and magnetometer corrections makes the filter overconfident in a position it never corrected:
// the GPS gate then refuses nearly every fix and the estimate drifts away. Kept as the figure
// the mended form is measured against, so without the re-initialisation after a run of refused
// fixes, which would hide the divergence behind repeated resets.
TEST(SensorsSyntheticFlight, FullGainCovarianceWithPartialCorrectionDiverges) {
  for (std::int64_t seed : {42, 7}) {
    const FlightFigures f = fly(EkfFilter::PartialCorrection::FullGainCovariance, 120.0, seed, false);
    EXPECT_GT(f.positionRms, 10.0) << seed;
    EXPECT_GT(f.positionNees, 50.0) << seed;
    EXPECT_GT(f.gpsRejected, f.fixes * 8 / 10) << seed;
  }
}

}  // namespace
}  // namespace aerovant::sim
