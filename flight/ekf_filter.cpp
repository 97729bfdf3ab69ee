#include "flight/ekf_filter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include <Eigen/LU>
#include <spdlog/spdlog.h>

#include "core/units.hpp"
#include "flight/standard_atmosphere.hpp"

namespace aerovant::sim {

namespace {

std::string rowText(const Eigen::Matrix<double, 15, 1>& v) {
  std::ostringstream out;
  out << v.transpose();
  return out.str();
}

// G of the prediction (15 × 12): noise columns gyroscope, accelerometer, gyroscope random walk,
// accelerometer random walk; R the body-to-world rotation.
Eigen::Matrix<double, 15, 12> noiseJacobian(const Eigen::Matrix3d& r) {
  Eigen::Matrix<double, 15, 12> g = Eigen::Matrix<double, 15, 12>::Zero();
  g.block<3, 3>(3, 3) = -r;
  g.block<3, 3>(6, 0) = -Eigen::Matrix3d::Identity();
  g.block<3, 3>(9, 6).setIdentity();
  g.block<3, 3>(12, 9).setIdentity();
  return g;
}

// True when R·Q_a·Rᵀ = Q_a for every rotation R: the accelerometer block is σ²I and the
// accelerometer noise is uncorrelated with the other three.
bool accelerometerNoiseIsotropic(const EkfFilter::Matrix12& q) {
  const Eigen::Matrix3d qa = q.block<3, 3>(3, 3);
  const bool isotropic = qa == qa(0, 0) * Eigen::Matrix3d::Identity();
  const bool uncorrelated = q.block<3, 3>(3, 0).isZero(0.0) && q.block<3, 6>(3, 6).isZero(0.0) &&
                            q.block<3, 3>(0, 3).isZero(0.0) && q.block<6, 3>(6, 3).isZero(0.0);
  return isotropic && uncorrelated;
}

}  // namespace

EkfFilter::EkfFilter(Settings settings, std::string name)
    : settings_(std::move(settings)),
      name_(std::move(name)),
      gpsRun_(GpsFixRun::Settings{settings_.gpsPositionNoise.diagonal(),
                                  static_cast<std::size_t>(std::max(settings_.gpsRejectionsBeforeReset, 0)),
                                  settings_.gpsRunWindowUs,
                                  ratePeriodUs(settings_.gpsRateHz)}) {
  recordedGpsResets_.reserve(kRecordedGpsResets);
  if (accelerometerNoiseIsotropic(settings_.processNoise)) {
    const Eigen::Matrix<double, 15, 12> g = noiseJacobian(Eigen::Matrix3d::Identity());
    noiseRate_.noalias() = g * settings_.processNoise * g.transpose();
    const Matrix15 offDiagonal = noiseRate_ - Matrix15(noiseRate_.diagonal().asDiagonal());
    noiseForm_ = offDiagonal.isZero(0.0) ? NoiseForm::FixedDiagonal : NoiseForm::Fixed;
  }
}

Eigen::Matrix3d EkfFilter::skew(const Eigen::Vector3d& v) {
  Eigen::Matrix3d m;
  m << 0.0, -v.z(), v.y(), v.z(), 0.0, -v.x(), -v.y(), v.x(), 0.0;
  return m;
}

Eigen::Quaterniond EkfFilter::rotationIncrement(const Eigen::Vector3d& rotationVector) {
  const double theta = rotationVector.norm();
  if (theta > 1e-12) {
    const Eigen::Vector3d axis = rotationVector / theta * std::sin(theta / 2.0);
    return Eigen::Quaterniond(std::cos(theta / 2.0), axis.x(), axis.y(), axis.z());
  }
  const Eigen::Vector3d half = rotationVector / 2.0;
  return Eigen::Quaterniond(1.0, half.x(), half.y(), half.z());
}

double EkfFilter::pressureAt(double seaLevelPressure, double z) { return pressureAtAltitude(seaLevelPressure, -z); }

// d(pressure)/dz = −d(pressure)/d(altitude).
double EkfFilter::pressureSlope(double seaLevelPressure, double z) {
  return -pressureAltitudeSlope(seaLevelPressure, -z);
}

EkfFilter::Outcome EkfFilter::propagate(msg::StateEstimate& x, const msg::ImuData& imu) {
  const double dt = static_cast<double>(imu.stamp - lastImuStampUs_) * 1e-6;
  spdlog::trace("[{}] On IMU Propagation, lock acquired. Delta time between IMU measurements is {}", name_, dt);
  lastImuStampUs_ = imu.stamp;
  if (dt <= 1e-5 || dt > 1.0) {
    spdlog::debug("[{}] Ignoring IMU data with dt = {:.6f} seconds", name_, dt);
    return Outcome::Discarded;
  }

  const Eigen::Vector3d omega = imu.gyro - x.gyroBias;
  const Eigen::Vector3d accel = imu.accel - x.accelBias;
  const Eigen::Quaterniond dq = rotationIncrement(omega * dt);

  const Eigen::Quaterniond q = x.orientation;
  const Eigen::Vector3d worldAccel = q.toRotationMatrix() * accel + settings_.gravity;
  spdlog::trace("[{}] World accel: {} {} {}", name_, worldAccel.x(), worldAccel.y(), worldAccel.z());

  Eigen::Vector3d v = x.velocity + worldAccel * dt;
  Eigen::Vector3d p = x.position + (x.velocity + v) / 2.0 * dt;
  // The body centre never goes below half the body height above the ground plane.
  const double groundZ = -0.5 * settings_.bodyHeight;
  if (p.z() > groundZ) {
    p.z() = groundZ;
    if (v.z() > 0.0) {
      v.z() = 0.0;
    }
  }

  propagateCovariance(x, dt, omega, accel);

  Eigen::Quaterniond next = q * dq;
  if (next.squaredNorm() > 0.0) {
    next.coeffs() /= next.norm();
  }
  x.orientation = next;
  x.angularVelocity = omega;
  x.position = p;
  x.velocity = v;
  x.stamp = imu.stamp;
  return Outcome::Applied;
}

void EkfFilter::propagateCovariance(msg::StateEstimate& x, double dt, const Eigen::Vector3d& omega,
                                    const Eigen::Vector3d& accel) const {
  const Eigen::Matrix3d r = x.orientation.toRotationMatrix();

  // The blocks of F besides its identity diagonal: position ← velocity I·dt, velocity ←
  // attitude, velocity ← accelerometer bias, attitude ← attitude, attitude ← gyroscope bias −I·dt.
  const Eigen::Matrix3d velocityAttitude = -r * skew(accel) * dt;
  const Eigen::Matrix3d velocityAccelBias = -r * dt;
  const Eigen::Matrix3d attitudeAttitude = Eigen::Matrix3d::Identity() - skew(omega) * dt;

  Matrix15& p = x.covariance;
  // F·P in place, block row by block row; each row block reads only rows not yet replaced,
  // and the two bias rows of F are those of the identity.
  p.middleRows<3>(0) += dt * p.middleRows<3>(3);
  p.middleRows<3>(3).noalias() += velocityAttitude.lazyProduct(p.middleRows<3>(6));
  p.middleRows<3>(3).noalias() += velocityAccelBias.lazyProduct(p.middleRows<3>(12));
  const Eigen::Matrix<double, 3, 15> attitudeRows = attitudeAttitude.lazyProduct(p.middleRows<3>(6));
  p.middleRows<3>(6) = attitudeRows - dt * p.middleRows<3>(9);

  // (F·P)·Fᵀ in place, block column by block column, in the same order.
  p.middleCols<3>(0) += dt * p.middleCols<3>(3);
  p.middleCols<3>(3).noalias() += p.middleCols<3>(6).lazyProduct(velocityAttitude.transpose());
  p.middleCols<3>(3).noalias() += p.middleCols<3>(12).lazyProduct(velocityAccelBias.transpose());
  const Eigen::Matrix<double, 15, 3> attitudeCols = p.middleCols<3>(6).lazyProduct(attitudeAttitude.transpose());
  p.middleCols<3>(6) = attitudeCols - dt * p.middleCols<3>(9);

  switch (noiseForm_) {
    case NoiseForm::FixedDiagonal:
      p.diagonal() += noiseRate_.diagonal() * dt;
      break;
    case NoiseForm::Fixed:
      p += noiseRate_ * dt;
      break;
    case NoiseForm::PerOrientation: {
      const Eigen::Matrix<double, 15, 12> g = noiseJacobian(r);
      p.noalias() += g * settings_.processNoise * g.transpose() * dt;
      break;
    }
  }
}

template <int M, int W, int Offset>
EkfFilter::Outcome EkfFilter::correct(msg::StateEstimate& x, const Eigen::Matrix<double, M, 1>& innovation,
                                      const Eigen::Matrix<double, M, W>& band,
                                      const Eigen::Matrix<double, M, M>& noise, double gate, Applies applies,
                                      const char* label, int* rejectedCount) {
  using MatrixM = Eigen::Matrix<double, M, M>;
  const Matrix15& p = x.covariance;  // read only before the Joseph step rewrites it
  // With H zero outside its band: P·Hᵀ reads W columns of P, H·P W rows.
  const Eigen::Matrix<double, 15, M> pht = p.template middleCols<W>(Offset).lazyProduct(band.transpose());
  const Eigen::Matrix<double, M, 15> hp = band.lazyProduct(p.template middleRows<W>(Offset));
  const MatrixM s = band.lazyProduct(pht.template middleRows<W>(Offset)) + noise;
  MatrixM sInverse;
  if constexpr (M == 1) {
    sInverse(0, 0) = 1.0 / s(0, 0);
  } else {
    sInverse = s.partialPivLu().inverse();
  }
  Eigen::Matrix<double, 15, M> k = pht.lazyProduct(sInverse);

  const double distance = innovation.dot(sInverse * innovation);
  lastDistance_ = distance;
  // A NaN distance fails the comparison below too: such an innovation must not reach the state.
  if (!(distance <= gate)) {
    if (rejectedCount != nullptr) {
      spdlog::warn("[{}] {} update rejected: innovation too large", name_, label);
      ++*rejectedCount;
    }
    return Outcome::Rejected;
  }

  if (applies == Applies::AttitudeAndBiases &&
      settings_.partialCorrection == PartialCorrection::ZeroedGain) {
    k.template topRows<6>().setZero();
  }
  const Vector15 dx = k * innovation;
  if (spdlog::should_log(spdlog::level::trace)) {
    spdlog::trace("[{}] {} correction deltaX: {}", name_, label, rowText(dx));
  }

  if (applies == Applies::All) {
    x.position += dx.segment<3>(0);
    x.velocity += dx.segment<3>(3);
  }
  Eigen::Quaterniond q = x.orientation * rotationIncrement(dx.segment<3>(6));
  if (q.squaredNorm() > 0.0) {
    q.coeffs() /= q.norm();
  }
  x.orientation = q;
  x.gyroBias += dx.segment<3>(9);
  x.accelBias += dx.segment<3>(12);

  // Joseph form (I − K·H)·P·(I − K·H)ᵀ + K·R·Kᵀ in place, without forming I − K·H:
  // A·P = P − K·(H·P), then (A·P)·Aᵀ = A·P − ((A·P)·Hᵀ)·Kᵀ.
  Matrix15& joseph = x.covariance;
  joseph.noalias() -= k.lazyProduct(hp);
  const Eigen::Matrix<double, 15, M> apht = joseph.template middleCols<W>(Offset).lazyProduct(band.transpose());
  const Eigen::Matrix<double, 15, M> kr = k.lazyProduct(noise);
  joseph.noalias() -= apht.lazyProduct(k.transpose());
  joseph.noalias() += kr.lazyProduct(k.transpose());
  return Outcome::Applied;
}

EkfFilter::Outcome EkfFilter::updateGps(msg::StateEstimate& x, const msg::GpsData& gps) {
  spdlog::trace("[{}] On GPS Update, lock acquired.", name_);
  const Eigen::Vector3d position = x.position;
  const Eigen::Vector3d velocity = x.velocity;
  Outcome outcome;
  if (gps.hasVelocity && gps.velocity) {
    Eigen::Matrix<double, 6, 1> y;
    y << gps.position - x.position, *gps.velocity - x.velocity;
    const Eigen::Matrix<double, 6, 6> h = Eigen::Matrix<double, 6, 6>::Identity();
    Eigen::Matrix<double, 6, 6> r = Eigen::Matrix<double, 6, 6>::Zero();
    r.topLeftCorner<3, 3>() = settings_.gpsPositionNoise;
    r.bottomRightCorner<3, 3>() = settings_.gpsVelocityNoise;
    outcome = correct<6, 6, 0>(x, y, h, r, kGpsGate, Applies::All, "GPS", &rejections_.gps);
  } else {
    const Eigen::Vector3d y = gps.position - x.position;
    const Eigen::Matrix3d h = Eigen::Matrix3d::Identity();
    outcome = correct<3, 3, 0>(x, y, h, settings_.gpsPositionNoise, kGpsGate, Applies::All, "GPS", &rejections_.gps);
  }
  // A fix that is not a number is no evidence either way: it neither joins the run nor ends it.
  const bool finite = gps.position.allFinite() && (!gps.hasVelocity || !gps.velocity || gps.velocity->allFinite());
  if (finite) {
    gpsRun_.add(gps.position - position, gps.stamp, outcome == Outcome::Rejected);
    if (outcome == Outcome::Applied) {
      gpsRun_.shift(x.position - position, x.velocity - velocity, gps.stamp);
      resetRefusalSaid_ = false;
    } else if (settings_.gpsRejectionsBeforeReset > 0 && resetFromRun(x, gps)) {
      outcome = Outcome::Reset;
    }
  }
  if (outcome != Outcome::Rejected) {
    x.stamp = gps.stamp;
  }
  return outcome;
}

// The fixes' change, on the axes where they agree, is applied as one more correction whose position
// and velocity variances are first widened by the square of the change, so it is taken nearly whole; the covariance
// keeps its correlations, so attitude and biases take their share of it: a tilt that drove the
// drift is corrected with it instead of driving the next one. The position and velocity
// variances end near those of the fit, which lets the next fixes in.
bool EkfFilter::resetFromRun(msg::StateEstimate& x, const msg::GpsData& gps) {
  const Eigen::Vector3d velocityPrior =
      x.covariance.diagonal().segment<3>(3).cwiseMax(settings_.resetVelocityVariance);
  const std::optional<GpsFixRun::Fit> fit = gpsRun_.fitAgreedRun(velocityPrior);
  if (!fit) {
    return false;
  }
  const int refusedFixes = static_cast<int>(gpsRun_.runLength());
  // A filter gone wrong is not mended by moving what is finite of it: a re-initialisation would
  // report a change that is not a number, or leave the rest as wrong as it was.
  const bool finite = x.position.allFinite() && x.velocity.allFinite() && x.orientation.coeffs().allFinite() &&
                      x.gyroBias.allFinite() && x.accelBias.allFinite() && x.covariance.allFinite();
  if (!finite) {
    refuseReset(refusedFixes, "the estimate is not finite");
    return false;
  }
  Eigen::Matrix<double, 6, 1> change = fit->change;
  Eigen::Matrix<double, 6, 6> noise = fit->covariance;
  if (gps.hasVelocity && gps.velocity) {
    change.tail<3>() = *gps.velocity - x.velocity;
    noise.topRightCorner<3, 3>().setZero();
    noise.bottomLeftCorner<3, 3>().setZero();
    noise.bottomRightCorner<3, 3>() = settings_.gpsVelocityNoise;
  }
  // An axis on which the fixes do not agree (a burst's wild vertical beside good horizontal fixes)
  // is not re-initialised: its rows ask for no change, with a variance too large to move anything.
  constexpr double kNotMeasured = 1e12;
  for (int k = 0; k < 3; ++k) {
    if (fit->agreeing[static_cast<std::size_t>(k)]) continue;
    for (const int row : {k, 3 + k}) {
      change[row] = 0.0;
      noise.row(row).setZero();
      noise.col(row).setZero();
      noise(row, row) = kNotMeasured;
    }
  }
  const Eigen::Vector3d position = x.position;
  const Eigen::Vector3d velocity = x.velocity;
  const double refusedDistance = lastDistance_;
  const Matrix15 covariance = x.covariance;
  x.covariance.diagonal().head<6>() += change.cwiseAbs2();
  const Outcome outcome =
      correct<6, 6, 0>(x, change, Eigen::Matrix<double, 6, 6>::Identity(), noise,
                       std::numeric_limits<double>::infinity(), Applies::All, "GPS re-initialisation", nullptr);
  lastDistance_ = refusedDistance;
  // A correction that is not a number was not made: nothing to count, nothing to widen.
  if (outcome != Outcome::Applied) {
    x.covariance = covariance;
    refuseReset(refusedFixes, "the correction is not finite");
    return false;
  }
  resetRefusalSaid_ = false;
  gpsRun_.shift(x.position - position, x.velocity - velocity, gps.stamp);
  gpsRun_.endRun();

  const double moved = (x.position - position).norm();
  const double turned = (x.velocity - velocity).norm();
  spdlog::warn("[{}] GPS position and velocity re-initialised from {} rejected fixes in a row that agree: moved "
               "{:.2f} m and {:.2f} m/s",
               name_, refusedFixes, moved, turned);
  ++gpsResets_;
  if (recordedGpsResets_.size() < kRecordedGpsResets) {
    recordedGpsResets_.push_back(GpsReset{gps.stamp, refusedFixes, moved, turned});
  }
  return true;
}

void EkfFilter::refuseReset(int refusedFixes, const char* why) {
  if (resetRefusalSaid_) {
    return;
  }
  resetRefusalSaid_ = true;
  spdlog::warn("[{}] GPS position and velocity not re-initialised from {} rejected fixes in a row that agree: {} "
               "(said once until a fix is taken)",
               name_, refusedFixes, why);
}

EkfFilter::Outcome EkfFilter::updateBarometer(msg::StateEstimate& x, const msg::BarometerData& baro) {
  spdlog::trace("[{}] updating with Barometer measurement", name_);
  const double z = x.position.z();
  Eigen::Matrix<double, 1, 1> y;
  y(0) = baro.pressure - pressureAt(settings_.seaLevelPressure, z);
  Eigen::Matrix<double, 1, 1> h;  // d(pressure)/dz, column 2
  h(0, 0) = pressureSlope(settings_.seaLevelPressure, z);
  Eigen::Matrix<double, 1, 1> r;
  r(0, 0) = settings_.barometerNoise;
  const Outcome outcome = correct<1, 1, 2>(x, y, h, r, kBarometerGate, Applies::AttitudeAndBiases, "Barometer",
                                     &rejections_.barometer);
  if (outcome == Outcome::Applied) {
    x.stamp = baro.stamp;
  }
  return outcome;
}

EkfFilter::Outcome EkfFilter::updateMagnetometer(msg::StateEstimate& x, const msg::MagnetometerData& mag) {
  spdlog::trace("[{}] updating with Magnetometer measurement", name_);
  const Eigen::Vector3d predicted = x.orientation.toRotationMatrix().transpose() * settings_.earthField;
  const Eigen::Vector3d y = mag.field - predicted;
  const Eigen::Matrix3d h = skew(predicted);  // columns 6-8, the attitude error
  const Outcome outcome =
      correct<3, 3, 6>(x, y, h, settings_.magnetometerNoise, kMagnetometerGate, Applies::AttitudeAndBiases, "Magnetometer",
                 &rejections_.magnetometer);
  if (outcome == Outcome::Applied) {
    x.stamp = mag.stamp;
  }
  return outcome;
}

}  // namespace aerovant::sim
