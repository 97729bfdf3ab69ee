/*
 * Turns loaded replay data into a playable session. Construction builds event markers from the
 * recorded commands and keeps the end-of-run state for the results views. The session then starts
 * paused at time 0. After that, seek jumps to any time, and update advances the time frame by
 * frame while the run state is Running, resampling the snapshot, setpoint and mission progress
 * each time.
 */
#include "session/replay_session.hpp"

#include <algorithm>

#include "msg/frames.hpp"

namespace aerovant::session {

// The initializer list dereferences data_ for finalMissionProgress_, so data_ must stay declared
// before that member.
ReplaySession::ReplaySession(Context& context, std::unique_ptr<ReplayData> data, SessionHost& host,
                             const Config* config)
    : VisualizerSession(context, true, host, config),
      data_(std::move(data)),
      finalMissionProgress_(data_->missionProgress),
      environment_(context, getConfig()) {
  setRunState(SessionRunState::Paused);

  // Each command's stamp is in microseconds, and its marker is placed at the drone's true pose
  // sampled at that moment. A command whose label is not produced adds no marker.
  for (const msg::SimulationCommand& command : data_->commands) {
    const float t = static_cast<float>(static_cast<double>(command.stamp) * 1e-6);
    TelemetrySnapshot there;
    SetpointSnapshot setpoint;
    data_->sampleAt(there, setpoint, t);
    EventLabelContext where;
    where.position = there.truePosition.data();
    where.orientation = there.trueOrientation.data();
    where.time = t;
    where.measurer = host.labelMeasurer();
    if (auto marker = formatEventLabel(command, where)) {
      data_->markers.push_back(std::move(*marker));
    }
  }

  // Sampled once here, so the results views read the end state without disturbing the playback
  // snapshot.
  data_->sampleAt(finalSnapshot_, finalSetpoint_, data_->duration);
  seekMissionProgress(finalMissionProgress_, data_->duration);

  // Until the first update or seek the scene shows the drone where the run began.
  const Eigen::Vector3f start = nedToEnuFloat(getConfig().getInitialState().position);
  getSnapshot().truePosition = {start.x(), start.y(), start.z()};
}

ReplaySession::~ReplaySession() = default;

void ReplaySession::seek(float timeS) {
  time_ = timeS;
  data_->seekMissionProgress(timeS);
  data_->sampleAt(getSnapshot(), getSetpointSnapshot(), timeS);
}

bool ReplaySession::setSpeed(float speed) {
  speed_ = speed;
  return true;
}

void ReplaySession::update() {
  // Reaching the end leaves the state Running; further frames simply do nothing until a seek moves
  // the time back.
  if (getRunState() != SessionRunState::Running || !(time_ < data_->duration)) return;
  // Example: a 0.016 s frame at speed 2 moves the time 0.032 s, clamped to the duration.
  time_ = std::min(time_ + host().frameSeconds() * speed_, data_->duration);
  data_->sampleAt(getSnapshot(), getSetpointSnapshot(), time_);
  data_->advanceMissionProgress(time_);
}

bool ReplaySession::start() {
  resume();
  return true;
}

void ReplaySession::pause() { setRunState(SessionRunState::Paused); }

void ReplaySession::resume() { setRunState(SessionRunState::Running); }

// The reason is ignored; a replay has nothing to shut down.
void ReplaySession::stop(int /*reason*/) { setRunState(SessionRunState::Stopped); }

}  // namespace aerovant::session
