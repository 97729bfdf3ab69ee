#include "telemetry/run_summary.hpp"

#include <spdlog/spdlog.h>

namespace aerovant {

namespace {

std::string_view endStatusText(SimulationEndStatus status) {
  if (static_cast<std::uint8_t>(status) > static_cast<std::uint8_t>(SimulationEndStatus::AbortedExternally)) {
    return msg::toString(SimulationEndStatus::AbortedExternally);
  }
  return msg::toString(status);
}

}  // namespace

RunSummary buildRunSummary(const nlohmann::json& report, SimulationEndStatus endStatus, std::int64_t finalSimTimeUs,
                           std::optional<msg::FlightMilestone> milestoneTrigger, const std::string& timestamp,
                           bool recordingsComplete) {
  RunSummary summary;
  summary.end_status = endStatus;
  summary.milestone_trigger = milestoneTrigger;
  summary.document = report;

  const bool complete = summary.document.is_object() && summary.document.contains("FlightManager");
  const bool replayable = complete && recordingsComplete;
  if (!summary.document.is_object()) {
    summary.document = nlohmann::json::object();
  }
  if (!summary.document.contains("metadata")) {
    summary.document["metadata"] = nlohmann::json::object();
  }
  nlohmann::json& metadata = summary.document["metadata"];
  if (!metadata.contains("runtime_us")) {
    metadata["runtime_us"] = finalSimTimeUs;
  }
  metadata["timestamp"] = timestamp;
  metadata["replay_available"] = replayable;
  metadata["results_available"] = complete;
  metadata["end_status"] = std::string(endStatusText(endStatus));
  if (milestoneTrigger) {
    metadata["milestone_trigger"] = std::string(msg::toString(*milestoneTrigger));
  } else {
    metadata["milestone_trigger"] = nullptr;
  }

  summary.complete = complete;
  summary.replay_available = replayable;
  summary.results_available = complete;
  summary.runtime_us = finalSimTimeUs;
  if (!complete) {
    spdlog::warn("[Summary] Required data missing — summary will still be saved, but marked as incomplete.");
  }
  if (!recordingsComplete) {
    spdlog::warn("[Summary] Recording files incomplete — the run is marked as not available for replay.");
  }
  return summary;
}

}  // namespace aerovant
