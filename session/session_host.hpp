#pragma once

// What a session needs of the window that shows it. The window sits above the sessions, so it
// implements this and hands it to every session it builds; a session never includes the GUI.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/metadata.hpp"

namespace aerovant::sim {
class CameraSurface;
}

namespace aerovant::session {

class LabelMeasurer;
class VisualizerSession;

// A panel's id in the window's panel manager (one byte).
using HostPanelId = std::uint8_t;

class SessionHost {
 public:
  virtual ~SessionHost() = default;

  // Builds the configuration editor of `session`, registers it under its own panel id (a panel
  // held under that id is replaced and deleted) and returns the id.
  virtual HostPanelId addEditorPanel(VisualizerSession& session) = 0;
  // Removes and deletes the panel held under `id`; nothing when there is none.
  virtual void removePanel(HostPanelId id) = 0;

  // The window's list of recorded runs, in ascending run number.
  virtual const std::vector<RunMetadata>& runs() const = 0;
  // Shows a message to the user for a while.
  virtual void pushNotification(const std::string& text) = 0;
  // Renders the label textures of event markers; null while the window has none.
  virtual LabelMeasurer* labelMeasurer() = 0;
  // A new off-screen surface for a camera sensor, made with the window's OpenGL context current;
  // null when there is no window to draw with.
  virtual std::unique_ptr<sim::CameraSurface> makeCameraSurface() = 0;
  // How long the window's last frame took, in seconds (the GUI toolkit's frame time): the clock
  // a replay plays by.
  virtual float frameSeconds() const = 0;
};

}  // namespace aerovant::session
