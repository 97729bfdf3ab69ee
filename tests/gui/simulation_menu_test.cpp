/*
 * Checks simulationMenuEntries, which turns an optional session view and the pending session
 * request into the Simulation menu's entries. The first test fixes which labelled commands each
 * run state offers, and in what order. The second test fixes when those entries are enabled.
 */
#include "gui/panels/main_menu/simulation_menu.hpp"

#include <gtest/gtest.h>

namespace aerovant::gui {
namespace {

using session::SessionRunState;

// Each run state maps to its own ordered list of label and command pairs. Stopped maps to no
// entries, and so does the absence of any session view.
TEST(SimulationMenu, EntriesFollowTheRunState) {
  const struct {
    SessionRunState state;
    std::vector<std::pair<std::string, SimulationCommand>> entries;
  } cases[] = {
      {SessionRunState::Idle, {{"\uF144  Start Simulation", SimulationCommand::Start}}},
      {SessionRunState::Running,
       {{"\uF28B  Pause Mission", SimulationCommand::Pause}, {"\uF28D  Reset Simulation", SimulationCommand::Reset}}},
      {SessionRunState::Paused,
       {{"\uF144  Resume Mission", SimulationCommand::Resume}, {"\uF28D  Reset Simulation", SimulationCommand::Reset}}},
      {SessionRunState::Stopped, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    // A live, non-replay view with no request pending, so every listed entry is expected to be
    // enabled.
    const auto entries = simulationMenuEntries(SessionView{false, c.state, false}, SessionRequest::None);
    ASSERT_EQ(entries.size(), c.entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].label, c.entries[i].first);
      EXPECT_EQ(entries[i].command, c.entries[i].second);
      EXPECT_TRUE(entries[i].enabled);
    }
  }
  EXPECT_TRUE(simulationMenuEntries(std::nullopt, SessionRequest::None).empty());
}

// Every request is crossed with replay on and off and with the three states that have entries. For
// example, Running with Pause pending still lists two entries, but both are disabled.
TEST(SimulationMenu, EnabledOnlyForALiveSessionWithNothingPending) {
  const SessionRequest requests[] = {SessionRequest::None,      SessionRequest::Start, SessionRequest::Pause,
                                     SessionRequest::Resume,    SessionRequest::Stop,  SessionRequest::Reset,
                                     SessionRequest::LoadReplay};
  for (bool replay : {false, true}) {
    for (SessionRequest request : requests) {
      for (SessionRunState state : {SessionRunState::Idle, SessionRunState::Running, SessionRunState::Paused}) {
        SCOPED_TRACE(std::to_string(replay) + " " + std::to_string(static_cast<int>(request)) + " " +
                     std::to_string(static_cast<int>(state)));
        const auto entries = simulationMenuEntries(SessionView{replay, state, true}, request);
        ASSERT_FALSE(entries.empty());
        for (const auto& entry : entries) {
          // An entry is enabled only when the view is not a replay and no request is pending.
          EXPECT_EQ(entry.enabled, !replay && request == SessionRequest::None);
        }
      }
    }
  }
}

}  // namespace
}  // namespace aerovant::gui
