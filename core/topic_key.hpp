#pragma once

#include <cstdint>
#include <string_view>

namespace aerovant {

// Names one topic. Int, Float, String and Mission never get a topic.
enum class TopicKey : std::uint8_t {
  Int = 0,
  Float,
  String,
  SimTime,
  SimCmd,
  NodeRequest,
  SimReport,
  MonoCameraFrame,
  GpsData,
  ImuData,
  BarometerData,
  MagnetometerData,
  StateEstimate,
  ControlCommands,
  PIDLog,
  ActuatorCommands,
  ActuatorFeedback,
  DroneState,
  SetPoint,
  Waypoint,
  WaypointProgress,
  TrajectoryTarget,
  Mission,
  MissionProgress,
  MissionStatus,
  MissionEvent,
  FlightStatus,
  BatteryStatus,
  MonitorStatus,
};

inline constexpr std::uint8_t kTopicKeyCount = 29;

// Static text; throws exceptions::ConfigurationException "Unknown TopicKey" above the last key.
std::string_view toString(TopicKey key);

}  // namespace aerovant
