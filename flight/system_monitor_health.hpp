#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "msg/enums.hpp"

namespace aerovant::sim {

// Time spent in, and number of, uninterrupted runs of unhealthy steps of one item.
struct ZoneStats {
  double totalTime = 0.0;     // s
  std::uint64_t switches = 0;  // zones entered (ok -> failed)
};

// Freshness verdict for one item. Never heard from (negative last update):
// unknown. Failed when the failure flag is set or the newest record is at
// least the tolerance old; each failed step adds one period to the zone
// statistics, and a step turning ok into failed opens a new zone.
msg::Health judgeFreshness(std::int64_t nowUs, std::int64_t lastUpdateUs, std::int64_t toleranceUs,
                           bool failureFlag, msg::Health previous, double periodS, ZoneStats& stats);

// State of charge against the two thresholds (strictly below is below).
msg::Health judgeBattery(double socPercent, double failsafeSocPercent, double emergencySocPercent);

// {"total_time", "number_of_switches", "average_time_per_zone" (or "N/A")}.
nlohmann::json zoneReport(const ZoneStats& stats);

}  // namespace aerovant::sim
