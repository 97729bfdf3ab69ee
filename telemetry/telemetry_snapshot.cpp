/*
 * Turns incoming north-east-down, double-precision messages into the snapshot's east-north-up
 * single-precision fields, with body rates and Euler angles in degrees, and turns the estimate's
 * position covariance into a plotted ellipsoid. Each update overload writes only the fields of its
 * own message, so messages can arrive in any order without disturbing other groups. The state and
 * estimate overloads derive their Euler angles from the quaternion they have just stored.
 */
#include "telemetry/telemetry_snapshot.hpp"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/units.hpp"
#include "msg/frames.hpp"

namespace aerovant::session {
namespace {

Vec3f enu(const Eigen::Vector3d& ned) {
  const Eigen::Vector3f v = nedToEnuFloat(ned);
  return {v.x(), v.y(), v.z()};
}

Vec3f degrees(const Eigen::Vector3d& radians) { return toFloats(Eigen::Vector3d(radians * kRadToDeg)); }

Vec3f eulerOf(const Quat4f& q) { return toEulerDegrees(q[0], q[1], q[2], q[3]); }

// North-east-down to east-north-up: swap the horizontal axes, flip the vertical one.
const Eigen::Matrix3d& nedToEnuMatrix() {
  // Built once on first use and shared by every covariance conversion.
  static const Eigen::Matrix3d m = (Eigen::Matrix3d() << 0, 1, 0, 1, 0, 0, 0, 0, -1).finished();
  return m;
}

}  // namespace

Vec3f toEulerDegrees(float x, float y, float z, float w) noexcept { return quaternionToEulerDegrees(x, y, z, w); }

CovarianceEllipsoid covarianceEllipsoid(const Eigen::Matrix3d& positionCovarianceNed) {
  const Eigen::Matrix3d& m = nedToEnuMatrix();
  // Rotating with M·C·Mᵀ moves the covariance into east-north-up; a north, east, down diagonal of
  // (1, 4, 9) becomes (4, 1, 9), the vertical sign flip cancelling in the product.
  const Eigen::Matrix3d c = m * positionCovarianceNed * m.transpose();
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(c);
  const Eigen::Vector3d& variances = solver.eigenvalues();  // ascending
  const Eigen::Matrix3d& vectors = solver.eigenvectors();   // column c is axis c

  CovarianceEllipsoid out;
  for (int r = 0; r < 3; ++r) {
    // Stored row by row, so axes[3r + c] is component r of eigenvector c, matching the header's
    // layout.
    for (int col = 0; col < 3; ++col)
      out.axes[static_cast<std::size_t>(3 * r + col)] = static_cast<float>(vectors(r, col));
  }
  for (int i = 0; i < 3; ++i) {
    // Rounding can leave a variance just below zero; its root would be NaN.
    const double sigma = std::sqrt(std::max(variances[i], 0.0));
    // The floor keeps a degenerate axis visible: a variance of 0.04 gives sigma 0.2 and radius
    // 0.4894 m, while a variance of 0 gives 2.447 mm.
    out.radii[static_cast<std::size_t>(i)] = static_cast<float>(2.447 * std::max(sigma, 0.001));
  }
  return out;
}

msg::MonitorStatus unknownMonitorStatus() {
  msg::MonitorStatus status;
  for (msg::MonitorItem& item : status.items) item = {msg::Health::Unknown, kNeverUs};
  status.batterySoc = 100.0;
  return status;
}

void TelemetrySnapshot::update(const msg::DroneState& state) {
  truePosition = enu(state.position);
  trueVelocity = enu(state.velocity);
  trueAngularVelocity = degrees(state.angularVelocity);
  trueAcceleration = enu(state.acceleration);
  trueOrientation = toFloats(state.orientation);
  // Reads the quaternion assigned on the line above, so the two assignments must stay in this
  // order.
  trueEuler = eulerOf(trueOrientation);
}

void TelemetrySnapshot::update(const msg::StateEstimate& estimate) {
  estimatePosition = enu(estimate.position);
  estimateVelocity = enu(estimate.velocity);
  estimateAngularVelocity = degrees(estimate.angularVelocity);
  estimateOrientation = toFloats(estimate.orientation);
  estimateEuler = eulerOf(estimateOrientation);
  estimateGyroBias = toFloats(estimate.gyroBias);
  estimateAccelBias = toFloats(estimate.accelBias);
  // Only the top-left 3×3 block, the position part, feeds the ellipsoid.
  ellipsoid = covarianceEllipsoid(estimate.covariance.topLeftCorner<3, 3>());
}

void TelemetrySnapshot::update(const msg::ImuData& imuData) { imu = imuData; }

void TelemetrySnapshot::update(const msg::GpsData& gpsData) { gps = gpsData; }

void TelemetrySnapshot::update(const msg::MagnetometerData& magnetometer) {
  magneticField = toFloats(magnetometer.field);
}

void TelemetrySnapshot::update(const msg::BarometerData& barometer) {
  pressure = static_cast<float>(barometer.pressure);
}

void TelemetrySnapshot::update(const msg::ControlCommands& commands) {
  thrust = static_cast<float>(commands.thrust);
  torque = toFloats(commands.torque);
}

void TelemetrySnapshot::update(const msg::ActuatorCommands& commands) {
  motorThrusts = toFloats(commands.motorThrusts);
}

void TelemetrySnapshot::update(const msg::ActuatorFeedback& feedback) {
  motorSpeeds = toFloats(feedback.speeds);
  motorCurrents = toFloats(feedback.currents);
  motorVoltages = toFloats(feedback.voltages);
  motorTemperatures = toFloats(feedback.temperatures);
  // Iterates over the snapshot's four slots, storing each failure as 0 or 1.
  for (std::size_t i = 0; i < motorFailed.size(); ++i) motorFailed[i] = feedback.failed[i] ? 1 : 0;
}

void TelemetrySnapshot::update(const msg::BatteryData& batteryData) { battery = batteryData; }

void TelemetrySnapshot::update(const msg::PIDLog& log) {
  const auto loop = static_cast<std::size_t>(log.loop);
  if (loop < pid.size()) pid[loop] = log;
}

void SetpointSnapshot::update(const msg::Setpoint& setpoint) {
  position = enu(setpoint.position);
  velocity = enu(setpoint.velocity);
  // Kept in radians, unlike the Euler angles, which are stored in degrees.
  yaw = static_cast<float>(setpoint.yaw);
}

}  // namespace aerovant::session
