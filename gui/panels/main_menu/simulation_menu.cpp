/*
 * Chooses which Simulation menu entries the session's run state offers, each label prefixed with
 * an icon glyph. The entries are kept in a fixed-capacity list.
 */
#include "gui/panels/main_menu/simulation_menu.hpp"

#include <string_view>

namespace aerovant::gui {

namespace {

constexpr const char* kStartLabel = "\uF144  Start Simulation";
constexpr const char* kPauseLabel = "\uF28B  Pause Mission";
constexpr const char* kResumeLabel = "\uF144  Resume Mission";
constexpr const char* kResetLabel = "\uF28D  Reset Simulation";

}  // namespace

bool SimulationMenuEntry::operator==(const SimulationMenuEntry& other) const {
  // Labels are compared by their text, not by pointer.
  return std::string_view(label) == other.label && command == other.command && enabled == other.enabled;
}

SimulationMenuEntries::SimulationMenuEntries(std::initializer_list<SimulationMenuEntry> entries) {
  for (const SimulationMenuEntry& entry : entries) {
    // Entries beyond kCapacity are dropped without notice.
    if (count_ == kCapacity) {
      break;
    }
    entries_[count_++] = entry;
  }
}

SimulationMenuEntries simulationMenuEntries(const std::optional<SessionView>& session, SessionRequest pending) {
  if (!session) {
    return {};
  }
  // Entries are enabled only for a live session with no pending request. A replay still shows its
  // entries, greyed out.
  const bool enabled = !session->replay && pending == SessionRequest::None;
  switch (session->runState) {
    case session::SessionRunState::Idle:
      return {{kStartLabel, SimulationCommand::Start, enabled}};
    case session::SessionRunState::Running:
      return {{kPauseLabel, SimulationCommand::Pause, enabled}, {kResetLabel, SimulationCommand::Reset, enabled}};
    case session::SessionRunState::Paused:
      return {{kResumeLabel, SimulationCommand::Resume, enabled}, {kResetLabel, SimulationCommand::Reset, enabled}};
    case session::SessionRunState::Stopped:
      // A stopped session offers no entries at all.
      return {};
  }
  return {};
}

}  // namespace aerovant::gui
