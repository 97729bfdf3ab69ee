#pragma once

// A live run at speed 2.0 through two wind regions, a gusty box around the origin and a combo
// sphere of 100 m, for the tests that read it from the GUI thread while it flies.

#include <optional>

#include "session/live_session.hpp"
#include "session_test_support.hpp"

namespace aerovant::sessiontest {

struct WindyLiveRun {
  // `gustySide`: the gusty box's side in metres; `withWindow`: the host can make camera surfaces.
  WindyLiveRun(double gustySide, bool withWindow) {
    WindRegion gusty;
    gusty.type = msg::WindFieldType::Gusty;
    gusty.size = {gustySide, gustySide, gustySide};
    WindRegion combo;
    combo.type = msg::WindFieldType::Combo;
    combo.shape = msg::RegionShape::Sphere;
    combo.size = {100, 100, 100};
    config().windRegions() = {gusty, combo};
    host.measurer = &measurer;
    host.withWindow = withWindow;
    session.emplace(workspace.context, host, &config());
    session->setSpeed(2.0f);
  }

  Config& config() { return workspace.context.config; }

  // Stops the run with reason 0, updates the session as the frame loop does until it reads
  // stopped, and joins the simulation thread. False when it did not stop in time.
  bool stopAndJoin() {
    session->stop(0);
    const bool stopped = waitFor([this] {
      session->update();
      return session->getRunState() == session::SessionRunState::Stopped;
    });
    session->join();
    return stopped;
  }

  Workspace workspace;
  FakeMeasurer measurer;
  FakeHost host;
  std::optional<session::LiveSession> session;
};

}  // namespace aerovant::sessiontest
