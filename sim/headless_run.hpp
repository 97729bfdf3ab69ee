#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "config/metadata.hpp"
#include "core/node.hpp"
#include "core/subscriber.hpp"
#include "msg/enums.hpp"
#include "msg/mission_progress.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {

class DroneSimulator;

// The run folder of a simulation started without the GUI, kept exactly like a live
// run's: a new registered folder runs/run_NNN_<date-time> with config_used.json at
// the start, summary.json in the run-summary form at the end.
class HeadlessRun : private Node {
 public:
  // Creates and registers the folder (the Context's current run folder becomes it).
  // Throws exceptions::InitializationException when the run cannot be registered, so
  // that nothing is recorded into an earlier run's folder; folder creation errors
  // propagate as file-system errors.
  explicit HeadlessRun(Context& context);
  ~HeadlessRun() override;

  const RunMetadata& metadata() const noexcept { return run_; }

  // Builds the summary from the finished simulator (a run whose recorder could not write
  // every file in full is not offered for replay), writes summary.json into the run
  // folder and files it in the Context's run catalogue. Returns false (logged at
  // error level) when the file cannot be written.
  bool writeSummary(const DroneSimulator& simulator);

  // The files of the finished run that could not be written in full: the recordings the
  // recorder could not finish, then summary.json when writeSummary failed.
  std::vector<std::filesystem::path> unwrittenFiles(const DroneSimulator& simulator) const;

 private:
  void onMissionProgress(const msg::MissionProgress& progress);

  Context* context_;
  RunMetadata run_;
  bool summaryFailed_ = false;
  std::mutex triggerMutex_;
  std::optional<msg::FlightMilestone> milestoneTrigger_;
  Subscriber<msg::MissionProgress> missionProgress_;
};

}  // namespace aerovant::sim
