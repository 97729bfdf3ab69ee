#pragma once

// The entries of the "Simulation" menu: which ones the session's run state offers and whether they
// can act now.

#include <cstdint>
#include <optional>
#include <vector>

#include "gui/gui_context.hpp"
#include "gui/panels/main_menu/session_view.hpp"

namespace aerovant::gui {

enum class SimulationCommand : std::uint8_t {
  Start,
  Pause,
  Resume,
  Reset,
};

struct SimulationMenuEntry {
  const char* label;  // icon glyph, two spaces, text
  SimulationCommand command;
  bool enabled;

  bool operator==(const SimulationMenuEntry& other) const;
};

// Idle: start; running: pause and reset; paused: resume and reset; stopped or no session: nothing.
// Entries are enabled only for a live session while no session request is pending.
std::vector<SimulationMenuEntry> simulationMenuEntries(const std::optional<SessionView>& session,
                                                       SessionRequest pending);

}  // namespace aerovant::gui
