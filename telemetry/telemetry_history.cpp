/*
 * Stores a run's telemetry as parallel ring buffers, one per scalar channel, all pushed together
 * so that one logical index names the same sample in each. push flattens a snapshot and its
 * setpoint into the channels, deriving error channels and unit changes on the way. sampleSlot
 * reverses this into a snapshot, and sampleAt first maps a time to a slot at a given rate.
 * pushSample copies one stored sample from another history through forEachChannel, the one fixed
 * list pairing every channel of two histories. wrapped_ marks that a non-prefilled history has
 * begun overwriting its oldest samples, which changes how times map to slots.
 */
#include "telemetry/telemetry_history.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/units.hpp"
#include "msg/frames.hpp"

namespace aerovant::session {
namespace {

// Builds N rings of the same capacity and prefill for one vector channel.
template <std::size_t N>
std::array<FloatRing, N> rings(std::uint64_t capacity, bool prefill) {
  std::array<FloatRing, N> out;
  for (auto& ring : out) ring = FloatRing(capacity, prefill);
  return out;
}

// Component i goes to ring i, keeping the rings of a vector channel in step.
template <std::size_t N>
void pushAll(std::array<FloatRing, N>& rings, const std::array<float, N>& values) {
  for (std::size_t i = 0; i < N; ++i) rings[i].push(values[i]);
}

// Component-wise a minus b, used for the derived error channels.
Vec3f minus(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The stored element of a channel at a logical index (from its oldest element).
template <typename T>
const T& read(const TelemetryRing<T>& ring, std::uint64_t index) {
  // tail is the oldest element's slot, so the logical index is offset from it and wrapped by
  // capacity; capacity 5, tail 3 and index 4 give slot 2. Callers return early on capacity 0,
  // which keeps this modulo from dividing by zero.
  return ring.values[(index + ring.tail) % ring.capacity];
}

// Gathers the components of a vector channel at one logical index.
template <std::size_t N>
std::array<float, N> read(const std::array<FloatRing, N>& rings, std::uint64_t index) {
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = read(rings[i], index);
  return out;
}

// t × rate in single precision, truncated; a time before 0 (or not a number) is slot 0 and a
// product beyond the index range the last index.
std::uint64_t slotOf(float t, float rateHz) {
  const float product = t * rateHz;
  // Written as a negated comparison so that NaN, which fails every comparison, also lands in slot
  // 0.
  if (!(product > 0.0f)) return 0;
  // The literal is 2 to the 64th; converting a float at or above it to uint64 is undefined, so it
  // is clamped first. Otherwise truncation applies: 2.5 s at 100 Hz gives slot 250.
  if (product >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(product);
}

}  // namespace

// Every channel gets the same capacity and prefill, which the shared logical indexing relies on.
// pid holds four loops of 15 rings, and monitor also takes the unknown monitor status's items.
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
      monitor(cap, pre, unknownMonitorStatus().items),
      flightMode(cap, pre),
      systemStatus(cap, pre),
      trueOrientation(cap, pre),
      estimateOrientation(cap, pre) {}

void TelemetryHistory::push(float t, const TelemetrySnapshot& snap, const SetpointSnapshot& setpoint) {
  // A zero-capacity history takes nothing; the modulo reads elsewhere rely on this.
  if (capacity == 0) return;
  // Checked before the push. A full, non-prefilled ring is about to drop its oldest sample, after
  // which slot 0 is no longer the run's start. Prefilled histories never set the flag here.
  if (!prefill && time.size == capacity) wrapped_ = true;

  time.push(t);
  pushAll(truePosition, snap.truePosition);
  pushAll(trueVelocity, snap.trueVelocity);
  pushAll(trueAcceleration, snap.trueAcceleration);
  pushAll(setpointPosition, setpoint.position);
  setpointYaw.push(setpoint.yaw);
  pushAll(setpointVelocity, setpoint.velocity);
  // Tracking error is setpoint minus truth; the other error channels are estimate or measurement
  // minus truth.
  pushAll(trackingError, minus(setpoint.position, snap.truePosition));
  pushAll(estimatePosition, snap.estimatePosition);
  pushAll(estimatePositionError, minus(snap.estimatePosition, snap.truePosition));
  pushAll(estimateVelocity, snap.estimateVelocity);
  pushAll(trueEuler, snap.trueEuler);
  pushAll(estimateEuler, snap.estimateEuler);
  pushAll(eulerError, minus(snap.estimateEuler, snap.trueEuler));
  // Thrust first, then the three torques, in the order sampleSlot unpacks as c[0] to c[3].
  pushAll(control, {snap.thrust, snap.torque[0], snap.torque[1], snap.torque[2]});
  pushAll(motorSpeed, snap.motorSpeeds);
  pushAll(motorCurrent, snap.motorCurrents);
  pushAll(motorTemperature, snap.motorTemperatures);
  pushAll(motorVoltage, snap.motorVoltages);
  pushAll(motorThrustCommand, snap.motorThrusts);
  // Each PID loop's three-axis terms are spread over 15 scalar rings.
  for (std::size_t loop = 0; loop < pid.size(); ++loop) {
    const msg::PIDLog& log = snap.pid[loop];
    const Eigen::Vector3d* terms[5] = {&log.error, &log.pTerm, &log.iTerm, &log.dTerm, &log.output};
    // Channel 5 × axis + term.
    for (std::size_t k = 0; k < 15; ++k) {
      pid[loop][k].push(static_cast<float>((*terms[k % 5])[static_cast<Eigen::Index>(k / 5)]));
    }
  }
  pushAll(trueAngularVelocity, snap.trueAngularVelocity);
  pushAll(estimateAngularVelocity, snap.estimateAngularVelocity);
  // The gyro is stored in degrees per second and divided back in sampleSlot; imuRateError compares
  // this stored form with trueAngularVelocity.
  const Vec3f imuRate = toFloats(Eigen::Vector3d(snap.imu.gyro * kRadToDeg));
  // The IMU's simulated biases serve as the truth that the bias-error channels compare against.
  const Vec3f simulatedGyroBias = toFloats(snap.imu.gyroBias);
  const Vec3f simulatedAccelBias = toFloats(snap.imu.accelBias);
  pushAll(imuAngularRate, imuRate);
  pushAll(trueGyroBias, simulatedGyroBias);
  pushAll(estimateGyroBias, snap.estimateGyroBias);
  pushAll(gyroBiasError, minus(snap.estimateGyroBias, simulatedGyroBias));
  pushAll(imuRateError, minus(imuRate, snap.trueAngularVelocity));
  pushAll(imuSpecificForce, toFloats(snap.imu.accel));
  pushAll(trueAccelBias, simulatedAccelBias);
  pushAll(estimateAccelBias, snap.estimateAccelBias);
  pushAll(accelBiasError, minus(snap.estimateAccelBias, simulatedAccelBias));
  // GPS arrives north-east-down and is stored east-north-up like the true position, so
  // gpsPositionError subtracts values in the same frame.
  const Eigen::Vector3f gpsEnu = nedToEnuFloat(snap.gps.position);
  const Vec3f gps{gpsEnu.x(), gpsEnu.y(), gpsEnu.z()};
  pushAll(gpsPosition, gps);
  pushAll(gpsPositionError, minus(gps, snap.truePosition));
  pushAll(magneticField, snap.magneticField);
  pressure.push(snap.pressure);
  const msg::BatteryData& b = snap.battery;
  // Order is voltage, current, state of charge, temperature, power, the order in which sampleSlot
  // reads b[0] to b[4].
  pushAll(battery, {static_cast<float>(b.voltage), static_cast<float>(b.current), static_cast<float>(b.soc),
                    static_cast<float>(b.temperature), static_cast<float>(b.power)});
  monitor.push(snap.monitorStatus.items);
  // Enums are stored as their byte value and cast back on read.
  flightMode.push(static_cast<std::uint8_t>(snap.flightStatus.mode));
  systemStatus.push(static_cast<std::uint8_t>(snap.flightStatus.status));
  trueOrientation.push(snap.trueOrientation);
  estimateOrientation.push(snap.estimateOrientation);
}

// Calls f on each pair of same-named channels, with vector channels expanded into their component
// rings. pushSample copies only what is listed here, so a channel added to the class but not to
// this list would fall out of step in copied histories.
template <typename F>
void TelemetryHistory::forEachChannel(TelemetryHistory& to, const TelemetryHistory& from, F&& f) {
  // Walks the rings of one array channel pairwise; each PID loop is such an array.
  const auto each = [&f](auto& a, const auto& b) {
    for (std::size_t i = 0; i < a.size(); ++i) f(a[i], b[i]);
  };
  f(to.time, from.time);
  each(to.truePosition, from.truePosition);
  each(to.trueVelocity, from.trueVelocity);
  each(to.trueAcceleration, from.trueAcceleration);
  each(to.setpointPosition, from.setpointPosition);
  f(to.setpointYaw, from.setpointYaw);
  each(to.setpointVelocity, from.setpointVelocity);
  each(to.trackingError, from.trackingError);
  each(to.estimatePosition, from.estimatePosition);
  each(to.estimatePositionError, from.estimatePositionError);
  each(to.estimateVelocity, from.estimateVelocity);
  each(to.trueEuler, from.trueEuler);
  each(to.estimateEuler, from.estimateEuler);
  each(to.eulerError, from.eulerError);
  each(to.control, from.control);
  each(to.motorSpeed, from.motorSpeed);
  each(to.motorCurrent, from.motorCurrent);
  each(to.motorTemperature, from.motorTemperature);
  each(to.motorVoltage, from.motorVoltage);
  each(to.motorThrustCommand, from.motorThrustCommand);
  for (std::size_t loop = 0; loop < to.pid.size(); ++loop) each(to.pid[loop], from.pid[loop]);
  each(to.trueAngularVelocity, from.trueAngularVelocity);
  each(to.estimateAngularVelocity, from.estimateAngularVelocity);
  each(to.imuAngularRate, from.imuAngularRate);
  each(to.trueGyroBias, from.trueGyroBias);
  each(to.estimateGyroBias, from.estimateGyroBias);
  each(to.gyroBiasError, from.gyroBiasError);
  each(to.imuRateError, from.imuRateError);
  each(to.imuSpecificForce, from.imuSpecificForce);
  each(to.trueAccelBias, from.trueAccelBias);
  each(to.estimateAccelBias, from.estimateAccelBias);
  each(to.accelBiasError, from.accelBiasError);
  each(to.gpsPosition, from.gpsPosition);
  each(to.gpsPositionError, from.gpsPositionError);
  each(to.magneticField, from.magneticField);
  f(to.pressure, from.pressure);
  each(to.battery, from.battery);
  f(to.monitor, from.monitor);
  f(to.flightMode, from.flightMode);
  f(to.systemStatus, from.systemStatus);
  f(to.trueOrientation, from.trueOrientation);
  f(to.estimateOrientation, from.estimateOrientation);
}

// Appends logical sample index of another history, counted from its oldest element, to this one,
// channel by channel, then replaces the copied time with t. head is the next write slot, so (head
// + capacity - 1) % capacity is the slot just written; head 0 with capacity 5 gives slot 4.
void TelemetryHistory::pushSample(float t, const TelemetryHistory& from, std::uint64_t index) {
  if (capacity == 0 || from.capacity == 0) return;
  // Same wrap detection as push, done before any channel moves.
  if (!prefill && time.size == capacity) wrapped_ = true;
  // Each source ring is read through read, so the index wraps by the source's capacity, not this
  // one's.
  forEachChannel(*this, from, [index](auto& to, const auto& source) { to.push(read(source, index)); });
  // The time is the one given.
  time.values[(time.head + capacity - 1) % capacity] = t;
}

// Maps t to a slot and delegates to sampleSlot; 1.234 s at 50 Hz gives the product 61.7 and slot
// 61.
void TelemetryHistory::sampleAt(TelemetrySnapshot& snap, SetpointSnapshot& setpoint, float t, float rateHz) const {
  if (capacity == 0) return;
  std::uint64_t index = slotOf(t, rateHz);
  // Once the oldest samples are gone, slot 0 is the oldest stored time, not the run's start.
  if (wrapped_) {
    // After wrapping, time is counted from the oldest stored time: oldest 10 s and t 12 s at 50 Hz
    // give slot 100, then clamped to the stored count.
    index = slotOf(t - time.at(0), rateHz);
    if (index >= time.size) index = time.size - 1;
  }
  // The single-precision product of a run's end can round up to the slot count: that is the last
  // slot, not the first one again.
  if (index >= capacity) index = capacity - 1;
  // A live run's clock runs ahead of the samples its frames have taken in: a time past the newest
  // stored sample reads the newest, not a slot that holds nothing yet.
  if (time.size > 0 && index >= time.size) index = time.size - 1;
  // With no samples stored, the size clamp is skipped and the slot is only held below capacity.
  sampleSlot(snap, setpoint, index);
}

// Reverses push into the caller's snapshot and setpoint. The time, PID and derived error channels
// are not read back, and snapshot fields without a channel keep the caller's values.
void TelemetryHistory::sampleSlot(TelemetrySnapshot& snap, SetpointSnapshot& setpoint, std::uint64_t index) const {
  if (capacity == 0) return;
  // An index past the end reads the last slot rather than wrapping around to the oldest.
  if (index >= capacity) index = capacity - 1;

  snap.truePosition = read(truePosition, index);
  snap.trueVelocity = read(trueVelocity, index);
  snap.trueAcceleration = read(trueAcceleration, index);
  snap.trueAngularVelocity = read(trueAngularVelocity, index);
  snap.trueOrientation = read(trueOrientation, index);
  snap.trueEuler = read(trueEuler, index);

  const std::array<float, 5> b = read(battery, index);
  snap.battery.voltage = b[0];
  snap.battery.current = b[1];
  snap.battery.soc = b[2];
  snap.battery.temperature = b[3];
  snap.battery.power = b[4];

  snap.estimatePosition = read(estimatePosition, index);
  snap.estimateVelocity = read(estimateVelocity, index);
  snap.estimateAngularVelocity = read(estimateAngularVelocity, index);
  snap.estimateOrientation = read(estimateOrientation, index);
  snap.estimateEuler = read(estimateEuler, index);
  snap.estimateGyroBias = read(estimateGyroBias, index);
  snap.estimateAccelBias = read(estimateAccelBias, index);

  snap.imu.accel = toDoubles(read(imuSpecificForce, index));
  // Divided back from the stored degrees per second. The biases come from the true-bias channels,
  // which hold what push took from snap.imu.
  snap.imu.gyro = toDoubles(read(imuAngularRate, index)) / kRadToDeg;
  snap.imu.accelBias = toDoubles(read(trueAccelBias, index));
  snap.imu.gyroBias = toDoubles(read(trueGyroBias, index));
  const Vec3f gps = read(gpsPosition, index);
  // Stored east-north-up, so it is converted back to the north-east-down frame it arrived in.
  snap.gps.position = enuFloatToNed(Eigen::Vector3f(gps[0], gps[1], gps[2]));

  snap.magneticField = read(magneticField, index);
  snap.pressure = read(pressure, index);
  const Vec4f c = read(control, index);
  snap.thrust = c[0];
  snap.torque = {c[1], c[2], c[3]};
  snap.motorThrusts = read(motorThrustCommand, index);
  snap.motorSpeeds = read(motorSpeed, index);
  snap.motorCurrents = read(motorCurrent, index);
  snap.motorTemperatures = read(motorTemperature, index);
  snap.motorVoltages = read(motorVoltage, index);

  snap.monitorStatus.items = read(monitor, index);
  // State of charge has no monitor channel of its own; it is taken from the battery channel read
  // above.
  snap.monitorStatus.batterySoc = b[2];
  snap.flightStatus.mode = static_cast<msg::FlightMode>(read(flightMode, index));
  snap.flightStatus.status = static_cast<msg::SystemStatus>(read(systemStatus, index));

  setpoint.position = read(setpointPosition, index);
  setpoint.velocity = read(setpointVelocity, index);
  setpoint.yaw = read(setpointYaw, index);
}

}  // namespace aerovant::session
