/*
 * Reads and writes the "monitor" section. It holds two battery state-of-charge thresholds, kept as
 * plain numbers, and four sensor timeout tolerances, which are seconds in the file and whole
 * microseconds in memory. Each key is read on its own, so one bad key falls back to its own range
 * default while the others keep their file values.
 */
#include "config/sections/monitor_section.hpp"

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;
using Range = ParamRange<double>;

constexpr Range kFailsafeSoc{20.0, 0.0, 100.0};
constexpr Range kEmergencySoc{10.0, 0.0, 100.0};
constexpr Range kGpsToleranceS{0.5, 0.1, 120.0};
constexpr Range kImuToleranceS{0.05, 0.005, 120.0};
constexpr Range kMagToleranceS{0.5, 0.01, 120.0};
constexpr Range kActuatorToleranceS{0.5, 0.005, 120.0};
// The barometer tolerance is a fixed 5 s. readMonitor always sets it, whatever the file holds, and
// writeMonitor never stores it.
constexpr std::int64_t kBaroToleranceUs = 5'000'000;

}  // namespace

MonitorParams readMonitor(const json& document) {
  MonitorParams monitor;  // section defaults
  // A non-object document or an absent "monitor" returns the defaults with no warning. A "monitor"
  // that is present but not an object goes on: findMember finds nothing in a non-object, so each
  // key warns as missing.
  if (!document.is_object()) return monitor;
  const auto it = document.find("monitor");
  if (it == document.end()) return monitor;
  const json& m = *it;
  monitor.battery_failsafe_soc = readNumber(m, "battery_failsafe_soc", kFailsafeSoc);
  monitor.battery_emergency_soc = readNumber(m, "battery_emergency_soc", kEmergencySoc);
  // readMicros compares in microseconds. For example, 0.5 s becomes 500000 µs, which is checked
  // against 100000..120000000 µs.
  monitor.max_gps_tolerance = readMicros(m, "max_gps_tolerance", kGpsToleranceS);
  monitor.max_imu_tolerance = readMicros(m, "max_imu_tolerance", kImuToleranceS);
  monitor.max_mag_tolerance = readMicros(m, "max_mag_tolerance", kMagToleranceS);
  monitor.max_baro_tolerance = kBaroToleranceUs;
  monitor.max_actuator_tolerance = readMicros(m, "max_actuator_tolerance", kActuatorToleranceS);
  return monitor;
}

void writeMonitor(json& document, const MonitorParams& monitor) {
  json& m = objectMember(document, "monitor");
  m["battery_failsafe_soc"] = monitor.battery_failsafe_soc;
  m["battery_emergency_soc"] = monitor.battery_emergency_soc;
  // Written as seconds; readMicros rounds them back to the same microsecond count.
  m["max_gps_tolerance"] = microsToSeconds(monitor.max_gps_tolerance);
  m["max_imu_tolerance"] = microsToSeconds(monitor.max_imu_tolerance);
  m["max_mag_tolerance"] = microsToSeconds(monitor.max_mag_tolerance);
  m["max_actuator_tolerance"] = microsToSeconds(monitor.max_actuator_tolerance);
}

}  // namespace aerovant
