#pragma once

// What the menus and keys need to know of the current session, read in one place.

#include <optional>

#include "session/session_run_state.hpp"

namespace aerovant::session {
class VisualizerSession;
}

namespace aerovant::gui {

struct SessionView {
  bool replay = false;
  session::SessionRunState runState = session::SessionRunState::Idle;
  bool configModified = false;  // the session's configuration copy has unsaved changes
};

// The view of a session; none without one.
std::optional<SessionView> viewOfSession(const session::VisualizerSession* session);

}  // namespace aerovant::gui
