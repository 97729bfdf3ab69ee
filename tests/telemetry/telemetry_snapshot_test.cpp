/*
 * Tests TelemetrySnapshot and SetpointSnapshot, which fill float display fields from incoming
 * message types through overloaded update calls. The tests cover the defaults before any message
 * arrives, and conversion from north-east-down world vectors to east-north-up. They also cover
 * body rates from radians to degrees, quaternions to yaw-pitch-roll degrees, and the position
 * covariance to ellipsoid radii and axes. Further tests check that each update touches only its
 * own group, and that the GPS velocity and covariance arrays are deep-copied into the snapshot.
 */
#include "telemetry/telemetry_snapshot.hpp"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>
#include <cmath>
#include <cstddef>

namespace aerovant::session {
namespace {

// The sine and cosine of 45°, which make up the components of a 90° rotation quaternion.
constexpr float kHalfRoot2 = 0.70710678f;

// Compares each component against its expected value with an absolute tolerance.
void expectVec(const Vec3f& actual, float x, float y, float z, float tolerance = 1e-6f) {
  EXPECT_NEAR(actual[0], x, tolerance);
  EXPECT_NEAR(actual[1], y, tolerance);
  EXPECT_NEAR(actual[2], z, tolerance);
}

TEST(TelemetrySnapshotDefaults, MeanNothingReceivedYet) {
  const TelemetrySnapshot s;
  EXPECT_EQ(s.battery.voltage, 12.0);
  EXPECT_EQ(s.battery.soc, 100.0);
  EXPECT_EQ(s.battery.temperature, 25.0);
  EXPECT_EQ(s.battery.current, 0.0);
  EXPECT_EQ(s.battery.power, 0.0);
  for (const msg::MonitorItem& item : s.monitorStatus.items) {
    EXPECT_EQ(item.health, msg::Health::Unknown);
    EXPECT_EQ(item.lastUpdate, -1000000);
  }
  EXPECT_EQ(s.monitorStatus.batterySoc, 100.0);
  EXPECT_TRUE(s.imu.valid);
  // Quat4f stores x, y, z, w, so the identity has w last.
  EXPECT_EQ(s.trueOrientation, (Quat4f{0, 0, 0, 1}));
  EXPECT_EQ(s.estimateOrientation, (Quat4f{0, 0, 0, 1}));
  EXPECT_FALSE(s.gps.hasVelocity);
  EXPECT_EQ(s.gps.velocity, nullptr);
  EXPECT_EQ(s.gps.covariance, nullptr);
  EXPECT_EQ(s.flightStatus.mode, msg::FlightMode::Loiter);
  EXPECT_EQ(s.flightStatus.status, msg::SystemStatus::Initializing);
}

// World vectors turn east-north-up; body vectors and the quaternion stay as they are.
TEST(TelemetrySnapshotConversion, TrueStateInTheWindowFrame) {
  msg::DroneState state;
  state.position = {1, 2, 3};
  state.velocity = {0, 0, -1};
  state.acceleration = {4, 5, 6};
  state.angularVelocity = {0.1, 0, 0};
  // Eigen's constructor takes w first; the stored Quat4f keeps x, y, z, w, so z and w both come
  // out as the half-root.
  state.orientation = Eigen::Quaterniond(kHalfRoot2, 0, 0, kHalfRoot2);  // w, x, y, z: yaw 90
  TelemetrySnapshot s;
  s.update(state);
  // North-east-down {1, 2, 3} becomes east-north-up {2, 1, -3}: the first two components swap and
  // the third is negated. The body rate {0.1, 0, 0} is only scaled to degrees per second, not
  // reordered.
  expectVec(s.truePosition, 2, 1, -3);
  expectVec(s.trueVelocity, 0, 0, 1);
  expectVec(s.trueAcceleration, 5, 4, -6);
  expectVec(s.trueAngularVelocity, 5.7296f, 0, 0, 1e-4f);
  EXPECT_FLOAT_EQ(s.trueAngularVelocity[0], static_cast<float>(0.1 * 57.29577951308232));
  EXPECT_FLOAT_EQ(s.trueOrientation[2], kHalfRoot2);
  EXPECT_FLOAT_EQ(s.trueOrientation[3], kHalfRoot2);
  expectVec(s.trueEuler, 90, 0, 0, 1e-4f);
}

TEST(TelemetrySnapshotConversion, EulerAnglesOfTheOrientation) {
  // Yaw 30° then pitch 90°: q = (cos15·cos45, ...) as x, y, z, w.
  const float c15 = std::cos(0.2617994f), s15 = std::sin(0.2617994f);
  struct Case {
    const char* name;
    Quat4f q;
    Vec3f yawPitchRoll;
  };
  // At pitch 90 yaw and roll turn about the same axis. This case expects the 30° yaw to be
  // reported as yaw, with roll at 0.
  const Case cases[] = {
      {"identity", {0, 0, 0, 1}, {0, 0, 0}},
      {"quarter turn about down", {0, 0, kHalfRoot2, kHalfRoot2}, {90, 0, 0}},
      {"roll 90", {kHalfRoot2, 0, 0, kHalfRoot2}, {0, 0, 90}},
      {"pitch 90 folds roll into yaw",
       {-s15 * kHalfRoot2, c15 * kHalfRoot2, s15 * kHalfRoot2, c15 * kHalfRoot2},
       {30, 90, 0}},
      // Rounding puts the sine of the pitch just above 1; the pitch stays a number.
      {"pitch 90 rounded past 1", {0, 0.70710683f, 0, 0.70710683f}, {0, 90, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3f angles = toEulerDegrees(c.q[0], c.q[1], c.q[2], c.q[3]);
    // The 0.05° tolerance absorbs the float rounding in the inputs.
    expectVec(angles, c.yawPitchRoll[0], c.yawPitchRoll[1], c.yawPitchRoll[2], 0.05f);
  }
}

TEST(TelemetrySnapshotEllipsoid, AxesAndRadiiOfThePositionCovariance) {
  struct Case {
    const char* name;
    Eigen::Vector3d varianceNed;
    Vec3f radii;
  };
  // Each radius is 2.447 × the square root of its variance, sorted ascending: variances 1, 4, 9
  // give 2.447, 4.894, 7.341. Zero variance still gives 0.002447, which is 2.447 × 0.001, not a
  // zero radius.
  const Case cases[] = {
      // Variances north 1, east 4, down 9: east-north-up diag(4, 1, 9), ascending 1 (north), 4 (east), 9 (up).
      {"diag(1, 4, 9)", {1, 4, 9}, {2.447f, 4.894f, 7.341f}},
      {"zero", {0, 0, 0}, {0.002447f, 0.002447f, 0.002447f}},
      // A variance that rounding left below zero is no uncertainty, not a NaN.
      {"rounded below zero", {-1e-12, 0, 0}, {0.002447f, 0.002447f, 0.002447f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CovarianceEllipsoid e = covarianceEllipsoid(c.varianceNed.asDiagonal());
    expectVec(e.radii, c.radii[0], c.radii[1], c.radii[2], 1e-6f);
  }

  // Axis c is column c; for diag(1, 4, 9) the axes are north, east, up.
  const CovarianceEllipsoid e = covarianceEllipsoid(Eigen::Vector3d(1, 4, 9).asDiagonal());
  const auto axis = [&e](int c) {
    return Vec3f{std::fabs(e.axes[c]), std::fabs(e.axes[3 + c]), std::fabs(e.axes[6 + c])};
  };
  expectVec(axis(0), 0, 1, 0);
  expectVec(axis(1), 1, 0, 0);
  expectVec(axis(2), 0, 0, 1);
}

// A correlated covariance: each stored axis, taken back to north-east-down, is an eigenvector
// of the block with the variance its radius stands for, and the axes are orthonormal.
TEST(TelemetrySnapshotEllipsoid, CorrelatedCovarianceKeepsItsShape) {
  Eigen::Matrix3d p;
  p << 2.0, 0.8, 0.1, 0.8, 1.0, -0.3, 0.1, -0.3, 0.5;
  TelemetrySnapshot s;
  msg::StateEstimate estimate;
  // Only the top-left 3×3 block, the position covariance, feeds the ellipsoid; a large velocity
  // variance must not change it.
  estimate.covariance.topLeftCorner<3, 3>() = p;
  estimate.covariance(3, 3) = 100.0;  // velocity: not part of the ellipsoid
  s.update(estimate);
  Eigen::Matrix3d axes;
  for (int r = 0; r < 3; ++r) {
    // Rebuilds the row-major axes into a matrix so each column can be checked as an eigenvector.
    for (int c = 0; c < 3; ++c) axes(r, c) = s.ellipsoid.axes[static_cast<std::size_t>(3 * r + c)];
  }
  EXPECT_TRUE((axes.transpose() * axes).isIdentity(1e-6));
  for (int c = 0; c < 3; ++c) {
    const Eigen::Vector3d enu = axes.col(c);
    // Takes the stored east-north-up axis back to north-east-down by swapping x and y and negating
    // z.
    const Eigen::Vector3d ned(enu.y(), enu.x(), -enu.z());
    // Recovers the variance by inverting the radius formula: (radius / 2.447) squared.
    const double variance = std::pow(s.ellipsoid.radii[static_cast<std::size_t>(c)] / 2.447, 2);
    EXPECT_TRUE((p * ned).isApprox(variance * ned, 1e-5)) << "axis " << c;
  }
  EXPECT_LT(s.ellipsoid.radii[0], s.ellipsoid.radii[1]);
  EXPECT_LT(s.ellipsoid.radii[1], s.ellipsoid.radii[2]);
}

TEST(TelemetrySnapshotUpdate, EstimateFillsItsGroupOnly) {
  TelemetrySnapshot s;
  msg::DroneState state;
  state.position = {7, 8, 9};
  s.update(state);
  msg::StateEstimate estimate;
  estimate.position = {1, 2, 3};
  estimate.velocity = {0, 1, 0};
  estimate.orientation = Eigen::Quaterniond(kHalfRoot2, 0, 0, kHalfRoot2);
  estimate.angularVelocity = {0, 0, 0.1};
  estimate.gyroBias = {0.01, 0.02, 0.03};
  estimate.accelBias = {0.1, 0.2, 0.3};
  // An estimate writes the estimate fields only. The true position set earlier stays at its
  // converted {8, 7, -9}.
  s.update(estimate);
  expectVec(s.estimatePosition, 2, 1, -3);
  // North-east-down velocity {0, 1, 0} becomes east-north-up {1, 0, 0}.
  expectVec(s.estimateVelocity, 1, 0, 0);
  expectVec(s.estimateEuler, 90, 0, 0, 1e-4f);
  expectVec(s.estimateAngularVelocity, 0, 0, 5.7296f, 1e-4f);
  expectVec(s.estimateGyroBias, 0.01f, 0.02f, 0.03f);
  expectVec(s.estimateAccelBias, 0.1f, 0.2f, 0.3f);
  expectVec(s.truePosition, 8, 7, -9);
  expectVec(s.trueEuler, 0, 0, 0);
}

TEST(TelemetrySnapshotUpdate, ActuatorsControlAndSensorsLandInTheirGroups) {
  TelemetrySnapshot s;
  msg::ActuatorFeedback feedback;
  feedback.speeds = {100, 101, 102, 103};
  feedback.currents = {1, 2, 3, 4};
  feedback.temperatures = {40, 41, 42, 43};
  feedback.voltages = {11, 11, 11, 11};
  feedback.failed = {false, true, false, true};
  s.update(feedback);
  EXPECT_EQ(s.motorVoltages, (Vec4f{11, 11, 11, 11}));
  EXPECT_EQ(s.motorTemperatures, (Vec4f{40, 41, 42, 43}));
  EXPECT_EQ(s.motorSpeeds, (Vec4f{100, 101, 102, 103}));
  EXPECT_EQ(s.motorCurrents, (Vec4f{1, 2, 3, 4}));
  // Failure flags become bytes, 1 for a failed motor.
  EXPECT_EQ(s.motorFailed, (std::array<std::uint8_t, 4>{0, 1, 0, 1}));

  msg::ActuatorCommands commands;
  commands.motorSpeeds = {9, 9, 9, 9};
  commands.motorThrusts = {2, 3, 4, 5};
  s.update(commands);
  EXPECT_EQ(s.motorThrusts, (Vec4f{2, 3, 4, 5}));
  // A command update takes its thrusts but not its speeds; the speeds still come from the
  // feedback.
  EXPECT_EQ(s.motorSpeeds, (Vec4f{100, 101, 102, 103}));

  msg::ControlCommands control;
  control.thrust = 14.5;
  control.torque = {0.1, -0.2, 0.3};
  s.update(control);
  EXPECT_FLOAT_EQ(s.thrust, 14.5f);
  expectVec(s.torque, 0.1f, -0.2f, 0.3f);

  msg::MagnetometerData magnetometer;
  magnetometer.field = {20, -5, 40};
  s.update(magnetometer);
  expectVec(s.magneticField, 20, -5, 40);
  msg::BarometerData barometer;
  barometer.pressure = 101325.0;
  s.update(barometer);
  EXPECT_FLOAT_EQ(s.pressure, 101325.0f);

  msg::BatteryData battery{11.1, 20.0, 80.0, 30.0, 222.0, 5000};
  s.update(battery);
  EXPECT_EQ(s.battery.voltage, 11.1);
  EXPECT_EQ(s.battery.stamp, 5000);

  msg::ImuData imu;
  imu.gyro = {0.5, 0, 0};
  imu.stamp = 7;
  imu.valid = false;
  s.update(imu);
  // The snapshot keeps the IMU gyro in radians per second.
  EXPECT_EQ(s.imu.gyro.x(), 0.5);
  EXPECT_FALSE(s.imu.valid);
}

TEST(TelemetrySnapshotUpdate, PidRecordGoesToTheSlotOfItsLoop) {
  TelemetrySnapshot s;
  msg::PIDLog log;
  log.loop = msg::PIDLoop::Att;
  log.error = {1, 2, 3};
  log.stamp = 42;
  s.update(log);
  // The Att loop goes to index 2; the other loops keep their zero defaults.
  EXPECT_EQ(s.pid[2].error, Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(s.pid[2].stamp, 42);
  for (std::size_t loop : {0U, 1U, 3U}) EXPECT_EQ(s.pid[loop].error, Eigen::Vector3d::Zero()) << loop;

  log.loop = static_cast<msg::PIDLoop>(7);  // no such loop: dropped, nothing written out of range
  log.error = {9, 9, 9};
  s.update(log);
  EXPECT_EQ(s.pid[2].error, Eigen::Vector3d(1, 2, 3));
}

// The snapshot owns its GPS arrays: a fix without them drops them, a fix with them gets copies.
TEST(TelemetrySnapshotUpdate, GpsArraysAreTheSnapshotsOwn) {
  TelemetrySnapshot s;
  msg::GpsData plain;
  plain.position = {10, 20, -5};
  s.update(plain);
  // A fix without arrays leaves both pointers null.
  EXPECT_EQ(s.gps.velocity, nullptr);
  EXPECT_EQ(s.gps.covariance, nullptr);

  msg::GpsData full;
  full.hasVelocity = true;
  full.velocity = std::make_unique<Eigen::Vector3d>(1, 2, 3);
  full.covariance = std::make_unique<msg::GpsData::Covariance>(msg::GpsData::Covariance::Identity());
  s.update(full);
  ASSERT_NE(s.gps.velocity, nullptr);
  ASSERT_NE(s.gps.covariance, nullptr);
  // The snapshot allocates its own copy instead of sharing the message's pointer.
  EXPECT_NE(s.gps.velocity.get(), full.velocity.get());
  EXPECT_EQ(*s.gps.velocity, Eigen::Vector3d(1, 2, 3));
  EXPECT_TRUE(s.gps.hasVelocity);

  s.update(s.gps);  // its own record: nothing changes
  ASSERT_NE(s.gps.velocity, nullptr);
  EXPECT_EQ(*s.gps.velocity, Eigen::Vector3d(1, 2, 3));

  // Copying the snapshot deep-copies the arrays, so the later update that clears s leaves the
  // copy's arrays in place.
  const TelemetrySnapshot copy = s;
  ASSERT_NE(copy.gps.covariance, nullptr);
  EXPECT_NE(copy.gps.covariance.get(), s.gps.covariance.get());
  EXPECT_EQ(*copy.gps.covariance, *s.gps.covariance);

  s.update(plain);
  EXPECT_EQ(s.gps.velocity, nullptr);
  EXPECT_EQ(s.gps.covariance, nullptr);
  ASSERT_NE(copy.gps.velocity, nullptr);
}

TEST(TelemetrySnapshotUpdate, SetpointKeepsItsYawInRadians) {
  msg::Setpoint setpoint;
  setpoint.position = {1, 2, -3};
  setpoint.velocity = {0.5, 0, 0};
  setpoint.yaw = 1.5708;
  SetpointSnapshot s;
  s.update(setpoint);
  // Setpoint position and velocity get the same frame swap as state vectors, but the yaw stays in
  // radians.
  expectVec(s.position, 2, 1, 3);
  expectVec(s.velocity, 0, 0.5f, 0);
  EXPECT_FLOAT_EQ(s.yaw, 1.5708f);
}

}  // namespace
}  // namespace aerovant::session
