#pragma once

// The entries of the "Simulation" menu: which ones the session's run state offers and whether they
// can act now.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>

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

// At most two entries, held in place: the menu is drawn every frame it is open without allocating.
class SimulationMenuEntries {
 public:
  static constexpr std::size_t kCapacity = 2;

  SimulationMenuEntries() = default;
  SimulationMenuEntries(std::initializer_list<SimulationMenuEntry> entries);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const SimulationMenuEntry& operator[](std::size_t i) const { return entries_[i]; }
  const SimulationMenuEntry* begin() const { return entries_.data(); }
  const SimulationMenuEntry* end() const { return entries_.data() + count_; }

 private:
  std::array<SimulationMenuEntry, kCapacity> entries_{};
  std::size_t count_ = 0;
};

// Idle: start; running: pause and reset; paused: resume and reset; stopped or no session: nothing.
// Entries are enabled only for a live session while no session request is pending.
SimulationMenuEntries simulationMenuEntries(const std::optional<SessionView>& session, SessionRequest pending);

}  // namespace aerovant::gui
