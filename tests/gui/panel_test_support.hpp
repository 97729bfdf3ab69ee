#pragma once

// A GUI context, a working root and a scripted session for panel tests on the program's fonts at
// 1600 x 900; sessions are installed as the visualizer installs them (context, then listeners).

#include <memory>

#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/plot/plot.hpp"
#include "gui/scripted_session.hpp"

namespace aerovant::testing {

// The plot layer's context for the life of a test (after ImGui's, before it goes).
struct PlotLayerScope {
  PlotLayerScope() { gui::plot::createContext(); }
  ~PlotLayerScope() { gui::plot::destroyContext(); }
  PlotLayerScope(const PlotLayerScope&) = delete;
  PlotLayerScope& operator=(const PlotLayerScope&) = delete;
};

struct PanelWorld {
  GuiFrame gui;
  PlotLayerScope plotLayer;
  sessiontest::Workspace workspace;
  sessiontest::FakeHost host;
  gui::GUIContext context{{}, MissionList{}};
  std::unique_ptr<ScriptedSession> session;

  // A new session replaces the old one, which is destroyed after the listeners have seen the new one.
  ScriptedSession& install(bool replay = false, std::uint64_t historyCapacity = 100) {
    auto next = std::make_unique<ScriptedSession>(workspace.context, host, replay, historyCapacity);
    context.session = next.get();
    for (const auto& listener : context.sessionListeners) listener(next.get());
    session = std::move(next);
    return *session;
  }
};

}  // namespace aerovant::testing
