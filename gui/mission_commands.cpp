#include "gui/mission_commands.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "config/context.hpp"
#include "gui/gui_context.hpp"

namespace aerovant::gui {

namespace {

// The text ended as a sentence, so that another can follow it: a loader's reason ends without a stop.
std::string asSentence(std::string text) {
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

}  // namespace

MissionCommands::MissionCommands(Context& context, GUIContext& gui, ReplaceWithLiveSession replace)
    : appContext(context),
      guiContext(gui),
      replaceWithLiveSession(std::move(replace)),
      startupConfiguration(context.config) {}

Result<session::VisualizerSession*> MissionCommands::loadMission(MissionMetadata mission, std::uint64_t index) {
  std::error_code ignored;
  const bool gone = std::filesystem::status(mission.path, ignored).type() == std::filesystem::file_type::not_found;
  Config configuration;
  if (gone && !mission.overwritable) {
    // The built-in configuration, which could not be written at start: it is held in memory.
    configuration = Config(mission);
  } else if (gone) {
    forgetMission(mission.path);
    return Result<session::VisualizerSession*>::failure(
        fmt::format("The mission file {} no longer exists. {}", mission.path.string(), kMissionDroppedText));
  } else {
    // Read again, as the catalogue does: a file without an id gets one written into it.
    (void)readMissionMetadata(mission.path);
    if (Result<void> loaded = configuration.loadFromFile(mission.path); !loaded) {
      return Result<session::VisualizerSession*>::failure(
          fmt::format("The mission file {} could not be loaded: {}", mission.path.string(), loaded.error()));
    }
  }
  configuration.setMetadata(mission);
  session::VisualizerSession* next = replaceWithLiveSession(configuration);
  guiContext.loadedMissionIndex = index;
  guiContext.replayRunIndex.reset();
  return next;
}

session::VisualizerSession* MissionCommands::endReplay() {
  const std::optional<std::uint64_t> index = guiContext.loadedMissionIndex;
  if (!index || *index >= guiContext.missions.size()) {
    // The start-up configuration came from no saved mission.
    return backToStartUp();
  }
  const Result<session::VisualizerSession*> loaded = loadMission(guiContext.missions[*index], *index);
  if (loaded) return loaded.value();
  // The mission is gone or broken: the replay ends all the same, and the person learns on what.
  guiContext.loadedMissionIndex.reset();
  pushNotification(guiContext, fmt::format("{} {}", asSentence(loaded.error()), kBackToStartUpText));
  return backToStartUp();
}

session::VisualizerSession* MissionCommands::backToStartUp() {
  session::VisualizerSession* next = replaceWithLiveSession(startupConfiguration);
  guiContext.replayRunIndex.reset();
  return next;
}

void MissionCommands::forgetMission(const std::filesystem::path& file) {
  spdlog::warn("[DroneVisualizer] The mission file {} no longer exists; removing it from the mission list",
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

}  // namespace aerovant::gui
