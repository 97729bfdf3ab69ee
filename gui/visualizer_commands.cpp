// The visualizer's commands on missions, configurations and recorded runs, as the panels call
// them through the GUI context.

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "config/context.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/mission_save.hpp"
#include "session/live_session.hpp"

namespace aerovant::gui {

void DroneVisualizer::installCatalogueCommands() {
  // Taken before any run: a start copies its session's configuration into the Context's.
  startupConfiguration = std::make_unique<Config>(appContext.config);
  guiContext.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                        bool overwrite) {
    return saveConfiguration(name, description, fileName, overwrite);
  };
  guiContext.loadReplay = [this](const RunMetadata& run, std::uint64_t index) { return loadReplay(run, index); };
  guiContext.loadMission = [this](const MissionMetadata& mission, std::uint64_t index) {
    return loadMission(mission, index);
  };
  guiContext.endReplay = [this] { return endReplay(); };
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
    forgetRun(run.path);
    return Result<void>::failure(
        fmt::format("The run folder {} no longer exists. {}", run.path.string(), kRunDroppedText));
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

Result<session::VisualizerSession*> DroneVisualizer::loadMission(const MissionMetadata& mission,
                                                                 std::uint64_t index) {
  std::error_code ignored;
  if (std::filesystem::status(mission.path, ignored).type() == std::filesystem::file_type::not_found) {
    forgetMission(mission.path);
    return Result<session::VisualizerSession*>::failure(
        fmt::format("The mission file {} no longer exists. {}", mission.path.string(), kMissionDroppedText));
  }
  // Read again, as the catalogue does: a file without an id gets one written into it.
  (void)readMissionMetadata(mission.path);
  Config configuration;
  if (Result<void> loaded = configuration.loadFromFile(mission.path); !loaded) {
    return Result<session::VisualizerSession*>::failure(
        fmt::format("The mission file {} could not be loaded: {}", mission.path.string(), loaded.error()));
  }
  configuration.setMetadata(mission);
  replaceWithLiveSession(configuration);
  guiContext.loadedMissionIndex = index;
  guiContext.replayRunIndex.reset();
  return session.get();
}

Result<session::VisualizerSession*> DroneVisualizer::endReplay() {
  if (guiContext.loadedMissionIndex && *guiContext.loadedMissionIndex < guiContext.missions.size()) {
    const std::uint64_t index = *guiContext.loadedMissionIndex;
    const MissionMetadata mission = guiContext.missions[index];
    return loadMission(mission, index);
  }
  // The start-up configuration came from no saved mission: a new live session on a copy of it.
  replaceWithLiveSession(*startupConfiguration);
  guiContext.replayRunIndex.reset();
  return session.get();
}

void DroneVisualizer::forgetMission(const std::filesystem::path& file) {
  spdlog::warn("[{}] The mission file {} no longer exists; removing it from the mission list", name(),
               file.string());
  // The Context's list and the GUI's are kept index for index: a save refreshes one from the other.
  const auto forget = [&](std::vector<MissionMetadata>& missions, auto& loadedIndex) {
    for (std::size_t i = missions.size(); i-- > 0;) {
      if (missions[i].path != file) continue;
      missions.erase(missions.begin() + static_cast<std::ptrdiff_t>(i));
      if (loadedIndex.has_value() && *loadedIndex == i) {
        loadedIndex.reset();
      } else if (loadedIndex.has_value() && *loadedIndex > i) {
        --*loadedIndex;
      }
    }
  };
  forget(appContext.missions.missions, appContext.missions.currentIndex);
  forget(guiContext.missions, guiContext.loadedMissionIndex);
  indexMissionsById(guiContext);
}

void DroneVisualizer::replaceWithLiveSession(const Config& configuration) {
  // The old session goes first: its destructor removes the editor panel the new one registers.
  guiContext.session = nullptr;
  session.reset();
  installSession(std::make_unique<session::LiveSession>(appContext, sessionHost, &configuration));
}

}  // namespace aerovant::gui
