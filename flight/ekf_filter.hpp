#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "flight/gps_fix_run.hpp"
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
    // A run of GPS fixes refused by the gate shows that the estimate has drifted beyond what
    // its covariance admits only when the fixes agree with one another (GpsFixRun): from
    // gpsRejectionsBeforeReset such fixes in a row (0 never) whose agreement reaches the
    // threshold for their number, the position and velocity are taken again from a straight line
    // through the run's fixes and the older ones of the last gpsRunWindowUs that lie on their
    // line (a run of fixes agrees about its mean offset or about its own line, offset and rate,
    // the ramp a wrong velocity makes of them), the velocity's change weighed against at
    // least resetVelocityVariance. The window holds every fix of its length at gpsRateHz,
    // and is lengthened where it would hold fewer than the run (to 4 s less a microsecond at
    // 1 Hz: the last four fixes as the clock spaces them). An estimate that is not finite is
    // not re-initialised.
    int gpsRejectionsBeforeReset = 4;
    std::int64_t gpsRunWindowUs = 2'000'000;
    std::uint64_t gpsRateHz = 10;
    Eigen::Vector3d resetVelocityVariance = Eigen::Vector3d::Constant(9.0);  // (m/s)²
  };

  // Reset: a GPS fix refused by the gate that completed a run the position and velocity were
  // taken again from (see Settings).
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
  // Re-initialisations from a run of refused GPS fixes since construction; the first
  // kRecordedGpsResets of them are kept for the end-of-run report.
  struct GpsReset {
    std::int64_t stampUs = 0;  // the fix that completed the run
    int refusedFixes = 0;      // the run's length
    double positionChangeM = 0.0;
    double velocityChangeMps = 0.0;
  };
  static constexpr std::size_t kRecordedGpsResets = 32;
  int gpsResets() const { return gpsResets_; }
  const std::vector<GpsReset>& recordedGpsResets() const { return recordedGpsResets_; }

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
  // rejectedCount: the gate's count of refused records, or nullptr for a correction that is not
  // a measurement (the re-initialisation), whose refusal its caller reports.
  template <int M, int W, int Offset>
  Outcome correct(msg::StateEstimate& x, const Eigen::Matrix<double, M, 1>& innovation,
                  const Eigen::Matrix<double, M, W>& band, const Eigen::Matrix<double, M, M>& noise, double gate,
                  Applies applies, const char* label, int* rejectedCount);
  bool resetFromRun(msg::StateEstimate& x, const msg::GpsData& gps);
  // Says once, until a fix is taken again, why an agreeing run could not re-initialise.
  void refuseReset(int refusedFixes, const char* why);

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
  GpsFixRun gpsRun_;
  int gpsResets_ = 0;
  std::vector<GpsReset> recordedGpsResets_;
  bool resetRefusalSaid_ = false;
};

}  // namespace aerovant::sim
