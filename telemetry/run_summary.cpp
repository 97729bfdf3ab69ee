/*
 * Turns a run's end state into the content of summary.json. The node report is copied, and
 * availability flags are derived from whether it has a FlightManager entry and from the run's
 * recording and finiteness flags. A metadata object with these flags, the timestamp, the end
 * status and the milestone is merged in. The flags are kept both in the document and as struct
 * fields, and each missing part is logged as a warning; writeRunSummary only serializes the
 * document.
 */
#include "telemetry/run_summary.hpp"

#include <spdlog/spdlog.h>

#include "config/json_file.hpp"
#include "core/time_utils.hpp"

namespace aerovant {

RunSummary makeRunSummary(const RunEnd& end, const std::string& timestamp) {
  RunSummary summary;
  summary.end_status = end.endStatus;
  summary.milestone_trigger = end.milestoneTrigger;
  summary.document = end.report;

  // Completeness is judged before the document is replaced, so a non-object report such as null
  // gives complete false even after it becomes an empty object.
  const bool complete = summary.document.is_object() && summary.document.contains("FlightManager");
  const bool replayable = complete && end.recordingsComplete;
  const bool results = complete && end.stateFinite;
  if (!summary.document.is_object()) {
    summary.document = nlohmann::json::object();
  }
  if (!summary.document.contains("metadata")) {
    summary.document["metadata"] = nlohmann::json::object();
  }
  nlohmann::json& metadata = summary.document["metadata"];
  // A runtime already in the report's metadata is kept, while summary.runtime_us below always
  // takes the simulator's final time.
  if (!metadata.contains("runtime_us")) {
    metadata["runtime_us"] = end.finalSimTimeUs;
  }
  // These keys overwrite any same-named values the report carried.
  metadata["timestamp"] = timestamp;
  metadata["replay_available"] = replayable;
  metadata["results_available"] = results;
  metadata["end_status"] = std::string(msg::toString(end.endStatus));
  if (end.milestoneTrigger) {
    metadata["milestone_trigger"] = std::string(msg::toString(*end.milestoneTrigger));
  } else {
    // Written as null rather than left out, so the key is always present.
    metadata["milestone_trigger"] = nullptr;
  }

  summary.complete = complete;
  summary.replay_available = replayable;
  summary.results_available = results;
  summary.runtime_us = end.finalSimTimeUs;
  if (!complete) {
    spdlog::warn("[Summary] Required data missing — summary will still be saved, but marked as incomplete.");
  }
  if (!end.stateFinite) {
    spdlog::warn("[Summary] The vehicle state stopped being finite — the run is marked as having no results.");
  }
  if (!end.recordingsComplete) {
    spdlog::warn("[Summary] Recording files incomplete — the run is marked as not available for replay.");
  }
  return summary;
}

RunSummary makeRunSummary(const RunEnd& end) { return makeRunSummary(end, currentDateTimeString()); }

Result<void> writeRunSummary(const std::filesystem::path& runFolder, const RunSummary& summary) {
  return writeJsonFile(runFolder / kRunSummaryFileName, summary.document);
}

}  // namespace aerovant
