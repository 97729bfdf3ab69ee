#include "gui/session_view.hpp"

namespace aerovant::gui {

std::optional<SessionView> viewOfSession(const session::VisualizerSession* /*session*/) {
  // Sessions plug in here (replay flag, run state, modified flag of their configuration); the
  // visualizer holds none yet, so the pointer is always null.
  return std::nullopt;
}

}  // namespace aerovant::gui
