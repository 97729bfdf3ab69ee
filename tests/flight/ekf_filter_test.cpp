#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Geometry>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/log_capture.hpp"
#include "core/units.hpp"
#include "flight/ekf_filter.hpp"
#include "msg/state_estimate.hpp"

namespace aerovant::sim {
namespace {

using Outcome = EkfFilter::Outcome;

EkfFilter::Settings defaultSettings() {
  EkfFilter::Settings s;
  s.gpsPositionNoise = Eigen::Vector3d(0.25, 0.25, 0.25).asDiagonal();
  s.gpsVelocityNoise = Eigen::Matrix3d::Identity();
  Eigen::Matrix<double, 12, 1> q;
  q << Eigen::Vector3d::Constant(1e-6), Eigen::Vector3d::Constant(1e-4), Eigen::Vector3d::Constant(1e-10),
      Eigen::Vector3d::Constant(2.5e-7);
  s.processNoise = q.asDiagonal();
  s.magnetometerNoise = Eigen::Vector3d(0.0025, 0.0064, 0.0144).asDiagonal();
  s.barometerNoise = 4.0;
  s.earthField = Eigen::Vector3d(21.0, 0.0, 45.0);
  s.bodyHeight = 0.1;
  return s;
}

msg::StateEstimate initialEstimate(const Eigen::Vector3d& position = Eigen::Vector3d(0.0, 0.0, -10.0)) {
  msg::StateEstimate x;
  x.position = position;
  Eigen::Matrix<double, 15, 1> sd;
  sd << 20, 20, 20, 3, 3, 3, Eigen::Vector3d::Constant(M_PI / 6.0), Eigen::Vector3d::Constant(M_PI / 360.0),
      0.1, 0.1, 0.1;
  x.covariance = sd.cwiseProduct(sd).asDiagonal();
  return x;
}

msg::ImuData imuSample(std::int64_t stampUs, const Eigen::Vector3d& accel = Eigen::Vector3d(0.0, 0.0, -9.81),
                       const Eigen::Vector3d& gyro = Eigen::Vector3d::Zero()) {
  msg::ImuData d;
  d.accel = accel;
  d.gyro = gyro;
  d.stamp = stampUs;
  d.valid = true;
  return d;
}

msg::GpsData gpsFix(const Eigen::Vector3d& position, std::int64_t stampUs) {
  msg::GpsData g;
  g.position = position;
  g.stamp = stampUs;
  return g;
}

// a applied, r rejected, R reset.
char outcomeLetter(Outcome outcome) {
  return outcome == Outcome::Applied ? 'a' : outcome == Outcome::Rejected ? 'r' : outcome == Outcome::Reset ? 'R' : '?';
}

bool symmetricPositiveDefinite(const EkfFilter::Matrix15& p) {
  if ((p - p.transpose()).cwiseAbs().maxCoeff() > 1e-9 * std::max(1.0, p.cwiseAbs().maxCoeff())) {
    return false;
  }
  Eigen::LLT<EkfFilter::Matrix15> llt(0.5 * (p + p.transpose()));
  return llt.info() == Eigen::Success;
}

// ------------------------------------------------------------------ propagation

TEST(EkfPropagation, TimeStepWindow) {
  struct Case {
    std::int64_t gapUs;
    Outcome outcome;
  };
  const std::vector<Case> cases = {{0, Outcome::Discarded},      {-5, Outcome::Discarded},
                                   {10, Outcome::Discarded},     {11, Outcome::Applied},
                                   {1000000, Outcome::Applied},  {1000001, Outcome::Discarded},
                                   {3335, Outcome::Applied}};
  for (const auto& c : cases) {
    EkfFilter filter(defaultSettings(), "EKF");
    msg::StateEstimate x = initialEstimate();
    // The very first record always only sets the time base.
    EXPECT_EQ(filter.propagate(x, imuSample(5000000)), Outcome::Discarded);
    const msg::StateEstimate before = x;
    EXPECT_EQ(filter.propagate(x, imuSample(5000000 + c.gapUs)), c.outcome) << c.gapUs;
    EXPECT_EQ(filter.lastImuStampUs(), 5000000 + c.gapUs);
    if (c.outcome == Outcome::Discarded) {
      EXPECT_EQ(x.covariance, before.covariance);
      EXPECT_EQ(x.stamp, before.stamp);
    } else {
      EXPECT_EQ(x.stamp, 5000000 + c.gapUs);
    }
  }
}

TEST(EkfPropagation, StationaryLevelVehicleKeepsItsEstimate) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate(Eigen::Vector3d(1.0, 2.0, -3.0));
  const msg::StateEstimate start = x;
  for (std::int64_t k = 0; k <= 3000; ++k) {
    filter.propagate(x, imuSample(k * 3335));
  }
  EXPECT_LT((x.position - start.position).norm(), 1e-9);
  EXPECT_LT(x.velocity.norm(), 1e-9);
  EXPECT_LT(x.orientation.angularDistance(start.orientation), 1e-12);
  // Uncertainty still grows with time.
  EXPECT_GT(x.covariance(0, 0), start.covariance(0, 0));
  EXPECT_GT(x.covariance(3, 3), start.covariance(3, 3));
  EXPECT_TRUE(symmetricPositiveDefinite(x.covariance));
}

TEST(EkfPropagation, ConstantAccelerationIsIntegrated) {
  struct Case {
    const char* name;
    Eigen::Quaterniond orientation;
    Eigen::Vector3d bodySpecificForce;
    Eigen::Vector3d worldAcceleration;
  };
  const Eigen::Quaterniond yaw90(Eigen::AngleAxisd(M_PI / 2.0, Eigen::Vector3d::UnitZ()));
  const std::vector<Case> cases = {
      {"level, forward", Eigen::Quaterniond::Identity(), {1.5, 0.0, -9.81}, {1.5, 0.0, 0.0}},
      {"yawed 90, forward is east", yaw90, {1.5, 0.0, -9.81}, {0.0, 1.5, 0.0}},
      {"climbing", Eigen::Quaterniond::Identity(), {0.0, 0.0, -10.81}, {0.0, 0.0, -1.0}},
  };
  for (const auto& c : cases) {
    EkfFilter filter(defaultSettings(), "EKF");
    msg::StateEstimate x = initialEstimate(Eigen::Vector3d(0.0, 0.0, -50.0));
    x.orientation = c.orientation;
    const std::int64_t stepUs = 2000;
    const int steps = 2500;  // 5 s
    filter.propagate(x, imuSample(0, c.bodySpecificForce));
    for (int k = 1; k <= steps; ++k) {
      filter.propagate(x, imuSample(k * stepUs, c.bodySpecificForce));
    }
    const double t = steps * stepUs * 1e-6;
    const Eigen::Vector3d expectedVelocity = c.worldAcceleration * t;
    const Eigen::Vector3d expectedPosition = Eigen::Vector3d(0.0, 0.0, -50.0) + 0.5 * c.worldAcceleration * t * t;
    EXPECT_LT((x.velocity - expectedVelocity).norm(), 1e-9) << c.name;
    EXPECT_LT((x.position - expectedPosition).norm(), 1e-8) << c.name;
  }
}

TEST(EkfPropagation, ConstantRateRotatesAndBiasIsRemoved) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  x.gyroBias = Eigen::Vector3d(0.0, 0.0, 0.01);
  const Eigen::Vector3d gyro(0.0, 0.0, 0.51);  // 0.5 rad/s after the bias
  filter.propagate(x, imuSample(0, Eigen::Vector3d(0, 0, -9.81), gyro));
  for (int k = 1; k <= 1000; ++k) {
    filter.propagate(x, imuSample(k * 2000, Eigen::Vector3d(0, 0, -9.81), gyro));
  }
  const Eigen::Quaterniond expected(Eigen::AngleAxisd(1.0, Eigen::Vector3d::UnitZ()));
  EXPECT_LT(x.orientation.angularDistance(expected), 1e-9);
  EXPECT_LT((x.angularVelocity - Eigen::Vector3d(0.0, 0.0, 0.5)).norm(), 1e-12);
  EXPECT_NEAR(x.orientation.norm(), 1.0, 1e-12);
}

TEST(EkfPropagation, GroundLimitStopsDescentOnly) {
  struct Case {
    double startZ;
    double startVz;
    Eigen::Vector3d force;
    double expectedZ;
    bool vzZeroed;
  };
  const std::vector<Case> cases = {
      {-0.05, 0.0, {0.0, 0.0, 0.0}, -0.05, true},  // free fall onto the ground
      {-0.051, 1.0, {0.0, 0.0, -9.81}, -0.05, true},
      {-0.05, -1.0, {0.0, 0.0, -9.81}, -0.05 - 0.002, false},  // leaving the ground
  };
  for (const auto& c : cases) {
    EkfFilter filter(defaultSettings(), "EKF");
    msg::StateEstimate x = initialEstimate(Eigen::Vector3d(0.0, 0.0, c.startZ));
    x.velocity.z() = c.startVz;
    filter.propagate(x, imuSample(0, c.force));
    filter.propagate(x, imuSample(2000, c.force));
    EXPECT_NEAR(x.position.z(), c.expectedZ, 1e-12);
    if (c.vzZeroed) {
      EXPECT_EQ(x.velocity.z(), 0.0);
    } else {
      EXPECT_NEAR(x.velocity.z(), c.startVz, 1e-12);
    }
  }
}

TEST(EkfPropagation, CovarianceFollowsTransitionAndNoise) {
  // One step from a zero covariance leaves exactly Q·dt on the noise-driven states.
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  x.covariance.setZero();
  filter.propagate(x, imuSample(0));
  filter.propagate(x, imuSample(10000));
  const auto& q = defaultSettings().processNoise;
  const double dt = 0.01;
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(x.covariance(i, i), 0.0);
    EXPECT_DOUBLE_EQ(x.covariance(3 + i, 3 + i), q(3 + i, 3 + i) * dt);
    EXPECT_DOUBLE_EQ(x.covariance(6 + i, 6 + i), q(i, i) * dt);
    EXPECT_DOUBLE_EQ(x.covariance(9 + i, 9 + i), q(6 + i, 6 + i) * dt);
    EXPECT_DOUBLE_EQ(x.covariance(12 + i, 12 + i), q(9 + i, 9 + i) * dt);
  }
  // An attitude uncertainty leaks into velocity through the specific force.
  msg::StateEstimate y = initialEstimate();
  y.covariance.setZero();
  y.covariance(6, 6) = 0.01;  // roll
  EkfFilter second(defaultSettings(), "EKF");
  second.propagate(y, imuSample(0));
  second.propagate(y, imuSample(10000));
  // −R·[a]×·dt with a = (0, 0, −9.81): a roll error tilts the force into east (world y).
  EXPECT_NEAR(y.covariance(4, 4), std::pow(9.81 * dt, 2) * 0.01 + q(4, 4) * dt, 1e-15);
}

// ------------------------------------------------------------------ GPS

TEST(EkfGps, FixOnTheEstimateShrinksCovarianceOnly) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  const msg::StateEstimate before = x;
  EXPECT_EQ(filter.updateGps(x, gpsFix(x.position, 777)), Outcome::Applied);
  EXPECT_EQ(x.position, before.position);
  EXPECT_EQ(x.velocity, before.velocity);
  EXPECT_LT(x.covariance(0, 0), 0.26);
  EXPECT_EQ(x.stamp, 777);
  EXPECT_DOUBLE_EQ(filter.lastInnovationDistance(), 0.0);
}

TEST(EkfGps, FarFixWithLargeUncertaintyIsAcceptedAndFollowed) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate(Eigen::Vector3d::Zero());
  ASSERT_EQ(x.covariance(0, 0), 400.0);
  EXPECT_EQ(filter.updateGps(x, gpsFix(Eigen::Vector3d(30.0, 0.0, 0.0), 1)), Outcome::Applied);
  EXPECT_NEAR(filter.lastInnovationDistance(), 900.0 / 400.25, 1e-12);
  EXPECT_NEAR(x.position.x(), 30.0 * 400.0 / 400.25, 1e-9);
  EXPECT_NEAR(x.position.y(), 0.0, 1e-12);
}

TEST(EkfGps, OutlierIsRejectedAndNormalFixAccepted) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  // Settle the position uncertainty first.
  for (int k = 0; k < 50; ++k) {
    filter.updateGps(x, gpsFix(Eigen::Vector3d(0.0, 0.0, -10.0), k));
  }
  const msg::StateEstimate settled = x;
  EXPECT_EQ(filter.updateGps(x, gpsFix(Eigen::Vector3d(15.0, 0.0, -10.0), 100)), Outcome::Rejected);
  EXPECT_GT(filter.lastInnovationDistance(), EkfFilter::kGpsGate);
  EXPECT_EQ(x.position, settled.position);
  EXPECT_EQ(x.covariance, settled.covariance);
  EXPECT_EQ(x.stamp, settled.stamp);

  EXPECT_EQ(filter.updateGps(x, gpsFix(Eigen::Vector3d(0.2, -0.1, -10.1), 101)), Outcome::Applied);
  EXPECT_LE(filter.lastInnovationDistance(), EkfFilter::kGpsGate);
  EXPECT_GT(x.position.x(), 0.0);
  EXPECT_EQ(x.stamp, 101);
}

TEST(EkfGps, GateBoundaryIsInclusive) {
  // Zero covariance and unit noise: d² is the squared innovation itself.
  EkfFilter::Settings settings = defaultSettings();
  settings.gpsPositionNoise = Eigen::Matrix3d::Identity();
  double onGate = std::sqrt(EkfFilter::kGpsGate);
  for (int i = 0; i < 100 && onGate * onGate != EkfFilter::kGpsGate; ++i) {
    onGate = std::nextafter(onGate, onGate * onGate < EkfFilter::kGpsGate ? 10.0 : 0.0);
  }
  ASSERT_EQ(onGate * onGate, EkfFilter::kGpsGate);
  struct Case {
    double innovation;
    Outcome outcome;
  };
  for (const Case c : {Case{onGate, Outcome::Applied}, Case{std::sqrt(9.2100001), Outcome::Rejected},
                       Case{std::numeric_limits<double>::quiet_NaN(), Outcome::Rejected}}) {
    EkfFilter filter(settings, "EKF");
    msg::StateEstimate x = initialEstimate(Eigen::Vector3d::Zero());
    x.covariance.setZero();
    EXPECT_EQ(filter.updateGps(x, gpsFix(Eigen::Vector3d(c.innovation, 0.0, 0.0), 5)), c.outcome) << c.innovation;
    EXPECT_FALSE(x.position.hasNaN());
  }
}

TEST(EkfGps, VelocityFixUsesSixRows) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  x.velocity = Eigen::Vector3d(1.0, 0.0, 0.0);
  msg::GpsData fix = gpsFix(x.position + Eigen::Vector3d(0.5, 0.0, 0.0), 3);
  fix.hasVelocity = true;
  fix.velocity = std::make_unique<Eigen::Vector3d>(2.0, 0.0, 0.0);
  const double velocityVariance = x.covariance(3, 3);
  EXPECT_EQ(filter.updateGps(x, fix), Outcome::Applied);
  EXPECT_GT(x.velocity.x(), 1.5);
  EXPECT_LT(x.covariance(3, 3), 0.5 * velocityVariance);
}

// A settled estimate whose position and velocity are correlated with everything else, as after a
// flight: sd 0.1 m, 0.1 m/s and small attitude and bias terms.
msg::StateEstimate settledEstimate() {
  msg::StateEstimate x = initialEstimate();
  x.velocity = Eigen::Vector3d(1.0, -0.5, 0.2);
  x.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()));
  x.gyroBias = Eigen::Vector3d(1e-3, -2e-3, 5e-4);
  x.accelBias = Eigen::Vector3d(0.02, 0.01, -0.03);
  Eigen::Matrix<double, 15, 15> a = Eigen::Matrix<double, 15, 15>::Identity();
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < i; ++j) a(i, j) = 0.3 * std::sin(2.0 + i * 5 + j * 11);
  }
  Eigen::Matrix<double, 15, 1> sd;
  sd << 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.02, 0.02, 0.02, 0.001, 0.001, 0.001, 0.02, 0.02, 0.02;
  x.covariance = sd.asDiagonal() * a * a.transpose() * sd.asDiagonal();
  return x;
}

// Ten fixes in a row that the gate refuses, on a line running away from the estimate (15 m off
// and 1.6 m/s faster), with the run's length set to ten: the first nine change nothing; the
// tenth takes the position onto the line's end and the velocity most of the way to the line's
// slope and, through the covariance's correlations, corrects attitude and biases a little. The
// covariance stays symmetric and positive definite, with position variances that let the next
// fix on the line in. The warning names the run, and the reset is kept for the run's report.
TEST(EkfGps, ARunOfAgreeingRefusedFixesTakesThePositionAndVelocityFromTheirLine) {
  aerovant::testing::LogCapture log(spdlog::level::warn);
  EkfFilter::Settings settings = defaultSettings();
  settings.gpsRejectionsBeforeReset = 10;
  EkfFilter filter(settings, "EKF");
  msg::StateEstimate x = settledEstimate();
  const msg::StateEstimate before = x;
  const Eigen::Vector3d away(8.0, -3.0, 12.0);
  const Eigen::Vector3d drift(1.5, 0.0, -0.5);  // m/s, the estimate stands still meanwhile
  const auto fixAt = [&](int k) {
    return gpsFix(before.position + away + drift * (0.1 * k), 100'000 * (k + 1));
  };
  for (int k = 0; k < 9; ++k) {
    ASSERT_EQ(filter.updateGps(x, fixAt(k)), Outcome::Rejected);
  }
  EXPECT_EQ(x.position, before.position);
  EXPECT_EQ(x.covariance, before.covariance);
  EXPECT_EQ(x.stamp, before.stamp);
  EXPECT_EQ(filter.gpsResets(), 0);

  EXPECT_EQ(filter.updateGps(x, fixAt(9)), Outcome::Reset);
  EXPECT_EQ(filter.rejections().gps, 10);
  EXPECT_EQ(filter.gpsResets(), 1);
  EXPECT_EQ(x.stamp, 1'000'000);
  EXPECT_LT((x.position - fixAt(9).position).norm(), 0.2);  // within half the GPS noise
  const Eigen::Vector3d velocityChange = x.velocity - before.velocity;
  EXPECT_LT((velocityChange - drift).norm(), 0.3 * drift.norm());
  EXPECT_NE(x.orientation.coeffs(), before.orientation.coeffs());
  EXPECT_LT(x.orientation.angularDistance(before.orientation), 0.05);
  EXPECT_LT((x.accelBias - before.accelBias).norm(), 0.1);
  EXPECT_TRUE(symmetricPositiveDefinite(x.covariance));
  EXPECT_GT(x.covariance.diagonal().head<3>().minCoeff(), 0.01);
  EXPECT_LT(x.covariance.diagonal().head<3>().maxCoeff(), settings.gpsPositionNoise(0, 0));

  ASSERT_EQ(filter.recordedGpsResets().size(), 1U);
  const EkfFilter::GpsReset& reset = filter.recordedGpsResets()[0];
  EXPECT_EQ(reset.stampUs, 1'000'000);
  EXPECT_EQ(reset.refusedFixes, 10);
  EXPECT_NEAR(reset.positionChangeM, (x.position - before.position).norm(), 1e-12);
  EXPECT_NEAR(reset.velocityChangeMps, velocityChange.norm(), 1e-12);
  EXPECT_TRUE(log.has(fmt::format("warning|[EKF] GPS position and velocity re-initialised from 10 rejected fixes in a "
                                  "row that agree: moved {:.2f} m and {:.2f} m/s",
                                  reset.positionChangeM, reset.velocityChangeMps)));

  // The next fix on the line, where the vehicle has gone, is let in.
  EXPECT_EQ(filter.updateGps(x, fixAt(10)), Outcome::Applied);
  EXPECT_EQ(log.count("warning|[EKF] GPS update rejected: innovation too large"), 10U);
}

// Which fix of a sequence re-initialises: a run of four refused fixes that agree, counted anew
// after an accepted fix and after each re-initialisation. Fixes come every 0.1 s, given as
// offsets from the estimate at that moment: n near (accepted), f 12 m off, F 50 m off (refused), w
// wild, 20 m off in turning directions (refused), ? not a number (refused, and neither joining nor
// ending the run); _ the GPS silent for 3 s, - for 1 s. Wild fixes before agreeing ones hold the
// run back while they weigh in the last 2 s (here until two are left there among nineteen
// agreeing ones). Refused fixes from before a silence longer than 2 s no longer count towards
// the run: three 50 m off after it agree well enough to be judged, but are not yet a run. With
// the count set to 0 nothing re-initialises, with 6 the sixth refused fix does.
TEST(EkfGps, OnlyARunOfAgreeingRefusedFixesReinitialises) {
  struct Case {
    const char* fixes;
    const char* outcomes;  // a applied, r rejected, R reset
    int rejectionsBeforeReset = 4;
  };
  const std::vector<Case> cases = {
      {"ffff", "rrrR"},
      {"fffnffff", "rrrarrrR"},
      {"ffffffff", "rrrRrrrR"},
      {"fff?f", "rrrrR"},
      {"fff_ffff", "rrrrrrR"},
      {"FFF_FFFF", "rrrrrrR"},
      {"fff-f", "rrrR"},
      {"??????", "rrrrrr"},
      {"wwwwwwwwwwww", "rrrrrrrrrrrr"},
      {"wwwwwfffffffffffffffffffff", "rrrrrrrrrrrrrrrrrrrrrrrRrr"},
      {"fffffffff", "rrrrrrrrr", 0},
      {"fffffff", "rrrrrRr", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixes);
    EkfFilter::Settings settings = defaultSettings();
    settings.gpsRejectionsBeforeReset = c.rejectionsBeforeReset;
    EkfFilter filter(settings, "EKF");
    msg::StateEstimate x = settledEstimate();
    std::string outcomes;
    std::int64_t stamp = 0;
    int wild = 0;
    for (const char* f = c.fixes; *f != '\0'; ++f) {
      if (*f == '_' || *f == '-') {
        stamp += *f == '_' ? 3'000'000 : 1'000'000;
        continue;
      }
      Eigen::Vector3d offset = Eigen::Vector3d::Constant(std::numeric_limits<double>::quiet_NaN());
      if (*f == 'n') offset = Eigen::Vector3d(0.1, 0.0, 0.0);
      if (*f == 'f') offset = Eigen::Vector3d(12.0, 0.0, 0.0);
      if (*f == 'F') offset = Eigen::Vector3d(50.0, 0.0, 0.0);
      if (*f == 'w') {
        const double turn = 2.4 * wild++;
        offset = 20.0 * Eigen::Vector3d(std::cos(turn), std::sin(turn), 0.3 * std::cos(1.7 * turn)).normalized();
      }
      const Outcome outcome = filter.updateGps(x, gpsFix(x.position + offset, stamp += 100'000));
      outcomes += outcomeLetter(outcome);
      ASSERT_TRUE(x.position.allFinite());
    }
    EXPECT_EQ(outcomes, c.outcomes);
  }
}

// At GPS rates from 1 Hz to the greatest the configuration allows, 200 Hz: one refused fix 5 km
// off, then fixes 12 m off that agree. The wild fix holds the run back as long as it lies in the
// window of the last 2 s (3 s at 1 Hz, where 2 s holds fewer fixes than a run of four), so the
// estimate is re-initialised at the first fix past it, from every refused fix of the window.
TEST(EkfGps, AWildFixHoldsARunBackForTheWholeWindowAtEveryGpsRate) {
  struct Case {
    std::uint64_t rateHz;
    std::int64_t resetAfterUs;  // from the wild fix
    int refusedFixes;
  };
  const std::vector<Case> cases = {
      {1, 4'000'000, 4},   {2, 2'500'000, 5},    {10, 2'100'000, 21},
      {16, 2'062'500, 33}, {50, 2'020'000, 101}, {200, 2'005'000, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rateHz) + " Hz");
    EkfFilter::Settings settings = defaultSettings();
    settings.gpsRateHz = c.rateHz;
    EkfFilter filter(settings, "EKF");
    msg::StateEstimate x = settledEstimate();
    const std::int64_t periodUs = 1'000'000 / static_cast<std::int64_t>(c.rateHz);
    const std::int64_t wildUs = periodUs;
    EXPECT_EQ(filter.updateGps(x, gpsFix(x.position + Eigen::Vector3d(-5000.0, 0.0, 0.0), wildUs)), Outcome::Rejected);
    std::int64_t stampUs = wildUs;
    Outcome outcome = Outcome::Rejected;
    while (outcome == Outcome::Rejected && stampUs < wildUs + 10'000'000) {
      stampUs += periodUs;
      outcome = filter.updateGps(x, gpsFix(x.position + Eigen::Vector3d(12.0, 0.0, 0.0), stampUs));
    }
    EXPECT_EQ(outcome, Outcome::Reset);
    EXPECT_EQ(stampUs - wildUs, c.resetAfterUs);
    const std::vector<EkfFilter::GpsReset>& resets = filter.recordedGpsResets();
    EXPECT_EQ(resets.size(), 1U);
    if (!resets.empty()) {
      EXPECT_EQ(resets[0].refusedFixes, c.refusedFixes);
    }
  }
}

// The GPS steps on the clock's ticks, 667 µs apart with the default rates, so its fixes come a whole
// number of ticks apart, the first tick at or past a period after the last: 1,000,500 µs at 1 Hz,
// 100,050 µs at 10 Hz. The real filter predicts at the IMU's 300 Hz between them (level, at rest)
// and settles on fixes of a vehicle at rest; then the fixes find the vehicle 30 m north, or
// running away north at 20 m/s from 100 m off (their offsets a ramp, as after an outage that left
// the velocity wrong). At both rates the fourth refused fix re-initialises the filter, near the
// newest fix and most of the way to the fixes' velocity; every fix of the next 2 s is let in,
// and the estimate follows the vehicle.
TEST(EkfGps, AgreeingRefusedFixesAtTheClocksSpacingReinitialiseAtOneAndTenFixesASecond) {
  constexpr std::int64_t kClockStepUs = 667;
  const auto clockSpaced = [](std::int64_t periodUs) {
    return (periodUs + kClockStepUs - 1) / kClockStepUs * kClockStepUs;
  };
  struct Case {
    std::uint64_t rateHz;
    const char* vehicle;
    double offsetM;   // north of where it was, at the first refused fix
    double speedMps;  // north, from then on
  };
  const std::vector<Case> cases = {
      {1, "30 m off", 30.0, 0.0},
      {1, "running away", 100.0, 20.0},
      {10, "30 m off", 30.0, 0.0},
      {10, "running away", 100.0, 20.0},
  };
  const Eigen::Vector3d start(0.0, 0.0, -10.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rateHz) + " Hz, " + c.vehicle);
    EkfFilter::Settings settings = defaultSettings();
    settings.gpsRateHz = c.rateHz;
    EkfFilter filter(settings, "EKF");
    msg::StateEstimate x = initialEstimate(start);
    const std::int64_t fixGapUs = clockSpaced(ratePeriodUs(c.rateHz));
    const std::int64_t imuGapUs = clockSpaced(ratePeriodUs(300));
    ASSERT_EQ(fixGapUs, c.rateHz == 1 ? 1'000'500 : 100'050);
    const std::int64_t awayUs = 11 * fixGapUs;
    const auto vehicleAt = [&](std::int64_t us) {
      if (us < awayUs) return start;
      const double northM = c.offsetM + c.speedMps * static_cast<double>(us - awayUs) * 1e-6;
      return Eigen::Vector3d(start + northM * Eigen::Vector3d::UnitX());
    };
    std::int64_t imuUs = 0;
    // The k-th fix, after the predictions up to its tick.
    const auto fly = [&](int k) {
      const std::int64_t fixUs = k * fixGapUs;
      for (; imuUs <= fixUs; imuUs += imuGapUs) filter.propagate(x, imuSample(imuUs));
      return outcomeLetter(filter.updateGps(x, gpsFix(vehicleAt(fixUs), fixUs)));
    };
    std::string outcomes;
    for (int k = 1; k <= 14; ++k) outcomes += fly(k);
    EXPECT_EQ(outcomes, "aaaaaaaaaarrrR");
    // Four fixes 0.3 s apart tell a velocity only to about 2 m/s; its change is weighed against
    // the velocity's uncertainty, 3 m/s, and the fixes let in next take the rest of it.
    EXPECT_LT((x.position - vehicleAt(14 * fixGapUs)).norm(), 1.5);
    EXPECT_GE(x.velocity.x(), 0.5 * c.speedMps);
    ASSERT_EQ(filter.recordedGpsResets().size(), 1U);
    EXPECT_EQ(filter.recordedGpsResets()[0].refusedFixes, 4);
    // Every fix of the next 2 s is let in, and the estimate follows the vehicle.
    const int last = 14 + 2 * static_cast<int>(c.rateHz);
    outcomes.clear();
    for (int k = 15; k <= last; ++k) outcomes += fly(k);
    EXPECT_EQ(outcomes, std::string(outcomes.size(), 'a'));
    EXPECT_LT((x.position - vehicleAt(last * fixGapUs)).norm(), 0.5);
    EXPECT_NEAR(x.velocity.x(), c.speedMps, 1.0);
  }
}

// Refused fixes that carry a velocity, 12 m east of the estimate: the re-initialisation takes the
// horizontal velocity from the newest fix, a change well beyond the GPS velocity noise nearly
// whole, and leaves it with at most that noise as its variance. On the vertical the fixes lie at
// the estimate, do not agree as a run, and the vertical is left as it was.
TEST(EkfGps, RefusedFixesWithVelocityReinitialiseTheVelocityFromTheFix) {
  const EkfFilter::Settings settings = defaultSettings();
  EkfFilter filter(settings, "EKF");
  msg::StateEstimate x = settledEstimate();
  const msg::StateEstimate before = x;
  const Eigen::Vector3d away = x.position + Eigen::Vector3d(0.0, 12.0, 0.0);
  Outcome last = Outcome::Applied;
  for (int k = 0; k < 4; ++k) {
    msg::GpsData fix = gpsFix(away, 100'000 * (k + 1));
    fix.hasVelocity = true;
    fix.velocity = std::make_unique<Eigen::Vector3d>(0.0, 4.0, 0.0);
    last = filter.updateGps(x, fix);
  }
  EXPECT_EQ(last, Outcome::Reset);
  EXPECT_LT((x.position - away).head<2>().norm(), 0.1);
  // The large change is taken nearly whole, the small one at least halfway.
  EXPECT_NEAR(x.velocity.y(), 4.0, 0.3);
  EXPECT_LE(std::abs(x.velocity.x()), 0.5 * std::abs(before.velocity.x()) + 1e-9);
  for (int k = 0; k < 2; ++k) {
    EXPECT_LE(x.covariance(3 + k, 3 + k), settings.gpsVelocityNoise(k, k)) << k;
  }
  EXPECT_GT(x.covariance(4, 4), 0.5 * settings.gpsVelocityNoise(1, 1));
  // The vertical moves only as far as its correlations with the horizontal carry it.
  EXPECT_NEAR(x.position.z(), before.position.z(), 0.05);
  EXPECT_NEAR(x.velocity.z(), before.velocity.z(), 0.05);
  EXPECT_TRUE(symmetricPositiveDefinite(x.covariance));
}

// Refused fixes 12 m north of the estimate that agree, whose vertical scatters 15 m either way (a
// burst on the vertical alone): the re-initialisation takes the horizontal from the fixes and
// leaves the vertical as the estimate had it, where it used to take a vertical fitted through the
// wild fixes along with it.
TEST(EkfGps, GoodHorizontalFixesBesideAWildVerticalReinitialiseTheHorizontalAlone) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = settledEstimate();
  const msg::StateEstimate before = x;
  Outcome last = Outcome::Rejected;
  Eigen::Vector3d fix;
  for (int k = 0; k < 10 && last != Outcome::Reset; ++k) {
    fix = before.position + Eigen::Vector3d(12.0, 0.0, k % 2 == 0 ? 15.0 : -15.0);
    last = filter.updateGps(x, gpsFix(fix, 100'000 * (k + 1)));
  }
  ASSERT_EQ(last, Outcome::Reset);
  EXPECT_LT((x.position - fix).head<2>().norm(), 0.2);
  EXPECT_NEAR(x.position.z(), before.position.z(), 0.05);
  EXPECT_NEAR(x.velocity.z(), before.velocity.z(), 0.05);
  EXPECT_TRUE(symmetricPositiveDefinite(x.covariance));
}

// Refused fixes in a row that agree, 9 m east of the estimate, whose re-initialisation cannot be
// made: the fixes carry a velocity and the estimate's velocity is not a number (a filter gone
// wrong), or the fixes' velocity is too large for its square; or the fixes, 12 m north, carry
// none, and only the estimate's vertical velocity is not a number, so that the horizontal alone
// could be moved. No re-initialisation is made, counted, kept for the report or logged as made;
// the estimate and its covariance stay as they were; one warning says why, once for all the
// fixes that follow.
TEST(EkfGps, AReinitialisationWhoseCorrectionCannotBeTakenLeavesTheFilterAsItWasAndIsNotReported) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* label;
    Eigen::Vector3d estimateVelocity;
    std::optional<Eigen::Vector3d> fixVelocity;
    Eigen::Vector3d offset;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"the estimate's velocity is not a number", {1.0, kNaN, 0.2}, Eigen::Vector3d(0.0, 4.0, 0.0), {0.0, 9.0, 0.0},
       "the estimate is not finite"},
      {"the fixes' velocity squared overflows", {1.0, 0.0, 0.2}, Eigen::Vector3d(0.0, 1e200, 0.0), {0.0, 9.0, 0.0},
       "the correction is not finite"},
      {"the estimate's vertical velocity is not a number", {1.0, -0.5, kNaN}, std::nullopt, {12.0, 0.0, 0.0},
       "the estimate is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    aerovant::testing::LogCapture log(spdlog::level::warn);
    EkfFilter filter(defaultSettings(), "EKF");
    msg::StateEstimate x = settledEstimate();
    x.velocity = c.estimateVelocity;
    const msg::StateEstimate before = x;
    for (int k = 0; k < 8; ++k) {
      msg::GpsData fix = gpsFix(before.position + c.offset, 100'000 * (k + 1));
      if (c.fixVelocity) {
        fix.hasVelocity = true;
        fix.velocity = std::make_unique<Eigen::Vector3d>(*c.fixVelocity);
      }
      EXPECT_EQ(filter.updateGps(x, fix), Outcome::Rejected) << "fix " << k;
    }
    EXPECT_EQ(filter.gpsResets(), 0);
    EXPECT_TRUE(filter.recordedGpsResets().empty());
    EXPECT_EQ(x.position, before.position);
    EXPECT_EQ(x.covariance, before.covariance);
    EXPECT_EQ(x.stamp, before.stamp);
    std::vector<std::string> said;
    for (const std::string& line : log.lines()) {
      if (line.find("GPS update rejected: innovation too large") == std::string::npos) said.push_back(line);
    }
    ASSERT_EQ(said.size(), 1U) << fmt::format("{}", fmt::join(said, "\n"));
    EXPECT_NE(said[0].find("warning|[EKF] GPS position and velocity not re-initialised from "), std::string::npos)
        << said[0];
    EXPECT_NE(said[0].find(std::string("rejected fixes in a row that agree: ") + c.why), std::string::npos) << said[0];
  }
}

// ------------------------------------------------------------------ barometer and magnetometer

// Position/velocity correlated with the other states, as after a flight.
msg::StateEstimate correlatedEstimate() {
  msg::StateEstimate x = initialEstimate();
  Eigen::Matrix<double, 15, 15> a = Eigen::Matrix<double, 15, 15>::Identity();
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < i; ++j) {
      a(i, j) = 0.05 * std::sin(1.0 + i * 7 + j * 3);
    }
  }
  Eigen::Matrix<double, 15, 1> sd;
  sd << 0.5, 0.5, 0.5, 0.2, 0.2, 0.2, 0.05, 0.05, 0.05, 0.002, 0.002, 0.002, 0.05, 0.05, 0.05;
  x.covariance = sd.asDiagonal() * a * a.transpose() * sd.asDiagonal();
  return x;
}

TEST(EkfBarometer, CorrectsAttitudeAndBiasesButNeverPositionOrVelocity) {
  struct Case {
    EkfFilter::PartialCorrection mode;
    bool positionCovarianceShrinks;
  };
  for (const Case c : {Case{EkfFilter::PartialCorrection::ZeroedGain, false},
                       Case{EkfFilter::PartialCorrection::FullGainCovariance, true}}) {
    EkfFilter::Settings settings = defaultSettings();
    settings.partialCorrection = c.mode;
    EkfFilter filter(settings, "EKF");
    msg::StateEstimate x = correlatedEstimate();
    const msg::StateEstimate before = x;
    msg::BarometerData baro;
    baro.pressure = EkfFilter::pressureAt(101325.0, x.position.z()) - 3.0;  // reads higher than estimated
    baro.stamp = 42;
    ASSERT_EQ(filter.updateBarometer(x, baro), Outcome::Applied);
    EXPECT_EQ(x.position, before.position);
    EXPECT_EQ(x.velocity, before.velocity);
    EXPECT_NE(x.accelBias, before.accelBias);
    EXPECT_GT(x.orientation.angularDistance(before.orientation), 0.0);
    EXPECT_EQ(x.stamp, 42);
    EXPECT_TRUE(symmetricPositiveDefinite(x.covariance));
    if (c.positionCovarianceShrinks) {
      EXPECT_LT(x.covariance(2, 2), before.covariance(2, 2));
    } else {
      // The state kept its position, so its position covariance is kept too.
      EXPECT_NEAR(x.covariance(2, 2), before.covariance(2, 2), 1e-12);
      EXPECT_LT(x.covariance(14, 14), before.covariance(14, 14));
    }
  }
}

TEST(EkfBarometer, GateOnScalarInnovation) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  x.covariance.setZero();
  msg::BarometerData baro;
  const double predicted = EkfFilter::pressureAt(101325.0, x.position.z());
  baro.pressure = predicted + 3.9;  // d² = 3.9² / 4 = 3.80
  EXPECT_EQ(filter.updateBarometer(x, baro), Outcome::Applied);
  baro.pressure = predicted + 4.0;  // d² = 4.0
  EXPECT_EQ(filter.updateBarometer(x, baro), Outcome::Rejected);
}

TEST(EkfBarometer, PressureModelAndSlope) {
  EXPECT_DOUBLE_EQ(EkfFilter::pressureAt(101325.0, 0.0), 101325.0);
  EXPECT_NEAR(EkfFilter::pressureAt(101325.0, -100.0), 1.0012962e5, 1.0);
  const double h = 1e-3;
  for (double z : {0.0, -10.0, -500.0}) {
    const double numeric =
        (EkfFilter::pressureAt(101325.0, z + h) - EkfFilter::pressureAt(101325.0, z - h)) / (2.0 * h);
    EXPECT_NEAR(EkfFilter::pressureSlope(101325.0, z), numeric, 1e-6 * std::abs(numeric));
  }
}

TEST(EkfMagnetometer, ReadingOnPredictionKeepsStateAndShrinksAttitudeCovariance) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  x.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.4, Eigen::Vector3d(0.2, 0.1, 1.0).normalized()));
  const msg::StateEstimate before = x;
  msg::MagnetometerData mag;
  mag.field = x.orientation.toRotationMatrix().transpose() * defaultSettings().earthField;
  mag.stamp = 9;
  EXPECT_EQ(filter.updateMagnetometer(x, mag), Outcome::Applied);
  EXPECT_LT(x.orientation.angularDistance(before.orientation), 1e-12);
  EXPECT_LT(x.covariance(8, 8), before.covariance(8, 8));
  EXPECT_EQ(x.position, before.position);
  EXPECT_EQ(x.stamp, 9);
}

TEST(EkfMagnetometer, HeadingErrorIsCorrected) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = initialEstimate();
  // One field vector leaves rotations about itself unseen; tilt is known, as gravity gives it in flight.
  x.covariance(6, 6) = 1e-8;
  x.covariance(7, 7) = 1e-8;
  const Eigen::Quaterniond truth(Eigen::AngleAxisd(0.04, Eigen::Vector3d::UnitZ()));
  msg::MagnetometerData mag;
  mag.field = truth.toRotationMatrix().transpose() * defaultSettings().earthField;
  for (int k = 0; k < 20; ++k) {
    mag.stamp = k;
    filter.updateMagnetometer(x, mag);
  }
  EXPECT_LT(x.orientation.angularDistance(truth), 1e-3);
  EXPECT_LT((x.position - Eigen::Vector3d(0.0, 0.0, -10.0)).norm(), 1e-12);
}

TEST(EkfMagnetometer, WildReadingIsRejected) {
  EkfFilter filter(defaultSettings(), "EKF");
  msg::StateEstimate x = correlatedEstimate();
  const msg::StateEstimate before = x;
  msg::MagnetometerData mag;
  mag.field = -defaultSettings().earthField;
  EXPECT_EQ(filter.updateMagnetometer(x, mag), Outcome::Rejected);
  EXPECT_EQ(x.orientation.coeffs(), before.orientation.coeffs());
  EXPECT_EQ(x.covariance, before.covariance);
}

}  // namespace
}  // namespace aerovant::sim
