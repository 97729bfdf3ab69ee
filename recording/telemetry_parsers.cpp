/*
 * Turns one comma-separated recording line per topic into values in the replay history at slot
 * `slot`. Each parser first checks the comma count with enoughFields and returns "Insufficient
 * number of fields" before anything is written. It then walks the fields with a FieldCursor,
 * skipping the leading stamp and any columns the history does not keep, and stores through small
 * helpers that change frame and units on the way. A std::exception thrown midway, such as the rate
 * overflow in bodyRateDeg, is left for StateReader::parseGuarded to turn into an "Invalid line
 * format" result.
 */
#include "recording/telemetry_parsers.hpp"

#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "core/exceptions.hpp"
#include "core/units.hpp"
#include "msg/enums.hpp"
#include "recording/field_conversion.hpp"
#include "recording/state_reader.hpp"

namespace aerovant::sim {
namespace {

using session::FloatRing;
using session::Vec3Rings;

// Checks the comma count; logs and gives the error when the line is short.
bool enoughFields(std::string_view line, std::size_t commas, std::int64_t stamp, std::int32_t lineNumber) {
  // N commas mean N + 1 fields, the stamp included. For example, a state line needs 16 commas: the
  // stamp plus 3 + 3 + 3 + 4 + 3 values.
  if (commaCount(line) >= commas) return true;
  spdlog::trace("Skipping line with insufficient fields (Stamp {}, Line {})", stamp, lineNumber);
  return false;
}

LineResult insufficient() { return unexpected("Insufficient number of fields"); }

// Writes into the ring's cell for this slot, so a later accepted line for the same slot overwrites
// it.
void put(FloatRing& ring, std::uint64_t slot, float value) { ring.slot(slot) = value; }

// A recorded north-east-down triple into east, north, up channels, each stored once converted.
void worldVec(FieldCursor& fields, Vec3Rings& enu, std::uint64_t slot) {
  // The order of reads follows the file (north, east, down), not the ring order. For example, a
  // recorded (10, 5, -2) stores east 5, north 10 and up 2.
  put(enu[1], slot, fields.nextFloat());   // north = x
  put(enu[0], slot, fields.nextFloat());   // east = y
  put(enu[2], slot, -fields.nextFloat());  // up = -z
}

void bodyVec(FieldCursor& fields, Vec3Rings& xyz, std::uint64_t slot) {
  for (auto& ring : xyz) put(ring, slot, fields.nextFloat());
}

void bodyRateDeg(FieldCursor& fields, Vec3Rings& xyz, std::uint64_t slot) {
  for (auto& ring : xyz) {
    const float radians = fields.nextFloat();
    // The multiply is done in double, so only the final cast to float can overflow.
    const auto degrees = static_cast<float>(static_cast<double>(radians) * kRadToDeg);
    // Finite in rad/s but not in deg/s: beyond the channel's range. A recorded "nan" or
    // "inf" stays what it was.
    if (!std::isfinite(degrees) && std::isfinite(radians)) throw std::out_of_range("stof");
    put(ring, slot, degrees);
  }
}

// w, x, y, z in the file; stored x, y, z, w, then the angles in degrees.
void attitude(FieldCursor& fields, session::TelemetryRing<session::Quat4f>& quat, Vec3Rings& euler,
              std::uint64_t slot) {
  const float w = fields.nextFloat();
  const float x = fields.nextFloat();
  const float y = fields.nextFloat();
  const float z = fields.nextFloat();
  // The file's w comes first, but Quat4f takes it last. Swapping these fields would hand
  // quaternionToEuler a different rotation.
  const session::Quat4f q{x, y, z, w};
  quat.slot(slot) = q;
  const auto angles = StateReader::quaternionToEuler(q);
  // quaternionToEuler gives radians in (yaw, pitch, roll) order, so euler[0] is yaw.
  for (int i = 0; i < 3; ++i) put(euler[i], slot, angles[i] * kEulerRadToDeg);
}

}  // namespace

LineResult parseStateLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                          std::uint64_t slot) {
  // 17 fields: the stamp, position, velocity, acceleration (three each), the four quaternion terms
  // and three body rates.
  if (!enoughFields(line, 16, stamp, n)) return insufficient();
  auto& h = data.history;
  FieldCursor f(line);
  f.skip(1);
  worldVec(f, h.truePosition, slot);
  worldVec(f, h.trueVelocity, slot);
  worldVec(f, h.trueAcceleration, slot);
  attitude(f, h.trueOrientation, h.trueEuler, slot);
  bodyRateDeg(f, h.trueAngularVelocity, slot);
  return {};
}

LineResult parseEstimateLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                             std::uint64_t slot) {
  // 20 fields: the stamp, position and velocity, the quaternion, body rates, then gyro bias and
  // accel bias.
  if (!enoughFields(line, 19, stamp, n)) return insufficient();
  auto& h = data.history;
  FieldCursor f(line);
  f.skip(1);
  worldVec(f, h.estimatePosition, slot);
  worldVec(f, h.estimateVelocity, slot);
  attitude(f, h.estimateOrientation, h.estimateEuler, slot);
  bodyRateDeg(f, h.estimateAngularVelocity, slot);
  bodyVec(f, h.estimateGyroBias, slot);
  bodyVec(f, h.estimateAccelBias, slot);
  return {};
}

LineResult parseSetpointLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                             std::uint64_t slot) {
  // 11 fields: the stamp, position, velocity, three acceleration columns that are read past, and
  // yaw. The yaw is stored as recorded, with no frame or unit change.
  if (!enoughFields(line, 10, stamp, n)) return insufficient();
  auto& h = data.history;
  FieldCursor f(line);
  f.skip(1);
  worldVec(f, h.setpointPosition, slot);
  worldVec(f, h.setpointVelocity, slot);
  f.skip(3);  // acceleration is not shown
  put(h.setpointYaw, slot, f.nextFloat());
  return {};
}

LineResult parseControlLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                            std::uint64_t slot) {
  // Four commas cover the stamp plus four values. The loop reads one float per control ring, in
  // ring order.
  if (!enoughFields(line, 4, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  for (auto& ring : data.history.control) put(ring, slot, f.nextFloat());
  return {};
}

LineResult parsePidLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                        std::uint64_t slot) {
  if (!enoughFields(line, kPidLineCommas, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  // The loop name is converted and range-checked before any channel is written. Per the header,
  // the reader relies on this to know which group a line touches.
  const auto loop = static_cast<std::size_t>(msg::fromString<msg::PIDLoop>(f.next()));
  if (loop >= data.history.pid.size()) {
    throw exceptions::LogicError("Unexpected pid loop found when parsing from file. Idx = " + std::to_string(loop));
  }
  auto& group = data.history.pid[loop];
  // Terms error, P, I, D, output, each x, y, z in the file; channel 5 × axis + term.
  for (std::size_t term = 0; term < 5; ++term) {
    // The file lists all three axes of one term before the next term. For example, the fifth float
    // (term P, axis y: term 1, axis 1) lands in channel 5 × 1 + 1 = 6.
    for (std::size_t axis = 0; axis < 3; ++axis) put(group[5 * axis + term], slot, f.nextFloat());
  }
  return {};
}

LineResult parseMixerLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                          std::uint64_t slot) {
  if (!enoughFields(line, 8, stamp, n)) return insufficient();
  FieldCursor f(line);
  // Eight commas give nine fields. After the stamp and four speeds, the loop reads one thrust
  // command per ring.
  f.skip(5);  // stamp and motor speeds
  for (auto& ring : data.history.motorThrustCommand) put(ring, slot, f.nextFloat());
  return {};
}

LineResult parseActuatorLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                             std::uint64_t slot) {
  if (!enoughFields(line, 20, stamp, n)) return insufficient();
  auto& h = data.history;
  FieldCursor f(line);
  f.skip(1);
  // Twenty values follow the stamp. The groups are filled in this order, each ring of a group
  // taking the next field.
  for (auto* group : {&h.motorSpeed, &h.motorCurrent, &h.motorTemperature, &h.motorVoltage}) {
    for (auto& ring : *group) put(ring, slot, f.nextFloat());
  }
  return {};
}

LineResult parseImuLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                        std::uint64_t slot) {
  if (!enoughFields(line, 12, stamp, n)) return insufficient();
  auto& h = data.history;
  FieldCursor f(line);
  f.skip(1);
  // The file records rates in rad/s; they are stored in degrees, with the same overflow rule as
  // the state line.
  bodyRateDeg(f, h.imuAngularRate, slot);
  bodyVec(f, h.imuSpecificForce, slot);
  bodyVec(f, h.trueGyroBias, slot);
  bodyVec(f, h.trueAccelBias, slot);
  return {};
}

LineResult parseGpsLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                        std::uint64_t slot) {
  if (!enoughFields(line, 3, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  // Only a position is recorded; it gets the same north-east-down to east-north-up swap as the
  // true state.
  worldVec(f, data.history.gpsPosition, slot);
  return {};
}

LineResult parseMagnetometerLine(std::string_view line, session::ReplayData& data, std::int64_t stamp,
                                 std::int32_t n, std::uint64_t slot) {
  if (!enoughFields(line, 3, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  // Stored in the body axes as recorded, without a frame change.
  bodyVec(f, data.history.magneticField, slot);
  return {};
}

LineResult parseBarometerLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                              std::uint64_t slot) {
  if (!enoughFields(line, 1, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  // Two fields: the stamp and one pressure value.
  put(data.history.pressure, slot, f.nextFloat());
  return {};
}

LineResult parseBatteryLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                            std::uint64_t slot) {
  if (!enoughFields(line, 5, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  for (auto& ring : data.history.battery) put(ring, slot, f.nextFloat());
  return {};
}

LineResult parseMonitorLine(std::string_view line, session::ReplayData& data, std::int64_t stamp, std::int32_t n,
                            std::uint64_t slot) {
  // 18 fields: the stamp, the battery charge that is read past, then a health name and a
  // last-update integer for each of the eight subsystems.
  if (!enoughFields(line, 17, stamp, n)) return insufficient();
  using S = msg::Subsystem;
  FieldCursor f(line);
  f.skip(2);  // stamp and battery state of charge
  session::MonitorSample& sample = data.history.monitor.slot(slot);
  for (S s : {S::Gps, S::Imu, S::Mag, S::Battery, S::Actuator1, S::Actuator2, S::Actuator3, S::Actuator4}) {
    // Each subsystem's entry is indexed by its enumeration value, not by its position in this
    // list. The file order is therefore fixed by the list, while the storage order is fixed by the
    // enum.
    auto& item = sample[static_cast<std::size_t>(s)];
    item.health = msg::fromString<msg::Health>(f.next());
    item.lastUpdate = toInt64(f.next());
  }
  return {};
}

LineResult parseFlightStatusLine(std::string_view line, session::ReplayData& data, std::int64_t stamp,
                                 std::int32_t n, std::uint64_t slot) {
  if (!enoughFields(line, 2, stamp, n)) return insufficient();
  FieldCursor f(line);
  f.skip(1);
  // Both enumerations are kept as their underlying byte.
  data.history.flightMode.slot(slot) = static_cast<std::uint8_t>(msg::fromString<msg::FlightMode>(f.next()));
  data.history.systemStatus.slot(slot) = static_cast<std::uint8_t>(msg::fromString<msg::SystemStatus>(f.next()));
  return {};
}

}  // namespace aerovant::sim
