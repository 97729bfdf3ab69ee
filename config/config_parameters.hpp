#pragma once

// The typed form of a configuration: sixteen sections in a fixed order.

#include <vector>

#include "msg/drone_state.hpp"
#include "msg/params/barometer_params.hpp"
#include "msg/params/battery_params.hpp"
#include "msg/params/controller_params.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/estimator_params.hpp"
#include "msg/params/flight_manager_params.hpp"
#include "msg/params/general_params.hpp"
#include "msg/params/gps_noise_params.hpp"
#include "msg/params/imu_noise_params.hpp"
#include "msg/params/magnetometer_params.hpp"
#include "msg/params/mission_params.hpp"
#include "msg/params/monitor_params.hpp"
#include "msg/params/rate_params.hpp"
#include "msg/params/sensors_enabled.hpp"
#include "msg/params/wind_region.hpp"

namespace aerovant {

// Default construction gives every section's member defaults (empty rule, waypoint and
// wind-region lists). Units are the program's: microseconds, radians, hertz.
struct ConfigParameters {
  FlightManagerParams flightManager;    // "flight_manager"
  MonitorParams monitor;                // "monitor"
  msg::DroneParameters drone;           // "drone", with its actuator record
  ControllerParams controller;          // "controller"
  MissionParams mission;                // "mission"
  msg::DroneState initialState;         // "initial_state" (the position only)
  ImuNoiseParams imu;                   // "sensors" / "imu"
  GpsNoiseParams gps;                   // "sensors" / "gps"
  MagnetometerParams magnetometer;      // "sensors" / "magnetometer"
  BarometerParams barometer;            // not in the document
  BatteryParams battery;                // "battery"
  EstimatorParams estimator;            // "estimator"
  RateParams rate;                      // "rate"
  SensorsEnabled sensorsEnabled;        // "enabled" inside the sensor objects
  std::vector<WindRegion> windRegions;  // "wind_regions"
  GeneralParams general;                // "general"

  // Section by section in field order, stopping at the first difference. Exact (IEEE) for
  // everything except: the controller compares gains, max_integral, tau and mode only (not the
  // loops' run-time state); the mission compares the waypoints (approximately, ids ignored) and
  // the waypoint behaviour, not the return-to-launch behaviour.
  bool operator==(const ConfigParameters& other) const;
};

// Exact comparison of every field of a state, the stamp included.
bool sameDroneState(const msg::DroneState& a, const msg::DroneState& b);

}  // namespace aerovant
