/*
 * Builds the menus' snapshot of a session, which holds the replay flag, the run state and whether
 * its configuration is modified. A null session gives no snapshot.
 */
#include "gui/panels/main_menu/session_view.hpp"

#include "session/visualizer_session.hpp"

namespace aerovant::gui {

std::optional<SessionView> viewOfSession(const session::VisualizerSession* session) {
  if (session == nullptr) {
    return std::nullopt;
  }
  return SessionView{session->isReplay(), session->getRunState(), session->getConfig().isModified()};
}

}  // namespace aerovant::gui
