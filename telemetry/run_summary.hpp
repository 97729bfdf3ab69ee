#pragma once

// The summary of a finished run: the simulator's node reports joined with a "metadata" object
// that says how the run ended, as summary.json holds it. The headless run and the live session
// both make and write it here, so that their files are alike.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "config/metadata.hpp"
#include "config/result.hpp"
#include "msg/enums.hpp"

namespace aerovant {

inline constexpr const char* kRunSummaryFileName = "summary.json";

// How a run ended, as its simulator tells it.
struct RunEnd {
  nlohmann::json report;  // node reports keyed by their NodeType names; null when none were gathered
  SimulationEndStatus endStatus = SimulationEndStatus::Unknown;
  std::int64_t finalSimTimeUs = 0;
  std::optional<msg::FlightMilestone> milestoneTrigger;  // of the mission rule that ended the run
  bool recordingsComplete = true;                        // every recording file written in full
  bool stateFinite = true;  // the vehicle's true state stayed finite (a diverged plant has no results)
};

// The report is complete when it carries "FlightManager"; an incomplete one is still summarized,
// with both availability flags false and a warning. A replay reads the recorded files, so it is
// available only when the recordings are complete as well; results only when the vehicle state
// stayed finite as well. `timestamp` is the local date-time
// text of the summary; without it, now.
RunSummary makeRunSummary(const RunEnd& end, const std::string& timestamp);
RunSummary makeRunSummary(const RunEnd& end);

// Writes the summary's document as summary.json into the run folder (4-space indent, keys sorted).
Result<void> writeRunSummary(const std::filesystem::path& runFolder, const RunSummary& summary);

}  // namespace aerovant
