#pragma once

// Loading a saved mission into a fresh live session, and leaving a replay for one, over the GUI's
// copy of the mission catalogue. The visualizer owns the session: these commands ask it to put an
// idle live session on a configuration in place of the current one.

#include <cstdint>
#include <filesystem>
#include <functional>

#include "config/config.hpp"
#include "config/metadata.hpp"
#include "config/result.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gui {

struct GUIContext;

class MissionCommands {
 public:
  // Destroys the current session, then installs an idle live session on a copy of the
  // configuration; returns it.
  using ReplaceWithLiveSession = std::function<session::VisualizerSession*(const Config& configuration)>;

  static constexpr const char* kMissionDroppedText = "It has been removed from the mission list.";
  static constexpr const char* kBackToStartUpText = "The replay has ended on the start-up configuration.";

  // Takes a copy of the Context's configuration as it is now: the start-up configuration.
  MissionCommands(Context& context, GUIContext& gui, ReplaceWithLiveSession replace);

  // Loads the mission file into a new idle live session and makes it the loaded mission. The
  // mission is taken by value: a caller's entry of the GUI's list may leave that list here. A file
  // that has gone leaves both mission lists, except the built-in configuration's (not overwritable),
  // which is loaded from memory; a file that cannot be loaded keeps the current session.
  Result<session::VisualizerSession*> loadMission(MissionMetadata mission, std::uint64_t index);

  // Ends the session shown (a replay) for an idle live session on the loaded mission; when none is
  // loaded, or it can no longer be loaded, on the start-up configuration, the latter told in a
  // notification. Always installs a live session and returns it.
  session::VisualizerSession* endReplay();

 private:
  // Takes a mission whose file has gone out of the Context's and the GUI's mission lists.
  void forgetMission(const std::filesystem::path& file);
  session::VisualizerSession* backToStartUp();

  Context& appContext;
  GUIContext& guiContext;
  ReplaceWithLiveSession replaceWithLiveSession;
  const Config startupConfiguration;
};

}  // namespace aerovant::gui
