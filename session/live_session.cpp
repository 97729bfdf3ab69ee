/*
 * Drives a live simulation run and feeds what it publishes into the scene and into a history
 * sampled at fixed simulated times. The constructor subscribes to every telemetry topic. Throttled
 * topics deliver a record only while that topic's scene flag or sample flag is raised, and taking
 * the record lowers the flag. update() re-raises the scene flags every throttle period, and
 * onSimTime re-raises the sample flags at each sample time, after queuing the snapshot gathered
 * since the previous one. update() then moves queued samples into history_ under the data mutex.
 * start() registers the run and launches the simulation thread, which must be joined or stopped
 * before the session goes.
 */
#include "session/live_session.hpp"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "core/logging.hpp"
#include "core/stacktrace.hpp"
#include "core/time_utils.hpp"
#include "flight/flight_manager_mission.hpp"
#include "msg/frames.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/run_end.hpp"
#include "sim/run_registration.hpp"
#include "telemetry/run_summary.hpp"

namespace aerovant::session {

namespace {

// The configured start is north-east-down; the scene is east-north-up.
Vec3f initialScenePosition(const Config& config) {
  const Eigen::Vector3f enu = nedToEnuFloat(config.getInitialState().position);
  return {enu.x(), enu.y(), enu.z()};
}

// A record taken into the history's next sample. Of the GPS record a sample keeps only the position,
// so its arrays are not copied on the simulation thread.
template <typename T>
void takeForSample(TelemetrySnapshot& sample, const T& record) {
  sample.update(record);
}
void takeForSample(TelemetrySnapshot& sample, const msg::GpsData& record) {
  sample.gps.position = record.position;
  sample.gps.stamp = record.stamp;
}

void reportTrace(const stacktrace::Trace& trace) {
  // Rendering resolves symbols, so do it only when the line will be written.
  if (spdlog::default_logger_raw()->should_log(spdlog::level::trace)) {
    spdlog::trace("Stacktrace: {}", trace.toString());
  }
}

}  // namespace

// Flags are raised before any subscription, so the first record of each topic reaches both the
// scene and the first sample.
LiveSession::LiveSession(Context& context, SessionHost& host, const Config* config)
    : VisualizerSession(context, false, host, config),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      droneStateSubscriber_(context, this, TopicKey::DroneState),
      estimateSubscriber_(context, this, TopicKey::StateEstimate),
      imuSubscriber_(context, this, TopicKey::ImuData),
      gpsSubscriber_(context, this, TopicKey::GpsData),
      magnetometerSubscriber_(context, this, TopicKey::MagnetometerData),
      barometerSubscriber_(context, this, TopicKey::BarometerData),
      setpointSubscriber_(context, this, TopicKey::SetPoint),
      controlSubscriber_(context, this, TopicKey::ControlCommands),
      pidSubscriber_(context, this, TopicKey::PIDLog),
      actuatorCommandsSubscriber_(context, this, TopicKey::ActuatorCommands),
      actuatorFeedbackSubscriber_(context, this, TopicKey::ActuatorFeedback),
      batterySubscriber_(context, this, TopicKey::BatteryStatus),
      missionProgressSubscriber_(context, this, TopicKey::MissionProgress),
      monitorSubscriber_(context, this, TopicKey::MonitorStatus),
      flightStatusSubscriber_(context, this, TopicKey::FlightStatus),
      waypointPublisher_(context, this, TopicKey::Waypoint),
      commandPublisher_(context, this, TopicKey::SimCmd),
      simulator_(std::make_unique<sim::DroneSimulator>(context)),
      environment_(context, getConfig()),
      missionProgress_(sim::MissionKeeper::initialProgress(getConfig().getMission())),
      missionStatus_(missionProgress_.status),
      history_(kLiveHistoryCapacity, false),
      sampleQueue_(kSampleQueueCapacity, false) {
  raiseFlags();
  raiseSampleFlags();
  // The scene shows the drone where the run will start.
  getSnapshot().truePosition = initialScenePosition(getConfig());
  // The sample snapshot starts at the same position, so early samples show the start point rather
  // than a zero position.
  sampleSnapshot_.truePosition = getSnapshot().truePosition;

  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { onSimTime(m.get()); }, {}, false);
  subscribeThrottled(droneStateSubscriber_, Throttled::DroneState);
  subscribeThrottled(estimateSubscriber_, Throttled::StateEstimate);
  subscribeThrottled(imuSubscriber_, Throttled::ImuData);
  subscribeThrottled(gpsSubscriber_, Throttled::GpsData);
  subscribeThrottled(magnetometerSubscriber_, Throttled::MagnetometerData);
  subscribeThrottled(barometerSubscriber_, Throttled::BarometerData);
  setpointSubscriber_.subscribe([this](const Message<msg::Setpoint>& m) { onSetpoint(m.get()); }, {}, false);
  subscribeThrottled(controlSubscriber_, Throttled::ControlCommands);
  subscribePidLog();
  subscribeThrottled(actuatorCommandsSubscriber_, Throttled::ActuatorCommands);
  subscribeThrottled(actuatorFeedbackSubscriber_, Throttled::ActuatorFeedback);
  subscribeThrottled(batterySubscriber_, Throttled::BatteryStatus);
  missionProgressSubscriber_.subscribe(
      [this](const Message<msg::MissionProgress>& m) { onMissionProgress(m.get()); }, {}, false);
  monitorSubscriber_.subscribe([this](const Message<msg::MonitorStatus>& m) { onMonitorStatus(m.get()); }, {},
                               false);
  flightStatusSubscriber_.subscribe([this](const Message<msg::FlightStatus>& m) { onFlightStatus(m.get()); }, {},
                                    false);
}

LiveSession::~LiveSession() {
  // A thread still running would deliver into a session that is going: the owner joins first
  // (after a stop). Should it not have, stop the run and wait rather than end the process.
  if (simulationThread_ && simulationThread_->joinable()) {
    spdlog::warn("[{}] Destroyed while its simulation still runs; stopping and joining it.", name());
    // The simulator's state is polled until it leaves NotStarted; threadFinished_ ends the wait if
    // the thread exits without ever running.
    simulator_->stop(1);
    // A stop that reached the simulator before its run began is dropped: send it again once the
    // run goes (or the thread has ended without one).
    while (simulator_->getState() == sim::SimulationState::NotStarted && !threadFinished_.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    simulator_->stop(1);
    simulationThread_->join();
  }
  // Unsubscribe in the reverse order of the intake before the members they write go.
  flightStatusSubscriber_.unsubscribe();
  monitorSubscriber_.unsubscribe();
  missionProgressSubscriber_.unsubscribe();
  batterySubscriber_.unsubscribe();
  actuatorFeedbackSubscriber_.unsubscribe();
  actuatorCommandsSubscriber_.unsubscribe();
  pidSubscriber_.unsubscribe();
  controlSubscriber_.unsubscribe();
  setpointSubscriber_.unsubscribe();
  barometerSubscriber_.unsubscribe();
  magnetometerSubscriber_.unsubscribe();
  gpsSubscriber_.unsubscribe();
  imuSubscriber_.unsubscribe();
  estimateSubscriber_.unsubscribe();
  droneStateSubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

// ---- intake ----

template <typename T>
void LiveSession::takeThrottled(std::size_t flag, const T& record) {
  // Both flags are exchanged before the lock is taken. A second record arriving before the next
  // raise finds them lowered and is not stored again.
  const bool forScene = flags_[flag].exchange(false, std::memory_order_relaxed);
  const bool forSample = sampleFlags_[flag].exchange(false, std::memory_order_relaxed);
  const std::lock_guard lock(getDataMutex());
  if (forScene) getSnapshot().update(record);
  if (forSample) takeForSample(sampleSnapshot_, record);
}

bool LiveSession::wantsThrottled(std::size_t flag) const noexcept {
  return flags_[flag].load(std::memory_order_relaxed) || sampleFlags_[flag].load(std::memory_order_relaxed);
}

template <typename T>
void LiveSession::subscribeThrottled(Subscriber<T>& subscriber, Throttled topic) {
  const auto flag = static_cast<std::size_t>(topic);
  // The second callable answers, per message, whether either of this topic's flags is raised.
  subscriber.subscribe([this, flag](const Message<T>& m) { takeThrottled(flag, m.get()); },
                       [this, flag](const Message<T>&) { return wantsThrottled(flag); }, false);
}

void LiveSession::subscribePidLog() {
  // The flag of the record's loop; a loop the session does not know has none.
  const auto indexOf = [](const msg::PIDLog& log) -> std::optional<std::size_t> {
    const auto loop = static_cast<std::size_t>(log.loop);
    // Loops up to Rate map to consecutive flags starting at PidPosition. For example, loop 1 uses
    // flag PidPosition + 1.
    if (loop > static_cast<std::size_t>(msg::PIDLoop::Rate)) return std::nullopt;
    return static_cast<std::size_t>(Throttled::PidPosition) + loop;
  };
  pidSubscriber_.subscribe(
      [this, indexOf](const Message<msg::PIDLog>& m) { takeThrottled(*indexOf(m.get()), m.get()); },
      [this, indexOf](const Message<msg::PIDLog>& m) {
        const std::optional<std::size_t> i = indexOf(m.get());
        return i && wantsThrottled(*i);
      },
      false);
}

void LiveSession::raiseFlags() noexcept {
  for (auto& flag : flags_) flag.store(true, std::memory_order_relaxed);
}

void LiveSession::raiseSampleFlags() noexcept {
  for (auto& flag : sampleFlags_) flag.store(true, std::memory_order_relaxed);
}

bool LiveSession::isFlagRaised(Throttled topic) const noexcept {
  return flags_[static_cast<std::size_t>(topic)].load(std::memory_order_relaxed);
}

void LiveSession::onSimTime(long long simTimeUs) {
  // Microseconds to seconds: 1 500 000 µs gives 1.5 s. Each sample time is compared with nowS as a
  // float.
  const auto nowS = static_cast<float>(static_cast<double>(simTimeUs) * 1e-6);
  latestSimTimeS_.store(nowS, std::memory_order_relaxed);
  // The clock opens each tick, before the nodes publish.
  if (nowS + kSampleTimeSlackS < nextSampleTimeS_) return;
  const std::lock_guard lock(getDataMutex());
  // Every topic has had a whole sample period to deliver its first record after the samples
  // reached before: they are complete.
  queueReachedSamples();
  // Queuing comes before samplesReached_ advances, so each sample reached earlier is queued once
  // with the snapshot its topics filled. The value returned becomes the new count of reached
  // samples.
  samplesReached_ = pushDueSamples(samplesReached_, nowS, [](float) {});
  nextSampleTimeS_ = liveSampleTime(samplesReached_);
  // Sample flags rise only after queuing, so each topic's next record goes to the following
  // sample.
  raiseSampleFlags();
}

void LiveSession::queueReachedSamples() {
  for (; samplesQueued_ < samplesReached_; ++samplesQueued_) {
    // Every sample of one catch-up gets the same snapshot and setpoint.
    sampleQueue_.push(liveSampleTime(samplesQueued_), sampleSnapshot_, sampleSetpoint_);
  }
}

void LiveSession::takeQueuedSamples() {
  // Should frames have stopped for longer than the queue holds, its oldest sample stands in for
  // those it dropped, so that the history's samples stay 0.02 s apart.
  for (; samplesTaken_ < samplesQueued_; ++samplesTaken_) {
    history_.pushSample(liveSampleTime(samplesTaken_), sampleQueue_,
                        queuedSampleIndex(samplesTaken_, samplesQueued_, sampleQueue_.time.size));
  }
}

// Setpoints are not throttled: every one reaches the scene, and only the first after a sample time
// reaches the sample.
void LiveSession::onSetpoint(const msg::Setpoint& setpoint) {
  const bool forSample = sampleFlags_[kSampleSetpoint].exchange(false, std::memory_order_relaxed);
  const std::lock_guard lock(getDataMutex());
  getSetpointSnapshot().update(setpoint);
  if (forSample) sampleSetpoint_.update(setpoint);
}

void LiveSession::onMissionProgress(const msg::MissionProgress& progress) {
  const std::lock_guard lock(getDataMutex());
  missionProgress_ = progress;
  // missionStatus_ is atomic, so getMissionStatus can read it without the data mutex.
  missionStatus_.store(progress.status, std::memory_order_relaxed);
}

void LiveSession::onMonitorStatus(const msg::MonitorStatus& status) {
  const bool forSample = sampleFlags_[kSampleMonitor].exchange(false, std::memory_order_relaxed);
  const std::lock_guard lock(getDataMutex());
  getSnapshot().monitorStatus = status;
  if (forSample) sampleSnapshot_.monitorStatus = status;
}

void LiveSession::onFlightStatus(const msg::FlightStatus& status) {
  const bool forSample = sampleFlags_[kSampleFlightStatus].exchange(false, std::memory_order_relaxed);
  const std::lock_guard lock(getDataMutex());
  getSnapshot().flightStatus = status;
  if (forSample) sampleSnapshot_.flightStatus = status;
}

msg::MissionStatus LiveSession::getMissionStatus() const { return missionStatus_.load(std::memory_order_relaxed); }

// ---- run control ----

bool LiveSession::start() {
  if (started_) {
    return false;
  }
  Context& ctx = context();
  // The run's nodes read their parameters from the Context's configuration.
  ctx.config = getConfig();
  // A vehicle the dynamics would refuse is refused here, before the run has a folder.
  if (const auto refusal = sim::plantRefusal(ctx)) {
    spdlog::error("[{}] The run is not started: {}", name(), *refusal);
    host().pushNotification(*refusal);
    return false;
  }
  const std::string dateTime = currentDateTimeString();
  const sim::RunRegistration registration = sim::registerNewRun(ctx, host().runs(), dateTime);
  switch (registration.failure) {
    case sim::RunRegistration::Failure::None:
      break;
    case sim::RunRegistration::Failure::Folder:
      spdlog::error("[{}] {}", name(), registration.error);
      host().pushNotification(fmt::format("Could not create the run folder: {}", registration.error));
      return false;
    case sim::RunRegistration::Failure::UsedConfiguration:
      host().pushNotification("An error has occurred while saving run configuration.");
      return false;
  }
  runMetadata_ = registration.run;

  {
    const std::lock_guard lock(getDataMutex());
    // A second configuration may place the start elsewhere, so the scene and sample positions and
    // the mission progress are reset under the lock before the thread can deliver.
    getSnapshot().truePosition = initialScenePosition(ctx.config);
    sampleSnapshot_.truePosition = getSnapshot().truePosition;
    missionProgress_ = sim::MissionKeeper::initialProgress(ctx.config.getMission());
    missionStatus_.store(missionProgress_.status, std::memory_order_relaxed);
  }
  raiseFlags();
  raiseSampleFlags();
  // started_ is set only on the path that launches the thread, so a failed start can be retried.
  started_ = true;
  // The environment is handed over before the thread exists, so run() never starts without it.
  simulator_->setEnvironment(&environment_);
  simulationThread_ = std::make_unique<std::thread>([this] { simulationThread(); });
  return true;
}

void LiveSession::simulationThread() {
  spdlog::info("[{}] Started context event loop.", name());
  stacktrace::guardedCall(
      [this] {
        simulator_->run();
        spdlog::debug("[{}] Event Loop exited", name());
      },
      [this](const stacktrace::Trace& trace, const std::exception& e) {
        reportTrace(trace);
        spdlog::critical("{}Exception caught: {}{}", logging::kRed, e.what(), logging::kReset);
        context().onException(e);
      },
      [this](const stacktrace::Trace& trace) {
        reportTrace(trace);
        spdlog::critical("{}Unknown exception caught{}", logging::kRed, logging::kReset);
        context().onUnknownException();
      });
  // This store runs after guardedCall returns or reports an exception, which lets the destructor's
  // wait finish either way.
  threadFinished_.store(true);
}

void LiveSession::update() {
  setRunState(static_cast<SessionRunState>(simulator_->getState()));
  // This runs after the state refresh, so an early stop is resent as soon as the run is seen
  // paused or running.
  repeatEarlyStop();
  currentTimeS_ = latestSimTimeS_.load(std::memory_order_relaxed);
  if (getCamera().isCapturePending()) {
    getCamera().captureFrame();
  }
  if (!started_) {
    return;
  }
  {
    const std::lock_guard lock(getDataMutex());
    // A paused or ended run has published all it will for the samples its last tick reached.
    const SessionRunState state = getRunState();
    // No further clock tick will queue the samples a paused or ended run reached, so they are
    // queued here.
    if (state == SessionRunState::Paused || state == SessionRunState::Stopped) queueReachedSamples();
    takeQueuedSamples();
  }
  // The period is measured in simulated time, so a paused run does not re-raise the scene flags.
  if (periodElapsed(lastFlagRaiseS_, currentTimeS_, kThrottlePeriodS)) {
    lastFlagRaiseS_ = currentTimeS_;
    raiseFlags();
  }
}

bool LiveSession::shouldRefresh() {
  if (!started_ || !periodElapsed(lastSceneRefreshS_, currentTimeS_, kSceneRefreshPeriodS)) {
    return false;
  }
  lastSceneRefreshS_ = currentTimeS_;
  return true;
}

float LiveSession::getSamplePeriod() const { return kLiveSamplePeriodS; }

void LiveSession::pause() { simulator_->pause(); }

void LiveSession::resume() { simulator_->resume(); }

void LiveSession::stop(int reason) {
  // Read before the stop: once the run is seen going, it has passed the point where it drops
  // what was sent before it.
  const bool early = started_ && simulator_->getState() == sim::SimulationState::NotStarted;
  simulator_->stop(reason);
  if (early) {
    stopToRepeat_ = reason;
  }
}

void LiveSession::repeatEarlyStop() {
  if (!stopToRepeat_) {
    return;
  }
  switch (getRunState()) {
    case SessionRunState::Paused:
    case SessionRunState::Running:
      simulator_->stop(*stopToRepeat_);
      stopToRepeat_.reset();
      break;
    case SessionRunState::Stopped:
      stopToRepeat_.reset();
      break;
    // Idle is the state the run has not left yet: the stop stays pending until it does.
    case SessionRunState::Idle:
      break;
  }
}

bool LiveSession::setSpeed(float speed) {
  speed_ = speed;
  return simulator_->setSpeed(speed);
}

void LiveSession::seek(float) { throw exceptions::LogicError("Unexpected request to alter time on live session"); }

void LiveSession::join() {
  if (simulationThread_ && simulationThread_->joinable()) {
    simulationThread_->join();
    // Resetting the pointer makes the destructor find no thread to stop.
    simulationThread_.reset();
    spdlog::debug("[{}] Simulation thread has been joined", name());
    return;
  }
  spdlog::debug("[{}] Call to join simulation thread. Nothing to join.", name());
}

std::span<const std::uint32_t> LiveSession::getCameraViews() const {
  return getCamera().views();
}

void LiveSession::drawCameraOverlays() { getCamera().drawOverlay(); }

// ---- from the GUI ----

void LiveSession::publishWaypoint(const msg::Waypoint& waypoint) {
  waypointPublisher_.publish(Message<msg::Waypoint>(waypoint));
}

void LiveSession::handleGuiWaypoint(const msg::Waypoint& waypoint) {
  Config& config = getConfig();
  // The waypoint always joins the configured mission. It is published only to a paused or running
  // run, whose nodes are subscribed.
  config.mission().waypoints.push_back(waypoint);
  config.updateModified();
  const SessionRunState state = getRunState();
  if (state == SessionRunState::Paused || state == SessionRunState::Running) {
    publishWaypoint(waypoint);
  }
}

void LiveSession::publishSimulationCommand(const msg::SimulationCommand& command) {
  commandPublisher_.publish(Message<msg::SimulationCommand>(command));
  Vec3f position;
  Quat4f orientation;
  {
    // Only the pose is copied under the lock; the label is built outside it.
    const std::lock_guard lock(getDataMutex());
    position = getSnapshot().truePosition;
    orientation = getSnapshot().trueOrientation;
  }
  EventLabelContext where;
  where.position = position.data();
  where.orientation = orientation.data();
  where.time = getCurrentTime();
  where.measurer = host().labelMeasurer();
  if (auto marker = formatEventLabel(command, where)) {
    events_.push_back(std::move(*marker));
  }
}

RunSummary LiveSession::makeSummary() {
  std::optional<msg::FlightMilestone> trigger;
  {
    const std::lock_guard lock(getDataMutex());
    // The trigger is copied under the lock because the intake thread can replace missionProgress_.
    if (missionProgress_.terminatingRule) {
      trigger = missionProgress_.terminatingRule->trigger;
    }
  }
  runMetadata_.summary = makeRunSummary(sim::runEndOf(*simulator_, trigger));
  return *runMetadata_.summary;
}

}  // namespace aerovant::session
