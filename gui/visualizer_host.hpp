#pragma once

// The window as the sessions see it: the panel manager for their editor panels, the GUI context's
// notifications and run list, the label measurer and the camera sensor's drawing surface.

#include <memory>
#include <string>
#include <vector>

#include "session/session_host.hpp"

namespace aerovant::gui {

struct GUIContext;
class PanelManager;

class VisualizerHost : public session::SessionHost {
 public:
  VisualizerHost(PanelManager& panels, GUIContext& gui) : panels_(&panels), gui_(&gui) {}

  session::HostPanelId addEditorPanel(session::VisualizerSession& session) override;
  void removePanel(session::HostPanelId id) override;
  const std::vector<RunMetadata>& runs() const override;
  void pushNotification(const std::string& text) override;
  session::LabelMeasurer* labelMeasurer() override;
  std::unique_ptr<sim::CameraSurface> makeCameraSurface() override;
  float frameSeconds() const override;

 private:
  PanelManager* panels_;
  GUIContext* gui_;
};

}  // namespace aerovant::gui
