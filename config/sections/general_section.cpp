/*
 * Reads and writes the "general" section, using range-checked readers with per-key defaults.
 * sim_time is seconds in the file and microseconds in memory. An exact 0 is accepted besides the
 * normal range so that the "no limit" default survives a save and reload. A missing section, or
 * one that is not an object, leaves the section defaults.
 */
#include "config/sections/general_section.hpp"

#include "config/value_readers.hpp"

namespace aerovant {
namespace {

using nlohmann::json;

constexpr bool kGuiEnabled = true;
constexpr bool kSimTimeBased = false;
// sim_time: default 60 s, accepted range 0.5..900 s.
constexpr ParamRange<double> kSimTimeSeconds{60.0, 0.5, 900.0};
constexpr bool kUseRealState = false;
constexpr bool kMonitor = false;
// sensor_seed: default 42, accepted range 0..1000.
constexpr ParamRange<std::uint64_t> kSensorSeed{42, 0, 1000};

// The section default (and member default) of 0 µs is written as 0 s; it must read back as 0,
// not as the key default, so 0 is accepted besides the 0.5..900 s range.
std::int64_t readSimTime(const json& general) {
  const auto it = general.find("sim_time");
  // Only an exact 0.0 takes this path and gives 0 µs instead of the 60 s key default. A value such
  // as 0.3 lies outside 0.5..900 and goes to readMicros like any other out-of-range value.
  if (it != general.end() && it->is_number() && it->get<double>() == 0.0) return 0;
  return readMicros(general, "sim_time", kSimTimeSeconds);
}

}  // namespace

GeneralParams readGeneral(const json& document) {
  GeneralParams general;  // section defaults
  if (!document.is_object()) return general;
  const auto it = document.find("general");
  if (it == document.end() || !it->is_object()) return general;
  const json& g = *it;
  // Unlike the other keys, no default or range is passed here.
  general.central_thread_number = readNumberU32(g, "central_thread_number");
  general.gui_enabled = readBool(g, "gui_enabled", kGuiEnabled);
  general.sim_time_based = readBool(g, "sim_time_based", kSimTimeBased);
  general.sim_time = readSimTime(g);
  general.use_real_state = readBool(g, "use_real_state", kUseRealState);
  general.monitor = readBool(g, "monitor", kMonitor);
  general.sensor_seed = readNumber(g, "sensor_seed", kSensorSeed);
  return general;
}

void writeGeneral(json& document, const GeneralParams& general) {
  json& g = objectMember(document, "general");
  g["central_thread_number"] = general.central_thread_number;
  g["gui_enabled"] = general.gui_enabled;
  g["sim_time_based"] = general.sim_time_based;
  // 0 µs is written as 0 s, the one out-of-range value readSimTime accepts.
  g["sim_time"] = microsToSeconds(general.sim_time);
  g["use_real_state"] = general.use_real_state;
  g["monitor"] = general.monitor;
  g["sensor_seed"] = general.sensor_seed;
}

}  // namespace aerovant
