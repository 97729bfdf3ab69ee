#include "telemetry/telemetry_history.hpp"

namespace aerovant::session {
namespace {

template <std::size_t N>
std::array<FloatRing, N> rings(std::uint64_t capacity, bool prefill) {
  std::array<FloatRing, N> out;
  for (auto& ring : out) ring = FloatRing(capacity, prefill);
  return out;
}

}  // namespace

TelemetryHistory::TelemetryHistory(std::uint64_t cap, bool pre)
    : capacity(cap),
      prefill(pre),
      time(cap, pre),
      truePosition(rings<3>(cap, pre)),
      trueVelocity(rings<3>(cap, pre)),
      trueAcceleration(rings<3>(cap, pre)),
      setpointPosition(rings<3>(cap, pre)),
      setpointYaw(cap, pre),
      setpointVelocity(rings<3>(cap, pre)),
      trackingError(rings<3>(cap, pre)),
      estimatePosition(rings<3>(cap, pre)),
      estimatePositionError(rings<3>(cap, pre)),
      estimateVelocity(rings<3>(cap, pre)),
      trueEuler(rings<3>(cap, pre)),
      estimateEuler(rings<3>(cap, pre)),
      eulerError(rings<3>(cap, pre)),
      control(rings<4>(cap, pre)),
      motorSpeed(rings<4>(cap, pre)),
      motorCurrent(rings<4>(cap, pre)),
      motorTemperature(rings<4>(cap, pre)),
      motorVoltage(rings<4>(cap, pre)),
      motorThrustCommand(rings<4>(cap, pre)),
      pid{rings<15>(cap, pre), rings<15>(cap, pre), rings<15>(cap, pre), rings<15>(cap, pre)},
      trueAngularVelocity(rings<3>(cap, pre)),
      estimateAngularVelocity(rings<3>(cap, pre)),
      imuAngularRate(rings<3>(cap, pre)),
      trueGyroBias(rings<3>(cap, pre)),
      estimateGyroBias(rings<3>(cap, pre)),
      gyroBiasError(rings<3>(cap, pre)),
      imuRateError(rings<3>(cap, pre)),
      imuSpecificForce(rings<3>(cap, pre)),
      trueAccelBias(rings<3>(cap, pre)),
      estimateAccelBias(rings<3>(cap, pre)),
      accelBiasError(rings<3>(cap, pre)),
      gpsPosition(rings<3>(cap, pre)),
      gpsPositionError(rings<3>(cap, pre)),
      magneticField(rings<3>(cap, pre)),
      pressure(cap, pre),
      battery(rings<5>(cap, pre)),
      monitor(cap, pre, MonitorSample{}),
      flightMode(cap, pre),
      systemStatus(cap, pre),
      trueOrientation(cap, pre),
      estimateOrientation(cap, pre) {}

}  // namespace aerovant::session
