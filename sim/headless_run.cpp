/*
 * Gives a run started without the GUI its own registered folder and summary. The constructor
 * creates the folder, writes the run's metadata into the configuration, commits it and saves it as
 * the used configuration, throwing when the folder or the save fails. A MissionProgress
 * subscription then keeps the trigger of the latest terminating rule. Once the simulator has
 * finished, writeSummary combines that trigger with the simulator's end state into summary.json,
 * and unwrittenFiles lists what did not reach disk.
 */
#include "sim/headless_run.hpp"

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "core/time_utils.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/run_end.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::sim {

HeadlessRun::HeadlessRun(Context& context)
    : Node(context, NodeType::Main),
      context_(&context),
      missionProgress_(context, this, TopicKey::MissionProgress) {
  const std::string dateTime = currentDateTimeString();
  const auto created = context.createNewRunFolder(context.runs, dateTime);
  if (!created) {
    throw exceptions::InitializationException(fmt::format("Could not create the run folder: {}", created.error()));
  }
  const std::filesystem::path folder = created.value().path;
  const std::uint64_t number = created.value().number;

  Config& config = context.config;
  const MissionMetadata mission = config.getMissionMetadata();
  run_.path = folder;
  run_.mission_name = mission.mission_name;
  run_.mission_id = mission.mission_id;
  run_.modified_from_mission = config.modified;
  run_.version = kConfigVersion;
  run_.dateTime = dateTime;
  run_.run_number = number;
  run_.run_id = generateUuid();
  // The metadata is set before commit and save, so the saved configuration carries this run's
  // number and id.
  config.setMetadata(run_);
  config.commit();
  if (!context.saveUsedConfig(run_)) {
    throw exceptions::InitializationException(
        fmt::format("Could not save the run configuration into {}; the run is not started.", folder.string()));
  }
  spdlog::info("[{}] Recording headless run {} into {}", name(), number, folder.string());

  missionProgress_.subscribe(
      [this](const Message<msg::MissionProgress>& message) { onMissionProgress(message.get()); }, {}, false);
}

HeadlessRun::~HeadlessRun() { missionProgress_.unsubscribe(); }

void HeadlessRun::onMissionProgress(const msg::MissionProgress& progress) {
  // Progress without a terminating rule leaves the kept trigger unchanged, so the last rule seen
  // wins.
  if (!progress.terminatingRule) {
    return;
  }
  // The subscription callback and writeSummary can run on different threads, hence the lock around
  // the trigger.
  const std::lock_guard lock(triggerMutex_);
  milestoneTrigger_ = progress.terminatingRule->trigger;
}

bool HeadlessRun::writeSummary(const DroneSimulator& simulator) {
  std::optional<msg::FlightMilestone> trigger;
  {
    const std::lock_guard lock(triggerMutex_);
    // Copied out so the lock is not held while the summary is built and written.
    trigger = milestoneTrigger_;
  }
  RunSummary summary = makeRunSummary(runEndOf(simulator, trigger));
  const auto written = writeRunSummary(run_.path, summary);
  if (!written) {
    spdlog::error("[{}] Failed to write run summary to {}: {}", name(), (run_.path / kRunSummaryFileName).string(),
                  written.error());
    // Kept so unwrittenFiles adds summary.json; a later successful call clears it.
    summaryFailed_ = true;
    return false;
  }
  summaryFailed_ = false;
  // The summary is stored and the catalogue updated only after the file has been written.
  run_.summary = std::move(summary);
  context_->updateRunSummary(run_);
  return true;
}

std::vector<std::filesystem::path> HeadlessRun::unwrittenFiles(const DroneSimulator& simulator) const {
  std::vector<std::filesystem::path> files = simulator.incompleteRecordings();
  // summary.json is listed after the recorder's files.
  if (summaryFailed_) files.push_back(run_.path / kRunSummaryFileName);
  return files;
}

}  // namespace aerovant::sim
