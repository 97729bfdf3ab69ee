#pragma once

// The latest state of a run as the window shows it: world vectors as single-precision
// east-north-up triples, angles in degrees, and the status records as received. A live session
// updates it message by message under its data mutex; a replay samples it from a history.

#include <array>
#include <cstdint>

#include "msg/actuator_commands.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/control_commands.hpp"
#include "msg/drone_state.hpp"
#include "msg/flight_status.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/monitor_status.hpp"
#include "msg/pid_log.hpp"
#include "msg/setpoint.hpp"
#include "msg/state_estimate.hpp"
#include "telemetry/float_vectors.hpp"

namespace aerovant::session {

inline constexpr Quat4f kIdentityQuat{0.0f, 0.0f, 0.0f, 1.0f};

// Yaw, pitch and roll in degrees of the orientation (x, y, z, w).
Vec3f toEulerDegrees(float x, float y, float z, float w) noexcept;

// Axes and semi-axis lengths of the estimate's position uncertainty in east-north-up.
struct CovarianceEllipsoid {
  // Row r, column c: component r (east, north, up) of unit axis c; axes in ascending variance.
  std::array<float, 9> axes{};
  Vec3f radii{};  // m, 2.447 standard deviations, at least 2.447 mm
};
// From a north-east-down position covariance block.
CovarianceEllipsoid covarianceEllipsoid(const Eigen::Matrix3d& positionCovarianceNed);

// A monitor status that has heard from nothing: every item unknown and never updated.
msg::MonitorStatus unknownMonitorStatus();

struct TelemetrySnapshot {
  // True state.
  Vec3f truePosition{};         // m
  Vec3f trueVelocity{};         // m/s
  Vec3f trueAngularVelocity{};  // deg/s, body
  Vec3f trueAcceleration{};     // m/s²
  Quat4f trueOrientation = kIdentityQuat;
  Vec3f trueEuler{};  // yaw, pitch, roll, deg

  msg::BatteryData battery{12.0, 0.0, 100.0, 25.0, 0.0, 0};

  // Estimate.
  Vec3f estimatePosition{};
  Vec3f estimateVelocity{};
  Vec3f estimateAngularVelocity{};  // deg/s, body
  Quat4f estimateOrientation = kIdentityQuat;
  Vec3f estimateEuler{};
  Vec3f estimateGyroBias{};
  Vec3f estimateAccelBias{};
  CovarianceEllipsoid ellipsoid;

  msg::ImuData imu = validImu();
  msg::GpsData gps;
  Vec3f magneticField{};  // µT, body
  float pressure = 0.0f;  // Pa

  float thrust = 0.0f;   // N
  Vec3f torque{};        // N·m, body
  Vec4f motorThrusts{};  // commanded, N

  // Actuator feedback, motors 1 to 4.
  Vec4f motorSpeeds{};        // rad/s
  Vec4f motorCurrents{};      // A
  Vec4f motorVoltages{};      // V
  Vec4f motorTemperatures{};  // °C
  std::array<std::uint8_t, 4> motorFailed{};

  std::array<msg::PIDLog, 4> pid{};  // by msg::PIDLoop
  msg::FlightStatus flightStatus{msg::FlightMode::Loiter, msg::SystemStatus::Initializing, 0.0, 0};
  msg::MonitorStatus monitorStatus = unknownMonitorStatus();

  // Each overwrites only its own group.
  void update(const msg::DroneState& state);
  void update(const msg::StateEstimate& estimate);
  void update(const msg::ImuData& imuData);
  void update(const msg::GpsData& gpsData);
  void update(const msg::MagnetometerData& magnetometer);
  void update(const msg::BarometerData& barometer);
  void update(const msg::ControlCommands& commands);
  void update(const msg::ActuatorCommands& commands);
  void update(const msg::ActuatorFeedback& feedback);
  void update(const msg::BatteryData& batteryData);
  // Into the slot of its loop; a loop outside the four is dropped.
  void update(const msg::PIDLog& log);

 private:
  static msg::ImuData validImu() {
    msg::ImuData data;
    data.valid = true;
    return data;
  }
};

struct SetpointSnapshot {
  Vec3f position{};  // m, east-north-up
  Vec3f velocity{};  // m/s
  float yaw = 0.0f;  // rad

  void update(const msg::Setpoint& setpoint);
};

}  // namespace aerovant::session
