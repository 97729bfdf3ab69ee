// The visualizer's commands on missions, configurations and recorded runs, as the panels call
// them through the GUI context.

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>

#include "config/context.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/mission_commands.hpp"
#include "gui/mission_save.hpp"
#include "session/live_session.hpp"

namespace aerovant::gui {

void DroneVisualizer::installCatalogueCommands() {
  // Made before any run, which copies its session's configuration into the Context's: it keeps
  // the start-up configuration.
  missionCommands = std::make_unique<MissionCommands>(appContext, guiContext, [this](const Config& configuration) {
    replaceWithLiveSession(configuration);
    return session.get();
  });
  guiContext.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                        bool overwrite) {
    return saveConfiguration(name, description, fileName, overwrite);
  };
  guiContext.loadReplay = [this](const RunMetadata& run, std::uint64_t index) { return loadReplay(run, index); };
  guiContext.loadMission = [this](const MissionMetadata& mission, std::uint64_t index) {
    return missionCommands->loadMission(mission, index);
  };
  guiContext.endReplay = [this] { return missionCommands->endReplay(); };
}

Result<std::size_t> DroneVisualizer::saveConfiguration(const std::string& name, const std::string& description,
                                                       const std::string& fileName, bool overwrite) {
  return saveMissionConfiguration(appContext, session->getConfig(),
                                  MissionSaveTarget{guiContext.missions, guiContext.loadedMissionIndex}, name,
                                  description, fileName, overwrite);
}

Result<void> DroneVisualizer::loadReplay(const RunMetadata& run, std::uint64_t index) {
  if (!run.summary) {
    return Result<void>::failure("Results summary could not be found.");
  }
  if (!runFolderExists(run)) {
    // The run may be an entry of the list it leaves.
    const std::filesystem::path folder = run.path;
    forgetRun(folder);
    return Result<void>::failure(fmt::format("The run folder {} no longer exists. {}", folder.string(), kRunDroppedText));
  }
  Result<void> started = replayLoader.loadReplay(run, index);
  if (started) {
    guiContext.sessionRequest = SessionRequest::LoadReplay;
  } else if (replayLoader.getStatus() != session::ReplayLoadStatus::Loading) {
    // Refused before its thread ran: idle again for the next try. A load still running is left alone.
    replayLoader.reset();
  }
  return started;
}

void DroneVisualizer::replaceWithLiveSession(const Config& configuration) {
  // The old session goes first: its destructor removes the editor panel the new one registers.
  guiContext.session = nullptr;
  session.reset();
  installSession(std::make_unique<session::LiveSession>(appContext, sessionHost, &configuration));
}

}  // namespace aerovant::gui
