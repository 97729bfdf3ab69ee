#pragma once

// The recent past of a run for the plots, the trails and replay: one ring per displayed
// quantity, all of one capacity, and one push that appends a sample to every channel.

#include <array>
#include <cstdint>

#include "msg/enums.hpp"
#include "msg/monitor_status.hpp"
#include "telemetry/telemetry_ring.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant::session {

// The monitor's nine items, indexed by msg::Subsystem.
using MonitorSample = std::array<msg::MonitorItem, msg::kSubsystemCount>;

using FloatRing = TelemetryRing<float>;
using Vec3Rings = std::array<FloatRing, 3>;  // east, north, up or x, y, z
using Vec4Rings = std::array<FloatRing, 4>;  // motors 1 to 4
using PidRings = std::array<FloatRing, 15>;  // channel 5 × axis + term

class TelemetryHistory {
 public:
  // Every channel allocated at once, its elements zero (the monitor's unknown and never updated).
  TelemetryHistory(std::uint64_t capacity, bool prefill);

  // Appends one sample to every channel: the snapshot's values, the setpoint and the
  // differences between them.
  void push(float time, const TelemetrySnapshot& snapshot, const SetpointSnapshot& setpoint);
  // Appends, at the given time, the sample of another history at its logical index (from its oldest
  // stored sample), every channel as it was stored there.
  void pushSample(float time, const TelemetryHistory& from, std::uint64_t index);

  // Writes the sample of time t (s) into the snapshot and the setpoint: slot t × rate, counted
  // from the oldest stored sample once a live history has dropped samples, clamped to those
  // stored; a time past the last slot reads the last slot. PID records, failure flags, the
  // ellipsoid, stamps and flags are left as they were.
  void sampleAt(TelemetrySnapshot& snapshot, SetpointSnapshot& setpoint, float t, float rateHz) const;
  // The same for a slot given by its index from the oldest stored sample (at most the last slot).
  void sampleSlot(TelemetrySnapshot& snapshot, SetpointSnapshot& setpoint, std::uint64_t index) const;

  // True once a push has dropped the oldest sample of a history that started empty.
  bool hasWrapped() const noexcept { return wrapped_; }

  std::uint64_t capacity = 0;
  bool prefill = false;

  FloatRing time;
  Vec3Rings truePosition;
  Vec3Rings trueVelocity;
  Vec3Rings trueAcceleration;
  Vec3Rings setpointPosition;
  FloatRing setpointYaw;  // rad
  Vec3Rings setpointVelocity;
  Vec3Rings trackingError;
  Vec3Rings estimatePosition;
  Vec3Rings estimatePositionError;
  Vec3Rings estimateVelocity;
  Vec3Rings trueEuler;  // yaw, pitch, roll in degrees
  Vec3Rings estimateEuler;
  Vec3Rings eulerError;
  Vec4Rings control;  // thrust, torque x, y, z
  Vec4Rings motorSpeed;
  Vec4Rings motorCurrent;
  Vec4Rings motorTemperature;
  Vec4Rings motorVoltage;
  Vec4Rings motorThrustCommand;
  std::array<PidRings, 4> pid;        // by msg::PIDLoop
  Vec3Rings trueAngularVelocity;      // deg/s
  Vec3Rings estimateAngularVelocity;  // deg/s
  Vec3Rings imuAngularRate;           // deg/s
  Vec3Rings trueGyroBias;
  Vec3Rings estimateGyroBias;
  Vec3Rings gyroBiasError;
  Vec3Rings imuRateError;
  Vec3Rings imuSpecificForce;
  Vec3Rings trueAccelBias;
  Vec3Rings estimateAccelBias;
  Vec3Rings accelBiasError;
  Vec3Rings gpsPosition;  // east, north, up
  Vec3Rings gpsPositionError;
  Vec3Rings magneticField;
  FloatRing pressure;
  std::array<FloatRing, 5> battery;  // voltage, current, state of charge, temperature, power
  TelemetryRing<MonitorSample> monitor;
  TelemetryRing<std::uint8_t> flightMode;    // msg::FlightMode
  TelemetryRing<std::uint8_t> systemStatus;  // msg::SystemStatus
  TelemetryRing<Quat4f> trueOrientation;
  TelemetryRing<Quat4f> estimateOrientation;

 private:
  // Calls f(channel of `to`, same channel of `from`) for every ring of the two histories.
  template <typename F>
  static void forEachChannel(TelemetryHistory& to, const TelemetryHistory& from, F&& f);

  bool wrapped_ = false;
};

}  // namespace aerovant::session
