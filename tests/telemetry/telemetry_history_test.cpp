/*
 * Exercises TelemetryRing, a fixed-capacity ring, and TelemetryHistory, which keeps one such ring
 * per telemetry channel and moves all of them together on each push. The ring tests check that a
 * full ring overwrites its oldest element, and that head, tail, at() and runs() agree on the
 * order. The history tests check several things: that push derives differences and unit
 * conversions from one TelemetrySnapshot and SetpointSnapshot, and that every channel's ring stays
 * in step with the time ring. They also check that pushSample copies a stored sample from another
 * history, and that sampleAt maps a time at a given rate to a clamped slot and writes it back into
 * a snapshot.
 */
#include "telemetry/telemetry_history.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace aerovant::session {
namespace {

// Reads the ring in logical order through at(i) for i below size, so index 0 is the oldest
// element: a capacity-3 ring given 1..4 yields {2, 3, 4}.
template <typename T>
std::vector<T> logical(const TelemetryRing<T>& ring) {
  std::vector<T> out;
  for (std::uint64_t i = 0; i < ring.size; ++i) out.push_back(ring.at(i));
  return out;
}

// Joins the two spans from runs(), the stored elements split at the wrap point, so the result must
// equal logical() whether or not the ring has wrapped.
template <typename T>
std::vector<T> fromRuns(const TelemetryRing<T>& ring) {
  const auto [first, second] = ring.runs();
  std::vector<T> out(first.begin(), first.end());
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

// Head is the slot the next push writes and tail the slot of the oldest element. With capacity 3
// and pushes 1..5 from empty, writes land in slots 0, 1, 2, 0, 1. That leaves head 2 and tail 2,
// and 4 and 5 have replaced 1 and 2.
TEST(TelemetryRing, FullRingDropsItsOldestElement) {
  struct Case {
    const char* name;
    bool prefill;
    int pushes;
    std::uint64_t size, head, tail;
    std::vector<float> elements;
  };
  const Case cases[] = {
      {"empty start, five pushes", false, 5, 3, 2, 2, {3, 4, 5}},
      {"empty start, two pushes", false, 2, 2, 2, 0, {1, 2}},
      {"prefilled, no push", true, 0, 3, 0, 0, {0, 0, 0}},
      {"prefilled, three pushes", true, 3, 3, 0, 0, {1, 2, 3}},
      {"prefilled, four pushes", true, 4, 3, 1, 1, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument makes the ring start full: size equals capacity and every slot holds a
    // value-initialised element. This is why the prefilled case with no push reads {0, 0, 0}.
    TelemetryRing<float> ring(3, c.prefill);
    for (int i = 1; i <= c.pushes; ++i) ring.push(static_cast<float>(i));
    // The backing storage is sized to the capacity up front and stays so, whatever the logical
    // size.
    EXPECT_EQ(ring.values.size(), 3U);
    EXPECT_EQ(ring.size, c.size);
    EXPECT_EQ(ring.head, c.head);
    EXPECT_EQ(ring.tail, c.tail);
    EXPECT_EQ(logical(ring), c.elements);
    EXPECT_EQ(fromRuns(ring), c.elements);
  }
}

// With zero capacity, a push is a no-op rather than an error, and slot() reports any index as out
// of range. A history built with zero capacity likewise accepts push and sampleAt and keeps no
// time samples.
TEST(TelemetryRing, WithoutStorageKeepsNothing) {
  TelemetryRing<float> ring(0, false);
  ring.push(1.0f);
  EXPECT_EQ(ring.size, 0U);
  EXPECT_TRUE(ring.runs().first.empty());
  EXPECT_TRUE(ring.runs().second.empty());
  EXPECT_THROW(ring.slot(0), std::out_of_range);

  TelemetryHistory history(0, false);
  TelemetrySnapshot snapshot;
  SetpointSnapshot setpoint;
  history.push(1.0f, snapshot, setpoint);
  history.sampleAt(snapshot, setpoint, 1.0f, 50.0f);
  EXPECT_EQ(history.time.size, 0U);
}

// A snapshot with a distinct value in every field a push reads.
TelemetrySnapshot busySnapshot() {
  TelemetrySnapshot s;
  s.truePosition = {1, 2, 3};
  s.trueVelocity = {4, 5, 6};
  s.trueAcceleration = {7, 8, 9};
  s.trueAngularVelocity = {10, 11, 12};
  s.trueOrientation = {0.1f, 0.2f, 0.3f, 0.927362f};
  s.trueEuler = {13, 14, 15};
  s.battery = {11.5, 20.5, 75.0, 31.0, 235.0, 99};
  s.estimatePosition = {1.5f, 2.5f, 3.5f};
  s.estimateVelocity = {4.5f, 5.5f, 6.5f};
  s.estimateAngularVelocity = {10.5f, 11.5f, 12.5f};
  s.estimateOrientation = {0.0f, 0.0f, 0.6f, 0.8f};
  s.estimateEuler = {13.5f, 14.5f, 15.5f};
  s.estimateGyroBias = {0.011f, 0.021f, 0.031f};
  s.estimateAccelBias = {0.11f, 0.21f, 0.31f};
  s.imu.accel = {0.25, -0.5, -9.75};
  s.imu.gyro = {1.0, -0.5, 0.25};
  s.imu.accelBias = {0.1, 0.2, 0.3};
  s.imu.gyroBias = {0.01, 0.02, 0.03};
  s.gps.position = {10, 20, -5};
  s.magneticField = {21, -3, 42};
  s.pressure = 100000.0f;
  s.thrust = 14.0f;
  s.torque = {0.5f, -0.25f, 0.125f};
  s.motorThrusts = {3.0f, 3.25f, 3.5f, 3.75f};
  s.motorSpeeds = {500, 510, 520, 530};
  s.motorCurrents = {5, 6, 7, 8};
  s.motorVoltages = {11, 11.25f, 11.5f, 11.75f};
  s.motorTemperatures = {40, 41, 42, 43};
  for (std::size_t loop = 0; loop < 4; ++loop) {
    msg::PIDLog& log = s.pid[loop];
    const double base = 100.0 * static_cast<double>(loop);
    log.error = {base + 1, base + 2, base + 3};
    log.pTerm = {base + 11, base + 12, base + 13};
    log.iTerm = {base + 21, base + 22, base + 23};
    log.dTerm = {base + 31, base + 32, base + 33};
    log.output = {base + 41, base + 42, base + 43};
  }
  s.flightStatus.mode = msg::FlightMode::ReturnToHome;
  s.flightStatus.status = msg::SystemStatus::Degraded;
  // Monitor items are indexed by the Subsystem enum's value.
  s.monitorStatus.items[static_cast<std::size_t>(msg::Subsystem::Gps)] = {msg::Health::Failed, 123456};
  s.monitorStatus.items[static_cast<std::size_t>(msg::Subsystem::Battery)] = {msg::Health::Degraded, 654321};
  return s;
}

// Position {2, 2, 2}, velocity {0.5, -0.5, 1} and yaw 1.5708, in the order SetpointSnapshot's
// aggregate initialisation takes them.
SetpointSnapshot busySetpoint() { return {{2, 2, 2}, {0.5f, -0.5f, 1}, 1.5708f}; }

// Takes the newest sample, at(size - 1), of each ring in a channel group; the rings must hold at
// least one sample.
template <std::size_t N>
std::array<float, N> newest(const std::array<FloatRing, N>& rings) {
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = rings[i].at(rings[i].size - 1);
  return out;
}

// Derived channels are differences taken after conversion to the snapshot's frame. The GPS fix
// {10, 20, -5} becomes {20, 10, 5}: north and east are swapped and down is negated. The GPS error
// is then {20 - 20, 10 - 10, 5 - 4} = {0, 0, 1}. The tracking error is setpoint minus true
// position.
TEST(TelemetryHistoryPush, DifferencesAndConversionsOfOneSample) {
  TelemetryHistory h(4, false);
  TelemetrySnapshot s = busySnapshot();
  s.truePosition = {20, 10, 4};
  s.gps.position = {10, 20, -5};  // north, east, down
  h.push(0.5f, s, busySetpoint());

  EXPECT_EQ(newest(h.trackingError), (Vec3f{2 - 20.0f, 2 - 10.0f, 2 - 4.0f}));
  EXPECT_EQ(newest(h.gpsPosition), (Vec3f{20, 10, 5}));
  EXPECT_EQ(newest(h.gpsPositionError), (Vec3f{0, 0, 1}));
  EXPECT_EQ(newest(h.estimatePositionError), (Vec3f{1.5f - 20, 2.5f - 10, 3.5f - 4}));
  EXPECT_EQ(newest(h.eulerError), (Vec3f{0.5f, 0.5f, 0.5f}));
  // The IMU gyro is stored in degrees per second: 1.0 rad/s becomes 57.29578 and -0.5 becomes
  // -28.64789.
  const Vec3f imuRate = newest(h.imuAngularRate);
  EXPECT_FLOAT_EQ(imuRate[0], 57.29578f);
  EXPECT_FLOAT_EQ(imuRate[1], -28.64789f);
  // The rate error subtracts the true angular velocity {10, 11, 12}, already in degrees per
  // second, from the converted IMU rate.
  EXPECT_EQ(newest(h.imuRateError), (Vec3f{imuRate[0] - 10, imuRate[1] - 11, imuRate[2] - 12}));
  EXPECT_EQ(newest(h.gyroBiasError), (Vec3f{0.011f - 0.01f, 0.021f - 0.02f, 0.031f - 0.03f}));
  EXPECT_EQ(newest(h.accelBiasError), (Vec3f{0.11f - 0.1f, 0.21f - 0.2f, 0.31f - 0.3f}));
  // The control channels hold the thrust first, then the three torque components.
  EXPECT_EQ(newest(h.control), (Vec4f{14, 0.5f, -0.25f, 0.125f}));
  // The battery's five channels are voltage, current, state of charge, temperature and power; the
  // sixth field given to the snapshot is not kept.
  EXPECT_EQ(newest(h.battery), (std::array<float, 5>{11.5f, 20.5f, 75, 31, 235}));
  // After a single push, at(0) is also the newest sample.
  EXPECT_EQ(h.setpointYaw.at(0), 1.5708f);
  EXPECT_EQ(h.flightMode.at(0), static_cast<std::uint8_t>(msg::FlightMode::ReturnToHome));
  EXPECT_EQ(h.systemStatus.at(0), static_cast<std::uint8_t>(msg::SystemStatus::Degraded));
  EXPECT_EQ(h.monitor.at(0)[static_cast<std::size_t>(msg::Subsystem::Gps)].lastUpdate, 123456);

  // PID channel 5 × axis + term, terms error, P, I, D, output.
  const std::array<float, 15> velocity = newest(h.pid[1]);
  EXPECT_EQ(velocity[0], 101);          // x error
  EXPECT_EQ(velocity[1], 111);          // x P
  EXPECT_EQ(velocity[2], 121);          // x I
  EXPECT_EQ(velocity[3], 131);          // x D
  EXPECT_EQ(velocity[4], 141);          // x output
  EXPECT_EQ(velocity[5], 102);          // y error
  EXPECT_EQ(velocity[14], 143);         // z output
  EXPECT_EQ(newest(h.pid[3])[7], 322);  // rate loop, y I
}

// Every channel moves together: after any number of pushes each holds as many samples as the time.
TEST(TelemetryHistoryPush, EveryChannelTakesOneSamplePerPush) {
  // Capacity 3 with five pushes forces a wrap, so matching head and tail also prove the channels
  // wrap in step.
  TelemetryHistory h(3, false);
  const TelemetrySnapshot s = busySnapshot();
  for (int i = 0; i < 5; ++i) h.push(static_cast<float>(i), s, busySetpoint());
  const auto check = [&h](const auto& ring, const char* name) {
    EXPECT_EQ(ring.size, h.time.size) << name;
    EXPECT_EQ(ring.tail, h.time.tail) << name;
    EXPECT_EQ(ring.head, h.time.head) << name;
  };
  // Each entry is a group, an array of rings, one per component.
  for (const auto* group : {&h.truePosition,        &h.trueVelocity,
                            &h.trueAcceleration,    &h.setpointPosition,
                            &h.setpointVelocity,    &h.trackingError,
                            &h.estimatePosition,    &h.estimatePositionError,
                            &h.estimateVelocity,    &h.trueEuler,
                            &h.estimateEuler,       &h.eulerError,
                            &h.trueAngularVelocity, &h.estimateAngularVelocity,
                            &h.imuAngularRate,      &h.trueGyroBias,
                            &h.estimateGyroBias,    &h.gyroBiasError,
                            &h.imuRateError,        &h.imuSpecificForce,
                            &h.trueAccelBias,       &h.estimateAccelBias,
                            &h.accelBiasError,      &h.gpsPosition,
                            &h.gpsPositionError,    &h.magneticField}) {
    for (const auto& ring : *group) check(ring, "vector channel");
  }
  for (const auto* group :
       {&h.control, &h.motorSpeed, &h.motorCurrent, &h.motorTemperature, &h.motorVoltage, &h.motorThrustCommand}) {
    for (const auto& ring : *group) check(ring, "motor channel");
  }
  for (const auto& loop : h.pid) {
    for (const auto& ring : loop) check(ring, "pid");
  }
  for (const auto& ring : h.battery) check(ring, "battery");
  check(h.setpointYaw, "setpointYaw");
  check(h.pressure, "pressure");
  check(h.monitor, "monitor");
  check(h.flightMode, "flightMode");
  check(h.systemStatus, "systemStatus");
  check(h.trueOrientation, "trueOrientation");
  check(h.estimateOrientation, "estimateOrientation");
  // Only the last three times survive the wrap.
  EXPECT_EQ(logical(h.time), (std::vector<float>{2, 3, 4}));
}

// Calls f(ring of a, same ring of b, name) for every channel of two histories.
template <typename F>
void forEveryChannel(const TelemetryHistory& a, const TelemetryHistory& b, F f) {
  // Applies f to each component ring of a group, pairing ring i of a with ring i of b; single
  // rings are passed to f directly.
  const auto groups = [&](const auto& ga, const auto& gb, const char* name) {
    for (std::size_t i = 0; i < ga.size(); ++i) f(ga[i], gb[i], name);
  };
  f(a.time, b.time, "time");
  groups(a.truePosition, b.truePosition, "truePosition");
  groups(a.trueVelocity, b.trueVelocity, "trueVelocity");
  groups(a.trueAcceleration, b.trueAcceleration, "trueAcceleration");
  groups(a.setpointPosition, b.setpointPosition, "setpointPosition");
  f(a.setpointYaw, b.setpointYaw, "setpointYaw");
  groups(a.setpointVelocity, b.setpointVelocity, "setpointVelocity");
  groups(a.trackingError, b.trackingError, "trackingError");
  groups(a.estimatePosition, b.estimatePosition, "estimatePosition");
  groups(a.estimatePositionError, b.estimatePositionError, "estimatePositionError");
  groups(a.estimateVelocity, b.estimateVelocity, "estimateVelocity");
  groups(a.trueEuler, b.trueEuler, "trueEuler");
  groups(a.estimateEuler, b.estimateEuler, "estimateEuler");
  groups(a.eulerError, b.eulerError, "eulerError");
  groups(a.control, b.control, "control");
  groups(a.motorSpeed, b.motorSpeed, "motorSpeed");
  groups(a.motorCurrent, b.motorCurrent, "motorCurrent");
  groups(a.motorTemperature, b.motorTemperature, "motorTemperature");
  groups(a.motorVoltage, b.motorVoltage, "motorVoltage");
  groups(a.motorThrustCommand, b.motorThrustCommand, "motorThrustCommand");
  for (std::size_t loop = 0; loop < 4; ++loop) groups(a.pid[loop], b.pid[loop], "pid");
  groups(a.trueAngularVelocity, b.trueAngularVelocity, "trueAngularVelocity");
  groups(a.estimateAngularVelocity, b.estimateAngularVelocity, "estimateAngularVelocity");
  groups(a.imuAngularRate, b.imuAngularRate, "imuAngularRate");
  groups(a.trueGyroBias, b.trueGyroBias, "trueGyroBias");
  groups(a.estimateGyroBias, b.estimateGyroBias, "estimateGyroBias");
  groups(a.gyroBiasError, b.gyroBiasError, "gyroBiasError");
  groups(a.imuRateError, b.imuRateError, "imuRateError");
  groups(a.imuSpecificForce, b.imuSpecificForce, "imuSpecificForce");
  groups(a.trueAccelBias, b.trueAccelBias, "trueAccelBias");
  groups(a.estimateAccelBias, b.estimateAccelBias, "estimateAccelBias");
  groups(a.accelBiasError, b.accelBiasError, "accelBiasError");
  groups(a.gpsPosition, b.gpsPosition, "gpsPosition");
  groups(a.gpsPositionError, b.gpsPositionError, "gpsPositionError");
  groups(a.magneticField, b.magneticField, "magneticField");
  f(a.pressure, b.pressure, "pressure");
  groups(a.battery, b.battery, "battery");
  f(a.monitor, b.monitor, "monitor");
  f(a.flightMode, b.flightMode, "flightMode");
  f(a.systemStatus, b.systemStatus, "systemStatus");
  f(a.trueOrientation, b.trueOrientation, "trueOrientation");
  f(a.estimateOrientation, b.estimateOrientation, "estimateOrientation");
}

// Overloads chosen by the channel's element type. MonitorSample is compared item by item on health
// and lastUpdate only.
bool sameElement(float a, float b) { return a == b; }
bool sameElement(std::uint8_t a, std::uint8_t b) { return a == b; }
bool sameElement(const Quat4f& a, const Quat4f& b) { return a == b; }
bool sameElement(const MonitorSample& a, const MonitorSample& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].health != b[i].health || a[i].lastUpdate != b[i].lastUpdate) return false;
  }
  return true;
}

// A sample taken over from another history is the sample a push of the same snapshot makes, in
// every channel, at the time given; the target's ring moves on as with a push.
TEST(TelemetryHistoryPush, SampleOfAnotherHistoryIsTakenWhole) {
  // The source's capacity 8 holds all five pushes unwrapped, so index k of the source is its k-th
  // push. The two capacity-3 targets wrap identically.
  TelemetryHistory source(8, false);
  TelemetryHistory pushed(3, false);
  TelemetryHistory taken(3, false);
  std::vector<TelemetrySnapshot> snapshots;
  for (int k = 0; k < 5; ++k) {
    TelemetrySnapshot s = busySnapshot();
    const auto f = static_cast<float>(k);
    // Fields of each kind vary with k, so a slot taken from the wrong source sample shows up in
    // those channels.
    s.truePosition = {f, 2 * f, 3 * f};
    s.battery.voltage = 12.0 - k;
    s.pid[3].output = {f, -f, 0.5 * f};
    s.monitorStatus.items[0] = {msg::Health::Ok, 1000 * k};
    s.flightStatus.mode = k % 2 == 0 ? msg::FlightMode::Loiter : msg::FlightMode::ReturnToHome;
    s.trueOrientation = {0.0f, 0.0f, 0.1f * f, 1.0f};
    SetpointSnapshot setpoint = busySetpoint();
    setpoint.yaw = 0.25f * f;
    source.push(0.5f * f, s, setpoint);
    pushed.push(10.0f + f, s, setpoint);
  }
  // The time passed here, 10 + k, matches what `pushed` received, not the source's own 0.5 × k.
  // Comparing time as a channel therefore checks that the given time is stored.
  for (std::uint64_t k = 0; k < 5; ++k) taken.pushSample(10.0f + static_cast<float>(k), source, k);

  EXPECT_TRUE(taken.hasWrapped());
  std::size_t channels = 0;
  forEveryChannel(taken, pushed, [&](const auto& a, const auto& b, const char* name) {
    ++channels;
    EXPECT_EQ(a.size, b.size) << name;
    EXPECT_EQ(a.head, b.head) << name;
    EXPECT_EQ(a.tail, b.tail) << name;
    // Compares raw storage across the whole capacity, not just logical order, so the physical slot
    // layout must match too.
    for (std::uint64_t i = 0; i < a.capacity; ++i) {
      EXPECT_TRUE(sameElement(a.values[i], b.values[i])) << name << " slot " << i;
    }
  });
  // 170 float channels (the time and the 60 of the PID loops among them), the monitor, two byte and two
  // quaternion channels.
  EXPECT_EQ(channels, 175u);
}

// Sampling gives back what was pushed, in the snapshot's units, and leaves alone what a
// history does not keep.
TEST(TelemetryHistorySample, GivesBackThePushedSample) {
  // The first push, made with default snapshots at time 0, fills slot 0. At rate 50, time 0.025
  // gives index 1.25, which reads slot 1, the busy snapshot.
  TelemetryHistory h(8, false);
  const TelemetrySnapshot pushed = busySnapshot();
  const SetpointSnapshot setpoint = busySetpoint();
  h.push(0.0f, TelemetrySnapshot{}, SetpointSnapshot{});
  h.push(0.02f, pushed, setpoint);

  TelemetrySnapshot out;
  // These fields are preset to values a history does not store, so the checks at the end can show
  // that sampleAt left them alone.
  out.pid[2].error = {7, 7, 7};
  out.motorFailed = {1, 0, 0, 1};
  out.ellipsoid.radii = {1, 2, 3};
  out.imu.valid = false;
  out.imu.stamp = 55;
  out.battery.stamp = 66;
  out.gps.hasVelocity = true;
  out.gps.velocity = std::make_unique<Eigen::Vector3d>(1, 1, 1);
  out.flightStatus.time = 9.5;
  SetpointSnapshot outSetpoint;
  h.sampleAt(out, outSetpoint, 0.025f, 50.0f);

  EXPECT_EQ(out.truePosition, pushed.truePosition);
  EXPECT_EQ(out.trueVelocity, pushed.trueVelocity);
  EXPECT_EQ(out.trueAcceleration, pushed.trueAcceleration);
  EXPECT_EQ(out.trueAngularVelocity, pushed.trueAngularVelocity);
  EXPECT_EQ(out.trueOrientation, pushed.trueOrientation);
  EXPECT_EQ(out.trueEuler, pushed.trueEuler);
  EXPECT_EQ(out.estimatePosition, pushed.estimatePosition);
  EXPECT_EQ(out.estimateVelocity, pushed.estimateVelocity);
  EXPECT_EQ(out.estimateAngularVelocity, pushed.estimateAngularVelocity);
  EXPECT_EQ(out.estimateOrientation, pushed.estimateOrientation);
  EXPECT_EQ(out.estimateEuler, pushed.estimateEuler);
  EXPECT_EQ(out.estimateGyroBias, pushed.estimateGyroBias);
  EXPECT_EQ(out.estimateAccelBias, pushed.estimateAccelBias);
  // The battery returns through float channels and is widened back, hence the float comparison.
  EXPECT_FLOAT_EQ(out.battery.voltage, 11.5);
  EXPECT_FLOAT_EQ(out.battery.current, 20.5);
  EXPECT_FLOAT_EQ(out.battery.soc, 75.0);
  EXPECT_FLOAT_EQ(out.battery.temperature, 31.0);
  EXPECT_FLOAT_EQ(out.battery.power, 235.0);
  // The monitor's battery charge is filled from the stored state-of-charge channel.
  EXPECT_EQ(out.monitorStatus.batterySoc, 75.0);
  // The IMU values went through float storage, and the gyro went through degrees as well, so only
  // approximate equality is expected.
  EXPECT_TRUE(out.imu.accel.isApprox(pushed.imu.accel, 1e-6));
  EXPECT_TRUE(out.imu.gyro.isApprox(pushed.imu.gyro, 1e-6));  // back in rad/s
  EXPECT_TRUE(out.imu.accelBias.isApprox(pushed.imu.accelBias, 1e-6));
  EXPECT_TRUE(out.imu.gyroBias.isApprox(pushed.imu.gyroBias, 1e-6));
  // The GPS fix is turned back from the stored frame to its original north-east-down order.
  EXPECT_EQ(out.gps.position, Eigen::Vector3d(10, 20, -5));
  EXPECT_EQ(out.magneticField, pushed.magneticField);
  EXPECT_EQ(out.pressure, pushed.pressure);
  EXPECT_EQ(out.thrust, pushed.thrust);
  EXPECT_EQ(out.torque, pushed.torque);
  EXPECT_EQ(out.motorThrusts, pushed.motorThrusts);
  EXPECT_EQ(out.motorSpeeds, pushed.motorSpeeds);
  EXPECT_EQ(out.motorCurrents, pushed.motorCurrents);
  EXPECT_EQ(out.motorTemperatures, pushed.motorTemperatures);
  EXPECT_EQ(out.motorVoltages, pushed.motorVoltages);
  for (std::size_t i = 0; i < msg::kSubsystemCount; ++i) {
    EXPECT_EQ(out.monitorStatus.items[i].health, pushed.monitorStatus.items[i].health) << i;
    EXPECT_EQ(out.monitorStatus.items[i].lastUpdate, pushed.monitorStatus.items[i].lastUpdate) << i;
  }
  EXPECT_EQ(out.flightStatus.mode, msg::FlightMode::ReturnToHome);
  EXPECT_EQ(out.flightStatus.status, msg::SystemStatus::Degraded);
  EXPECT_EQ(outSetpoint.position, setpoint.position);
  EXPECT_EQ(outSetpoint.velocity, setpoint.velocity);
  EXPECT_EQ(outSetpoint.yaw, setpoint.yaw);

  // Not kept by a history.
  EXPECT_EQ(out.pid[2].error, Eigen::Vector3d(7, 7, 7));
  EXPECT_EQ(out.motorFailed, (std::array<std::uint8_t, 4>{1, 0, 0, 1}));
  EXPECT_EQ(out.ellipsoid.radii, (Vec3f{1, 2, 3}));
  EXPECT_FALSE(out.imu.valid);
  EXPECT_EQ(out.imu.stamp, 55);
  EXPECT_EQ(out.battery.stamp, 66);
  EXPECT_TRUE(out.gps.hasVelocity);
  ASSERT_NE(out.gps.velocity, nullptr);
  EXPECT_EQ(out.flightStatus.time, 9.5);
}

// A replay history: slot i holds the state at i / rate, and a time reads the slot it falls in.
TEST(TelemetryHistorySample, TimeSelectsTheSlotAtTheRate) {
  // A prefilled history starts full, so logical index i is slot i, and slots can be written
  // directly without pushes.
  TelemetryHistory h(201, true);
  for (std::uint64_t i = 0; i < 201; ++i) h.truePosition[0].slot(i) = static_cast<float>(i);
  struct Case {
    float t;
    float east;
  };
  // The slot is the time × rate of 50 rounded down, then clamped to the stored range. 2.019 gives
  // 100.95, so slot 100; 4.02 gives 201, clamped to 200.
  const Case cases[] = {{0.0f, 0},
                        {2.0f, 100},
                        {2.019f, 100},
                        {2.02f, 101},
                        {4.0f, 200},
                        // Past the last slot: the last slot, not the first one again.
                        {4.02f, 200},
                        {100.0f, 200},
                        // Before the start: the first slot, not an index from a negative number.
                        {-1.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    TelemetrySnapshot out;
    SetpointSnapshot setpoint;
    h.sampleAt(out, setpoint, c.t, 50.0f);
    EXPECT_EQ(out.truePosition[0], c.east);
  }
}

// A live history that has dropped its oldest samples still answers a time with that time's
// sample, counted from its oldest stored one and clamped to what it holds; until then slot
// t × rate from the start, clamped to the newest sample pushed.
TEST(TelemetryHistorySample, WrappedLiveHistoryAnswersWithTheAskedMoment) {
  // Each sample's east position equals its push index k, and its time is 0.02 × k, so the value
  // read back names the sample chosen.
  const auto pushSamples = [](TelemetryHistory& h, int count) {
    TelemetrySnapshot s;
    const SetpointSnapshot setpoint;
    for (int k = 0; k < count; ++k) {
      s.truePosition[0] = static_cast<float>(k);
      h.push(0.02f * static_cast<float>(k), s, setpoint);
    }
  };
  const auto eastAt = [](const TelemetryHistory& h, float t) {
    TelemetrySnapshot out;
    SetpointSnapshot setpoint;
    h.sampleAt(out, setpoint, t, 50.0f);
    return out.truePosition[0];
  };

  TelemetryHistory notWrapped(100, false);
  pushSamples(notWrapped, 100);
  EXPECT_FALSE(notWrapped.hasWrapped());
  // 0.51 × 50 = 25.5 selects sample 25; 1.99 × 50 = 99.5 selects 99.
  EXPECT_EQ(eastAt(notWrapped, 0.51f), 25);
  EXPECT_EQ(eastAt(notWrapped, 1.99f), 99);

  TelemetryHistory partly(100, false);
  pushSamples(partly, 60);
  EXPECT_EQ(eastAt(partly, 0.51f), 25);
  // 1.5 × 50 = 75 lies past the 60 samples pushed, so the result is clamped to index 59.
  EXPECT_EQ(eastAt(partly, 1.5f), 59) << "a time past the newest sample reads the newest, not a slot not yet pushed";

  // 250 samples in 100 slots: samples 150 (3.0 s) to 249 (4.98 s) remain.
  TelemetryHistory wrapped(100, false);
  pushSamples(wrapped, 250);
  EXPECT_TRUE(wrapped.hasWrapped());
  struct Case {
    float t;
    float sample;
  };
  // In the wrapped history the index t × 50 is taken relative to the oldest stored sample, 150.
  // For example, 4.97 gives 248.5, which selects sample 248, logical index 98.
  const Case cases[] = {{3.01f, 150}, {4.01f, 200}, {4.97f, 248},
                        {4.99f, 249}, {1.0f, 150},  // dropped already: the oldest stored
                        {10.0f, 249},               // not yet recorded: the newest
                        {-2.0f, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(eastAt(wrapped, c.t), c.sample);
  }
}

}  // namespace
}  // namespace aerovant::session
