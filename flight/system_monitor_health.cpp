/*
 * Stateless verdict helpers used by the monitor: a freshness judgement, a battery judgement and
 * the JSON view of one item's zone statistics. Only judgeFreshness changes anything, namely the
 * ZoneStats it is given.
 */
#include "flight/system_monitor_health.hpp"

namespace aerovant::sim {

msg::Health judgeFreshness(std::int64_t nowUs, std::int64_t lastUpdateUs, std::int64_t toleranceUs,
                           bool failureFlag, msg::Health previous, double periodS, ZoneStats& stats) {
  if (lastUpdateUs < 0) {
    return msg::Health::Unknown;
  }
  if (!failureFlag && nowUs - lastUpdateUs < toleranceUs) {
    return msg::Health::Ok;
  }
  // Only an ok-to-failed step counts a switch. An item that fails from unknown or degraded adds
  // time without opening a zone.
  if (previous == msg::Health::Ok) {
    ++stats.switches;
  }
  stats.totalTime += periodS;
  return msg::Health::Failed;
}

msg::Health judgeBattery(double socPercent, double failsafeSocPercent, double emergencySocPercent) {
  if (socPercent < emergencySocPercent) {
    return msg::Health::Failed;
  }
  if (socPercent < failsafeSocPercent) {
    return msg::Health::Degraded;
  }
  return msg::Health::Ok;
}

nlohmann::json zoneReport(const ZoneStats& stats) {
  nlohmann::json out = nlohmann::json::object();
  out["total_time"] = stats.totalTime;
  out["number_of_switches"] = stats.switches;
  // Guards the division: when time has accrued with no switch, the average is still reported as
  // N/A.
  if (stats.switches == 0) {
    out["average_time_per_zone"] = "N/A";
  } else {
    out["average_time_per_zone"] = stats.totalTime / static_cast<double>(stats.switches);
  }
  return out;
}

}  // namespace aerovant::sim
