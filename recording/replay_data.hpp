#pragma once

// What a replay holds of a recorded run: the telemetry history, one ring per displayed
// quantity, and the mission's waypoint records and the commands of the run. The reader
// fills them; the sessions area plays them back.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/units.hpp"
#include "msg/enums.hpp"
#include "msg/mission_progress.hpp"
#include "msg/simulation_command.hpp"

namespace aerovant::session {

// A quaternion as stored in the history: x, y, z, w.
using Quat4f = std::array<float, 4>;

struct MonitorEntry {
  msg::Health health = msg::Health::Unknown;
  std::int64_t lastUpdate = kNeverUs;  // µs; the monitor's "never"
};
// Indexed by msg::Subsystem.
using MonitorSample = std::array<MonitorEntry, msg::kSubsystemCount>;

// One channel: a fixed ring allocated once.
template <typename T>
struct TelemetryRing {
  std::vector<T> values;
  std::uint64_t capacity = 0;
  std::uint64_t size = 0;
  std::uint64_t head = 0;  // where the next push writes
  std::uint64_t tail = 0;  // the oldest element

  TelemetryRing() = default;
  TelemetryRing(std::uint64_t cap, bool prefill, const T& initial = T{})
      : values(cap, initial), capacity(cap), size(prefill ? cap : 0) {}

  void push(const T& value) {
    values[head] = value;
    head = (head + 1) % capacity;
    if (size < capacity) {
      ++size;
    } else {
      tail = (tail + 1) % capacity;
    }
  }

  // Element of a slot of a prefilled ring; a ring without storage has no slot.
  T& slot(std::uint64_t index) {
    if (capacity == 0) throw std::out_of_range("history channel has no storage");
    // Divisions only for slots that wrap: this runs for every stored field.
    if (index >= capacity) index %= capacity;
    index += tail;
    if (index >= capacity) index %= capacity;
    return values[index];
  }
  const T& slot(std::uint64_t index) const { return const_cast<TelemetryRing*>(this)->slot(index); }
};

using FloatRing = TelemetryRing<float>;
using Vec3Rings = std::array<FloatRing, 3>;  // east, north, up or x, y, z
using Vec4Rings = std::array<FloatRing, 4>;  // motors 1 to 4
using PidRings = std::array<FloatRing, 15>;  // channel 5 × axis + term

class TelemetryHistory {
 public:
  TelemetryHistory(std::uint64_t capacity, bool prefill);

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
  std::array<PidRings, 4> pid;  // by msg::PIDLoop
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
};

struct ReplayData {
  // Duration in µs of simulated time; the history gets `capacity` slots.
  ReplayData(std::int64_t durationUs, std::uint64_t capacity, bool prefill, float rateHz);

  float rate = 0.0f;  // Hz
  TelemetryHistory history;
  msg::MissionProgress missionProgress;
  std::vector<msg::SimulationCommand> commands;  // in file order
  float duration = 0.0f;                         // s
};

}  // namespace aerovant::session
