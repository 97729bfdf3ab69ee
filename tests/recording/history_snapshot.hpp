/*
 * Flattens a TelemetryHistory into one vector of doubles, group by group in a fixed order, then
 * turns that into raw bit patterns. Two histories loaded from the same text can then be compared
 * with a single ==, NaNs included.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "telemetry/replay_data.hpp"

namespace aerovant::session {

// Every value a telemetry history holds, in one list.
inline std::vector<double> historyValues(const TelemetryHistory& h) {
  std::vector<double> out;
  // Appends each ring's stored values in ring order, one ring after another.
  auto rings = [&out](const auto& group) {
    for (const auto& ring : group) out.insert(out.end(), ring.values.begin(), ring.values.end());
  };
  for (const auto* group : {&h.truePosition, &h.trueVelocity, &h.trueAcceleration, &h.trueEuler,
                            &h.trueAngularVelocity, &h.estimatePosition, &h.estimateVelocity, &h.estimateEuler,
                            &h.estimateAngularVelocity, &h.estimateGyroBias, &h.estimateAccelBias,
                            &h.setpointPosition, &h.setpointVelocity, &h.imuAngularRate, &h.imuSpecificForce,
                            &h.trueGyroBias, &h.trueAccelBias, &h.gpsPosition, &h.magneticField}) {
    rings(*group);
  }
  for (const auto* group : {&h.control, &h.motorSpeed, &h.motorCurrent, &h.motorTemperature, &h.motorVoltage,
                            &h.motorThrustCommand}) {
    rings(*group);
  }
  for (const auto& group : h.pid) rings(group);
  rings(h.battery);
  out.insert(out.end(), h.pressure.values.begin(), h.pressure.values.end());
  out.insert(out.end(), h.setpointYaw.values.begin(), h.setpointYaw.values.end());
  // Each quaternion contributes its four components in stored order.
  for (const auto* quats : {&h.trueOrientation, &h.estimateOrientation}) {
    for (const auto& q : quats->values) out.insert(out.end(), q.begin(), q.end());
  }
  // Each monitor item gives two numbers, its health as an enumerator value and its lastUpdate, so
  // a change to either one shows in the result.
  for (const auto& sample : h.monitor.values) {
    for (const auto& item : sample) {
      out.push_back(static_cast<double>(item.health));
      out.push_back(static_cast<double>(item.lastUpdate));
    }
  }
  out.insert(out.end(), h.flightMode.values.begin(), h.flightMode.values.end());
  out.insert(out.end(), h.systemStatus.values.begin(), h.systemStatus.values.end());
  return out;
}

// Every value a telemetry history holds, in one list, to compare two loads of the same text.
// Compared as bit patterns, so that a recorded NaN equals itself.
inline std::vector<std::uint64_t> historySnapshot(const TelemetryHistory& h) {
  std::vector<std::uint64_t> bits;
  // bit_cast keeps NaN payloads and the sign of zero. Equality is therefore exact identity of the
  // stored bits, whereas a NaN compared as a double never equals itself.
  for (const double v : historyValues(h)) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

}  // namespace aerovant::session
