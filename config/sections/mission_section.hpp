#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "msg/params/mission_params.hpp"
#include "msg/waypoint.hpp"

namespace aerovant {

// "mission" section: "waypoints", "waypoint_behaviour" and "rtl_behaviour". Angles are degrees in the
// file and radians in memory.

// Most waypoints one mission takes from a file; later ones are ignored.
inline constexpr std::size_t kMaxMissionWaypoints = 1000;

// The home height every configured home position gets: -0.03 m in single precision, as a double.
inline constexpr double kRtlHomeHeight = -0.029999999329447746;

// Whether a waypoint at `position` following the waypoints `before` repeats the position of the
// last of them (msg::samePosition). The reader drops such a waypoint; the window refuses to make
// one, so that a mission reads back as it was saved.
bool repeatsLastPosition(std::span<const msg::Waypoint> before, const Eigen::Vector3d& position);

// The built-in three-waypoint mission, numbered 0, 1, 2.
std::vector<msg::Waypoint> makeDefaultMission();

// Never throws. No "mission": the built-in mission and section defaults, silently. No usable
// waypoint: the built-in mission with a warning. A waypoint at the same position as the previous one
// taken is dropped; ids number the waypoints taken from 0.
MissionParams readMission(const nlohmann::json& document);
// `mission` is the "mission" value.
WaypointBehaviourParams readWaypointBehaviour(const nlohmann::json& mission);
RtlBehaviourParams readRtlBehaviour(const nlohmann::json& mission);

// document["mission"] becomes an object (other members kept); "waypoints" is replaced.
void writeMission(nlohmann::json& document, const MissionParams& mission);
// `mission` is the "mission" object.
void writeWaypointBehaviour(nlohmann::json& mission, const WaypointBehaviourParams& behaviour);
void writeRtlBehaviour(nlohmann::json& mission, const RtlBehaviourParams& behaviour);

}  // namespace aerovant
