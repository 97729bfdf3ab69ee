/*
 * Reads and writes the on/off switches of the IMU, GPS and magnetometer under "sensors". Each
 * switch is on unless the file turns it off. A missing "sensors" gives one warning for the whole
 * section. A missing sensor member is silent, while a present sensor with a missing or non-boolean
 * "enabled" warns through readBool.
 */
#include "config/sections/sensors_enabled_section.hpp"

#include <spdlog/spdlog.h>

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

constexpr bool kEnabled = true;

// A sensor member that is absent (or a `sensors` that is not an object) leaves the switch on, silently.
bool readSwitch(const json& sensors, const char* name) {
  if (!sensors.is_object()) return kEnabled;
  const auto it = sensors.find(name);
  if (it == sensors.end()) return kEnabled;
  return readBool(*it, "enabled", kEnabled);
}

}  // namespace

SensorsEnabled readSensorsEnabled(const json& document) {
  SensorsEnabled enabled;
  // find is only called on an object. The condition below tests is_object before comparing the
  // iterator, so end() of a non-object is never actually used.
  const auto it = document.is_object() ? document.find("sensors") : document.end();
  if (!document.is_object() || it == document.end()) {
    spdlog::warn("No sensors config found. Defaulting to all sensors enabled");
    return enabled;
  }
  enabled.imu = readSwitch(*it, "imu");
  enabled.gps = readSwitch(*it, "gps");
  enabled.magnetometer = readSwitch(*it, "magnetometer");
  // The barometer is forced on and writeSensorsEnabled never stores it.
  enabled.barometer = true;
  return enabled;
}

void writeSensorsEnabled(json& document, const SensorsEnabled& enabled) {
  json& sensors = objectMember(document, "sensors");
  // Only "enabled" is set, so noise keys that writeImuNoise and the others put in the same objects
  // are kept.
  objectMember(sensors, "imu")["enabled"] = enabled.imu;
  objectMember(sensors, "gps")["enabled"] = enabled.gps;
  objectMember(sensors, "magnetometer")["enabled"] = enabled.magnetometer;
}

}  // namespace aerovant
