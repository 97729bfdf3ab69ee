#include "gui/visualizer_host.hpp"

#include <imgui.h>

#include "gfx/camera_surface.hpp"
#include "gfx/text_measurer.hpp"
#include "gfx/window.hpp"
#include "gui/gui_context.hpp"
#include "gui/panel.hpp"
#include "gui/panel_manager.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "sim/camera.hpp"

namespace aerovant::gui {

session::HostPanelId VisualizerHost::addEditorPanel(session::VisualizerSession& session) {
  // The session's configuration editor, registered under its fixed id.
  Panel* panel = panels_->createPanel<EditorPanel>(&session);
  return static_cast<session::HostPanelId>(panel->id);
}

void VisualizerHost::removePanel(session::HostPanelId id) { panels_->removePanel(static_cast<PanelId>(id)); }

const std::vector<RunMetadata>& VisualizerHost::runs() const { return gui_->runs; }

void VisualizerHost::pushNotification(const std::string& text) { gui::pushNotification(*gui_, text); }

session::LabelMeasurer* VisualizerHost::labelMeasurer() { return gui_->textMeasurer; }

std::unique_ptr<sim::CameraSurface> VisualizerHost::makeCameraSurface() {
  // The surface needs the window's OpenGL context; the renderer is looked up at each picture
  // because the first session is built before it.
  GUIContext* gui = gui_;
  if (gui->window == nullptr) {
    return nullptr;
  }
  return std::make_unique<gfx::CameraSensorSurface>([gui] { return gui->renderer; },
                                                    [gui] { return gui->window->getFramebufferSize(); });
}

float VisualizerHost::frameSeconds() const { return ImGui::GetIO().DeltaTime; }

}  // namespace aerovant::gui
