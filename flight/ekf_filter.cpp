#include "flight/ekf_filter.hpp"

#include <cmath>
#include <sstream>
#include <utility>

#include <Eigen/LU>
#include <spdlog/spdlog.h>

#include "flight/standard_atmosphere.hpp"

namespace aerovant::sim {

namespace {

std::string rowText(const Eigen::Matrix<double, 15, 1>& v) {
  std::ostringstream out;
  out << v.transpose();
  return out.str();
}

}  // namespace

EkfFilter::EkfFilter(Settings settings, std::string name) : settings_(std::move(settings)), name_(std::move(name)) {}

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
  const Eigen::Matrix3d identity = Eigen::Matrix3d::Identity();

  Matrix15 f = Matrix15::Identity();
  f.block<3, 3>(0, 3) = identity * dt;
  f.block<3, 3>(3, 6) = -r * skew(accel) * dt;
  f.block<3, 3>(3, 12) = -r * dt;
  f.block<3, 3>(6, 6) = identity - skew(omega) * dt;
  f.block<3, 3>(6, 9) = -identity * dt;

  Eigen::Matrix<double, 15, 12> g = Eigen::Matrix<double, 15, 12>::Zero();
  g.block<3, 3>(3, 3) = -r;
  g.block<3, 3>(6, 0) = -identity;
  g.block<3, 3>(9, 6) = identity;
  g.block<3, 3>(12, 9) = identity;

  const Matrix15 qd = g * settings_.processNoise * g.transpose() * dt;
  x.covariance = f * x.covariance * f.transpose() + qd;
}

template <int M>
EkfFilter::Outcome EkfFilter::correct(msg::StateEstimate& x, const Eigen::Matrix<double, M, 1>& innovation,
                                      const Eigen::Matrix<double, M, 15>& h,
                                      const Eigen::Matrix<double, M, M>& noise, double gate, Applies applies,
                                      const char* label, int& rejectedCount) {
  using MatrixM = Eigen::Matrix<double, M, M>;
  const Matrix15 p = x.covariance;
  const MatrixM s = h * p * h.transpose() + noise;
  MatrixM sInverse;
  if constexpr (M == 1) {
    sInverse(0, 0) = 1.0 / s(0, 0);
  } else {
    sInverse = s.partialPivLu().inverse();
  }
  Eigen::Matrix<double, 15, M> k = p * h.transpose() * sInverse;

  const double distance = innovation.dot(sInverse * innovation);
  lastDistance_ = distance;
  // A NaN distance fails the comparison below too: such an innovation must not reach the state.
  if (!(distance <= gate)) {
    spdlog::warn("[{}] {} update rejected: innovation too large", name_, label);
    ++rejectedCount;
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

  const Matrix15 ikh = Matrix15::Identity() - k * h;
  x.covariance = ikh * p * ikh.transpose() + k * noise * k.transpose();
  return Outcome::Applied;
}

EkfFilter::Outcome EkfFilter::updateGps(msg::StateEstimate& x, const msg::GpsData& gps) {
  spdlog::trace("[{}] On GPS Update, lock acquired.", name_);
  Outcome outcome;
  if (gps.hasVelocity && gps.velocity) {
    Eigen::Matrix<double, 6, 1> y;
    y << gps.position - x.position, *gps.velocity - x.velocity;
    Eigen::Matrix<double, 6, 15> h = Eigen::Matrix<double, 6, 15>::Zero();
    h.leftCols<6>().setIdentity();
    Eigen::Matrix<double, 6, 6> r = Eigen::Matrix<double, 6, 6>::Zero();
    r.topLeftCorner<3, 3>() = settings_.gpsPositionNoise;
    r.bottomRightCorner<3, 3>() = settings_.gpsVelocityNoise;
    outcome = correct<6>(x, y, h, r, kGpsGate, Applies::All, "GPS", rejections_.gps);
  } else {
    const Eigen::Vector3d y = gps.position - x.position;
    Eigen::Matrix<double, 3, 15> h = Eigen::Matrix<double, 3, 15>::Zero();
    h.leftCols<3>().setIdentity();
    outcome = correct<3>(x, y, h, settings_.gpsPositionNoise, kGpsGate, Applies::All, "GPS", rejections_.gps);
  }
  if (outcome == Outcome::Applied) {
    x.stamp = gps.stamp;
  }
  return outcome;
}

EkfFilter::Outcome EkfFilter::updateBarometer(msg::StateEstimate& x, const msg::BarometerData& baro) {
  spdlog::trace("[{}] updating with Barometer measurement", name_);
  const double z = x.position.z();
  Eigen::Matrix<double, 1, 1> y;
  y(0) = baro.pressure - pressureAt(settings_.seaLevelPressure, z);
  Eigen::Matrix<double, 1, 15> h = Eigen::Matrix<double, 1, 15>::Zero();
  h(0, 2) = pressureSlope(settings_.seaLevelPressure, z);
  Eigen::Matrix<double, 1, 1> r;
  r(0, 0) = settings_.barometerNoise;
  const Outcome outcome = correct<1>(x, y, h, r, kBarometerGate, Applies::AttitudeAndBiases, "Barometer",
                                     rejections_.barometer);
  if (outcome == Outcome::Applied) {
    x.stamp = baro.stamp;
  }
  return outcome;
}

EkfFilter::Outcome EkfFilter::updateMagnetometer(msg::StateEstimate& x, const msg::MagnetometerData& mag) {
  spdlog::trace("[{}] updating with Magnetometer measurement", name_);
  const Eigen::Vector3d predicted = x.orientation.toRotationMatrix().transpose() * settings_.earthField;
  const Eigen::Vector3d y = mag.field - predicted;
  Eigen::Matrix<double, 3, 15> h = Eigen::Matrix<double, 3, 15>::Zero();
  h.block<3, 3>(0, 6) = skew(predicted);
  const Outcome outcome =
      correct<3>(x, y, h, settings_.magnetometerNoise, kMagnetometerGate, Applies::AttitudeAndBiases, "Magnetometer",
                 rejections_.magnetometer);
  if (outcome == Outcome::Applied) {
    x.stamp = mag.stamp;
  }
  return outcome;
}

}  // namespace aerovant::sim
