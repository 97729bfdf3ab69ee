/*
 * Each test writes records of one recorded topic with the same line writer the logger uses, then
 * reads that text back through StateReader, and checks where every value lands in the replay data.
 * Sampled topics go into a two-slot history at 50 Hz, where a default record opens the file and
 * the filled record stamped 20000 µs is what slot 1 must hold. Vectors kept in NED come back as
 * east, north and up, and angular rates come back in degrees. Waypoint and simulation command
 * files are read without resampling into lists, and non-finite values are followed through both
 * directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/units.hpp"
#include "recording/recording_format.hpp"
#include "recording/state_reader.hpp"
#include "recording/telemetry_parsers.hpp"

namespace aerovant::sim {
namespace {

using session::ReplayData;

// One recording file as the writer makes it: header, then one line per record.
template <typename... Records>
std::string recording(TopicKey key, const Records&... records) {
  // The header goes first: the reader takes the file's first line as its header and does not parse
  // it as data.
  std::string text = headerLine(recordingFile(key));
  // appendLine writes no line end, so each record gets its newline here; a fresh LineBuffer per
  // record keeps earlier lines out of the next one.
  auto add = [&text](const auto& record) {
    LineBuffer line;
    appendLine(line, record);
    text.append(line.data(), line.size());
    text += '\n';
  };
  (add(records), ...);
  return text;
}

// Reads a telemetry file into a two-slot history at 50 Hz (records stamped 0 and 20000 µs).
ReplayData readBack(TopicKey key, const std::string& text, bool resample = true) {
  ReplayData data(40000, 2, true, 50.0f);
  std::istringstream in(text);
  // The slot count 2 and rate 50 must match the ReplayData above; with resample false the lines go
  // to lists (waypoints, commands) and not to slots.
  const auto r = StateReader::readTopicStream(key, in, "round trip", 2, data, 50, resample);
  // error() is only called when the read failed, so a passing read streams an empty string.
  EXPECT_TRUE(r) << (r ? "" : r.error());
  return data;
}

// Defaults to slot 1, the 20000 µs slot where the second, filled record lands.
float slot(const session::FloatRing& ring, int i = 1) { return ring.slot(i); }

// Converts NED to the replay's ENU rings: east is NED y, north is NED x, up is −z. For example,
// NED {1.5, −2.25, −10} must read back as {−2.25, 1.5, 10}; rings hold floats, hence the casts.
void expectEnu(const session::Vec3Rings& rings, const Eigen::Vector3d& ned) {
  EXPECT_FLOAT_EQ(slot(rings[0]), static_cast<float>(ned.y()));
  EXPECT_FLOAT_EQ(slot(rings[1]), static_cast<float>(ned.x()));
  EXPECT_FLOAT_EQ(slot(rings[2]), static_cast<float>(-ned.z()));
}

// The tolerance is relative: 1e-4 of the expected value, but never below 1e-4 absolute. A rate of
// 0.3 rad/s scaled by kRadToDeg is about 17.19°/s and may be off by about 0.0017.
void expectXyz(const session::Vec3Rings& rings, const Eigen::Vector3d& v, double scale = 1.0) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(slot(rings[i]), v[i] * scale, 1e-4 * std::max(1.0, std::abs(v[i] * scale)));
}

TEST(RoundTrip, DroneStateAndEstimate) {
  msg::DroneState s;
  s.stamp = 20000;
  s.position = {1.5, -2.25, -10};
  s.velocity = {0.5, 0.25, -1};
  s.acceleration = {0.125, 0, 9.81};
  // A 0.5 rad turn about Z gives z = sin 0.25 and w = cos 0.25; the orientation ring is checked at
  // indices 2 and 3 for z and w.
  s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitZ()));
  s.angularVelocity = {0.1, -0.2, 0.3};
  auto h = readBack(TopicKey::DroneState, recording(TopicKey::DroneState, msg::DroneState{}, s)).history;
  expectEnu(h.truePosition, s.position);
  expectEnu(h.trueVelocity, s.velocity);
  expectEnu(h.trueAcceleration, s.acceleration);
  expectXyz(h.trueAngularVelocity, s.angularVelocity, kRadToDeg);
  EXPECT_NEAR(h.trueOrientation.slot(1)[2], s.orientation.z(), 1e-5);
  EXPECT_NEAR(h.trueOrientation.slot(1)[3], s.orientation.w(), 1e-5);
  // For a pure turn about Z, Euler ring 0 holds that angle in degrees: 0.5 rad ≈ 28.65°.
  EXPECT_NEAR(slot(h.trueEuler[0]), 0.5 * 180 / M_PI, 1e-3);

  msg::StateEstimate e;
  e.stamp = 20000;
  e.position = {3, 4, -5};
  e.velocity = {-1, 2, 0.5};
  e.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitY()));
  e.angularVelocity = {0.01, 0.02, 0.03};
  e.gyroBias = {1e-4, -2e-4, 3e-4};
  e.accelBias = {0.01, -0.02, 0.03};
  auto he = readBack(TopicKey::StateEstimate, recording(TopicKey::StateEstimate, msg::StateEstimate{}, e)).history;
  expectEnu(he.estimatePosition, e.position);
  expectEnu(he.estimateVelocity, e.velocity);
  expectXyz(he.estimateAngularVelocity, e.angularVelocity, kRadToDeg);
  expectXyz(he.estimateGyroBias, e.gyroBias);
  expectXyz(he.estimateAccelBias, e.accelBias);
  // A 0.2 rad turn about Y shows up in Euler ring 1, about 11.46°.
  EXPECT_NEAR(slot(he.estimateEuler[1]), 0.2 * 180 / M_PI, 1e-3);
}

TEST(RoundTrip, GuidanceControlAndMotors) {
  msg::Setpoint sp;
  sp.stamp = 20000;
  sp.position = {10, 20, -30};
  sp.velocity = {1, 2, 3};
  sp.yaw = 1.25;
  auto hs = readBack(TopicKey::SetPoint, recording(TopicKey::SetPoint, msg::Setpoint{}, sp)).history;
  expectEnu(hs.setpointPosition, sp.position);
  expectEnu(hs.setpointVelocity, sp.velocity);
  // The yaw setpoint is compared with the radians written, with no conversion to degrees.
  EXPECT_FLOAT_EQ(slot(hs.setpointYaw), 1.25f);

  msg::ControlCommands c;
  c.stamp = 20000;
  c.thrust = 14.715;
  c.torque = {0.01, -0.02, 0.003};
  auto hc = readBack(TopicKey::ControlCommands, recording(TopicKey::ControlCommands, msg::ControlCommands{}, c)).history;
  // Ring 0 holds thrust and ring 3 the torque's z component.
  EXPECT_FLOAT_EQ(slot(hc.control[0]), 14.715f);
  EXPECT_FLOAT_EQ(slot(hc.control[3]), 0.003f);

  msg::ActuatorCommands a;
  a.stamp = 20000;
  a.motorSpeeds = {500, 510, 520, 530};
  a.motorThrusts = {3.5, 3.6, 3.7, 3.8};
  auto ha = readBack(TopicKey::ActuatorCommands, recording(TopicKey::ActuatorCommands, msg::ActuatorCommands{}, a)).history;
  // Only the commanded thrusts are compared here; the motor speeds are written but not checked.
  for (int m = 0; m < 4; ++m) EXPECT_FLOAT_EQ(slot(ha.motorThrustCommand[m]), static_cast<float>(a.motorThrusts[m]));

  msg::ActuatorFeedback f;
  f.stamp = 20000;
  f.speeds = {600, 601, 602, 603};
  f.currents = {4, 5, 6, 7};
  f.temperatures = {30, 31, 32, 33};
  f.voltages = {11.1, 11.2, 11.3, 11.4};
  f.failed = {false, true, false, false};
  auto hf = readBack(TopicKey::ActuatorFeedback, recording(TopicKey::ActuatorFeedback, msg::ActuatorFeedback{}, f)).history;
  for (int m = 0; m < 4; ++m) {
    EXPECT_FLOAT_EQ(slot(hf.motorSpeed[m]), static_cast<float>(f.speeds[m]));
    EXPECT_FLOAT_EQ(slot(hf.motorCurrent[m]), static_cast<float>(f.currents[m]));
    EXPECT_FLOAT_EQ(slot(hf.motorTemperature[m]), static_cast<float>(f.temperatures[m]));
    EXPECT_FLOAT_EQ(slot(hf.motorVoltage[m]), static_cast<float>(f.voltages[m]));
  }

  msg::PIDLog p;
  p.stamp = 20000;
  p.loop = msg::PIDLoop::Rate;
  p.error = {1, 2, 3};
  p.pTerm = {4, 5, 6};
  p.iTerm = {7, 8, 9};
  p.dTerm = {10, 11, 12};
  p.output = {13, 14, 15};
  auto hp = readBack(TopicKey::PIDLog, recording(TopicKey::PIDLog, msg::PIDLog{}, p)).history;
  // The PID history is indexed by loop first; inside a group ring 5 × axis + term holds that term,
  // so axis 1 with the integral term (term 2) is ring 7 and must hold 8.
  const auto& group = hp.pid[static_cast<int>(msg::PIDLoop::Rate)];
  const Eigen::Vector3d* terms[] = {&p.error, &p.pTerm, &p.iTerm, &p.dTerm, &p.output};
  for (int axis = 0; axis < 3; ++axis) {
    for (int term = 0; term < 5; ++term) {
      EXPECT_FLOAT_EQ(slot(group[5 * axis + term]), static_cast<float>((*terms[term])[axis])) << axis << term;
    }
  }
}

TEST(RoundTrip, Sensors) {
  msg::ImuData imu;
  imu.stamp = 20000;
  imu.gyro = {0.1, 0.2, -0.3};
  imu.accel = {0.5, -0.5, -9.81};
  imu.gyroBias = {1e-3, 2e-3, 3e-3};
  imu.accelBias = {0.04, 0.05, 0.06};
  auto hi = readBack(TopicKey::ImuData, recording(TopicKey::ImuData, msg::ImuData{}, imu)).history;
  expectXyz(hi.imuAngularRate, imu.gyro, kRadToDeg);
  expectXyz(hi.imuSpecificForce, imu.accel);
  expectXyz(hi.trueGyroBias, imu.gyroBias);
  expectXyz(hi.trueAccelBias, imu.accelBias);

  msg::GpsData gps;
  gps.stamp = 20000;
  gps.position = {100.5, -50.25, -20};
  msg::GpsData first;
  // The first record is default constructed like the other topics', so slot 1 still holds gps.
  auto hg = readBack(TopicKey::GpsData, recording(TopicKey::GpsData, first, gps)).history;
  expectEnu(hg.gpsPosition, gps.position);

  msg::MagnetometerData mag;
  mag.stamp = 20000;
  mag.field = {21.5, -3.25, 43};
  auto hm = readBack(TopicKey::MagnetometerData, recording(TopicKey::MagnetometerData, msg::MagnetometerData{}, mag)).history;
  expectXyz(hm.magneticField, mag.field);

  msg::BarometerData baro;
  baro.stamp = 20000;
  baro.pressure = 101325;
  auto hb = readBack(TopicKey::BarometerData, recording(TopicKey::BarometerData, msg::BarometerData{}, baro)).history;
  EXPECT_FLOAT_EQ(slot(hb.pressure), 101325.0f);
}

TEST(RoundTrip, BatteryMonitorAndFlightStatus) {
  msg::BatteryData b;
  b.stamp = 20000;
  b.voltage = 15.2;
  b.current = 12.5;
  b.soc = 87.5;
  b.temperature = 31;
  b.power = 190;
  auto hb = readBack(TopicKey::BatteryStatus, recording(TopicKey::BatteryStatus, msg::BatteryData{}, b)).history;
  // Battery rings are in this order: voltage, current, state of charge, temperature, power.
  const double values[] = {b.voltage, b.current, b.soc, b.temperature, b.power};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(slot(hb.battery[i]), static_cast<float>(values[i]));

  msg::MonitorStatus m;
  m.stamp = 20000;
  m.batterySoc = 87.5;
  for (std::size_t i = 0; i < msg::kSubsystemCount; ++i) {
    // Health cycles through the first four values, and lastUpdate starts at −1000000 for item 0.
    // Negative stamps must therefore survive the round trip exactly.
    m.items[i].health = static_cast<msg::Health>(i % 4);
    m.items[i].lastUpdate = static_cast<std::int64_t>(i) * 1000 - 1000000;
  }
  auto hm = readBack(TopicKey::MonitorStatus, recording(TopicKey::MonitorStatus, msg::MonitorStatus{}, m)).history;
  const auto& sample = hm.monitor.slot(1);
  for (std::size_t i = 0; i < msg::kSubsystemCount; ++i) {
    if (i == static_cast<std::size_t>(msg::Subsystem::Barometer)) continue;
    EXPECT_EQ(sample[i].health, m.items[i].health) << i;
    EXPECT_EQ(sample[i].lastUpdate, m.items[i].lastUpdate) << i;
  }

  // Every mode gets its own one-topic recording, each with the Emergency status, so each mode
  // value is read back on its own.
  for (auto mode : {msg::FlightMode::Loiter, msg::FlightMode::WaypointFollow, msg::FlightMode::ReturnToHome,
                    msg::FlightMode::Land, msg::FlightMode::Disarm}) {
    msg::FlightStatus s;
    s.stamp = 20000;
    s.mode = mode;
    s.status = msg::SystemStatus::Emergency;
    auto h = readBack(TopicKey::FlightStatus, recording(TopicKey::FlightStatus, msg::FlightStatus{}, s)).history;
    EXPECT_EQ(h.flightMode.slot(1), static_cast<std::uint8_t>(mode));
    EXPECT_EQ(h.systemStatus.slot(1), static_cast<std::uint8_t>(msg::SystemStatus::Emergency));
  }
}

TEST(RoundTrip, WaypointRecords) {
  msg::MissionProgress progress;
  progress.status = msg::MissionStatus::InProgress;
  msg::WaypointProgress w;
  w.waypoint.position = {10, -5, -20};
  w.waypoint.yaw = 0.75;
  w.waypoint.acceptance_radius = 0.3;
  w.waypoint.acceptance_yaw = 0.1;
  w.waypoint.hold_time = 2.5;
  w.waypoint.id = 4;
  w.status = msg::WaypointStatus::Reached;
  w.time_assigned = 12.5;
  w.first_time_in = 20.25;
  w.time_reached = 22.75;
  w.delta_time = 10.25;
  w.arrival_speed = 0.875;
  w.try_count = 3;
  w.overshoot = 0.0625;
  msg::WaypointProgress next;
  next.waypoint.position = {0, 0, -20};
  next.waypoint.acceptance_radius = 0.3;
  next.waypoint.id = 5;
  next.status = msg::WaypointStatus::Active;
  next.time_assigned = 22.75;

  // Built by hand because each waypoint line also carries the mission progress, written as
  // appendLine(line, progress, waypoint); recording() takes one record per line.
  std::string text = headerLine(recordingFile(TopicKey::MissionProgress));
  for (const auto* record : {&w, &next}) {
    LineBuffer line;
    appendLine(line, progress, *record);
    text.append(line.data(), line.size());
    text += '\n';
  }
  // Read without resampling: waypoint lines come back as a list in data.missionProgress, not as
  // history slots.
  const ReplayData data = readBack(TopicKey::MissionProgress, text, false);
  const auto& records = data.missionProgress.waypoints;
  ASSERT_EQ(records.size(), 2u);
  msg::WaypointProgress expected = w;
  // The record read back carries radius_out and yaw_out at 1.1 times the acceptance values (0.3 →
  // 0.33, 0.1 → 0.11), although w never set them.
  expected.radius_out = 0.3 * 1.1;
  expected.yaw_out = 0.1 * 1.1;
  EXPECT_TRUE(records[0] == expected);
  EXPECT_EQ(records[0].waypoint.id, 4u);
  EXPECT_EQ(records[1].waypoint.id, 5u);
  EXPECT_EQ(records[1].time_assigned, 22.75);
  // Fields never set on next, the reach time and hold time, read back as false-valued.
  EXPECT_FALSE(records[1].time_reached);
  EXPECT_FALSE(records[1].waypoint.hold_time);
}

// A vehicle whose values went non-finite is recorded as the stream spells them ("nan", "-nan",
// "inf", "-inf"), and the recording reads back with the same values in place.
TEST(RoundTrip, NonFiniteValuesReadBackAsWritten) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  msg::DroneState s;
  s.stamp = 20000;
  // Negating a NaN sets its sign bit, so the writer spells it "-nan" while the first one is "nan".
  s.position = {kNan, 1.0, -kNan};
  s.velocity = {kInf, -kInf, 0.5};
  s.orientation = Eigen::Quaterniond(kNan, kNan, kNan, kNan);
  s.angularVelocity = {-kInf, kNan, 0.25};
  const std::string text = recording(TopicKey::DroneState, msg::DroneState{}, s);
  // The commas on both sides make each spelling a whole field, so ",inf," is not met by a "-inf"
  // field.
  for (const char* spelled : {",nan,", ",-nan,", ",inf,", ",-inf,"}) {
    EXPECT_NE(text.find(spelled), std::string::npos) << spelled << " in " << text;
  }
  const auto h = readBack(TopicKey::DroneState, text).history;
  // Ring 1 is north, the NED x that held the NaN; ring 0, east, holds the 1.0 from y.
  EXPECT_TRUE(std::isnan(slot(h.truePosition[1])));  // north = x
  EXPECT_FLOAT_EQ(slot(h.truePosition[0]), 1.0f);
  EXPECT_TRUE(std::isnan(slot(h.truePosition[2])));
  EXPECT_EQ(slot(h.trueVelocity[1]), std::numeric_limits<float>::infinity());
  EXPECT_EQ(slot(h.trueVelocity[0]), -std::numeric_limits<float>::infinity());
  // A down velocity of 0.5 is an up velocity of −0.5.
  EXPECT_FLOAT_EQ(slot(h.trueVelocity[2]), -0.5f);
  for (float component : h.trueOrientation.slot(1)) EXPECT_TRUE(std::isnan(component));
  EXPECT_EQ(slot(h.trueAngularVelocity[0]), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(slot(h.trueAngularVelocity[1])));

  msg::BarometerData baro;
  baro.stamp = 20000;
  // A scalar topic is checked too: a sign-bit NaN in pressure still reads back as NaN.
  baro.pressure = -kNan;
  EXPECT_TRUE(std::isnan(slot(
      readBack(TopicKey::BarometerData, recording(TopicKey::BarometerData, msg::BarometerData{}, baro)).history.pressure)));

  // The vehicle's arrival speed and overshoot on a waypoint are measured, so they can be.
  msg::MissionProgress progress;
  progress.status = msg::MissionStatus::InProgress;
  msg::WaypointProgress w;
  w.waypoint.position = {1, 2, -3};
  w.waypoint.acceptance_radius = 0.2;
  w.waypoint.acceptance_yaw = 0.1;
  w.status = msg::WaypointStatus::Reached;
  w.time_assigned = 1.0;
  w.first_time_in = 2.0;
  w.arrival_speed = kNan;
  w.overshoot = kInf;
  LineBuffer line;
  appendLine(line, progress, w);
  const std::string waypoints =
      headerLine(recordingFile(TopicKey::MissionProgress)) + std::string(line.data(), line.size()) + "\n";
  const ReplayData data = readBack(TopicKey::MissionProgress, waypoints, false);
  ASSERT_EQ(data.missionProgress.waypoints.size(), 1u) << waypoints;
  const auto& record = data.missionProgress.waypoints[0];
  // arrival_speed is optional: a NaN must come back as a present value holding NaN, not as an
  // absent one.
  ASSERT_TRUE(record.arrival_speed.has_value());
  EXPECT_TRUE(std::isnan(*record.arrival_speed));
  EXPECT_EQ(record.overshoot, kInf);
  EXPECT_EQ(record.first_time_in, 2.0);
}

TEST(RoundTrip, SimulationCommands) {
  msg::SimulationCommand toggle;
  toggle.stamp = 5000000;
  toggle.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, false}};
  msg::SimulationCommand noise;
  noise.stamp = 6000000;
  // eventType is set only on this command; the equality checks below include it.
  noise.eventType = 2;
  noise.command = msg::SensorCmd{msg::MagNoiseCmd{msg::MagNoiseTarget::Bias, msg::Axis::Z, 0.5}};
  msg::SimulationCommand gains;
  gains.stamp = 7000000;
  gains.command = msg::PIDCmd{msg::PIDVectorCmd{msg::PIDLoop::Vel, msg::PIDVectorCmdType::P, {1.5, 1.5, 2}}};
  msg::SimulationCommand mode;
  mode.stamp = 8000000;
  mode.command = msg::PIDCmd{msg::PIDModeCmd{msg::PIDLoop::Att, msg::PIDMode::PD}};
  // Four commands of different kinds, stamped 5 to 8 s in µs, read raw into data.commands in file
  // order and compare equal to what was written.
  const ReplayData data =
      readBack(TopicKey::SimCmd, recording(TopicKey::SimCmd, toggle, noise, gains, mode), false);
  ASSERT_EQ(data.commands.size(), 4u);
  EXPECT_EQ(data.commands[0], toggle);
  EXPECT_EQ(data.commands[1], noise);
  EXPECT_EQ(data.commands[2], gains);
  EXPECT_EQ(data.commands[3], mode);
}

}  // namespace
}  // namespace aerovant::sim
