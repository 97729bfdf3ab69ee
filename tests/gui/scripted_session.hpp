/*
 * ScriptedSession answers the run, time, speed and mission queries from public fields that a test
 * sets directly, and records what the panels ask of it: each speed request, accepted or not, and
 * each published command. start always reports success, while pause, resume and stop do nothing,
 * so the run state changes only through the setRunState that the class re-exports. Its environment
 * and telemetry history are real objects, built in the constructor.
 */
#pragma once

// A session whose state a panel test sets directly: run state, times, speed, mission progress,
// history of any capacity, events; it records the speeds asked for and the commands published.

#include <cstdint>
#include <memory>
#include <vector>

#include "session/session_test_support.hpp"
#include "session/visualizer_session.hpp"
#include "sim/environment.hpp"

namespace aerovant::testing {

class ScriptedSession : public session::VisualizerSession {
 public:
  // Members are initialised after the base, so environment_ can read the base's getConfig().
  // historyCapacity sets the size of the history.
  ScriptedSession(Context& context, session::SessionHost& host, bool replay, std::uint64_t historyCapacity = 100)
      : VisualizerSession(context, replay, host, &context.config),
        environment_(context, getConfig()),
        history_(historyCapacity, false) {}
  ~ScriptedSession() override = default;

  using VisualizerSession::setRunState;

  msg::MissionStatus getMissionStatus() const override { return progress.status; }
  float getSamplePeriod() const override { return samplePeriod; }
  float getSpeed() const override { return speed; }
  float getCurrentTime() const override { return currentTime; }
  float getEndTime() const override { return endTime; }
  const msg::MissionProgress& getMissionProgress() const override { return progress; }
  // With finalProgress left null, the final progress is the current one.
  const msg::MissionProgress& getFinalMissionProgress() const override {
    return finalProgress ? *finalProgress : progress;
  }
  std::vector<session::EventMarker>& getEvents() override { return events; }
  session::TelemetryHistory& getHistory() override { return history_; }
  sim::Environment& getEnvironment() override { return environment_; }
  void seek(float timeS) override { currentTime = timeS; }
  // As a live session: 0.099999 to 2.0.
  bool setSpeed(float requested) override {
    speedRequests.push_back(requested);
    if (refuseSpeed || requested < 0.099999f || requested > 2.0f) return false;
    speed = requested;
    return true;
  }
  void publishSimulationCommand(const msg::SimulationCommand& command) override { published.push_back(command); }
  bool start() override { return true; }
  void pause() override {}
  void resume() override {}
  void stop(int) override {}

  float samplePeriod = 0.02f;
  float speed = 1.0f;
  bool refuseSpeed = false;
  float currentTime = 0.0f;
  float endTime = 0.0f;
  msg::MissionProgress progress;
  std::unique_ptr<msg::MissionProgress> finalProgress;
  std::vector<session::EventMarker> events;
  std::vector<float> speedRequests;
  std::vector<msg::SimulationCommand> published;

 private:
  sim::Environment environment_;
  session::TelemetryHistory history_;
};

}  // namespace aerovant::testing
