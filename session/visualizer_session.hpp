#pragma once

// The one interface through which the window drives what it shows: a live run or the replay of
// a recorded one. Every operation runs on the GUI thread; the threads that deliver telemetry
// write the snapshots and the mission progress only under the data mutex.

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "config/config.hpp"
#include "config/metadata.hpp"
#include "core/node.hpp"
#include "msg/enums.hpp"
#include "msg/mission_progress.hpp"
#include "msg/simulation_command.hpp"
#include "msg/waypoint.hpp"
#include "session/session_host.hpp"
#include "session/session_run_state.hpp"
#include "sim/camera.hpp"
#include "telemetry/event_marker.hpp"
#include "telemetry/telemetry_history.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::sim {
class Environment;
}

namespace aerovant::session {

class VisualizerSession : public Node {
 public:
  // Copies `config` (the built-in defaults when null), builds the session's camera sensor and
  // registers its configuration editor with the host. The host outlives the session.
  VisualizerSession(Context& context, bool replay, SessionHost& host, const Config* config);
  // Removes the panels this session registered.
  ~VisualizerSession() override = 0;

  std::mutex& getDataMutex() const noexcept { return dataMutex_; }

  bool isReplay() const noexcept { return replay_; }
  SessionRunState getRunState() const noexcept { return runState_; }
  // The configuration this session shows and edits; the next live run's configuration.
  Config& getConfig() noexcept { return config_; }
  const Config& getConfig() const noexcept { return config_; }
  // Latest telemetry; read and written under the data mutex while a run delivers.
  TelemetrySnapshot& getSnapshot() noexcept { return snapshot_; }
  SetpointSnapshot& getSetpointSnapshot() noexcept { return setpointSnapshot_; }
  sim::Camera& getCamera() noexcept { return camera_; }
  const sim::Camera& getCamera() const noexcept { return camera_; }
  const std::vector<HostPanelId>& getPanels() const noexcept { return panels_; }

  virtual msg::MissionStatus getMissionStatus() const = 0;
  virtual bool hasStarted() const { return false; }
  virtual bool shouldRefresh() { return false; }
  virtual float getSamplePeriod() const = 0;
  virtual float getSpeed() const = 0;
  virtual float getCurrentTime() const = 0;
  virtual float getEndTime() const = 0;
  virtual const TelemetrySnapshot& getFinalSnapshot() const { return snapshot_; }
  virtual const SetpointSnapshot& getFinalSetpoint() const { return setpointSnapshot_; }
  virtual const msg::MissionProgress& getMissionProgress() const = 0;
  virtual const msg::MissionProgress& getFinalMissionProgress() const { return getMissionProgress(); }
  virtual std::vector<EventMarker>& getEvents() = 0;
  virtual TelemetryHistory& getHistory() = 0;
  virtual sim::Environment& getEnvironment() = 0;
  virtual void seek(float timeS) = 0;
  virtual bool setSpeed(float speed) = 0;
  virtual void update() {}
  // The camera sensors' pictures as textures, in the order of the sensors.
  virtual std::span<const std::uint32_t> getCameraViews() const { return {}; }
  virtual void drawCameraOverlays() {}
  // Live-only requests; refused with exceptions::LogicError here.
  virtual void publishWaypoint(const msg::Waypoint& waypoint);
  virtual void handleGuiWaypoint(const msg::Waypoint& waypoint);
  virtual void publishSimulationCommand(const msg::SimulationCommand& command);
  virtual RunSummary makeSummary();
  virtual bool start() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // reason 0: the user's stop; 1: the application closing.
  virtual void stop(int reason) = 0;
  virtual void join() {}

  // Mouse picking in the scene: written by the scene's picking, read and cleared by the
  // mouse-event panel; GUI thread only.
  bool droneHovered = false;
  bool droneRightClicked = false;
  bool dronePopupOpen = false;
  bool waypointHovered = false;
  bool waypointRightClicked = false;
  bool waypointPopupOpen = false;
  std::int32_t pickedWaypointIndex = -1;  // into the configuration's waypoint list

 protected:
  Context& context() const noexcept { return *context_; }
  SessionHost& host() const noexcept { return *host_; }
  void setRunState(SessionRunState state) noexcept { runState_ = state; }

 private:
  const bool replay_;
  SessionRunState runState_ = SessionRunState::Idle;
  SessionHost* host_;
  Context* context_;
  std::vector<HostPanelId> panels_;
  Config config_;
  TelemetrySnapshot snapshot_;
  SetpointSnapshot setpointSnapshot_;
  sim::Camera camera_;
  mutable std::mutex dataMutex_;
};

}  // namespace aerovant::session
