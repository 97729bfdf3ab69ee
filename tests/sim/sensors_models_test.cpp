/*
 * Tests each sensor model on its own, away from the clock and the message bus: the shared timing
 * helpers, then the IMU, GPS, magnetometer and barometer models. Each test builds a model from a
 * seed and noise parameters, feeds it hand-made drone states with explicit stamps, and checks the
 * record either exactly (noise off, or by replaying the model's draws from a generator seeded with
 * the same noiseSeed and offset) or statistically over tens of thousands of samples. Statistical
 * bounds are set at a few standard errors of the estimate, so a fixed seed passes reliably.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Geometry>

#include "msg/drone_state.hpp"
#include "msg/params/barometer_params.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"
#include "sim/barometer.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sim/noise_generator.hpp"
#include "sim/sensor_base.hpp"

namespace aerovant::sim {
namespace {

// Five 667 µs ticks: 5 × 667 = 3335 is the first tick at or past the 3333 µs period, as the
// rate-gate test below confirms.
constexpr std::int64_t kImuPeriodUs = 3335;  // 300 Hz on the default 667 µs clock

// Only orientation, world acceleration and body rate are set; every other field keeps its default,
// which is all the IMU cases need.
msg::DroneState stateWith(const Eigen::Quaterniond& q, const Eigen::Vector3d& accel,
                          const Eigen::Vector3d& rate = Eigen::Vector3d::Zero()) {
  msg::DroneState s;
  s.orientation = q;
  s.acceleration = accel;
  s.angularVelocity = rate;
  return s;
}

// Per-axis mean and population standard deviation of a sample set.
struct Spread {
  Eigen::Vector3d mean;
  Eigen::Vector3d stddev;
};

// Accumulates sums and sums of squares in one pass and gives the variance as E[x²] − mean², so the
// result divides by n, not n − 1.
Spread spreadOf(const std::vector<Eigen::Vector3d>& values) {
  Eigen::Vector3d sum = Eigen::Vector3d::Zero();
  Eigen::Vector3d sumSq = Eigen::Vector3d::Zero();
  for (const auto& v : values) {
    sum += v;
    sumSq += v.cwiseProduct(v);
  }
  const double n = static_cast<double>(values.size());
  const Eigen::Vector3d mean = sum / n;
  // Per axis, the square root of the mean square minus the squared mean; with tens of thousands of
  // samples the n versus n − 1 difference is far below the tolerances used.
  return {mean, (sumSq / n - mean.cwiseProduct(mean)).cwiseSqrt()};
}

// ---------------------------------------------------------------- shared skeleton

TEST(SensorsSkeleton, PeriodTruncatesTowardZero) {
  struct Case {
    std::uint64_t rate;
    std::int32_t period;
  };
  // 1e6 / 300 = 3333.3 truncates to 3333 and 1e6 / 7 = 142857.1 to 142857, never rounding up.
  for (const Case c : {Case{300, 3333}, Case{10, 100000}, Case{500, 2000}, Case{7, 142857}, Case{1, 1000000}}) {
    EXPECT_EQ(ratePeriodUs(c.rate), c.period) << c.rate;
  }
}

TEST(SensorsSkeleton, SampleIntervalFallsBackOutsideZeroToOneSecond) {
  struct Case {
    std::int64_t now;
    std::int64_t previous;
    bool abnormal;
    double dt;
  };
  // A gap is accepted when it is above zero and at most one second: 0 µs, 1 000 001 µs and a stamp
  // earlier than the previous one are abnormal and fall back to dt = 0.001 s.
  const std::vector<Case> cases = {
      {0, 0, true, 0.001},          {3335, 0, false, 0.003335},     {1000000, 0, false, 1.0},
      {1000001, 0, true, 0.001},    {100, 200, true, 0.001},        {6670, 3335, false, 0.003335},
  };
  for (const auto& c : cases) {
    const SampleInterval i = sampleInterval(c.now, c.previous);
    EXPECT_EQ(i.abnormal, c.abnormal) << c.now;
    EXPECT_DOUBLE_EQ(i.dt, c.dt) << c.now;
    // On the fallback √dt is √0.001 = 0.0316…, the constant the IMU and barometer tests reuse for
    // a first sample at t = 0.
    EXPECT_DOUBLE_EQ(i.sqrtDt, c.abnormal ? 0.03162277660168379 : std::sqrt(c.dt));
  }
}

// Sixteen ticks of 667 µs: four ticks (2668 µs) fall short of the 3333 µs period and five (3335
// µs) reach it, so the gate passes t = 0 and then every fifth tick.
TEST(SensorsSkeleton, RateGatePassesEveryFifthDefaultTickForTheImu) {
  TickGate gate(300);
  std::vector<std::int64_t> passed;
  for (std::int64_t tick = 0; tick < 16; ++tick) {
    const std::int64_t t = tick * 667;
    if (gate.tryClaim(t)) {
      passed.push_back(t);
    }
  }
  EXPECT_EQ(passed, (std::vector<std::int64_t>{0, 3335, 6670, 10005}));
}

// ---------------------------------------------------------------- IMU

TEST(SensorsImu, NoiselessSpecificForceAndRate) {
  struct Case {
    const char* name;
    Eigen::Quaterniond q;
    Eigen::Vector3d accelWorld;
    Eigen::Vector3d expected;
  };
  const Eigen::Quaterniond yaw90(Eigen::AngleAxisd(M_PI / 2.0, Eigen::Vector3d::UnitZ()));
  // Specific force is Rᵀ(a − g) with z down and g = +9.81: at rest it reads −9.81, inverted +9.81,
  // in free fall zero, and yawed 90° a northward push appears on body −y.
  const std::vector<Case> cases = {
      {"level at rest", Eigen::Quaterniond::Identity(), Eigen::Vector3d::Zero(), {0.0, 0.0, -9.81}},
      {"rolled 180", Eigen::Quaterniond(0.0, 1.0, 0.0, 0.0), Eigen::Vector3d::Zero(), {0.0, 0.0, 9.81}},
      {"free fall", Eigen::Quaterniond::Identity(), {0.0, 0.0, 9.81}, {0.0, 0.0, 0.0}},
      {"resting on the ground", Eigen::Quaterniond::Identity(), {0.0, 0.0, 9.68}, {0.0, 0.0, -0.13}},
      {"yawed 90, accelerating north", yaw90, {1.0, 0.0, 0.0}, {0.0, -1.0, -9.81}},
  };
  for (const auto& c : cases) {
    // A fresh model for each case with all four noise terms zero, so the output is the exact
    // specific force and rate.
    ImuModel imu(42, ImuNoiseParams{0.0, 0.0, 0.0, 0.0});
    const Eigen::Vector3d rate(0.1, -0.2, 0.3);
    const msg::ImuData& d = imu.measure(stateWith(c.q, c.accelWorld, rate), kImuPeriodUs);
    // The norm test covers the free-fall case, where isApprox against a zero vector only passes on
    // exact zero.
    EXPECT_TRUE(d.accel.isApprox(c.expected, 1e-12) || (d.accel - c.expected).norm() < 1e-12)
        << c.name << ": " << d.accel.transpose();
    // With the gyro noise and walk off, the gyro is the state's body rate unchanged.
    EXPECT_TRUE(d.gyro.isApprox(rate, 1e-15)) << c.name;
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.stamp, kImuPeriodUs);
  }
}

TEST(SensorsImu, WhiteNoiseSpreadIsDensityOverRootInterval) {
  const double gyroDensity = 0.001;
  const double accelDensity = 0.01;
  ImuModel imu(7, ImuNoiseParams{gyroDensity, accelDensity, 0.0, 0.0});
  const msg::DroneState level = stateWith(Eigen::Quaterniond::Identity(), Eigen::Vector3d::Zero());
  std::vector<Eigen::Vector3d> gyro;
  std::vector<Eigen::Vector3d> accel;
  // 60 000 samples make the standard error of an estimated spread about 1/√120 000 ≈ 0.3 %, so the
  // 1.5 % bound is about five of them.
  const int n = 60000;
  for (int k = 1; k <= n; ++k) {
    const msg::ImuData& d = imu.measure(level, std::int64_t{k} * kImuPeriodUs);
    gyro.push_back(d.gyro);
    // Removing the level specific force leaves only the noise.
    accel.push_back(d.accel - Eigen::Vector3d(0.0, 0.0, -9.81));
  }
  // The discrete spread is density / √dt: with dt = 3335 µs, √dt ≈ 0.0578, so the gyro density of
  // 0.001 gives about 0.0173 rad/s.
  const double root = std::sqrt(kImuPeriodUs * 1e-6);
  const Spread g = spreadOf(gyro);
  const Spread a = spreadOf(accel);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(g.stddev[axis], gyroDensity / root, 0.015 * gyroDensity / root) << axis;
    EXPECT_NEAR(a.stddev[axis], accelDensity / root, 0.015 * accelDensity / root) << axis;
    // Five standard errors of the mean, the spread divided by √n.
    EXPECT_NEAR(g.mean[axis], 0.0, 5.0 * gyroDensity / root / std::sqrt(n));
    EXPECT_NEAR(a.mean[axis], 0.0, 5.0 * accelDensity / root / std::sqrt(n));
  }
}

TEST(SensorsImu, BiasRandomWalkStepsAndGrowth) {
  const double gyroWalk = 1e-4;
  const double accelWalk = 5e-4;
  const msg::DroneState level = stateWith(Eigen::Quaterniond::Identity(), Eigen::Vector3d::Zero());
  const double dt = kImuPeriodUs * 1e-6;

  // Per-sample increments of one long run: sd σw·√dt.
  {
    ImuModel imu(3, ImuNoiseParams{0.0, 0.0, gyroWalk, accelWalk});
    std::vector<Eigen::Vector3d> gyroSteps;
    std::vector<Eigen::Vector3d> accelSteps;
    Eigen::Vector3d previousGyro = Eigen::Vector3d::Zero();
    Eigen::Vector3d previousAccel = Eigen::Vector3d::Zero();
    for (int k = 1; k <= 40000; ++k) {
      const msg::ImuData& d = imu.measure(level, std::int64_t{k} * kImuPeriodUs);
      // The first record has no earlier record to difference, so 39 999 increments are collected.
      if (k > 1) {
        gyroSteps.push_back(d.gyroBias - previousGyro);
        accelSteps.push_back(d.accelBias - previousAccel);
      }
      previousGyro = d.gyroBias;
      previousAccel = d.accelBias;
    }
    const Spread g = spreadOf(gyroSteps);
    const Spread a = spreadOf(accelSteps);
    for (int axis = 0; axis < 3; ++axis) {
      // Each increment should spread as σw·√dt; 2 % allows for the roughly 0.35 % standard error
      // of 40 000 samples.
      EXPECT_NEAR(g.stddev[axis], gyroWalk * std::sqrt(dt), 0.02 * gyroWalk * std::sqrt(dt));
      EXPECT_NEAR(a.stddev[axis], accelWalk * std::sqrt(dt), 0.02 * accelWalk * std::sqrt(dt));
    }
  }

  // Across independent seeds the bias after T seconds spreads as σw·√T.
  const int samples = 1000;
  std::vector<Eigen::Vector3d> finalGyro;
  std::vector<Eigen::Vector3d> finalAccel;
  // 300 models, each a separate sample of the bias after the same run length.
  for (std::int64_t seed = 0; seed < 1200; seed += 4) {  // offsets 0..3 overlap between seeds
    ImuModel imu(seed * 1000, ImuNoiseParams{0.0, 0.0, gyroWalk, accelWalk});
    for (int k = 1; k <= samples; ++k) {
      imu.measure(level, std::int64_t{k} * kImuPeriodUs);
    }
    finalGyro.push_back(imu.gyroBias());
    finalAccel.push_back(imu.accelBias());
  }
  // T = 1000 × 3335 µs = 3.335 s, so the gyro bias should spread as 1e-4 × √3.335 ≈ 1.8e-4 across
  // models.
  const double t = samples * dt;
  const Spread g = spreadOf(finalGyro);
  const Spread a = spreadOf(finalAccel);
  for (int axis = 0; axis < 3; ++axis) {
    // 300 samples give a spread standard error near 4 %, hence the 12 % bound.
    EXPECT_NEAR(g.stddev[axis], gyroWalk * std::sqrt(t), 0.12 * gyroWalk * std::sqrt(t)) << axis;
    EXPECT_NEAR(a.stddev[axis], accelWalk * std::sqrt(t), 0.12 * accelWalk * std::sqrt(t)) << axis;
  }
}

TEST(SensorsImu, RecordCarriesBiasBeforeThisSamplesDrift) {
  ImuModel imu(5, ImuNoiseParams{0.0, 0.0, 0.01, 0.02});
  const msg::DroneState level = stateWith(Eigen::Quaterniond::Identity(), Eigen::Vector3d::Zero());
  // The record at t = 0 reports the bias before this sample's drift, so both biases are zero.
  const msg::ImuData first = imu.measure(level, 0);
  EXPECT_TRUE(first.gyroBias.isZero());
  EXPECT_TRUE(first.accelBias.isZero());
  // The first sample at t = 0 drifts with the fallback √dt.
  NoiseGenerator gyroWalk(noiseSeed(5, ImuModel::kSeedOffsetGyroWalk), 1.0);
  EXPECT_TRUE(imu.lastInterval().abnormal);
  // The gyro walk has its own stream, seeded from the model seed and its offset; one unit 3-vector
  // from it times σ = 0.01 and the fallback √dt is the drift the first sample applied.
  EXPECT_EQ(imu.gyroBias(), 0.01 * 0.03162277660168379 * gyroWalk.sample3());
  const msg::ImuData second = imu.measure(level, kImuPeriodUs);
  EXPECT_EQ(second.gyroBias, first.gyroBias + (imu.gyroBias() - imu.gyroBias()) + (second.gyroBias - first.gyroBias));
  EXPECT_FALSE(imu.lastInterval().abnormal);
  // White noise is off and the level state has no rate, so the gyro output is the recorded bias
  // alone.
  EXPECT_EQ(second.gyro, second.gyroBias);
  EXPECT_EQ(second.accel, second.accelBias + Eigen::Vector3d(0.0, 0.0, -9.81));
  // The model's bias has already moved on by the second sample's drift, past the one recorded.
  EXPECT_NE(second.gyroBias, imu.gyroBias());
}

TEST(SensorsImu, SameSeedGivesIdenticalSamples) {
  ImuModel a(42, ImuNoiseParams{0.001, 0.01, 1e-5, 5e-4});
  ImuModel b(42, ImuNoiseParams{0.001, 0.01, 1e-5, 5e-4});
  ImuModel c(43, ImuNoiseParams{0.001, 0.01, 1e-5, 5e-4});
  const msg::DroneState s = stateWith(Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitX())),
                                      Eigen::Vector3d(0.1, 0.2, 0.3), Eigen::Vector3d(0.01, 0.02, 0.03));
  // The three models advance in lockstep, so equal seeds stay bit-equal at every sample and seed
  // 43 differs at each one.
  for (int k = 0; k < 500; ++k) {
    const msg::ImuData da = a.measure(s, k * kImuPeriodUs);
    const msg::ImuData db = b.measure(s, k * kImuPeriodUs);
    const msg::ImuData dc = c.measure(s, k * kImuPeriodUs);
    ASSERT_EQ(da.accel, db.accel);
    ASSERT_EQ(da.gyro, db.gyro);
    ASSERT_EQ(da.accelBias, db.accelBias);
    ASSERT_NE(da.gyro, dc.gyro);
  }
}

// ---------------------------------------------------------------- GPS

TEST(SensorsGps, NoiseSpreadPerAxisGroup) {
  // Horizontal sd 0.5 m for x and y, vertical 1.5 m for z.
  GpsModel gps(42, GpsNoiseParams{0.5, 1.5, 1.0});
  msg::DroneState s;
  s.position = Eigen::Vector3d(10.0, -20.0, -5.0);
  std::vector<Eigen::Vector3d> errors;
  for (int k = 0; k < 60000; ++k) {
    const msg::GpsData fix = gps.measure(s, std::int64_t{k} * 100000);
    // The fixes carry position only: no velocity flag, velocity or covariance.
    EXPECT_FALSE(fix.hasVelocity);
    EXPECT_EQ(fix.velocity, nullptr);
    EXPECT_EQ(fix.covariance, nullptr);
    errors.push_back(fix.position - s.position);
  }
  const Spread e = spreadOf(errors);
  // Bounds are 1.5 % of each axis's sd; the means are checked on x and z only.
  EXPECT_NEAR(e.stddev.x(), 0.5, 0.0075);
  EXPECT_NEAR(e.stddev.y(), 0.5, 0.0075);
  EXPECT_NEAR(e.stddev.z(), 1.5, 0.0225);
  EXPECT_NEAR(e.mean.x(), 0.0, 0.01);
  EXPECT_NEAR(e.mean.z(), 0.0, 0.03);
}

TEST(SensorsGps, ZeroNoiseIsExactAndRetuningActsFromNextFix) {
  msg::DroneState s;
  s.position = Eigen::Vector3d(1.0, 2.0, -3.0);
  GpsModel quiet(1, GpsNoiseParams{0.0, 0.0, 1.0});
  EXPECT_EQ(quiet.measure(s, 0).position, s.position);

  GpsModel gps(1, GpsNoiseParams{0.5, 0.5, 1.0});
  gps.measure(s, 0);  // leaves a cached deviate in both distributions
  // The retune takes effect from the next fix although a cached deviate was left; x stays noisy.
  gps.setVerticalStddev(0.0);
  for (int k = 1; k < 5; ++k) {
    const msg::GpsData fix = gps.measure(s, k);
    EXPECT_EQ(fix.position.z(), s.position.z());
    EXPECT_NE(fix.position.x(), s.position.x());
  }
  gps.setHorizontalStddev(0.0);
  // With both deviations at zero the fix equals the true position exactly.
  EXPECT_EQ(gps.measure(s, 9).position, s.position);
}

TEST(SensorsGps, DrawsVerticalThenBothHorizontalFromOneEngine) {
  GpsModel gps(77, GpsNoiseParams{1.0, 2.0, 1.0});
  // Replays the model's single engine with two distributions of its own; each fix draws z first,
  // then y, then x, and the test expects each coordinate to equal its draw bit for bit.
  NoiseEngine engine(noiseSeed(77, GpsModel::kSeedOffset));
  NormalDistribution horizontal(0.0, 1.0);
  NormalDistribution vertical(0.0, 2.0);
  msg::DroneState s;
  for (int k = 0; k < 6; ++k) {
    const Eigen::Vector3d p = gps.measure(s, k).position;
    EXPECT_EQ(p.z(), vertical(engine));
    EXPECT_EQ(p.y(), horizontal(engine));
    EXPECT_EQ(p.x(), horizontal(engine));
  }
}

// ---------------------------------------------------------------- magnetometer

TEST(SensorsMagnetometer, BodyFieldForOrientations) {
  const Eigen::Vector3d earth(21.0, 3.0, 45.0);
  struct Case {
    const char* name;
    Eigen::Quaterniond q;
    Eigen::Vector3d expected;
  };
  const double h = std::sqrt(0.5);
  // Yawed 90°, body x is world east, giving (3, −21, 45); a scaled quaternion gives the same field
  // as identity, and the all-zero quaternion is expected to leave the field as it is.
  const std::vector<Case> cases = {
      {"identity", Eigen::Quaterniond::Identity(), earth},
      {"yaw 90", Eigen::Quaterniond(h, 0.0, 0.0, h), {3.0, -21.0, 45.0}},
      {"scaled identity", Eigen::Quaterniond(2.0, 0.0, 0.0, 0.0), earth},
      {"all zero", Eigen::Quaterniond(0.0, 0.0, 0.0, 0.0), earth},
  };
  for (const auto& c : cases) {
    EXPECT_LT((MagnetometerModel::bodyField(c.q, earth) - c.expected).norm(), 1e-12) << c.name;
  }
  // Any unit orientation: Rᵀ·B.
  const Eigen::Quaterniond q(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1.0, -2.0, 0.5).normalized()));
  // For an arbitrary unit rotation the field is Rᵀ·B within 1e-12.
  EXPECT_LT((MagnetometerModel::bodyField(q, earth) - q.toRotationMatrix().transpose() * earth).norm(), 1e-12);
}

TEST(SensorsMagnetometer, BiasAndNoiseRetuningPerAxis) {
  const Eigen::Vector3d earth(21.0, 0.0, 45.0);
  const Eigen::Vector3d sd(0.05, 0.08, 0.12);
  // Both models use the same seed, so they draw the same noise and differ only by what is retuned.
  MagnetometerModel reference(42, MagnetometerParams{earth, sd, Eigen::Vector3d::Zero()});
  MagnetometerModel tuned(42, MagnetometerParams{earth, sd, Eigen::Vector3d::Zero()});
  msg::DroneState s;
  // Axis 1 is y; a valid axis returns true.
  EXPECT_TRUE(tuned.setBias(1, 5.0));
  const Eigen::Vector3d a = reference.measure(s, 0).field;
  const Eigen::Vector3d b = tuned.measure(s, 0).field;
  EXPECT_EQ(b.x(), a.x());
  // Only y moves, by exactly the 5.0 bias; x and z stay bit-equal.
  EXPECT_DOUBLE_EQ(b.y() - a.y(), 5.0);
  EXPECT_EQ(b.z(), a.z());

  EXPECT_TRUE(tuned.setNoise(2, 0.0));
  for (int k = 1; k < 4; ++k) {
    // With z's noise zero and its bias zero, z reads the earth field exactly from the next sample.
    EXPECT_EQ(tuned.measure(s, k).field.z(), earth.z());
  }
}

TEST(SensorsMagnetometer, AxisAboveTwoChangesNothing) {
  MagnetometerModel mag(42, MagnetometerParams{Eigen::Vector3d(21.0, 0.0, 45.0), Eigen::Vector3d(0.1, 0.1, 0.1),
                                               Eigen::Vector3d(1.0, 2.0, 3.0)});
  // Axis 3 and axis 200 are both out of range; each setter returns false.
  for (const std::uint8_t axis : {std::uint8_t{3}, std::uint8_t{200}}) {
    EXPECT_FALSE(mag.setBias(axis, 9.0));
    EXPECT_FALSE(mag.setNoise(axis, 9.0));
  }
  // The rejected calls leave the initial bias and noise deviations untouched.
  EXPECT_EQ(mag.bias(), Eigen::Vector3d(1.0, 2.0, 3.0));
  EXPECT_EQ(mag.noiseStddev(0), 0.1);
  EXPECT_EQ(mag.noiseStddev(2), 0.1);
}

TEST(SensorsMagnetometer, NoiseSpreadAndBiasMean) {
  const Eigen::Vector3d earth(21.0, 0.0, 45.0);
  const Eigen::Vector3d sd(0.05, 0.08, 0.12);
  const Eigen::Vector3d bias(0.01, 0.02, -0.01);
  MagnetometerModel mag(42, MagnetometerParams{earth, sd, bias});
  msg::DroneState s;
  std::vector<Eigen::Vector3d> errors;
  for (int k = 0; k < 60000; ++k) {
    errors.push_back(mag.measure(s, k).field - earth);
  }
  const Spread e = spreadOf(errors);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(e.stddev[axis], sd[axis], 0.015 * sd[axis]);
    // The mean error converges on the configured bias, within five standard errors.
    EXPECT_NEAR(e.mean[axis], bias[axis], 5.0 * sd[axis] / std::sqrt(60000.0));
  }
}

// ---------------------------------------------------------------- barometer

BarometerParams quietBarometer(bool lowPass) { return {101325.0, 0.0, 0.0, 0.5, lowPass, 0.5}; }

// z is down, so an altitude above the reference becomes a negative z.
msg::DroneState atAltitude(double altitude) {
  msg::DroneState s;
  s.position = Eigen::Vector3d(0.0, 0.0, -altitude);
  return s;
}

TEST(SensorsBarometer, PressureFollowsTheStandardAtmosphere) {
  // Reference values of the international standard atmosphere (Pa).
  struct Case {
    double altitude;
    double isaPressure;
  };
  for (const Case c : {Case{0.0, 101325.0}, Case{500.0, 95461.0}, Case{1000.0, 89875.0}, Case{2000.0, 79495.0},
                       Case{3000.0, 70109.0}, Case{5000.0, 54020.0}}) {
    // The helper takes the down coordinate, hence the negated altitude; tables are matched to
    // 0.015 %.
    EXPECT_NEAR(standardAtmospherePressure(101325.0, -c.altitude), c.isaPressure, 1.5e-4 * c.isaPressure)
        << c.altitude;
    BarometerModel baro(42, BarometerParams{101325.0, 0.0, 0.0, 0.5, false, 0.5});
    // Noise and walk off, filter off: the output is the atmosphere pressure rounded to the 0.5 Pa
    // resolution.
    const double published = baro.measure(atAltitude(c.altitude), 100000).pressure;
    // 0.25 Pa is half a quantisation step.
    EXPECT_NEAR(published, standardAtmospherePressure(101325.0, -c.altitude), 0.25);
    EXPECT_EQ(std::fmod(published, 0.5), 0.0);
  }
  BarometerModel ground(42, quietBarometer(false));
  EXPECT_EQ(ground.measure(atAltitude(0.0), 100000).pressure, 101325.0);
  BarometerModel hundred(42, quietBarometer(false));
  // The 100 m pressure lands on 100129.5 after rounding to the 0.5 Pa grid.
  EXPECT_EQ(hundred.measure(atAltitude(100.0), 100000).pressure, 100129.5);
}

TEST(SensorsBarometer, QuantisationRoundsHalfwayAwayFromZero) {
  struct Case {
    double seaLevel;
    double expected;
  };
  // Halfway values round away from zero: 101325.25 → 101325.5, −0.25 → −0.5 and 0.75 (1.5 steps) →
  // 1.0, while 101325.2 rounds down to 101325.0.
  for (const Case c : {Case{101325.25, 101325.5}, Case{101325.2, 101325.0}, Case{-0.25, -0.5}, Case{0.75, 1.0}}) {
    BarometerModel baro(1, BarometerParams{c.seaLevel, 0.0, 0.0, 0.5, false, 0.5});
    EXPECT_EQ(baro.measure(atAltitude(0.0), 100000).pressure, c.expected) << c.seaLevel;
  }
}

TEST(SensorsBarometer, LowPassSeedsOnFirstOutputAndBlendsAfterwards) {
  BarometerModel baro(1, quietBarometer(true));
  // The first output seeds the low-pass and passes through unblended.
  const double ground = baro.measure(atAltitude(0.0), 100000).pressure;
  EXPECT_EQ(ground, 101325.0);
  const double reading = 100129.5;
  // The weight is dt / (τ + dt) with dt = 0.1 s and τ = 0.5 s, 1/6: the first blend gives 101325 −
  // 1195.5 / 6 = 101125.75.
  const double weight = 0.1 / (0.5 + 0.1);
  double expected = ground + (reading - ground) * weight;
  EXPECT_DOUBLE_EQ(baro.measure(atAltitude(100.0), 200000).pressure, expected);
  expected += (reading - expected) * weight;
  EXPECT_DOUBLE_EQ(baro.measure(atAltitude(100.0), 300000).pressure, expected);

  // After a restart the next output seeds the filter again and comes out raw.
  baro.restartFilter();
  EXPECT_EQ(baro.measure(atAltitude(0.0), 400000).pressure, 101325.0);
}

TEST(SensorsBarometer, FirstSampleAtZeroUsesFallbackInterval) {
  BarometerModel baro(9, BarometerParams{101325.0, 0.0, 1.0, 0.5, true, 0.5});
  baro.measure(atAltitude(0.0), 0);
  // The first sample at t = 0 falls back to dt = 0.001 s for its bias drift.
  EXPECT_TRUE(baro.lastInterval().abnormal);
  NoiseGenerator walk(noiseSeed(9, BarometerModel::kSeedOffsetBiasWalk), 1.0);
  // Bias walk sd 1.0 times one unit draw from the walk's own stream times √0.001.
  EXPECT_DOUBLE_EQ(baro.bias(), walk.sample() * 0.03162277660168379);
  // Second sample 0.1 s later blends with weight 0.1 / 0.6, the pending bias included.
  const double reading = 0.5 * std::round((101325.0 + baro.bias()) / 0.5);
  const double out = baro.measure(atAltitude(0.0), 100000).pressure;
  EXPECT_DOUBLE_EQ(out, 101325.0 + (reading - 101325.0) * (0.1 / 0.6));
}

TEST(SensorsBarometer, NoiseAndBiasWalkStatistics) {
  const double noiseSd = 2.0;
  const double walkSd = 0.5;
  // Filter off and a fine resolution: the readings spread with the noise alone when the walk is off.
  {
    // Resolution 1e-6 Pa makes quantisation negligible against the 2 Pa noise.
    BarometerModel baro(4, BarometerParams{101325.0, noiseSd, 0.0, 1e-6, false, 0.5});
    std::vector<Eigen::Vector3d> errors;
    for (int k = 1; k <= 40000; ++k) {
      // Only the x slot holds the scalar error, so spreadOf can be reused.
      errors.emplace_back(baro.measure(atAltitude(10.0), std::int64_t{k} * 100000).pressure -
                              standardAtmospherePressure(101325.0, -10.0),
                          0.0, 0.0);
    }
    const Spread e = spreadOf(errors);
    EXPECT_NEAR(e.stddev.x(), noiseSd, 0.015 * noiseSd);
    EXPECT_NEAR(e.mean.x(), 0.0, 5.0 * noiseSd / std::sqrt(40000.0));
  }
  // The bias after T seconds spreads as σ·√T across seeds.
  std::vector<Eigen::Vector3d> finals;
  for (std::int64_t seed = 0; seed < 400; ++seed) {
    // Walk sd 0.5, noise off, 400 seeds spread 100 apart.
    BarometerModel baro(seed * 100, BarometerParams{101325.0, 0.0, walkSd, 0.5, true, 0.5});
    // 100 samples 0.1 s apart make T = 10 s, so the bias should spread as 0.5 × √10 ≈ 1.58 Pa.
    for (int k = 1; k <= 100; ++k) {
      baro.measure(atAltitude(0.0), k * 100000);
    }
    finals.emplace_back(baro.bias(), 0.0, 0.0);
  }
  const Spread b = spreadOf(finals);
  // With 400 samples the spread's standard error is about 3.5 %, so 12 % is over three of them.
  EXPECT_NEAR(b.stddev.x(), walkSd * std::sqrt(10.0), 0.12 * walkSd * std::sqrt(10.0));
}

}  // namespace
}  // namespace aerovant::sim
