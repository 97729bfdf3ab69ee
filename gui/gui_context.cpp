/*
 * Builds the shared GUI state from the run list and the mission catalogue, and keeps the id index
 * in step with the mission list. announceSession installs a session, then tells the scene and
 * every listener about it.
 */
#include "gui/gui_context.hpp"

#include <utility>

#include "config/config.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

GUIContext::GUIContext(std::vector<RunMetadata> runList, const MissionList& missionCatalogue)
    : runs(std::move(runList)), missions(missionCatalogue.missions) {
  // With no current mission in the catalogue, loadedMissionIndex stays empty.
  if (missionCatalogue.currentIndex) {
    loadedMissionIndex = *missionCatalogue.currentIndex;
  }
  indexMissionsById(*this);
}

void indexMissionsById(GUIContext& context) {
  context.missionIndexById.clear();
  // A later duplicate id overwrites the earlier index.
  for (std::size_t i = 0; i < context.missions.size(); ++i) {
    context.missionIndexById[context.missions[i].mission_id] = i;
  }
}

void announceSession(GUIContext& context, session::VisualizerSession* session) {
  context.session = session;
  // session is dereferenced here, so it must be non-null whenever resetScene is set; the scene is
  // reset before any listener runs.
  if (context.resetScene) context.resetScene(session->getConfig().drone());
  for (std::size_t i = 0; i < context.sessionListeners.size(); ++i) context.sessionListeners[i](session);
}

void pushNotification(GUIContext& context, std::string text) {
  context.notifications.push_back(Notification{std::move(text), 0.0f});
}

}  // namespace aerovant::gui
