/*
 * Each case builds one correlated flight estimate and computes the expected result with full-size
 * products and an explicit inverse. It then runs the filter on a copy and compares every
 * covariance entry within 1e-13 of the largest expected entry. Propagation is tried under four
 * process-noise matrices. Updates cover GPS with and without velocity, plus the barometer and
 * magnetometer under both partial-correction modes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <Eigen/LU>

#include "flight/ekf_filter.hpp"
#include "msg/state_estimate.hpp"

// The filter takes its products block by block, using where F and H are zero or the identity.
// These cases hold the results against the plain dense formulas, F·P·Fᵀ + G·Q·Gᵀ·dt and the
// Joseph form with the full m × 15 Jacobian, on a covariance where every pair of states is
// correlated, so a misplaced or transposed block shows far above rounding.
namespace aerovant::sim {
namespace {

using Matrix15 = EkfFilter::Matrix15;
using Matrix12 = EkfFilter::Matrix12;
using Vector15 = EkfFilter::Vector15;

constexpr double kRoundingTolerance = 1e-13;  // relative to the largest covariance entry

// Noise order, as G below reads it: gyroscope noise, accelerometer noise, gyroscope-bias walk,
// accelerometer-bias walk. Its accelerometer variances are equal, so R·Q·Rᵀ equals Q, and this
// case alone cannot show whether the filter rotates that block.
Matrix12 isotropicNoise() {
  Eigen::Matrix<double, 12, 1> q;
  q << Eigen::Vector3d::Constant(1e-6), Eigen::Vector3d::Constant(1e-4), Eigen::Vector3d::Constant(1e-10),
      Eigen::Vector3d::Constant(2.5e-7);
  return q.asDiagonal();
}

EkfFilter::Settings settingsWith(const Matrix12& processNoise,
                                 EkfFilter::PartialCorrection mode = EkfFilter::PartialCorrection::ZeroedGain) {
  EkfFilter::Settings s;
  s.gpsPositionNoise = Eigen::Vector3d(0.25, 0.25, 0.64).asDiagonal();
  s.gpsVelocityNoise = Eigen::Vector3d(0.01, 0.01, 0.04).asDiagonal();
  s.processNoise = processNoise;
  s.magnetometerNoise = Eigen::Vector3d(0.0025, 0.0064, 0.0144).asDiagonal();
  s.barometerNoise = 4.0;
  s.earthField = Eigen::Vector3d(21.0, 0.0, 45.0);
  s.partialCorrection = mode;
  return s;
}

// Tilted and yawed, with a covariance that correlates every pair of states.
msg::StateEstimate flightEstimate() {
  msg::StateEstimate x;
  x.position = Eigen::Vector3d(12.0, -4.0, -8.0);
  x.velocity = Eigen::Vector3d(1.5, 0.4, -0.2);
  x.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.7, Eigen::Vector3d(0.3, -0.2, 1.0).normalized()));
  x.gyroBias = Eigen::Vector3d(0.001, -0.002, 0.0005);
  x.accelBias = Eigen::Vector3d(0.02, 0.01, -0.03);
  // a is unit lower triangular and so invertible, which makes a·aᵀ positive definite; scaling by
  // sd on both sides keeps that. The sines fill the entries below the diagonal with varied values.
  Matrix15 a = Matrix15::Identity();
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < i; ++j) {
      a(i, j) = 0.3 * std::sin(1.0 + i * 7 + j * 3);
    }
  }
  Vector15 sd;
  sd << 0.5, 0.5, 0.7, 0.2, 0.2, 0.3, 0.05, 0.05, 0.08, 0.002, 0.002, 0.002, 0.05, 0.05, 0.05;
  x.covariance = sd.asDiagonal() * a * a.transpose() * sd.asDiagonal();
  return x;
}

// Skew-symmetric matrix of v, so cross(v)·w = v × w.
Eigen::Matrix3d cross(const Eigen::Vector3d& v) {
  Eigen::Matrix3d m;
  m << 0.0, -v.z(), v.y(), v.z(), 0.0, -v.x(), -v.y(), v.x(), 0.0;
  return m;
}

double largestEntry(const Matrix15& p) { return p.cwiseAbs().maxCoeff(); }

TEST(EkfDenseReference, PropagationMatchesTheDenseProduct) {
  Matrix12 correlatedGyro = isotropicNoise();
  correlatedGyro(0, 6) = correlatedGyro(6, 0) = 3e-9;  // leaves the noise term orientation-free
  Matrix12 anisotropicAccel = isotropicNoise();
  // Unequal accelerometer variances make R·Q·Rᵀ differ from Q, so a missing rotation would show.
  anisotropicAccel(3, 3) = 4e-4;
  anisotropicAccel(5, 5) = 2e-5;
  Matrix12 accelCorrelatedWithWalk = isotropicNoise();
  // This couples a noise that reaches velocity through −R with one that reaches the accelerometer
  // bias through I. The cross blocks of G·Q·Gᵀ therefore carry a single R.
  accelCorrelatedWithWalk(4, 10) = accelCorrelatedWithWalk(10, 4) = 5e-6;
  struct Case {
    std::string name;
    Matrix12 processNoise;
  };
  const std::vector<Case> cases = {{"isotropic diagonal", isotropicNoise()},
                                   {"gyroscope noise correlated with its walk", correlatedGyro},
                                   {"anisotropic accelerometer noise", anisotropicAccel},
                                   {"accelerometer noise correlated with its walk", accelCorrelatedWithWalk}};

  const double dt = 0.0033;
  const Eigen::Vector3d omega(0.3, -0.5, 1.1);
  const Eigen::Vector3d accel(0.8, -0.6, -9.7);
  for (const Case& c : cases) {
    const EkfFilter filter(settingsWith(c.processNoise), "EKF");
    msg::StateEstimate x = flightEstimate();
    const Matrix15 p = x.covariance;
    const Eigen::Matrix3d r = x.orientation.toRotationMatrix();
    const Eigen::Matrix3d i3 = Eigen::Matrix3d::Identity();

    // State order: position 0–2, velocity 3–5, attitude error 6–8, gyroscope bias 9–11,
    // accelerometer bias 12–14.
    Matrix15 f = Matrix15::Identity();
    f.block<3, 3>(0, 3) = i3 * dt;
    f.block<3, 3>(3, 6) = -r * cross(accel) * dt;
    f.block<3, 3>(3, 12) = -r * dt;
    f.block<3, 3>(6, 6) = i3 - cross(omega) * dt;
    f.block<3, 3>(6, 9) = -i3 * dt;
    Eigen::Matrix<double, 15, 12> g = Eigen::Matrix<double, 15, 12>::Zero();
    g.block<3, 3>(3, 3) = -r;
    g.block<3, 3>(6, 0) = -i3;
    g.block<3, 3>(9, 6) = i3;
    g.block<3, 3>(12, 9) = i3;
    const Matrix15 expected = f * p * f.transpose() + g * c.processNoise * g.transpose() * dt;

    filter.propagateCovariance(x, dt, omega, accel);
    EXPECT_LT((x.covariance - expected).cwiseAbs().maxCoeff(), kRoundingTolerance * largestEntry(expected))
        << c.name;
    // Only rounding apart from a symmetric result.
    EXPECT_LT((x.covariance - x.covariance.transpose()).cwiseAbs().maxCoeff(),
              kRoundingTolerance * largestEntry(expected))
        << c.name;
  }
}

// One correction of each kind, computed densely: y, H (m × 15) and R as the measurement
// models give them, the gain with its position and velocity rows removed for the corrections
// that may not move them, and the Joseph covariance.
struct DenseUpdate {
  Eigen::MatrixXd h;
  Eigen::MatrixXd noise;
  Eigen::VectorXd innovation;
  // False for corrections that must leave position and velocity alone; under ZeroedGain their gain
  // rows are cleared.
  bool positionAndVelocity = true;
};

struct UpdateCase {
  std::string name;
  EkfFilter::PartialCorrection mode;
  // dense builds the reference model from the estimate before the update; apply feeds the matching
  // reading to the filter.
  std::function<DenseUpdate(const msg::StateEstimate&, const EkfFilter::Settings&)> dense;
  std::function<EkfFilter::Outcome(EkfFilter&, msg::StateEstimate&)> apply;
};

const Eigen::Vector3d kGpsPositionOffset(0.3, -0.2, 0.4);
const Eigen::Vector3d kGpsVelocityOffset(0.05, 0.02, -0.04);

// H takes position, and velocity when asked, straight from the state. The noise is block-diagonal
// with no position–velocity cross term.
DenseUpdate gpsDense(const msg::StateEstimate& x, const EkfFilter::Settings& s, bool withVelocity) {
  const int m = withVelocity ? 6 : 3;
  DenseUpdate d;
  d.h = Eigen::MatrixXd::Zero(m, 15);
  d.h.leftCols(m).setIdentity();
  d.noise = Eigen::MatrixXd::Zero(m, m);
  d.noise.topLeftCorner(3, 3) = s.gpsPositionNoise;
  d.innovation.resize(m);
  // Formed as the fix minus the estimate, not the bare offset, so it carries the same rounding as
  // the position gpsFix sends.
  d.innovation.head(3) = (x.position + kGpsPositionOffset) - x.position;
  if (withVelocity) {
    d.noise.bottomRightCorner(3, 3) = s.gpsVelocityNoise;
    d.innovation.tail(3) = (x.velocity + kGpsVelocityOffset) - x.velocity;
  }
  return d;
}

msg::GpsData gpsFix(const msg::StateEstimate& x, bool withVelocity) {
  msg::GpsData g;
  g.position = x.position + kGpsPositionOffset;
  g.stamp = 77;
  if (withVelocity) {
    g.hasVelocity = true;
    g.velocity = std::make_unique<Eigen::Vector3d>(x.velocity + kGpsVelocityOffset);
  }
  return g;
}

constexpr double kPressureOffset = 1.5;  // Pa above the prediction

DenseUpdate barometerDense(const msg::StateEstimate& x, const EkfFilter::Settings& s) {
  DenseUpdate d;
  d.h = Eigen::MatrixXd::Zero(1, 15);
  // Only the down-position column is nonzero: the pressure slope at the estimate's z.
  const double predicted = EkfFilter::pressureAt(s.seaLevelPressure, x.position.z());
  d.h(0, 2) = EkfFilter::pressureSlope(s.seaLevelPressure, x.position.z());
  d.noise = Eigen::MatrixXd::Constant(1, 1, s.barometerNoise);
  // (predicted + 1.5) − predicted, matching the barometer reading built in the test, rather than
  // exactly 1.5.
  d.innovation = Eigen::VectorXd::Constant(1, (predicted + kPressureOffset) - predicted);
  d.positionAndVelocity = false;
  return d;
}

const Eigen::Quaterniond kMagnetometerOffset(Eigen::AngleAxisd(0.02, Eigen::Vector3d(0.2, 0.1, 1.0).normalized()));

Eigen::Vector3d fieldAt(const Eigen::Quaterniond& q, const EkfFilter::Settings& s) {
  return q.toRotationMatrix().transpose() * s.earthField;
}

DenseUpdate magnetometerDense(const msg::StateEstimate& x, const EkfFilter::Settings& s) {
  const Eigen::Vector3d predicted = fieldAt(x.orientation, s);
  DenseUpdate d;
  d.h = Eigen::MatrixXd::Zero(3, 15);
  // The attitude columns hold the skew matrix of the predicted body-frame field; every other
  // column stays zero.
  d.h.block(0, 6, 3, 3) = cross(predicted);
  d.noise = s.magnetometerNoise;
  // The reading is the field at the estimate turned a further 0.02 rad.
  d.innovation = fieldAt(x.orientation * kMagnetometerOffset, s) - predicted;
  d.positionAndVelocity = false;
  return d;
}

TEST(EkfDenseReference, UpdatesMatchTheDenseJosephForm) {
  using Mode = EkfFilter::PartialCorrection;
  auto gps = [](bool withVelocity) {
    return [withVelocity](EkfFilter& f, msg::StateEstimate& x) { return f.updateGps(x, gpsFix(x, withVelocity)); };
  };
  auto barometer = [](EkfFilter& f, msg::StateEstimate& x) {
    msg::BarometerData b;
    b.pressure = EkfFilter::pressureAt(f.settings().seaLevelPressure, x.position.z()) + kPressureOffset;
    b.stamp = 77;
    return f.updateBarometer(x, b);
  };
  auto magnetometer = [](EkfFilter& f, msg::StateEstimate& x) {
    msg::MagnetometerData m;
    m.field = fieldAt(x.orientation * kMagnetometerOffset, f.settings());
    m.stamp = 77;
    return f.updateMagnetometer(x, m);
  };
  auto gpsDenseWith = [](bool withVelocity) {
    return [withVelocity](const msg::StateEstimate& x, const EkfFilter::Settings& s) {
      return gpsDense(x, s, withVelocity);
    };
  };
  const std::vector<UpdateCase> cases = {
      {"GPS position", Mode::ZeroedGain, gpsDenseWith(false), gps(false)},
      {"GPS position and velocity", Mode::ZeroedGain, gpsDenseWith(true), gps(true)},
      {"barometer, zeroed gain", Mode::ZeroedGain, barometerDense, barometer},
      {"barometer, full-gain covariance", Mode::FullGainCovariance, barometerDense, barometer},
      {"magnetometer, zeroed gain", Mode::ZeroedGain, magnetometerDense, magnetometer},
      {"magnetometer, full-gain covariance", Mode::FullGainCovariance, magnetometerDense, magnetometer},
  };

  for (const UpdateCase& c : cases) {
    EkfFilter filter(settingsWith(isotropicNoise(), c.mode), "EKF");
    msg::StateEstimate x = flightEstimate();
    const msg::StateEstimate before = x;
    const DenseUpdate d = c.dense(before, filter.settings());

    const Eigen::MatrixXd p = before.covariance;
    const Eigen::MatrixXd s = d.h * p * d.h.transpose() + d.noise;
    const Eigen::MatrixXd sInverse = s.inverse();
    Eigen::MatrixXd k = p * d.h.transpose() * sInverse;
    // The distance uses the full S before any gain rows are cleared; it must match the filter's
    // reported lastInnovationDistance.
    const double distance = d.innovation.dot(sInverse * d.innovation);
    // ZeroedGain clears the position and velocity rows of K before both the state step and the
    // covariance. FullGainCovariance keeps them, so those variances shrink too, while position is
    // still held fixed below.
    if (!d.positionAndVelocity && c.mode == Mode::ZeroedGain) {
      k.topRows(6).setZero();
    }
    const Eigen::VectorXd dx = k * d.innovation;
    // The Joseph form holds for any gain, including one with rows cleared, where P − K·H·P would
    // not.
    const Eigen::MatrixXd ikh = Eigen::MatrixXd::Identity(15, 15) - k * d.h;
    const Matrix15 expected = ikh * p * ikh.transpose() + k * d.noise * k.transpose();

    // On a rejection ASSERT ends the whole test, since the checks below assume the update went in.
    ASSERT_EQ(c.apply(filter, x), EkfFilter::Outcome::Applied) << c.name;
    EXPECT_NEAR(filter.lastInnovationDistance(), distance, 1e-12 * distance) << c.name;
    EXPECT_LT((x.covariance - expected).cwiseAbs().maxCoeff(), kRoundingTolerance * largestEntry(expected))
        << c.name;
    const Eigen::Vector3d expectedPosition =
        before.position + (d.positionAndVelocity ? Eigen::Vector3d(dx.segment<3>(0)) : Eigen::Vector3d::Zero());
    EXPECT_LT((x.position - expectedPosition).norm(), 1e-12) << c.name;
    // Bias corrections are additive, so each change must equal the matching rows of dx.
    EXPECT_LT((x.gyroBias - before.gyroBias - dx.segment<3>(9)).norm(), 1e-13) << c.name;
    EXPECT_LT((x.accelBias - before.accelBias - dx.segment<3>(12)).norm(), 1e-13) << c.name;
    // Every apply sends stamp 77, which the estimate must take from the measurement.
    EXPECT_EQ(x.stamp, 77) << c.name;
  }
}

}  // namespace
}  // namespace aerovant::sim
