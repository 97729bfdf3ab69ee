/*
 * Reads and writes the "mission" section: the waypoint list, "waypoint_behaviour" and
 * "rtl_behaviour". Yaw and acceptance-yaw values are degrees in the file and radians in memory,
 * and degreesForFile turns them back on write. The built-in three-waypoint mission is used when
 * the section is missing, when it has no "waypoints" key, or when no element yields a usable
 * waypoint. The waypoint array is replaced as a whole on write, while the behaviour blocks are
 * written key by key into their objects.
 */
#include "config/sections/mission_section.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/sections/degrees_for_file.hpp"
#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

// Waypoint keys.
const Vec3Range kWaypointPosition{{0.0, 0.0, 0.0}, {-200.0, -200.0, -200.0}, {200.0, 200.0, 0.0}};  // z <= 0: not below ground
// Waypoint yaw in degrees: default 0, accepted range ±360.
constexpr Range kWaypointYawDeg{0.0, -360.0, 360.0};
constexpr Range kWaypointAcceptanceRadius{0.2, 0.00001, 5.0};
// The minimum of -0.01 lets an acceptance yaw of exactly 0 pass.
constexpr Range kWaypointAcceptanceYawDeg{5.0, -0.01, 90.0};
constexpr Range kWaypointHoldTime{1.0, 0.1, 60.0};

// "waypoint_behaviour" keys.
constexpr Range kWbClearanceMargin{2.0, 0.0, 100.0};
constexpr Range kWbNominalSpeed{3.0, 0.01, 100.0};
// Minimum and maximum target times are each checked alone; neither reader requires the minimum to
// be at most the maximum.
constexpr Range kWbMinimumTargetTime{2.0, 1.0, 120.0};
constexpr Range kWbMaximumTargetTime{20.0, 1.0, 120.0};

// "rtl_behaviour" keys.
const Vec3Range kRtlHomePosition{
    {0.0, 0.0, kRtlHomeHeight}, {-200.0, -200.0, kRtlHomeHeight}, {200.0, 200.0, kRtlHomeHeight}};
// The RTL defaults differ from the waypoint ones: speed 2, target times 5..30 s, and a hold time
// of 3 s with a floor of 0.5 s.
constexpr Range kRtlClearanceMargin{2.0, 0.0, 100.0};
constexpr Range kRtlNominalSpeed{2.0, 0.01, 100.0};
constexpr Range kRtlMinimumTargetTime{5.0, 1.0, 120.0};
constexpr Range kRtlMaximumTargetTime{30.0, 1.0, 120.0};
constexpr Range kRtlAcceptanceRadius{0.1, 0.00001, 5.0};
constexpr Range kRtlAcceptanceYawDeg{2.0, -0.01, 90.0};
constexpr Range kRtlHoldTime{3.0, 0.5, 60.0};

constexpr msg::TrajectoryStrategy kStrategyWhenMissing = msg::TrajectoryStrategy::Polynomial;

// Booleans are not numbers in a configuration file, although the JSON library would convert them.
std::optional<double> numberOf(const json& value) {
  // A boolean such as true fails is_number here, so it gets the wrong-type warning and the
  // default.
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

std::string notANumber(const json& value) {
  // Builds the same text the JSON library's number type error carries, so that the wrong-type
  // warning reads like the library's own error.
  return fmt::format("[json.exception.type_error.302] type must be number, but is {}", value.type_name());
}

// Waypoint yaw, degrees in the file; its missing-key warning carries no value.
double readWaypointYawDeg(const json& waypoint) {
  constexpr const char* kKey = "yaw";
  const json* value = findMember(waypoint, kKey);
  if (value == nullptr) {
    spdlog::warn("Config key '{}' missing. Using default", kKey);
    // A missing yaw gives 0 degrees.
    return kWaypointYawDeg.def;
  }
  const std::optional<double> number = numberOf(*value);
  if (!number) {
    spdlog::warn("Config key '{}' wrong type. {} Using default: {}", kKey, notANumber(*value), kWaypointYawDeg.def);
    return kWaypointYawDeg.def;
  }
  // For example, a yaw of 400 is out of range: it warns and gives 0 degrees.
  if (*number < kWaypointYawDeg.min || *number > kWaypointYawDeg.max) {
    spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default: {}", kKey, kWaypointYawDeg.min,
                 kWaypointYawDeg.max, *number, kWaypointYawDeg.def);
    return kWaypointYawDeg.def;
  }
  // Still in degrees; the caller converts to radians.
  return *number;
}

// Waypoint hold time: null means no hold; anything unusable holds the default second.
std::optional<double> readWaypointHoldTime(const json& waypoint) {
  constexpr const char* kKey = "hold_time";
  const json* value = findMember(waypoint, kKey);
  if (value == nullptr) {
    spdlog::warn("Config key '{}' missing. Using default", kKey);
    return kWaypointHoldTime.def;
  }
  // An explicit null means no hold, whereas a missing key means a 1 s hold.
  if (value->is_null()) return std::nullopt;
  const std::optional<double> number = numberOf(*value);
  if (!number) {
    spdlog::warn("Config key '{}' wrong type. {} Using default", kKey, notANumber(*value));
    return kWaypointHoldTime.def;
  }
  if (*number < kWaypointHoldTime.min || *number > kWaypointHoldTime.max) {
    spdlog::warn("Config key '{}' out of range ({}..{}). Got: {}. Using default", kKey, kWaypointHoldTime.min,
                 kWaypointHoldTime.max, *number);
    return kWaypointHoldTime.def;
  }
  return *number;
}

// The waypoints of a "mission" value; empty when it has none usable.
std::vector<msg::Waypoint> readWaypoints(const json& waypoints) {
  std::vector<msg::Waypoint> taken;
  // Iterating a JSON value visits an array's elements, an object's member values in key order,
  // nothing for null and the value itself otherwise (skipped below: not an object).
  for (const json& element : waypoints) {
    // Elements without "position" are skipped silently and take no id.
    if (findMember(element, "position") == nullptr) continue;
    msg::Waypoint waypoint;
    waypoint.position = readVec3(element, "position", kWaypointPosition);
    // Checked before the other keys are read, so a rejected duplicate logs no warnings for its
    // other keys.
    if (repeatsLastPosition(taken, waypoint.position)) {
      spdlog::debug("[Config] Rejecting waypoint with same position as latest loaded (count = {})", taken.size());
      continue;
    }
    // ids come from the count taken so far, so they run 0, 1, 2, … without gaps even when elements
    // are skipped.
    waypoint.yaw = readWaypointYawDeg(element) * kDegToRad;
    waypoint.acceptance_radius = readNumber(element, "acceptance_radius", kWaypointAcceptanceRadius);
    waypoint.acceptance_yaw = readNumber(element, "acceptance_yaw", kWaypointAcceptanceYawDeg) * kDegToRad;
    waypoint.hold_time = readWaypointHoldTime(element);
    waypoint.id = static_cast<std::uint32_t>(taken.size());
    taken.push_back(waypoint);
    // Elements after the cap are not read at all.
    if (taken.size() >= kMaxMissionWaypoints) break;
  }
  return taken;
}

}  // namespace

bool repeatsLastPosition(std::span<const msg::Waypoint> before, const Eigen::Vector3d& position) {
  // Compares only against the last waypoint: positions A, A drop the second A, while A, B, A keep
  // all three.
  return !before.empty() && msg::samePosition(position, before.back().position);
}

namespace {

msg::Waypoint makeWaypoint(std::uint32_t id, const Eigen::Vector3d& position, double yawDeg, double acceptanceRadius,
                           double acceptanceYawDeg, std::optional<double> holdTime) {
  msg::Waypoint waypoint;
  waypoint.id = id;
  waypoint.position = position;
  // The yaw arguments are in degrees and are stored in radians.
  waypoint.yaw = yawDeg * kDegToRad;
  waypoint.acceptance_radius = acceptanceRadius;
  waypoint.acceptance_yaw = acceptanceYawDeg * kDegToRad;
  waypoint.hold_time = holdTime;
  return waypoint;
}

json waypointToJson(const msg::Waypoint& waypoint) {
  json element = json::object();
  element["position"] = vec3ToJson(waypoint.position);
  element["yaw"] = degreesForFile(waypoint.yaw);
  element["acceptance_radius"] = waypoint.acceptance_radius;
  element["acceptance_yaw"] = degreesForFile(waypoint.acceptance_yaw);
  // An empty hold time is written as null, which readWaypointHoldTime reads back as "no hold".
  element["hold_time"] = waypoint.hold_time ? json(*waypoint.hold_time) : json(nullptr);
  return element;
}

}  // namespace

// Built-in mission: three waypoints, where the second has no hold and the third has a tighter
// acceptance radius and yaw.
std::vector<msg::Waypoint> makeDefaultMission() {
  return {
      makeWaypoint(0, {0.0, 0.0, -4.0}, 45.0, 0.2, 5.0, 1.0),
      makeWaypoint(1, {5.0, 5.0, -10.0}, 90.0, 0.2, 5.0, std::nullopt),
      makeWaypoint(2, {0.0, 0.0, -5.0}, 0.0, 0.1, 2.5, 2.0),
  };
}

MissionParams readMission(const json& document) {
  MissionParams mission;
  const json* m = findMember(document, "mission");
  if (m == nullptr) {
    // A document without a mission flies the built-in one; these differ from the member defaults.
    mission.waypoints = makeDefaultMission();
    mission.waypoint_behaviour.nominal_speed = 3.0;
    mission.waypoint_behaviour.minimum_target_time = 2.0;
    mission.waypoint_behaviour.maximum_target_time = 20.0;
    mission.waypoint_behaviour.clearance_margin = 2.0;
    mission.waypoint_behaviour.mode = msg::TrajectoryStrategy::Polynomial;
    // The home position is set to the origin explicitly instead of being left to
    // RtlBehaviourParams's own default.
    mission.rtl_behaviour = RtlBehaviourParams{};
    mission.rtl_behaviour.home_position = Eigen::Vector3d::Zero();
    return mission;
  }
  // Both behaviour blocks are read even when the waypoints fall back to the built-in mission.
  mission.waypoint_behaviour = readWaypointBehaviour(*m);
  mission.rtl_behaviour = readRtlBehaviour(*m);
  const json* waypoints = findMember(*m, "waypoints");
  if (waypoints == nullptr) {
    spdlog::warn("[Config] No waypoints found. Loading default mission");
    mission.waypoints = makeDefaultMission();
    return mission;
  }
  // An empty array, or one whose elements all lack "position", ends in the built-in mission with a
  // warning.
  mission.waypoints = readWaypoints(*waypoints);
  if (mission.waypoints.empty()) {
    spdlog::warn("[Config] Could not find any valid waypoints. Loading default mission");
    mission.waypoints = makeDefaultMission();
  }
  return mission;
}

WaypointBehaviourParams readWaypointBehaviour(const json& mission) {
  const json* w = findMember(mission, "waypoint_behaviour");
  if (w == nullptr) {
    spdlog::warn("[Config] 'waypoint_behaviour' field not found. Loading default behaviour");
    // A missing block gives the member defaults, not the kWb* key defaults.
    return WaypointBehaviourParams{};
  }
  WaypointBehaviourParams behaviour;
  behaviour.clearance_margin = readNumber(*w, "clearance_margin", kWbClearanceMargin);
  behaviour.nominal_speed = readNumber(*w, "nominal_speed", kWbNominalSpeed);
  behaviour.minimum_target_time = readNumber(*w, "minimum_target_time", kWbMinimumTargetTime);
  behaviour.maximum_target_time = readNumber(*w, "maximum_target_time", kWbMaximumTargetTime);
  behaviour.mode = readEnum(*w, "mode", kStrategyWhenMissing);
  return behaviour;
}

RtlBehaviourParams readRtlBehaviour(const json& mission) {
  const json* r = findMember(mission, "rtl_behaviour");
  if (r == nullptr) {
    spdlog::warn("[Config] 'rtl_behaviour' field not found. Loading default behaviour");
    return RtlBehaviourParams{};
  }
  RtlBehaviourParams behaviour;
  const json* home = findMember(*r, "home_position");
  // An explicit null means no home position. A missing key goes to readVec3 and its default
  // instead.
  if (home != nullptr && home->is_null()) {
    behaviour.home_position.reset();
  } else {
    // z is pinned to kRtlHomeHeight because the range's minimum, maximum and default all share it.
    behaviour.home_position = readVec3(*r, "home_position", kRtlHomePosition);
  }
  behaviour.clearance_margin = readNumber(*r, "clearance_margin", kRtlClearanceMargin);
  behaviour.nominal_speed = readNumber(*r, "nominal_speed", kRtlNominalSpeed);
  behaviour.minimum_target_time = readNumber(*r, "minimum_target_time", kRtlMinimumTargetTime);
  behaviour.maximum_target_time = readNumber(*r, "maximum_target_time", kRtlMaximumTargetTime);
  behaviour.mode = readEnum(*r, "mode", kStrategyWhenMissing);
  behaviour.acceptance_radius = readNumber(*r, "acceptance_radius", kRtlAcceptanceRadius);
  // Degrees are converted to radians. hold_time here is a plain number, and null has no special
  // meaning.
  behaviour.acceptance_yaw = readNumber(*r, "acceptance_yaw", kRtlAcceptanceYawDeg) * kDegToRad;
  behaviour.hold_time = readNumber(*r, "hold_time", kRtlHoldTime);
  // This offset is fixed: it is not read from the file and not written back.
  behaviour.safe_target_offset = Eigen::Vector3d(0.0, 0.0, -0.5);
  return behaviour;
}

void writeMission(json& document, const MissionParams& mission) {
  json& m = objectMember(document, "mission");
  writeWaypointBehaviour(m, mission.waypoint_behaviour);
  writeRtlBehaviour(m, mission.rtl_behaviour);
  json waypoints = json::array();
  for (const msg::Waypoint& waypoint : mission.waypoints) waypoints.push_back(waypointToJson(waypoint));
  // Replaced as a whole, so waypoints removed in memory do not survive from an older array.
  m["waypoints"] = std::move(waypoints);
}

void writeWaypointBehaviour(json& mission, const WaypointBehaviourParams& behaviour) {
  json& w = objectMember(mission, "waypoint_behaviour");
  w["clearance_margin"] = behaviour.clearance_margin;
  w["nominal_speed"] = behaviour.nominal_speed;
  w["minimum_target_time"] = behaviour.minimum_target_time;
  w["maximum_target_time"] = behaviour.maximum_target_time;
  w["mode"] = std::string(msg::toString(behaviour.mode));
}

void writeRtlBehaviour(json& mission, const RtlBehaviourParams& behaviour) {
  json& r = objectMember(mission, "rtl_behaviour");
  // A missing home position is written as null, which readRtlBehaviour reads back as no home.
  r["home_position"] = behaviour.home_position ? vec3ToJson(*behaviour.home_position) : json(nullptr);
  r["clearance_margin"] = behaviour.clearance_margin;
  r["nominal_speed"] = behaviour.nominal_speed;
  r["minimum_target_time"] = behaviour.minimum_target_time;
  r["maximum_target_time"] = behaviour.maximum_target_time;
  r["mode"] = std::string(msg::toString(behaviour.mode));
  r["acceptance_radius"] = behaviour.acceptance_radius;
  r["acceptance_yaw"] = degreesForFile(behaviour.acceptance_yaw);
  r["hold_time"] = behaviour.hold_time;
}

}  // namespace aerovant
