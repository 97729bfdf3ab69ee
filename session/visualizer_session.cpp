/*
 * Implements the parts shared by the live and replay sessions: the configuration copy, the camera,
 * and registering the editor panel with the host. It also refuses, by throwing, the requests that
 * only a live session handles.
 */
#include "session/visualizer_session.hpp"

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "sim/camera.hpp"

namespace aerovant::session {

VisualizerSession::VisualizerSession(Context& context, bool replay, SessionHost& host, const Config* config)
    : Node(context, NodeType::Session),
      replay_(replay),
      host_(&host),
      context_(&context),
      // A replay's camera never captures: it needs no surface to draw on.
      camera_(context, replay ? nullptr : host.makeCameraSurface()) {
  // With a null config, config_ keeps its default-constructed value.
  if (config != nullptr) {
    config_ = *config;
  }
  // The id is kept so that the destructor can hand it back to the host.
  panels_.push_back(host_->addEditorPanel(*this));
}

// This needs the host to still exist, because it is called through the stored pointer.
VisualizerSession::~VisualizerSession() {
  for (const HostPanelId id : panels_) {
    host_->removePanel(id);
  }
}

// These four defaults throw; a subclass that supports live requests overrides them.
void VisualizerSession::publishWaypoint(const msg::Waypoint&) {
  throw exceptions::LogicError("Unexpected request to publish waypoint on non-implemented version");
}

void VisualizerSession::handleGuiWaypoint(const msg::Waypoint&) {
  throw exceptions::LogicError("Unexpected request to handle GUI waypoint on non-implemented version");
}

void VisualizerSession::publishSimulationCommand(const msg::SimulationCommand&) {
  throw exceptions::LogicError("Unexpected request to publish simulation command on non-implemented version");
}

RunSummary VisualizerSession::makeSummary() {
  throw exceptions::LogicError("Unexpected request to make summary on non-implemented version");
}

}  // namespace aerovant::session
