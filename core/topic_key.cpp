/*
 * Names each TopicKey by using its numeric value as an index into a fixed table of strings, and
 * throws for values past the table's end.
 */
#include "core/topic_key.hpp"

#include <array>

#include "core/exceptions.hpp"

namespace aerovant {

namespace {
// Entries follow the enum's declaration order, because the key's value is the index: SimTime (3)
// maps to "SimTime".
constexpr std::array<std::string_view, kTopicKeyCount> kTopicKeyNames{
    "Int",           "Float",           "String",           "SimTime",          "SimCmd",
    "NodeRequest",   "SimReport",       "MonoCameraFrame",  "GpsData",          "ImuData",
    "BarometerData", "MagnetometerData", "StateEstimate",   "ControlCommands",  "PIDLog",
    "ActuatorCommands", "ActuatorFeedback", "DroneState",   "SetPoint",         "Waypoint",
    "WaypointProgress", "TrajectoryTarget", "Mission",      "MissionProgress",  "MissionStatus",
    "MissionEvent",  "FlightStatus",    "BatteryStatus",    "MonitorStatus",
};
}  // namespace

std::string_view toString(TopicKey key) {
  const auto value = static_cast<unsigned>(key);
  // A value cast from an integer past the last key, such as 29, ends here.
  if (value >= kTopicKeyNames.size()) {
    throw exceptions::ConfigurationException("Unknown TopicKey");
  }
  return kTopicKeyNames[value];
}

}  // namespace aerovant
