#pragma once

#include <cstdint>
#include <string_view>

namespace aerovant {

// Kind of a node; its text form names the node and keys its end-of-run report.
enum class NodeType : std::uint8_t {
  Main = 0,
  CommandProcessing,
  Session,
  Camera,
  EKF,
  IMU,
  GpsSensor,
  Magnetometer,
  DynamicSimulator,
  Mixer,
  Controller,
  Actuator,
  WaypointBehaviour,
  LoiterBehaviour,
  RtlBehaviour,
  LandBehaviour,
  TrajectoryGenerator,
  FlightManager,
  BatteryManager,
  MonitorSystem,
  StateLogger,
  Environment,
  DroneVisualizer,
};

inline constexpr std::uint8_t kNodeTypeCount = 23;

// Throws exceptions::ConfigurationException "Unknown NodeType value: <n>" for values outside the enumeration.
std::string_view toString(NodeType type);

}  // namespace aerovant
