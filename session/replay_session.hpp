#pragma once

// Plays a recorded run back as if it were live: a playback time that moves with the window's
// frames at the chosen speed, and the snapshot, setpoint and mission's current waypoint resampled
// at that time. The state at the end of the run is kept apart for the results views.

#include <memory>
#include <vector>

#include "session/visualizer_session.hpp"
#include "sim/environment.hpp"
#include "telemetry/replay_data.hpp"

namespace aerovant::session {

class ReplaySession : public VisualizerSession {
 public:
  // Takes the run's data; `config` is the configuration the run was flown with. Starts paused at 0.
  ReplaySession(Context& context, std::unique_ptr<ReplayData> data, SessionHost& host, const Config* config);
  ~ReplaySession() override;

  msg::MissionStatus getMissionStatus() const override { return data_->missionProgress.status; }
  float getSamplePeriod() const override { return 1.0f / data_->rate; }
  float getSpeed() const override { return speed_; }
  float getCurrentTime() const override { return time_; }
  float getEndTime() const override { return data_->duration; }
  const TelemetrySnapshot& getFinalSnapshot() const override { return finalSnapshot_; }
  const SetpointSnapshot& getFinalSetpoint() const override { return finalSetpoint_; }
  const msg::MissionProgress& getMissionProgress() const override { return data_->missionProgress; }
  const msg::MissionProgress& getFinalMissionProgress() const override { return finalMissionProgress_; }
  std::vector<EventMarker>& getEvents() override { return data_->markers; }
  TelemetryHistory& getHistory() override { return data_->history; }
  sim::Environment& getEnvironment() override { return environment_; }
  // Callers keep t within [0, duration].
  void seek(float timeS) override;
  // Any factor; the replay bar keeps it within its range.
  bool setSpeed(float speed) override;
  // Once per frame: moves the time on by the frame's duration times the speed while playing.
  void update() override;
  bool start() override;
  void pause() override;
  void resume() override;
  void stop(int reason) override;

  const ReplayData& getReplayData() const noexcept { return *data_; }

 private:
  std::unique_ptr<ReplayData> data_;
  TelemetrySnapshot finalSnapshot_;
  SetpointSnapshot finalSetpoint_;
  msg::MissionProgress finalMissionProgress_;
  float time_ = 0.0f;  // s
  float speed_ = 1.0f;
  sim::Environment environment_;
};

}  // namespace aerovant::session
