// Arbitrary JSON into every configuration section reader: no crash, no exception escaping.
// For the general, rate, sensor, monitor, battery, estimator, initial-state and wind-region
// sections, what was read must also write and read back to the same values. Two intended
// exceptions on the first save: without an "estimator" section the estimate starts at height 0
// while a written section always pins it to the ground offset, and a wind region without
// "params" keeps its non-unit default gust direction until the next load normalises it.
// From the second load on everything is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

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

namespace {

using nlohmann::json;
using namespace aerovant;

struct Sections {
  GeneralParams general;
  RateParams rate;
  SensorsEnabled sensorsEnabled;
  MonitorParams monitor;
  BatteryParams battery;
  ImuNoiseParams imu;
  GpsNoiseParams gps;
  MagnetometerParams magnetometer;
  EstimatorParams estimator;
  msg::DroneState initialState;
  std::vector<WindRegion> windRegions;
};

Sections readSections(const json& doc, const msg::DroneParameters& drone, const std::optional<Eigen::Vector3d>& home) {
  Sections s;
  s.general = readGeneral(doc);
  s.rate = readRate(doc);
  s.sensorsEnabled = readSensorsEnabled(doc);
  s.monitor = readMonitor(doc);
  s.battery = readBattery(doc);
  s.imu = readImuNoise(doc);
  s.gps = readGpsNoise(doc);
  s.magnetometer = readMagnetometer(doc);
  s.estimator = readEstimator(doc);
  s.initialState = readInitialState(doc, drone, home);
  s.windRegions = readWindRegions(doc);
  return s;
}

json writeSections(const Sections& s) {
  json doc = json::object();
  writeGeneral(doc, s.general);
  writeRate(doc, s.rate);
  writeImuNoise(doc, s.imu);
  writeGpsNoise(doc, s.gps);
  writeMagnetometer(doc, s.magnetometer);
  writeSensorsEnabled(doc, s.sensorsEnabled);
  writeMonitor(doc, s.monitor);
  writeBattery(doc, s.battery);
  writeEstimator(doc, s.estimator);
  writeInitialState(doc, s.initialState);
  writeWindRegions(doc, s.windRegions);
  return doc;
}

bool same(const Sections& a, Sections b, bool firstLoad) {
  if (firstLoad) {
    b.estimator.initial_position_estimate.z() = a.estimator.initial_position_estimate.z();
    for (std::size_t i = 0; i < a.windRegions.size() && i < b.windRegions.size(); ++i) {
      b.windRegions[i].gusty_direction = a.windRegions[i].gusty_direction;
    }
  }
  return a.general == b.general && a.rate == b.rate && a.sensorsEnabled == b.sensorsEnabled &&
         a.monitor == b.monitor && a.battery == b.battery && a.imu == b.imu && a.gps == b.gps &&
         a.magnetometer == b.magnetometer && a.estimator == b.estimator &&
         a.initialState.position == b.initialState.position && a.windRegions == b.windRegions;
}

void silenceLogging() {
  static const bool done = [] {
    auto logger = std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(spdlog::level::trace);  // still format every line
    spdlog::set_default_logger(logger);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  silenceLogging();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) return 0;
  try {
    const msg::DroneParameters drone = readDrone(doc);
    const MissionParams mission = readMission(doc);
    (void)readController(doc);
    (void)readFlightManager(doc);
    const auto& home = mission.rtl_behaviour.home_position;
    const Sections first = readSections(doc, drone, home);
    const json written = json::parse(writeSections(first).dump(4));
    const Sections second = readSections(written, drone, home);
    const json rewritten = json::parse(writeSections(second).dump(4));
    const Sections third = readSections(rewritten, drone, home);
    if (!same(first, second, true) || !same(second, third, false)) {
      std::fprintf(stderr, "Sections changed on write and read back:\n%s\n", written.dump().c_str());
      std::abort();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception escaped a section reader: %s\n", e.what());
    std::abort();
  }
  return 0;
}
