/*
 * Maps a NodeType to its text by indexing a name table with the enumeration's underlying value, so
 * the table must list names in enumerator order.
 */
#include "core/node_type.hpp"

#include <array>
#include <string>

#include "core/exceptions.hpp"

namespace aerovant {

namespace {
// Entry n names the enumerator of value n, e.g. index 4 gives "EKF".
constexpr std::array<std::string_view, kNodeTypeCount> kNodeTypeNames{
    "Main",          "CommandProcessing", "Session",           "Camera",          "EKF",
    "IMU",           "GpsSensor",         "Magnetometer",      "DynamicSimulator", "Mixer",
    "Controller",    "Actuator",          "WaypointBehaviour", "LoiterBehaviour", "RtlBehaviour",
    "LandBehaviour", "TrajectoryGenerator", "FlightManager",   "BatteryManager",  "MonitorSystem",
    "StateLogger",   "Environment",       "DroneVisualizer",
};
}  // namespace

std::string_view toString(NodeType type) {
  const auto value = static_cast<unsigned>(type);
  // Any value from 23 up to 255 throws, e.g. 23 gives "Unknown NodeType value: 23".
  if (value >= kNodeTypeNames.size()) {
    throw exceptions::ConfigurationException("Unknown NodeType value: " + std::to_string(value));
  }
  return kNodeTypeNames[value];
}

}  // namespace aerovant
