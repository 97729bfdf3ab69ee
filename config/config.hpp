#pragma once

// The configuration the program runs with: the document as read or last committed, the metadata of
// the mission or run it belongs to, and two parameter blocks. `current` is what the editors change
// and every component reads; `committed` is the state at the last load, commit or reset.

#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/config_document.hpp"
#include "config/config_parameters.hpp"
#include "config/metadata.hpp"
#include "config/result.hpp"

namespace aerovant {

class Config {
 public:
  using Metadata = ConfigMetadata;

  // Member defaults in both blocks, empty mission metadata, a null document.
  Config();
  // The built-in configuration under the given metadata; its document is already built.
  explicit Config(const MissionMetadata& metadata);

  // Reads the file; on success it becomes the document and the parameters are parsed from it.
  // On failure ("Invalid file stream", "Error fetching file to json: ...") nothing changes.
  // The metadata is never touched. The readers' warnings also go to standard error, named by the
  // path, when the runtime log is set up.
  Result<void> loadFromFile(const std::filesystem::path& path);
  // current := parsed document; committed := current; modified := false.
  void parseParameters();
  // Rebuilds the document from the metadata and current; committed := current; modified := false.
  void commit();
  // current := committed; modified := false; the document stays.
  void resetToCommitted();
  // modified := current differs from committed; returns it.
  bool updateModified();
  void setMetadata(const MissionMetadata& metadata);
  void setMetadata(const RunMetadata& metadata);
  // Throws exceptions::LogicError when the configuration holds run metadata.
  MissionMetadata getMissionMetadata() const;
  // Writes the document as it is (not rebuilt from the parameters).
  Result<void> writeToFile(const std::filesystem::path& path) const;

  bool isModified() const { return modified; }

  // Copy getters, for nodes that copy their sections when constructed.
  FlightManagerParams getFlightManager() const { return current.flightManager; }
  MonitorParams getMonitor() const { return current.monitor; }
  msg::DroneParameters getDrone() const { return current.drone; }
  ControllerParams getController() const { return current.controller; }
  MissionParams getMission() const { return current.mission; }
  msg::DroneState getInitialState() const { return current.initialState; }
  ImuNoiseParams getImu() const { return current.imu; }
  GpsNoiseParams getGps() const { return current.gps; }
  MagnetometerParams getMagnetometer() const { return current.magnetometer; }
  BarometerParams getBarometer() const { return current.barometer; }
  BatteryParams getBattery() const { return current.battery; }
  EstimatorParams getEstimator() const { return current.estimator; }
  RateParams getRate() const { return current.rate; }
  SensorsEnabled getSensorsEnabled() const { return current.sensorsEnabled; }

  // References into `current`, for the editors (follow an edit with updateModified) and for the
  // environment, which keeps a reference to the wind regions.
  FlightManagerParams& flightManager() { return current.flightManager; }
  MonitorParams& monitor() { return current.monitor; }
  msg::DroneParameters& drone() { return current.drone; }
  ControllerParams& controller() { return current.controller; }
  MissionParams& mission() { return current.mission; }
  msg::DroneState& initialState() { return current.initialState; }
  ImuNoiseParams& imu() { return current.imu; }
  GpsNoiseParams& gps() { return current.gps; }
  MagnetometerParams& magnetometer() { return current.magnetometer; }
  BarometerParams& barometer() { return current.barometer; }
  BatteryParams& battery() { return current.battery; }
  EstimatorParams& estimator() { return current.estimator; }
  RateParams& rate() { return current.rate; }
  SensorsEnabled& sensorsEnabled() { return current.sensorsEnabled; }
  std::vector<WindRegion>& windRegions() { return current.windRegions; }
  GeneralParams& general() { return current.general; }

  const FlightManagerParams& flightManager() const { return current.flightManager; }
  const MonitorParams& monitor() const { return current.monitor; }
  const msg::DroneParameters& drone() const { return current.drone; }
  const ControllerParams& controller() const { return current.controller; }
  const MissionParams& mission() const { return current.mission; }
  const msg::DroneState& initialState() const { return current.initialState; }
  const ImuNoiseParams& imu() const { return current.imu; }
  const GpsNoiseParams& gps() const { return current.gps; }
  const MagnetometerParams& magnetometer() const { return current.magnetometer; }
  const BarometerParams& barometer() const { return current.barometer; }
  const BatteryParams& battery() const { return current.battery; }
  const EstimatorParams& estimator() const { return current.estimator; }
  const RateParams& rate() const { return current.rate; }
  const SensorsEnabled& sensorsEnabled() const { return current.sensorsEnabled; }
  const std::vector<WindRegion>& windRegions() const { return current.windRegions; }
  const GeneralParams& general() const { return current.general; }

  // Fields, in this order. Public like the rest of the record; keep them consistent through the
  // operations above.
  bool modified = false;
  nlohmann::json document;
  Metadata metadata;
  ConfigParameters current;
  ConfigParameters committed;
};

// The parameters of the built-in configuration: the member defaults with the built-in rules,
// controller gains and mission, as they read back from the configuration's own file.
ConfigParameters builtInParameters();

}  // namespace aerovant
