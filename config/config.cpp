#include "config/config.hpp"

#include <numbers>
#include <utility>

#include "config/sections/flight_manager_section.hpp"
#include "config/sections/mission_section.hpp"
#include "core/exceptions.hpp"
#include "core/logging.hpp"

namespace aerovant {

namespace fs = std::filesystem;

namespace {

PIDGains loop(Eigen::Vector3d kp, Eigen::Vector3d ki, Eigen::Vector3d kd, double maxIntegral) {
  PIDGains g;  // tau 0.1, mode p, zero run-time state
  g.kp = kp;
  g.ki = ki;
  g.kd = kd;
  g.max_integral = maxIntegral;
  return g;
}

// The built-in values as listed: member defaults plus the built-in rules, gains and mission.
ConfigParameters listedBuiltInParameters() {
  ConfigParameters p;
  p.flightManager.rules = builtInPolicyRules();
  p.flightManager.event_rules = builtInEventRules();
  p.flightManager.gps_required = false;
  p.flightManager.mag_required = false;

  using V = Eigen::Vector3d;
  p.controller.position = loop(V(2, 2, 4), V(0.5, 0.5, 1), V(0.1, 0.1, 0.5), 10.0);
  p.controller.velocity = loop(V(1.5, 1.5, 3), V(0.5, 0.5, 1), V(0.1, 0.1, 0.5), 10.0);
  p.controller.attitude = loop(V(6, 6, 3), V(2, 2, 1), V(0, 0, 0.1), 2.0 * std::numbers::pi);
  p.controller.ang_vel = loop(V(0.1, 0.1, 0.05), V(0.01, 0.01, 0.05), V(0, 0, 0), std::numbers::pi / 2.0);

  p.mission.waypoints = makeDefaultMission();
  p.mission.waypoint_behaviour.nominal_speed = 3.0;
  p.mission.waypoint_behaviour.clearance_margin = 2.0;
  p.mission.rtl_behaviour.home_position = Eigen::Vector3d::Zero();
  return p;
}

}  // namespace

ConfigParameters builtInParameters() {
  // Passed once through the file readers, which derive the start, home and estimate heights from
  // the body size. Without this the built-in configuration held in memory (when its file cannot be
  // written) would start the drone elsewhere than the same configuration read back from its file.
  return parseConfigParameters(buildConfigDocument(MissionMetadata{}, listedBuiltInParameters()));
}

Config::Config() = default;

Config::Config(const MissionMetadata& md) : metadata(md) {
  current = builtInParameters();
  document = buildConfigDocument(metadata, current);
  committed = current;
  modified = false;
}

Result<void> Config::loadFromFile(const fs::path& path) {
  auto read = readJsonFile(path);
  if (!read) return Result<void>::failure(read.error());
  document = std::move(read).value();
  // What the readers replace by defaults is shown to the person running the program, not only logged.
  const logging::StandardErrorEcho echo(path.string());
  parseParameters();
  return {};
}

void Config::parseParameters() {
  current = parseConfigParameters(document);
  committed = current;
  modified = false;
}

void Config::commit() {
  document = buildConfigDocument(metadata, current);
  committed = current;
  modified = false;
}

void Config::resetToCommitted() {
  current = committed;
  modified = false;
}

bool Config::updateModified() {
  modified = !(current == committed);
  return modified;
}

void Config::setMetadata(const MissionMetadata& md) { metadata = md; }

void Config::setMetadata(const RunMetadata& md) { metadata = md; }

MissionMetadata Config::getMissionMetadata() const {
  if (const auto* mission = std::get_if<MissionMetadata>(&metadata)) return *mission;
  throw exceptions::LogicError("Config::getMissionMetadata called on a configuration holding run metadata");
}

Result<void> Config::writeToFile(const fs::path& path) const { return writeJsonFile(path, document); }

}  // namespace aerovant
