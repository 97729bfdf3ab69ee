#include "sim/drone_simulator.hpp"

#include <sys/prctl.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>

#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "flight/ekf.hpp"
#include "flight/flight_manager.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "flight/rtl_behaviour.hpp"
#include "flight/system_monitor.hpp"
#include "flight/trajectory_generator.hpp"
#include "flight/waypoint_behaviour.hpp"
#include "recording/state_logger.hpp"
#include "sim/actuator.hpp"
#include "sim/barometer.hpp"
#include "sim/battery_system.hpp"
#include "sim/clock_tick.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sim/report_collector.hpp"
#include "sim/time_step.hpp"

namespace aerovant::sim {

namespace {

using Clock = std::chrono::steady_clock;
// Ticks whose deadlines are less than this far ahead of or behind the present run at once: one
// wake-up serves every tick due within it (a sub-millisecond tick cannot afford a wake-up of its
// own), and a wake-up late by less than this is made up without dropping the lag. A tick further
// behind is late: its lag is dropped, not caught up with a burst of ticks.
constexpr auto kRunAhead = std::chrono::microseconds(2000);
// A sleep ends this long before the deadline it waits for, and a late tick moves its deadline
// this far past the present.
constexpr auto kWakeLead = std::chrono::microseconds(200);
// Timer slack of the clock's thread while it paces (ns): the default 50 µs would add up to that
// much to every wake-up.
constexpr unsigned long kPacingTimerSlackNs = 1000;
constexpr std::uint64_t kPoolCapacity = 8192;
constexpr const char* kPoolName = "main_thread_pool";

// Sleeps until `until` on the steady clock (CLOCK_MONOTONIC on Linux), resuming after signals.
void sleepUntil(Clock::time_point until) noexcept {
  const auto sinceEpoch = until.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
  timespec wake{};
  wake.tv_sec = static_cast<time_t>(seconds.count());
  wake.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

// Holds the thread's timer slack at `slackNs` for its lifetime, then gives back the previous one.
class TimerSlack {
 public:
  explicit TimerSlack(unsigned long slackNs) noexcept : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, slackNs, 0, 0, 0);
  }
  ~TimerSlack() {
    if (previous_ > 0) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
  }
  TimerSlack(const TimerSlack&) = delete;
  TimerSlack& operator=(const TimerSlack&) = delete;

 private:
  int previous_;
};

}  // namespace

DroneSimulator::DroneSimulator(Context& context)
    : Node(context, NodeType::Main),
      context_(&context),
      nodeBuilder_(&DroneSimulator::buildStandardNodes),
      nodeRequestSubscriber_(context, this, TopicKey::NodeRequest),
      reportCollector_(context, this, TopicKey::SimReport),
      requestPublisher_(context, this, TopicKey::SimReport),
      simTimePublisher_(context, this, TopicKey::SimTime) {
  nodeRequestSubscriber_.subscribe([this](const Message<NodeRequest>& message) { onNodeRequest(message); }, {},
                                   false);
}

DroneSimulator::~DroneSimulator() {
  reportCollector_.unsubscribe();
  nodeRequestSubscriber_.unsubscribe();
  if (!nodes_.empty()) {
    // Only a run that ended by an exception leaves nodes; pooled work must not
    // outlive them.
    context_->shutdownThreadPool();
    deleteNodes();
  }
}

void DroneSimulator::onNodeRequest(const Message<NodeRequest>& message) {
  spdlog::debug("[{}] Received node request", name());
  pendingRequest_.exchange(static_cast<std::uint8_t>(message.get()));
}

void DroneSimulator::postCommand(SimulatorCommand command) {
  SimulatorCommand current = command_.load();
  do {
    if (current == SimulatorCommand::Stop) {
      return;
    }
  } while (!command_.compare_exchange_weak(current, command));
}

void DroneSimulator::pause() {
  {
    const std::lock_guard lock(pauseMutex_);
    postCommand(SimulatorCommand::Pause);
  }
  spdlog::info("[{}] Call to pause has been scheduled for the simulator.", name());
}

void DroneSimulator::resume() {
  spdlog::info("[{}]  Call to resume has been scheduled for the simulator.", name());
  {
    // Stored under the wait's mutex: the paused loop cannot miss it between its test and its wait.
    const std::lock_guard lock(pauseMutex_);
    postCommand(SimulatorCommand::Resume);
  }
  pauseCondition_.notify_all();
}

void DroneSimulator::stop(int reason) {
  {
    const std::lock_guard lock(pauseMutex_);
    const int status = reason + 2;
    endStatus_.store(status >= 0 && status <= std::numeric_limits<std::uint8_t>::max()
                         ? static_cast<msg::SimulationEndStatus>(status)
                         : msg::SimulationEndStatus::AbortedExternally);
    command_.store(SimulatorCommand::Stop);
  }
  pauseCondition_.notify_all();
  spdlog::debug("[{}] Stop notification sent.", name());
}

bool DroneSimulator::setSpeed(float speed) noexcept {
  const double wide = speed;
  if (!(wide >= 0.099999 && wide <= 2.000001)) {
    return false;
  }
  speed_.store(speed);
  return true;
}

void DroneSimulator::run() {
  try {
    if (!context_->threadPool && context_->config.general().central_thread_number != 0) {
      context_->InitializeThreadPool(kPoolCapacity, kPoolName);
    }
    pendingRequest_.exchange(0);
    command_.exchange(SimulatorCommand::None);
    recordingFailed_.store(false);
    incompleteRecordings_.clear();
    plantDiverged_.store(false);

    nodeBuilder_(*context_, environment_, nodes_);

    const std::int32_t stepUs = computeTimeStep();
    pacedLoop(stepUs);
    postProcessing();
    onSimulationStop();
  } catch (...) {
    // The nodes stay until the destructor; stop the pooled work first so that
    // nothing runs on them, or on the environment, while the failure unwinds.
    context_->shutdownThreadPool();
    throw;
  }
}

std::int32_t DroneSimulator::computeTimeStep() const {
  const auto rate = context_->config.getRate();
  ClockRates rates;
  rates.dynamics = rate.dynamics;
  rates.posController = rate.pos_controller;
  rates.attController = rate.att_controller;
  rates.actuator = rate.actuator;
  rates.imu = rate.imu;
  rates.gps = rate.gps;
  rates.trajectory = rate.trajectory;
  rates.waypointBehaviour = rate.waypoint_behaviour;
  const TimeStep step = sim::computeTimeStep(rates);
  spdlog::debug("[{}] Selected simulation time step is {} microseconds.", name(), step.stepUs);
  return step.stepUs;
}

void DroneSimulator::pacedLoop(std::int32_t stepUs) {
  stepUs_.store(stepUs);
  const TimerSlack slack(kPacingTimerSlackNs);
  Clock::time_point deadline = Clock::now();
  state_.exchange(SimulationState::Running);
  long long simTimeUs = 0;
  double carryNs = 0.0;

  for (;;) {
    publishTick(simTimePublisher_, simTimeUs);

    bool pauseTaken = false;
    const bool stopTaken = checkExternalCommand(pauseTaken);
    const bool nodeStopTaken = checkNodeRequest();
    bool shutdownTaken = false;
    if (!stopTaken && !nodeStopTaken && context_->shutdownRequested.load()) {
      // A pool worker failed: nobody may be left to stop a headless run.
      spdlog::info("[{}] Detected application shutdown request. Stopping simulation", name());
      endStatus_.store(msg::SimulationEndStatus::AbortedExternally);
      shutdownTaken = true;
    }
    if (stopTaken || nodeStopTaken || shutdownTaken) {
      break;
    }
    if (pauseTaken) {
      state_.exchange(SimulationState::Paused);
      if (waitWhilePaused()) {
        break;
      }
      deadline = Clock::now();
      state_.exchange(SimulationState::Running);
    }

    deadline += std::chrono::nanoseconds(pacedStepNs(stepUs, speed_.load(), carryNs));
    // Sleep, never spin: the deadlines are absolute, so a wake-up a little late delays a few
    // ticks, not the clock.
    const Clock::time_point now = Clock::now();
    if (now < deadline - kRunAhead) {
      sleepUntil(deadline - kWakeLead);
    } else if (now > deadline + kRunAhead) {
      spdlog::trace(
          "[{}] CPU Bottleneck: simulation delta step {} cannot keep up with real time: lagging by {} microseconds.",
          name(), stepUs, std::chrono::duration_cast<std::chrono::microseconds>(now - deadline).count());
      deadline = now + kWakeLead;
    }
    simTimeUs += stepUs;
  }
  finalSimTimeUs_.store(simTimeUs);
}

bool DroneSimulator::checkExternalCommand(bool& pauseTaken) {
  switch (command_.exchange(SimulatorCommand::None)) {
    case SimulatorCommand::Pause:
      spdlog::info("[{}] Detected external request to Pause. Action granted, pausing simulation", name());
      pauseTaken = true;
      return false;
    case SimulatorCommand::Stop:
      spdlog::info("[{}] Detected external request to Stop. Action granted, stopping simulation", name());
      return true;
    default:
      return false;  // a resume while running is dropped
  }
}

bool DroneSimulator::checkNodeRequest() {
  const std::uint8_t request = pendingRequest_.exchange(0);
  if (request != static_cast<std::uint8_t>(NodeRequest::Stop)) {
    return false;
  }
  spdlog::info("[{}] Detected Node Request to stop. Action granted, stopping simulation.", name());
  endStatus_.store(msg::SimulationEndStatus::InternalTerminated);
  return true;
}

bool DroneSimulator::waitWhilePaused() {
  std::unique_lock lock(pauseMutex_);
  SimulatorCommand taken = SimulatorCommand::None;
  for (;;) {
    taken = command_.exchange(SimulatorCommand::None);
    if (taken == SimulatorCommand::Resume || taken == SimulatorCommand::Stop) {
      break;
    }
    pauseCondition_.wait(lock);
  }
  spdlog::debug("[{}] Simulation is no longer paused (sleeping)", name());
  return taken == SimulatorCommand::Stop;
}

void DroneSimulator::postProcessing() {
  spdlog::info("[{}] Sending report request to Nodes", name());
  reportCollector_.subscribeSync([this](const Message<SimReportCmd>& message) { collectReport(report_, message.get()); },
                                 [](const Message<SimReportCmd>& message) {
                                   return message.get().kind == SimReportCmd::kReport;
                                 });
  requestPublisher_.publish(Message<SimReportCmd>(SimReportCmd{SimReportCmd::kRequest, NodeType::Main, nullptr}));
}

void DroneSimulator::notePlantDivergence() noexcept {
  for (const auto& node : nodes_) {
    if (const auto* plant = dynamic_cast<const DynamicSimulator*>(node.get()); plant && plant->stateDiverged()) {
      plantDiverged_.store(true);
    }
  }
}

void DroneSimulator::onSimulationStop() {
  // Known before Stopped for whoever reads the end of the run then; looked at again once the
  // pooled steps have finished.
  notePlantDivergence();
  state_.exchange(SimulationState::Stopped);
  context_->shutdownThreadPool();
  deleteNodes();
}

void DroneSimulator::deleteNodes() noexcept {
  notePlantDivergence();
  for (auto& node : nodes_) {
    // Creation order. The recorder closes its files here; whether they were all written in
    // full is known only then.
    if (auto* recorder = dynamic_cast<StateLogger*>(node.get())) {
      recorder->close();
      if (!recorder->recordingsComplete()) {
        recordingFailed_.store(true);
        incompleteRecordings_ = recorder->incompleteRecordings();
      }
    }
    node.reset();
  }
  nodes_.clear();
}

void DroneSimulator::buildStandardNodes(Context& context, const Environment* environment, NodeList& nodes) {
  // Nodes subscribe in their constructors, so this order is the slot order of every topic.
  nodes.push_back(std::make_unique<DynamicSimulator>(context, environment));
  nodes.push_back(std::make_unique<BatterySystem>(context));
  nodes.push_back(std::make_unique<Ekf>(context));
  nodes.push_back(std::make_unique<IMUSensor>(context));
  nodes.push_back(std::make_unique<GpsSensor>(context));
  nodes.push_back(std::make_unique<Magnetometer>(context));
  nodes.push_back(std::make_unique<Barometer>(context));
  nodes.push_back(std::make_unique<PIDController>(context));
  nodes.push_back(std::make_unique<Mixer>(context));
  nodes.push_back(std::make_unique<Actuator>(context));
  nodes.push_back(std::make_unique<WaypointBehaviour>(context));
  nodes.push_back(std::make_unique<LoiterBehaviour>(context));
  nodes.push_back(std::make_unique<RtlBehaviour>(context));
  nodes.push_back(std::make_unique<TrajectoryGenerator>(context));
  nodes.push_back(std::make_unique<StateLogger>(context));
  nodes.push_back(std::make_unique<SystemMonitor>(context));
  nodes.push_back(std::make_unique<FlightManager>(context));
}

}  // namespace aerovant::sim
