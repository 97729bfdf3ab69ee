/*
 * Converts between the JSON configuration document and a ConfigParameters block by handing each
 * section to its own reader or writer. Parsing fills the sections one reader at a time and builds
 * the initial state last, from the parsed drone and the mission's home position. Building starts
 * from an empty json object, writes the metadata according to the type the variant holds, then
 * lets each section writer add to that same object.
 */
#include "config/config_document.hpp"

#include "config/sections/battery_section.hpp"
#include "config/sections/controller_section.hpp"
#include "config/sections/drone_section.hpp"
#include "config/sections/estimator_section.hpp"
#include "config/sections/flight_manager_section.hpp"
#include "config/sections/general_section.hpp"
#include "config/sections/initial_state_section.hpp"
#include "config/sections/mission_section.hpp"
#include "config/sections/monitor_section.hpp"
#include "config/sections/rate_section.hpp"
#include "config/sections/sensor_noise_section.hpp"
#include "config/sections/sensors_enabled_section.hpp"
#include "config/sections/wind_regions_section.hpp"

namespace aerovant {

using nlohmann::json;

ConfigParameters parseConfigParameters(const json& document) {
  ConfigParameters p;
  // The barometer has no reader and is always reset to its defaults, so a non-default barometer
  // does not survive a write followed by a read.
  p.barometer = BarometerParams{};
  // Order matters only for the warnings' order and for the initial state, which needs drone and mission.
  p.flightManager = readFlightManager(document);
  p.monitor = readMonitor(document);
  p.drone = readDrone(document);
  p.controller = readController(document);
  p.mission = readMission(document);
  p.imu = readImuNoise(document);
  p.gps = readGpsNoise(document);
  p.magnetometer = readMagnetometer(document);
  p.battery = readBattery(document);
  p.rate = readRate(document);
  p.sensorsEnabled = readSensorsEnabled(document);
  p.windRegions = readWindRegions(document);
  p.general = readGeneral(document);
  p.estimator = readEstimator(document);
  p.initialState = readInitialState(document, p.drone, p.mission.rtl_behaviour.home_position);
  return p;
}

json buildConfigDocument(const ConfigMetadata& metadata, const ConfigParameters& p) {
  json document;
  std::visit(
      [&document](const auto& md) {
        // decay_t strips the const reference from the generic lambda's parameter, so a held
        // MissionMetadata goes to the mission writer and a RunMetadata goes to the run writer.
        if constexpr (std::is_same_v<std::decay_t<decltype(md)>, MissionMetadata>) {
          writeMissionMetadata(document, md);
        } else {
          writeRunMetadata(document, md);
        }
      },
      metadata);
  // The sections are written in a different order from the reading order, and nothing is written
  // for the barometer.
  writeGeneral(document, p.general);
  writeFlightManager(document, p.flightManager);
  writeDrone(document, p.drone);
  writeWindRegions(document, p.windRegions);
  writeController(document, p.controller);
  writeMission(document, p.mission);
  writeInitialState(document, p.initialState);
  writeImuNoise(document, p.imu);
  writeGpsNoise(document, p.gps);
  writeMagnetometer(document, p.magnetometer);
  writeEstimator(document, p.estimator);
  writeBattery(document, p.battery);
  writeMonitor(document, p.monitor);
  writeRate(document, p.rate);
  writeSensorsEnabled(document, p.sensorsEnabled);
  return document;
}

}  // namespace aerovant
