#pragma once

// Small recorded runs made by the recorder itself in a test's folder: the run's
// config_used.json and its seventeen recordings, with a flight whose every value is known. Every
// telemetry recording gets a line each step, as a flown run's do; those not named below hold
// default records.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "config/config.hpp"
#include "config/metadata.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "msg/simulation_command.hpp"
#include "recording/state_logger.hpp"

namespace aerovant::testing {

// The flight of a recorded run at simulated time t (s): north t, east 2t, 1 m up; the
// setpoint leads by half a metre north, the estimate lies 0.1 m east of the truth.
inline Eigen::Vector3d recordedPositionNed(double t) { return {t, 2.0 * t, -1.0}; }
inline constexpr double kSetpointLeadNorth = 0.5;
inline constexpr double kEstimateOffsetEast = 0.1;

struct RecordedRunOptions {
  double seconds = 2.0;        // recorded time, and the summary's runtime
  std::int64_t stepUs = 10000;  // between two lines of the telemetry files
  bool withConfig = true;
  // Home of the run's configuration, north and east; the vehicle starts on the ground there.
  double homeNorth = 1.0;
  double homeEast = 2.0;
  std::optional<msg::FlightMilestone> endingMilestone = msg::FlightMilestone::LandReached;
};

// Writes a run folder below `runs` and returns its catalogue entry (with its summary).
inline RunMetadata recordRun(const std::filesystem::path& runs, const std::string& name,
                             const RecordedRunOptions& options = {}) {
  namespace fs = std::filesystem;
  const fs::path folder = runs / name;
  fs::create_directories(folder);

  RunMetadata run;
  run.path = folder;
  run.mission_name = "recorded";
  run.mission_id = "mission-" + name;
  run.version = kConfigVersion;
  run.dateTime = "2024-01-02_03-04-05";
  run.run_id = "run-" + name;
  RunSummary summary;
  summary.complete = summary.replay_available = summary.results_available = true;
  summary.runtime_us = std::llround(options.seconds * 1e6);
  summary.milestone_trigger = options.endingMilestone;
  run.summary = summary;

  if (options.withConfig) {
    Config config(makeDefaultMissionMetadata(folder / "unused.json"));
    config.mission().rtl_behaviour.home_position = Eigen::Vector3d(options.homeNorth, options.homeEast, 0.0);
    config.initialState().position.x() = options.homeNorth;
    config.initialState().position.y() = options.homeEast;
    config.mission().waypoint_behaviour.nominal_speed = 3.25;
    config.mission().rtl_behaviour.hold_time = 4.5;
    config.setMetadata(run);
    config.commit();
    if (!config.writeToFile(folder / "config_used.json")) throw std::runtime_error("cannot write config_used.json");
  }

  struct Source : Node {
    explicit Source(RuntimeContext& context) : Node(context, NodeType::Main) {}
  };
  RuntimeContext context{runs};
  Source source(context);
  sim::StateLogger logger(context, folder);
  Publisher<msg::DroneState> states(context, &source, TopicKey::DroneState);
  Publisher<msg::StateEstimate> estimates(context, &source, TopicKey::StateEstimate);
  Publisher<msg::Setpoint> setpoints(context, &source, TopicKey::SetPoint);
  Publisher<msg::BatteryData> battery(context, &source, TopicKey::BatteryStatus);
  Publisher<msg::MissionProgress> mission(context, &source, TopicKey::MissionProgress);
  Publisher<msg::SimulationCommand> commands(context, &source, TopicKey::SimCmd);
  Publisher<msg::GpsData> gps(context, &source, TopicKey::GpsData);
  Publisher<msg::ImuData> imu(context, &source, TopicKey::ImuData);
  Publisher<msg::BarometerData> barometer(context, &source, TopicKey::BarometerData);
  Publisher<msg::MagnetometerData> magnetometer(context, &source, TopicKey::MagnetometerData);
  Publisher<msg::ControlCommands> control(context, &source, TopicKey::ControlCommands);
  Publisher<msg::PIDLog> pid(context, &source, TopicKey::PIDLog);
  Publisher<msg::ActuatorCommands> mixer(context, &source, TopicKey::ActuatorCommands);
  Publisher<msg::ActuatorFeedback> actuators(context, &source, TopicKey::ActuatorFeedback);
  Publisher<msg::FlightStatus> flightStatus(context, &source, TopicKey::FlightStatus);
  Publisher<msg::MonitorStatus> monitor(context, &source, TopicKey::MonitorStatus);

  Publisher<msg::TrajectoryTarget> targets(context, &source, TopicKey::TrajectoryTarget);
  targets.publish(Message<msg::TrajectoryTarget>(msg::TrajectoryTarget{}));

  const auto endUs = std::llround(options.seconds * 1e6);
  for (std::int64_t stamp = 0; stamp <= endUs; stamp += options.stepUs) {
    const double t = static_cast<double>(stamp) * 1e-6;
    msg::DroneState s;
    s.stamp = stamp;
    s.position = recordedPositionNed(t);
    states.publish(Message<msg::DroneState>(s));
    msg::StateEstimate e;
    e.stamp = stamp;
    e.position = s.position + Eigen::Vector3d(0.0, kEstimateOffsetEast, 0.0);
    estimates.publish(Message<msg::StateEstimate>(e));
    msg::Setpoint p;
    p.stamp = stamp;
    p.position = s.position + Eigen::Vector3d(kSetpointLeadNorth, 0.0, 0.0);
    setpoints.publish(Message<msg::Setpoint>(p));
    msg::BatteryData b;
    b.stamp = stamp;
    b.voltage = 12.0 - t;
    battery.publish(Message<msg::BatteryData>(b));
    const auto stamped = [stamp](auto record) {
      record.stamp = stamp;
      return Message<decltype(record)>(record);
    };
    gps.publish(stamped(msg::GpsData{}));
    imu.publish(stamped(msg::ImuData{}));
    barometer.publish(stamped(msg::BarometerData{}));
    magnetometer.publish(stamped(msg::MagnetometerData{}));
    control.publish(stamped(msg::ControlCommands{}));
    for (const msg::PIDLoop loop : {msg::PIDLoop::Pos, msg::PIDLoop::Vel, msg::PIDLoop::Att, msg::PIDLoop::Rate}) {
      msg::PIDLog log;
      log.loop = loop;
      pid.publish(stamped(log));
    }
    mixer.publish(stamped(msg::ActuatorCommands{}));
    actuators.publish(stamped(msg::ActuatorFeedback{}));
    flightStatus.publish(stamped(msg::FlightStatus{}));
    monitor.publish(stamped(msg::MonitorStatus{}));
  }

  // Two waypoints, reached a quarter and three quarters of the way through; the recorder
  // writes a line whenever the active waypoint's record or the mission status changes.
  const double quarter = options.seconds / 4.0;
  msg::MissionProgress progress;
  progress.status = msg::MissionStatus::InProgress;
  progress.waypoints.resize(2);
  progress.waypoints[0].waypoint.id = 1;
  progress.waypoints[0].waypoint.position = {5.0, 0.0, -1.0};
  progress.waypoints[1].waypoint.id = 2;
  progress.waypoints[1].waypoint.position = {10.0, 0.0, -1.0};
  progress.waypoints[0].status = msg::WaypointStatus::Active;
  progress.waypoints[0].time_assigned = 0.0;
  mission.publish(Message<msg::MissionProgress>(progress));
  progress.waypoints[0].status = msg::WaypointStatus::Reached;
  progress.waypoints[0].time_reached = quarter;
  progress.waypoints[0].delta_time = quarter;
  mission.publish(Message<msg::MissionProgress>(progress));
  progress.activeIndex = 1;
  progress.waypoints[1].status = msg::WaypointStatus::Active;
  progress.waypoints[1].time_assigned = quarter;
  mission.publish(Message<msg::MissionProgress>(progress));
  progress.waypoints[1].status = msg::WaypointStatus::Reached;
  progress.waypoints[1].time_reached = 3.0 * quarter;
  progress.waypoints[1].delta_time = 2.0 * quarter;
  mission.publish(Message<msg::MissionProgress>(progress));

  // Three commands, at a quarter, a half and three quarters of the run.
  for (int k = 1; k <= 3; ++k) {
    msg::SimulationCommand cmd;
    cmd.stamp = std::llround(options.seconds * 1e6 * k / 4.0);
    cmd.command = msg::SensorCmd{msg::EnableOrDisableSensor{msg::SensorID::Gps, k % 2 == 0}};
    commands.publish(Message<msg::SimulationCommand>(cmd));
  }
  return run;
}

}  // namespace aerovant::testing
