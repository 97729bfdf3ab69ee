#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/metadata.hpp"
#include "msg/enums.hpp"

namespace aerovant {

// Joins the simulator's node reports with the "metadata" object of a finished run
// (runtime, timestamp, availability flags, end status, ending milestone), in the
// form summary.json holds. The report is complete when it carries "FlightManager";
// an incomplete one is still summarized, with both flags false and a warning. A replay
// reads the recorded files, so it is available only when `recordingsComplete` as well.
RunSummary buildRunSummary(const nlohmann::json& report, SimulationEndStatus endStatus, std::int64_t finalSimTimeUs,
                           std::optional<msg::FlightMilestone> milestoneTrigger, const std::string& timestamp,
                           bool recordingsComplete);

}  // namespace aerovant
