/*
 * Writes the lines of the recording files and describes those files. A table of 17 rows gives each
 * topic key its file name and column names; it is built once and searched by key. Each appendLine
 * overload adds one message to a LineBuffer: the stamp first, then comma-separated values in
 * header order. Numbers are written in place with writeNumber, in room opened at the end of the
 * buffer and then cut back. WaypointChangeFilter decides when a waypoint line is worth writing, by
 * comparing the active waypoint and the mission status with the last ones it let through.
 */
#include "recording/recording_format.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "recording/number_text.hpp"

namespace aerovant::sim {
namespace {

// Text is written straight into the line: room for `count` separated numbers is made at
// its end, and the line is cut back to what was written.
char* openRoom(LineBuffer& out, std::size_t count) {
  // Each number gets a comma plus writeNumber's full room, e.g. 3 × 25 = 75 bytes for a vector.
  // The returned pointer is valid only until the buffer is resized again, so closeRoom must come
  // before any other append.
  const std::size_t size = out.size();
  out.resize(size + count * (1 + kNumberTextCapacity));
  return out.data() + size;
}

// `end` must point into the room just opened; everything past it is dropped, including bytes that
// writeNumber overwrote.
void closeRoom(LineBuffer& out, const char* end) { out.resize(static_cast<std::size_t>(end - out.data())); }

// printf %g at precision 6 is what a default-configured stream writes.
char* separatedNumber(char* at, double value) {
  *at++ = ',';
  // Any bytes writeNumber overwrites past its end lie inside the opened room, and the next comma
  // or closeRoom covers them.
  return writeNumber(at, value);
}

// integer writes no comma of its own, so a field after the stamp gets one from here.
void sep(LineBuffer& out) { out.push_back(','); }

void field(LineBuffer& out, double value) { closeRoom(out, separatedNumber(openRoom(out, 1), value)); }

// The largest int64 text, with its sign, is 20 characters, which fits in the room of one number.
void integer(LineBuffer& out, std::int64_t value) {
  char* at = openRoom(out, 1);
  closeRoom(out, std::to_chars(at, at + kNumberTextCapacity, value).ptr);
}

// The value is written unquoted, so it stays one field only if it holds no comma.
void text(LineBuffer& out, std::string_view value) {
  sep(out);
  out.append(value.data(), value.data() + value.size());
}

void vec3(LineBuffer& out, const Eigen::Vector3d& v) {
  char* at = openRoom(out, 3);
  at = separatedNumber(at, v.x());
  at = separatedNumber(at, v.y());
  closeRoom(out, separatedNumber(at, v.z()));
}

void vec4(LineBuffer& out, const Eigen::Vector4d& v) {
  char* at = openRoom(out, 4);
  for (int i = 0; i < 4; ++i) at = separatedNumber(at, v[i]);
  closeRoom(out, at);
}

// Orientation is written w, x, y, z.
void quat(LineBuffer& out, const Eigen::Quaterniond& q) {
  char* at = openRoom(out, 4);
  at = separatedNumber(at, q.w());
  at = separatedNumber(at, q.x());
  at = separatedNumber(at, q.y());
  closeRoom(out, separatedNumber(at, q.z()));
}

// An absent value is written as -1, which the waypoint parser's optionalValue reads back as
// absent.
void optional(LineBuffer& out, const std::optional<double>& value) { field(out, value.value_or(-1.0)); }

// Empty column names still count as columns, so headerLine gives them empty fields between commas.
std::array<RecordingFile, 17> makeTable() {
  using K = TopicKey;
  return {{
      {K::DroneState, "state.csv",
       {"Stamp", "x", "y", "z", "vx", "vy", "vz", "ax", "ay", "az", "qw", "qx", "qy", "qz", "wx", "wy", "wz"}},
      {K::StateEstimate, "estimate.csv",
       {"Stamp", "x", "y", "z", "vx", "vy", "vz", "qw", "qx", "qy", "qz", "wx", "wy", "wz", "GX", "GY", "GZ", "AX",
        "AY", "AZ"}},
      {K::SetPoint, "setpoint.csv", {"Stamp", "x", "y", "z", "vx", "vy", "vz", "ax", "ay", "az", "yaw"}},
      {K::TrajectoryTarget, "trajectory_target.csv", {"Stamp", "x", "y", "z", "yaw", "target_time"}},
      {K::ControlCommands, "control.csv", {"Stamp", "T", "tX", "tY", "tZ"}},
      {K::PIDLog, "pid.csv",
       {"Stamp", "mode", "errX", "errY", "errZ", "pX", "pY", "pZ", "iX", "iY", "iZ", "dX", "dY", "dZ", "outX", "outY",
        "outZ"}},
      {K::ActuatorCommands, "mixer.csv", {"Stamp", "v1", "v2", "v3", "v4", "f1", "f2", "f3", "f4", "", "", "", ""}},
      {K::ActuatorFeedback, "actuator.csv",
       {"Stamp", "v1", "v2", "v3", "v4", "I1", "I2", "I3", "I4", "T1", "T2", "T3", "T4", "V1", "V2", "V3", "V4"}},
      {K::ImuData, "imu.csv",
       {"Stamp", "gx", "gy", "gz", "ax", "ay", "az", "bG_x", "bG_y", "bG_z", "b_A_x", "b_A_y", "b_A_z"}},
      {K::GpsData, "gps.csv", {"Stamp", "x", "y", "z", "vx", "vy", "vz"}},
      {K::MagnetometerData, "magnetometer.csv", {"Stamp", "m_x", "m_y", "m_z"}},
      {K::BarometerData, "barometer.csv", {"Stamp", "pressure"}},
      {K::MissionProgress, "waypoint.csv",
       {"Stamp", "mission_status", "id", "x", "y", "z", "yaw", "assigned_time", "reached_time", "elapsed_time"}},
      {K::BatteryStatus, "battery.csv", {"Stamp", "Voltage", "Current", "soc", "T", "Power"}},
      {K::MonitorStatus, "monitor.csv",
       {"Stamp", "batterySoc", "gpsHealth", "gpsLastUpdate", "imuHealth", "imuLastUpdate", "magHealth",
        "magLastUpdate", "batteryHealth", "batteryLastUpdate", "actuator1Health", "actuator1LastUpdate",
        "actuator2Health", "actuator2LastUpdate", "actuator3Health", "actuator3LastUpdate", "actuator4Health",
        "actuator4LastUpdate"}},
      {K::FlightStatus, "flight_status.csv", {"Stamp", "mode", "status", "", "", "", ""}},
      {K::SimCmd, "events.csv", {msg::kEventLogHeader, "", ""}},
  }};
}

}  // namespace

// A function-local static is built on the first call only; C++ makes that initialisation happen
// once even with several threads.
const std::array<RecordingFile, 17>& recordingFiles() {
  static const std::array<RecordingFile, 17> table = makeTable();
  return table;
}

// A linear search over the 17 rows. A key with no row throws std::out_of_range.
const RecordingFile& recordingFile(TopicKey key) {
  for (const auto& row : recordingFiles()) {
    if (row.key == key) return row;
  }
  throw std::out_of_range("no recording file for this topic");
}

// Joins the column names with commas and ends the line, e.g. the barometer row gives
// "Stamp,pressure\n".
std::string headerLine(const RecordingFile& file) {
  std::string line;
  for (std::size_t i = 0; i < file.columns.size(); ++i) {
    if (i > 0) line += ',';
    line += file.columns[i];
  }
  line += '\n';
  return line;
}

// Unlike vec3, no leading comma and no line end are written. The 72-byte buffer is enough, since
// the longest number text is 13 characters, so the third number starts within the first 28 bytes.
void writeVec3(std::ostream& out, const Eigen::Vector3d& v) {
  char text[3 * kNumberTextCapacity];
  char* end = writeNumber(text, v.x());
  *end++ = ',';
  end = writeNumber(end, v.y());
  *end++ = ',';
  end = writeNumber(end, v.z());
  out.write(text, end - text);
}

// 1 + 3 + 3 + 3 + 4 + 3 = 17 fields, matching the 17 columns of state.csv.
void appendLine(LineBuffer& out, const msg::DroneState& r) {
  integer(out, r.stamp);
  vec3(out, r.position);
  vec3(out, r.velocity);
  vec3(out, r.acceleration);
  quat(out, r.orientation);
  vec3(out, r.angularVelocity);
}

// 1 + 3 + 3 + 4 + 3 + 3 + 3 = 20 fields, matching estimate.csv.
void appendLine(LineBuffer& out, const msg::StateEstimate& r) {
  integer(out, r.stamp);
  vec3(out, r.position);
  vec3(out, r.velocity);
  quat(out, r.orientation);
  vec3(out, r.angularVelocity);
  vec3(out, r.gyroBias);
  vec3(out, r.accelBias);
}

void appendLine(LineBuffer& out, const msg::Setpoint& r) {
  integer(out, r.stamp);
  vec3(out, r.position);
  vec3(out, r.velocity);
  vec3(out, r.acceleration);
  field(out, r.yaw);
}

void appendLine(LineBuffer& out, const msg::TrajectoryTarget& r) {
  integer(out, r.stamp);
  vec3(out, r.position);
  field(out, r.yaw);
  field(out, r.target_time);
}

void appendLine(LineBuffer& out, const msg::ControlCommands& r) {
  integer(out, r.stamp);
  field(out, r.thrust);
  vec3(out, r.torque);
}

void appendLine(LineBuffer& out, const msg::PIDLog& r) {
  integer(out, r.stamp);
  // The loop's name goes in the "mode" column.
  text(out, msg::toString(r.loop));
  vec3(out, r.error);
  vec3(out, r.pTerm);
  vec3(out, r.iTerm);
  vec3(out, r.dTerm);
  vec3(out, r.output);
}

void appendLine(LineBuffer& out, const msg::ActuatorCommands& r) {
  integer(out, r.stamp);
  vec4(out, r.motorSpeeds);
  vec4(out, r.motorThrusts);
}

void appendLine(LineBuffer& out, const msg::ActuatorFeedback& r) {
  integer(out, r.stamp);
  vec4(out, r.speeds);
  vec4(out, r.currents);
  vec4(out, r.temperatures);
  vec4(out, r.voltages);
  // Each flag is written as the text "1" or "0" after the 16 measurements.
  for (bool failed : r.failed) text(out, failed ? "1" : "0");
}

// The angular rate comes first in the file.
void appendLine(LineBuffer& out, const msg::ImuData& r) {
  integer(out, r.stamp);
  vec3(out, r.gyro);
  vec3(out, r.accel);
  vec3(out, r.gyroBias);
  vec3(out, r.accelBias);
}

// The test is on the velocity itself: a record without one writes zeros.
void appendLine(LineBuffer& out, const msg::GpsData& r) {
  integer(out, r.stamp);
  vec3(out, r.position);
  // eval turns the Zero expression into a Vector3d, so both branches of the conditional have the
  // same type.
  vec3(out, r.velocity ? *r.velocity : Eigen::Vector3d::Zero().eval());
}

void appendLine(LineBuffer& out, const msg::MagnetometerData& r) {
  integer(out, r.stamp);
  vec3(out, r.field);
}

void appendLine(LineBuffer& out, const msg::BarometerData& r) {
  integer(out, r.stamp);
  field(out, r.pressure);
}

void appendLine(LineBuffer& out, const msg::BatteryData& r) {
  integer(out, r.stamp);
  field(out, r.voltage);
  field(out, r.current);
  field(out, r.soc);
  field(out, r.temperature);
  field(out, r.power);
}

// The barometer's item is not recorded.
void appendLine(LineBuffer& out, const msg::MonitorStatus& r) {
  using S = msg::Subsystem;
  integer(out, r.stamp);
  field(out, r.batterySoc);
  // Eight subsystems, two fields each: the health text, then the last update after its own comma.
  // With the stamp and battery charge that makes 18 fields, matching monitor.csv.
  for (S s : {S::Gps, S::Imu, S::Mag, S::Battery, S::Actuator1, S::Actuator2, S::Actuator3, S::Actuator4}) {
    text(out, msg::toString(r[s].health));
    sep(out);
    integer(out, r[s].lastUpdate);
  }
}

void appendLine(LineBuffer& out, const msg::FlightStatus& r) {
  integer(out, r.stamp);
  text(out, msg::toString(r.mode));
  text(out, msg::toString(r.status));
}

void appendLine(LineBuffer& out, const msg::SimulationCommand& r) {
  // The event line comes whole from msg::toEventLogLine, with no stamp added here.
  const std::string line = msg::toEventLogLine(r);
  out.append(line.data(), line.data() + line.size());
}

// Writes the 19 fields in the order parseWaypointLine reads them. The exit factor is always the
// text "1.1", not a value from the record. The parser multiplies it into radius_out and yaw_out
// again.
void appendLine(LineBuffer& out, const msg::MissionProgress& progress, const msg::WaypointProgress& w) {
  integer(out, progress.stamp);
  text(out, msg::toString(progress.status));
  sep(out);
  integer(out, static_cast<std::int64_t>(w.waypoint.id));
  vec3(out, w.waypoint.position);
  field(out, w.waypoint.yaw);
  field(out, w.waypoint.acceptance_radius);
  field(out, w.waypoint.acceptance_yaw);
  text(out, "1.1");
  optional(out, w.waypoint.hold_time);
  text(out, msg::toString(w.status));
  optional(out, w.time_assigned);
  optional(out, w.time_reached);
  optional(out, w.delta_time);
  optional(out, w.first_time_in);
  optional(out, w.arrival_speed);
  sep(out);
  integer(out, w.try_count);
  optional(out, w.overshoot);
}

// The value the filter compares the first active waypoint against; its equality leaves the id out,
// so an active waypoint with these values writes nothing unless the mission status differs.
msg::WaypointProgress WaypointChangeFilter::startingRecord() {
  msg::WaypointProgress start;
  start.waypoint.position = Eigen::Vector3d::Zero();
  start.waypoint.yaw = 0.0;
  start.waypoint.acceptance_radius = 0.2;
  start.waypoint.acceptance_yaw = 0.087;
  start.waypoint.hold_time = 0.5;
  start.waypoint.id = 0;
  start.radius_out = 0.0;
  start.yaw_out = 0.0;
  start.status = msg::WaypointStatus::Pending;
  start.try_count = 0;
  return start;
}

WaypointChangeFilter::WaypointChangeFilter() : lastWaypoint_(startingRecord()) {}

const msg::WaypointProgress* WaypointChangeFilter::admit(const msg::MissionProgress& progress) {
  // An index past the end, including on an empty list, writes nothing.
  if (progress.activeIndex >= progress.waypoints.size()) return nullptr;
  const msg::WaypointProgress& active = progress.waypoints[progress.activeIndex];
  // The record's equality leaves the id out, so an id change alone writes nothing.
  if (active == lastWaypoint_ && progress.status == lastMissionStatus_) return nullptr;
  // The copy is what the next call compares against; the returned pointer points into `progress`
  // and is valid only as long as it is.
  lastWaypoint_ = active;
  lastMissionStatus_ = progress.status;
  return &active;
}

}  // namespace aerovant::sim
