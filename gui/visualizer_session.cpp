// The visualizer's session lifecycle: starting, pausing, resuming, stopping and resetting live
// runs, waiting for each command to take effect, the run summary, and replacing the session.

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "gfx/drone_renderer.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/run_control.hpp"
#include "session/live_session.hpp"
#include "session/replay_session.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::gui {

namespace {

// The shut-down waits for a live run to stop: 21 polls 50 ms apart.
constexpr int kShutdownPolls = 21;
constexpr auto kShutdownPollInterval = std::chrono::milliseconds(50);

bool isLive(const session::VisualizerSession* s) { return s != nullptr && !s->isReplay(); }

}  // namespace

void DroneVisualizer::installSession(std::unique_ptr<session::VisualizerSession> next) {
  // The previous session must be gone already: its destructor removes the editor panel held under
  // the id the new session's editor took.
  session = std::move(next);
  summaryWritten = false;
  announceSession(guiContext, session.get());
}

void DroneVisualizer::PrepareGUIForSimStart() {
  if (!session) {
    return;
  }
  if (session->isReplay()) {
    if (!session->start()) {
      spdlog::error("[DroneVisualizer::PrepareGUIForSimStart] Call to start drone simulation unsuccessful");
    }
    return;
  }
  if (!session->start()) {
    spdlog::error("[{}] Call to start drone simulation unsuccessful", name());
    return;
  }
  guiContext.sessionRequest = SessionRequest::Start;
  guiContext.runs = appContext.getRuns();
  if (!guiContext.runs.empty()) {
    guiContext.liveRunIndex = guiContext.runs.size() - 1;
  }
}

void DroneVisualizer::pauseSimulation() {
  if (!session) {
    return;
  }
  if (isLive(session.get())) {
    guiContext.sessionRequest = SessionRequest::Pause;
  }
  session->pause();
}

void DroneVisualizer::resumeSimulation() {
  if (!session) {
    return;
  }
  if (isLive(session.get())) {
    guiContext.sessionRequest = SessionRequest::Resume;
  }
  session->resume();
}

void DroneVisualizer::stopSimulation() {
  if (!session) {
    return;
  }
  guiContext.sessionRequest = SessionRequest::Stop;
  session->stop(0);
}

void DroneVisualizer::resetSimulation() {
  if (!isLive(session.get())) {
    return;
  }
  const session::SessionRunState state = session->getRunState();
  if (state == session::SessionRunState::Stopped) {
    // Called from a panel's draw: the rest of the frame still uses this session, so the next
    // session step does the reset.
    spdlog::debug("[DroneVisualizer] Checking reset simulation, already stopped. Resetting GUI State");
    guiContext.sessionRequest = SessionRequest::Reset;
    return;
  }
  if (state == session::SessionRunState::Idle && !session->hasStarted()) {
    // Nothing runs that could ever report stopped.
    return;
  }
  guiContext.sessionRequest = SessionRequest::Stop;
  session->stop(0);
  guiContext.sessionRequest = SessionRequest::Reset;
}

void DroneVisualizer::updateSession() {
  if (!session) {
    return;
  }
  if (session->isReplay()) {
    session->update();
  } else {
    updateLiveSession();
  }
  settleSessionRequest();
}

void DroneVisualizer::updateLiveSession() {
  session->update();
  if (session->getRunState() == session::SessionRunState::Stopped && !summaryWritten) {
    summaryWritten = true;
    guiContext.showResults = true;
    spdlog::info("[{}] Live session has ended. Generating results and summary", name());
    writeSummary();
  }
}

void DroneVisualizer::settleSessionRequest() {
  const SessionRequest request = guiContext.sessionRequest;
  if (request == SessionRequest::None) {
    return;
  }
  if (request == SessionRequest::LoadReplay) {
    settleReplayLoad();
    return;
  }
  if (!requestSettled(request, session->getRunState())) {
    return;
  }
  if (request == SessionRequest::Reset) {
    resetSession(true);
  }
  guiContext.sessionRequest = SessionRequest::None;
}

void DroneVisualizer::settleReplayLoad() {
  switch (replayLoader.getStatus()) {
    case session::ReplayLoadStatus::Loaded: {
      // Recordings that end before the run does: the replay holds their last values, and says so.
      const std::vector<std::string> notices = replayLoader.getNotices();
      switchToReplay();
      for (const std::string& notice : notices) {
        gui::pushNotification(guiContext, notice);
      }
      break;
    }
    case session::ReplayLoadStatus::Failed: {
      // The current session stays; the user learns why. A run whose folder has gone since the run
      // list was shown leaves the list.
      const std::unique_ptr<RunMetadata> run = replayLoader.takeRun();
      const bool gone = run != nullptr && !runFolderExists(*run);
      if (gone) {
        forgetRun(run->path);
      }
      if (const auto& error = replayLoader.getError()) {
        gui::pushNotification(guiContext, gone ? *error + " " + kRunDroppedText : *error);
      }
      replayLoader.reset();
      guiContext.sessionRequest = SessionRequest::None;
      break;
    }
    case session::ReplayLoadStatus::Idle:
    case session::ReplayLoadStatus::Loading:
      break;
  }
}

void DroneVisualizer::switchToReplay() {
  // Offered for a replay, an idle live session or one whose run has ended and been summarized:
  // that run's simulation thread has finished, and is joined before its session goes.
  if (isLive(session.get())) {
    session->join();
  }
  guiContext.session = nullptr;
  session.reset();
  spdlog::info("[{}] Received successful status from replay loader. Initializing replay session", name());
  // The run's record and configuration are dropped once the session has its own copy.
  const std::unique_ptr<RunMetadata> run = replayLoader.takeRun();
  const std::unique_ptr<Config> configuration = replayLoader.takeConfiguration();
  auto replay = std::make_unique<session::ReplaySession>(appContext, replayLoader.takeReplayData(), sessionHost,
                                                         configuration.get());
  guiContext.liveRunIndex.reset();
  guiContext.replayRunIndex = replayLoader.getRunIndex();
  const double samplePeriodS = 1.0 / static_cast<double>(replay->getReplayData().rate);
  installSession(std::move(replay));
  if (renderer) {
    // One trajectory point per 1/30 s of the recorded run.
    session::TelemetryHistory& history = session->getHistory();
    renderer->loadTrajectoriesFromHistory(history, history.time.size, samplePeriodS,
                                          static_cast<double>(1.0f / 30.0f));
  }
  replayLoader.reset();
  guiContext.sessionRequest = SessionRequest::None;
}

bool DroneVisualizer::runFolderExists(const RunMetadata& run) {
  std::error_code ignored;
  return std::filesystem::is_directory(run.path, ignored);
}

void DroneVisualizer::forgetRun(const std::filesystem::path& folder) {
  spdlog::warn("[{}] The run folder {} no longer exists; removing it from the run list", name(), folder.string());
  std::erase_if(appContext.runs, [&](const RunMetadata& run) { return run.path == folder; });
  // The indices into the GUI's list move down past each run taken out of it.
  for (std::size_t i = guiContext.runs.size(); i-- > 0;) {
    if (guiContext.runs[i].path != folder) {
      continue;
    }
    guiContext.runs.erase(guiContext.runs.begin() + static_cast<std::ptrdiff_t>(i));
    for (std::optional<std::uint64_t>* index : {&guiContext.liveRunIndex, &guiContext.replayRunIndex}) {
      if (index->has_value() && **index == i) {
        index->reset();
      } else if (index->has_value() && **index > i) {
        --**index;
      }
    }
  }
}

void DroneVisualizer::writeSummary() {
  const RunSummary summary = session->makeSummary();

  // The run of this session: the run list's entry of its start, or the session's own record.
  RunMetadata run;
  const auto index = guiContext.liveRunIndex;
  if (index && *index < guiContext.runs.size()) {
    guiContext.runs[*index].summary = summary;
    run = guiContext.runs[*index];
  } else if (const auto* live = dynamic_cast<const session::LiveSession*>(session.get())) {
    run = live->getRunMetadata();
  }
  run.summary = summary;

  if (const Result<void> written = writeRunSummary(run.path, summary)) {
    spdlog::info("[Summary] Saved summary to {}", (run.path / kRunSummaryFileName).string());
  } else {
    spdlog::error("[Summary] Error writing: {}", written.error());
    gui::pushNotification(guiContext, fmt::format("Failed to save summary to disk: {}", written.error()));
  }
  appContext.updateRunSummary(run);
  guiContext.runs = appContext.getRuns();
}

void DroneVisualizer::resetSession(bool recreate) {
  spdlog::info("[{}] Reset button pressed, resetting simulation", name());
  session->join();
  if (!recreate) {
    return;
  }
  // The next run starts from this session's configuration, unsaved edits and placed waypoints
  // included.
  const Config configuration = session->getConfig();
  guiContext.session = nullptr;
  session.reset();
  guiContext.liveRunIndex.reset();
  installSession(std::make_unique<session::LiveSession>(appContext, sessionHost, &configuration));
}

void DroneVisualizer::resetStoppedSession() {
  spdlog::debug("[DroneVisualizer] Checking reset simulation, already stopped. Resetting GUI State");
  resetSession(true);
}

void DroneVisualizer::finishLiveRunAtShutdown() {
  const session::SessionRunState state = session->getRunState();
  if (state == session::SessionRunState::Paused || state == session::SessionRunState::Running ||
      (state == session::SessionRunState::Idle && session->hasStarted())) {
    session->stop(1);
  }
  session->update();
  for (int poll = 0; poll < kShutdownPolls && session->getRunState() != session::SessionRunState::Stopped; ++poll) {
    session->update();
    if (session->getRunState() == session::SessionRunState::Stopped) {
      break;
    }
    std::this_thread::sleep_for(kShutdownPollInterval);
  }
  if (session->getRunState() != session::SessionRunState::Stopped) {
    // The stop was sent; a simulator that has not reported stopped yet (or threw) is waited for
    // rather than left running while its session goes.
    spdlog::warn("[{}] Live session has not stopped after {} polls at shutdown; waiting for its simulation thread",
                 name(), kShutdownPolls);
    session->join();
    session->update();
  }
  if (!summaryWritten) {
    spdlog::info("[{}] Generating summary on stopped live session at shutdown", name());
    writeSummary();
    summaryWritten = true;
  }
  resetSession(false);
}

}  // namespace aerovant::gui
