/*
 * Rebuilds replay data from the two event recordings. parseWaypointLine reads a waypoint line
 * field by field with a FieldCursor into a WaypointLine, then matches it against the last record
 * in data.missionProgress.waypoints: it either updates that record, appends a new one, or refuses
 * the line. update writes the line's status, exit thresholds, optional timings and try count into
 * a record, and refuses a line that would drop a timing already stored. parseEventLine hands the
 * whole line to msg::parseSimulationCommand and appends the command it returns.
 */
#include "recording/mission_parsers.hpp"

#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "msg/enums.hpp"
#include "msg/simulation_command.hpp"
#include "msg/waypoint.hpp"
#include "recording/field_conversion.hpp"

namespace aerovant::sim {
namespace {

// -1 in the file stands for an absent value.
std::optional<double> optionalValue(double value) {
  // The test allows a margin of 1e-6, so -0.9999995 also counts as absent. A NaN fails the
  // comparison and is kept as a value, so a non-finite arrival speed or overshoot reads back as it
  // was written.
  if (std::fabs(value + 1.0) < 1e-6) return std::nullopt;
  return value;
}

// One parsed line before it touches a record; each optional is empty where the file held -1.
struct WaypointLine {
  std::uint32_t id = 0;
  Eigen::Vector3d position;
  double yaw = 0.0;
  double acceptanceRadius = 0.0;
  double acceptanceYaw = 0.0;
  double exitFactor = 0.0;
  std::optional<double> holdTime;
  msg::WaypointStatus status = msg::WaypointStatus::Pending;
  std::optional<double> timeAssigned;
  std::optional<double> timeReached;
  std::optional<double> deltaTime;
  std::optional<double> firstTimeIn;
  std::optional<double> arrivalSpeed;
  std::uint8_t tryCount = 0;
  std::optional<double> overshoot;
};

// Compares only the geometry and the hold time, with a margin of 1e-6; id, status and timings are
// left out. The negated form makes a NaN difference count as a mismatch. Hold times match when
// both are absent, or both are present and close.
bool sameData(const WaypointLine& line, const msg::Waypoint& last) {
  if (!msg::samePosition(line.position, last.position)) return false;
  if (!(std::fabs(line.yaw - last.yaw) < 1e-6)) return false;
  if (!(std::fabs(line.acceptanceRadius - last.acceptance_radius) < 1e-6)) return false;
  if (!(std::fabs(line.acceptanceYaw - last.acceptance_yaw) < 1e-6)) return false;
  if (line.holdTime.has_value() != last.hold_time.has_value()) return false;
  return !line.holdTime || std::fabs(*line.holdTime - *last.hold_time) < 1e-6;
}

// Copies only the id and the geometry; every caller runs update on the new record right after,
// which fills in the rest.
msg::WaypointProgress newRecord(const WaypointLine& line) {
  msg::WaypointProgress record;
  record.waypoint.position = line.position;
  record.waypoint.yaw = line.yaw;
  record.waypoint.acceptance_radius = line.acceptanceRadius;
  record.waypoint.acceptance_yaw = line.acceptanceYaw;
  record.waypoint.hold_time = line.holdTime;
  record.waypoint.id = line.id;
  return record;
}

LineResult update(msg::WaypointProgress& record, const WaypointLine& line) {
  record.status = line.status;
  // Member pointers let the check and the copy below walk the same six fields in the same order.
  struct Optional {
    std::optional<double> msg::WaypointProgress::*field;
    const std::optional<double>& value;
    const char* what;
  };
  const Optional optionals[] = {
      {&msg::WaypointProgress::time_assigned, line.timeAssigned, "assigned time"},
      {&msg::WaypointProgress::time_reached, line.timeReached, "reached time"},
      {&msg::WaypointProgress::delta_time, line.deltaTime, "elapsed time"},
      {&msg::WaypointProgress::first_time_in, line.firstTimeIn, "time 1st in"},
      {&msg::WaypointProgress::arrival_speed, line.arrivalSpeed, "arrival speed"},
      {&msg::WaypointProgress::overshoot, line.overshoot, "overshoot"},
  };
  // All six are checked before any is written, so a refused line writes none of these timings.
  for (const auto& o : optionals) {
    if ((record.*o.field).has_value() && !o.value.has_value()) {
      return unexpected(
          fmt::format("Parsed waypoint (id {}) with no {}, though it was already stored", record.waypoint.id, o.what));
    }
  }
  // The exit thresholds are rebuilt from the exit factor, e.g. an acceptance radius of 0.2 with a
  // factor of 1.1 gives a radius_out of about 0.22.
  record.radius_out = line.acceptanceRadius * line.exitFactor;
  record.yaw_out = line.acceptanceYaw * line.exitFactor;
  for (const auto& o : optionals) record.*o.field = o.value;
  record.try_count = line.tryCount;
  return {};
}

}  // namespace

LineResult parseWaypointLine(std::string_view text, session::ReplayData& data, std::int64_t stamp,
                             std::int32_t lineNumber, std::uint64_t) {
  // The line needs 19 fields, from the stamp to the overshoot, so 18 commas. Any further fields
  // are never read.
  if (commaCount(text) < 18) {
    spdlog::trace("Skipping line with insufficient fields (Stamp {}, Line {})", stamp, lineNumber);
    return unexpected("Insufficient fields");
  }
  FieldCursor f(text);
  f.skip(2);  // stamp and mission status are not replayed from here
  // The waypoint's geometry comes from the configuration and the times from the clock, so
  // they are always finite; the arrival speed and the overshoot are measured on the
  // vehicle and are whatever it was.
  WaypointLine line;
  // Each conversion throws on bad text; the reader turns that into the line's error.
  line.id = toUint32(f.next());
  line.position.x() = toFiniteDouble(f.next());
  line.position.y() = toFiniteDouble(f.next());
  line.position.z() = toFiniteDouble(f.next());
  line.yaw = toFiniteDouble(f.next());
  line.acceptanceRadius = toFiniteDouble(f.next());
  line.acceptanceYaw = toFiniteDouble(f.next());
  line.exitFactor = toFiniteDouble(f.next());
  line.holdTime = optionalValue(toFiniteDouble(f.next()));
  line.status = msg::fromString<msg::WaypointStatus>(f.next());
  line.timeAssigned = optionalValue(toFiniteDouble(f.next()));
  line.timeReached = optionalValue(toFiniteDouble(f.next()));
  line.deltaTime = optionalValue(toFiniteDouble(f.next()));
  line.firstTimeIn = optionalValue(toFiniteDouble(f.next()));
  line.arrivalSpeed = optionalValue(toDouble(f.next()));
  const int tries = toInt(f.next());
  // The cast turns a negative count into a large unsigned value, so one comparison refuses both
  // ends: -1 becomes at least 65535 and fails, as does 256.
  if (static_cast<unsigned>(tries) > 255u) {
    return unexpected(fmt::format("Expected try count between [0, 255], parsed {}", tries));
  }
  line.tryCount = static_cast<std::uint8_t>(tries);
  line.overshoot = optionalValue(toDouble(f.next()));

  auto& records = data.missionProgress.waypoints;
  // The first line starts the list, whatever its id.
  if (records.empty()) {
    records.push_back(newRecord(line));
    return update(records.back(), line);
  }
  msg::WaypointProgress& last = records.back();
  const std::uint32_t lastId = last.waypoint.id;
  // Unchanged geometry means the same waypoint seen again. The same id updates it, while a
  // different id is refused.
  if (sameData(line, last.waypoint)) {
    if (line.id == lastId) return update(last, line);
    return unexpected(fmt::format("Parsed new waypoint id {} with same data as id {}", line.id, lastId));
  }
  // Changed geometry must come with a higher id: after id 3, id 4 appends a record, while id 3 or
  // lower is refused below.
  if (line.id > lastId) {
    records.push_back(newRecord(line));
    return update(records.back(), line);
  }
  return unexpected(fmt::format("Parsed id {} <= latest added Id {}", line.id, lastId));
}

LineResult parseEventLine(std::string_view line, session::ReplayData& data, std::int64_t, std::int32_t,
                          std::uint64_t) {
  // Stamp, line number and slot are not used; the command is parsed from the whole line.
  auto command = msg::parseSimulationCommand(line);
  if (!command) return unexpected("Invalid command format");
  data.commands.push_back(std::move(*command));
  return {};
}

}  // namespace aerovant::sim
