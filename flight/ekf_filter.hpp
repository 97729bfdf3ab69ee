#pragma once

#include <cstdint>
#include <string>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "msg/barometer_data.hpp"
#include "msg/frames.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant::sim {

// The arithmetic of the error-state Kalman filter, kept apart from the node so it can be
// driven and checked directly. The nominal state is the estimate record itself; the filter
// holds only its noise model and the stamp of the last IMU record.
class EkfFilter {
 public:
  using Matrix15 = Eigen::Matrix<double, 15, 15>;
  using Matrix12 = Eigen::Matrix<double, 12, 12>;
  using Vector15 = Eigen::Matrix<double, 15, 1>;

  // How the barometer and magnetometer updates treat position and velocity, which they must
  // not correct. ZeroedGain removes those rows from the gain before both the state and the
  // Joseph covariance update, so the covariance stays that of the state actually kept.
  // FullGainCovariance updates the covariance with the full gain but applies only part of
  // the correction; it is kept to measure against and is not what the node uses.
  enum class PartialCorrection : std::uint8_t { ZeroedGain, FullGainCovariance };

  struct Settings {
    Eigen::Matrix3d gpsPositionNoise = Eigen::Matrix3d::Identity() * 0.25;
    Eigen::Matrix3d gpsVelocityNoise = Eigen::Matrix3d::Identity();
    Matrix12 processNoise = Matrix12::Identity() * 1e-6;
    Eigen::Matrix3d magnetometerNoise = Eigen::Matrix3d::Identity() * 0.01;
    double barometerNoise = 4.0;                       // Pa²
    double seaLevelPressure = 101325.0;                // Pa
    Eigen::Vector3d earthField = Eigen::Vector3d(21.0, 0.0, 45.0);  // µT, world
    double bodyHeight = 0.1;                           // m
    Eigen::Vector3d gravity = GRAVITY_NED;
    PartialCorrection partialCorrection = PartialCorrection::ZeroedGain;
    // After this many GPS fixes in a row refused by the gate the estimate has drifted beyond
    // what its covariance admits, and the gate would refuse every later fix too: the position
    // is taken again from the fix, with the GPS noise as its variance, and the velocity
    // variance is widened to at least resetVelocityVariance. 0 never resets.
    int gpsRejectionsBeforeReset = 5;
    Eigen::Vector3d resetVelocityVariance = Eigen::Vector3d::Constant(9.0);  // (m/s)²
  };

  // Reset: a GPS fix refused by the gate that re-initialised the position (see Settings).
  enum class Outcome : std::uint8_t { Applied, Discarded, Rejected, Reset };

  static constexpr double kGpsGate = 9.21;
  static constexpr double kMagnetometerGate = 9.21;
  static constexpr double kBarometerGate = 3.84;
  static constexpr std::int64_t kInitialImuStampUs = -100000000;

  EkfFilter(Settings settings, std::string name);

  const Settings& settings() const { return settings_; }
  std::int64_t lastImuStampUs() const { return lastImuStampUs_; }
  // Squared Mahalanobis distance of the last innovation tested by an update.
  double lastInnovationDistance() const { return lastDistance_; }

  // Records refused by the gates since construction.
  struct Rejections {
    int gps = 0;
    int barometer = 0;
    int magnetometer = 0;
  };
  const Rejections& rejections() const { return rejections_; }
  // Positions re-initialised from a GPS fix since construction.
  int gpsResets() const { return gpsResets_; }

  // Prediction with one IMU sample; discards samples whose step lies outside (1e-5 s, 1 s].
  Outcome propagate(msg::StateEstimate& x, const msg::ImuData& imu);
  Outcome updateGps(msg::StateEstimate& x, const msg::GpsData& gps);
  Outcome updateBarometer(msg::StateEstimate& x, const msg::BarometerData& baro);
  Outcome updateMagnetometer(msg::StateEstimate& x, const msg::MagnetometerData& mag);

  // Covariance step of the prediction: P := F·P·Fᵀ + G·Q·Gᵀ·dt with the pre-step orientation.
  // F is the identity but for five 3 × 3 blocks, so the product is taken block by block.
  void propagateCovariance(msg::StateEstimate& x, double dt, const Eigen::Vector3d& omega,
                           const Eigen::Vector3d& accel) const;

  // Standard-atmosphere pressure at the down position z (altitude −z) and its z derivative.
  static double pressureAt(double seaLevelPressure, double z);
  static double pressureSlope(double seaLevelPressure, double z);

  // Body rotation by a small rotation vector, as (x, y, z, w).
  static Eigen::Quaterniond rotationIncrement(const Eigen::Vector3d& rotationVector);
  static Eigen::Matrix3d skew(const Eigen::Vector3d& v);

 private:
  enum class Applies : std::uint8_t { All, AttitudeAndBiases };

  // A measurement Jacobian that is zero outside the W columns starting at Offset; `band`
  // holds those columns (M × W). Every measurement of the filter has this form.
  template <int M, int W, int Offset>
  Outcome correct(msg::StateEstimate& x, const Eigen::Matrix<double, M, 1>& innovation,
                  const Eigen::Matrix<double, M, W>& band, const Eigen::Matrix<double, M, M>& noise, double gate,
                  Applies applies, const char* label, int& rejectedCount);
  void resetFromGps(msg::StateEstimate& x, const msg::GpsData& gps);

  Settings settings_;
  // G·Q·Gᵀ per second, valid for every orientation when the accelerometer noise is isotropic
  // and uncorrelated with the other noises (R·σ²I·Rᵀ = σ²I); otherwise it is rebuilt per step.
  enum class NoiseForm : std::uint8_t { PerOrientation, Fixed, FixedDiagonal };
  Matrix15 noiseRate_ = Matrix15::Zero();
  NoiseForm noiseForm_ = NoiseForm::PerOrientation;
  std::string name_;
  std::int64_t lastImuStampUs_ = kInitialImuStampUs;
  double lastDistance_ = 0.0;
  Rejections rejections_;
  int gpsRejectionsInARow_ = 0;
  int gpsResets_ = 0;
};

}  // namespace aerovant::sim
