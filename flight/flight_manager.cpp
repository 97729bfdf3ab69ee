/*
 * Runs the flight manager node: the monitor, event, waypoint-progress and waypoint callbacks only
 * store or append their message under mutex_, and each sim-time tick that gate_ lets through runs
 * step. Step folds the stored reports into the MissionKeeper, checks readiness, evaluates the
 * sorted rules and publishes the flight status. Mission progress and status leave through the
 * keeper's two output callbacks, which this node binds to its own publishers. Once a terminating
 * rule fires, the mission is marked terminal and each later step asks for a stop. At the end of
 * the run, summarize turns the mission record into a JSON report.
 */
#include "flight/flight_manager.hpp"

#include "config/context.hpp"

#include <memory>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/sim_report.hpp"
#include "core/units.hpp"

namespace aerovant::sim {

namespace {
// Used until a real MonitorStatus arrives: every item is Unknown and never updated, so
// isSystemReady fails. The battery state of charge starts at 100.
msg::MonitorStatus unknownMonitorStatus() {
  msg::MonitorStatus status;
  for (auto& item : status.items) {
    item.health = msg::Health::Unknown;
    item.lastUpdate = kNeverUs;
  }
  status.batterySoc = 100.0;
  status.stamp = 0;
  return status;
}
}  // namespace

// Delegates to the settings constructor with the flight-manager params, the mission and the
// flight-manager rate read from the configuration.
FlightManager::FlightManager(Context& context)
    : FlightManager(context, Settings{context.config.getFlightManager(), context.config.getMission(),
                                        context.config.getRate().flight_manager}) {}

// The keeper's outputs capture this and publish through publishers that are declared before
// mission_, so they are already constructed when mission_ is built.
FlightManager::FlightManager(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::FlightManager),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      monitorSubscriber_(context, this, TopicKey::MonitorStatus),
      eventSubscriber_(context, this, TopicKey::MissionEvent),
      progressSubscriber_(context, this, TopicKey::WaypointProgress),
      waypointSubscriber_(context, this, TopicKey::Waypoint),
      flightStatusPublisher_(context, this, TopicKey::FlightStatus),
      missionProgressPublisher_(context, this, TopicKey::MissionProgress),
      missionStatusPublisher_(context, this, TopicKey::MissionStatus),
      nodeRequestPublisher_(context, this, TopicKey::NodeRequest),
      gate_(settings.rateHz),
      params_(settings.params),
      latestMonitorStatus_(unknownMonitorStatus()),
      mission_(name(), settings.mission,
               MissionKeeper::Outputs{
                   [this](const msg::MissionProgress& p) {
                     missionProgressPublisher_.publish(Message<msg::MissionProgress>(p));
                   },
                   [this](msg::MissionStatus s) { missionStatusPublisher_.publish(Message<msg::MissionStatus>(s)); }}) {
  // Starts in Loiter and Initializing; the first step republishes this same state at time 0.
  flightStatus_ = msg::FlightStatus{msg::FlightMode::Loiter, msg::SystemStatus::Initializing, 0.0, 0};

  // With no configured waypoints the mission is declared invalid and a stop is requested.
  // Returning here leaves every subscription unmade, so step is never called from sim time.
  if (!mission_.hasWaypoints()) {
    mission_.declareInvalid();
    nodeRequestPublisher_.publish(Message<NodeRequest>(NodeRequest::Stop));
    return;
  }

  // These four callbacks only store under mutex_. The next step consumes the stored event and
  // progress, and a newer message of the same kind replaces one that has not been consumed yet.
  waypointSubscriber_.subscribe(
      [this](const Message<msg::Waypoint>& m) {
        std::lock_guard lock(mutex_);
        mission_.onWaypoint(m.get());
      },
      {}, false);
  monitorSubscriber_.subscribe(
      [this](const Message<msg::MonitorStatus>& m) {
        std::lock_guard lock(mutex_);
        latestMonitorStatus_ = m.get();
      },
      {}, false);
  eventSubscriber_.subscribe(
      [this](const Message<msg::MissionEvent>& m) {
        std::lock_guard lock(mutex_);
        pendingEvent_ = m.get();
      },
      {}, false);
  progressSubscriber_.subscribe(
      [this](const Message<msg::WaypointProgress>& m) {
        std::lock_guard lock(mutex_);
        pendingProgress_ = m.get();
      },
      {}, false);
  // gate_, built from the configured rate, decides through tryClaim whether this node takes a
  // given tick; only claimed ticks reach step.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
  // evaluateRules takes the first matching rule in list order, so rules are put in descending
  // priority; the stable sort keeps configuration order among equal priorities.
  sortRulesByPriority(params_);
}

// Unsubscribes in the destructor body, before any member such as mutex_ or mission_ is destroyed,
// starting with the sim-time input that drives step.
FlightManager::~FlightManager() {
  simTimeSubscriber_.unsubscribe();
  progressSubscriber_.unsubscribe();
  eventSubscriber_.unsubscribe();
  monitorSubscriber_.unsubscribe();
  waypointSubscriber_.unsubscribe();
}

msg::FlightStatus FlightManager::flightStatus() const {
  std::lock_guard lock(mutex_);
  return flightStatus_;
}

msg::MissionProgress FlightManager::progress() const {
  std::lock_guard lock(mutex_);
  return mission_.progress();
}

// Copies the health column of the latest monitor status into a HealthTable; step calls it with
// mutex_ held. IMU and all four actuators must be Ok, and GPS and magnetometer only when required.
bool FlightManager::isSystemReady() const {
  HealthTable health;
  for (std::size_t i = 0; i < health.size(); ++i) {
    health[i] = latestMonitorStatus_.items[i].health;
  }
  return sim::isSystemReady(health, params_.gps_required, params_.mag_required);
}

void FlightManager::publishFlightStatus() {
  flightStatusPublisher_.publish(Message<msg::FlightStatus>(flightStatus_));
}

void FlightManager::step(std::int64_t simTimeUs) {
  std::lock_guard lock(mutex_);
  // On a pool, ticks may run out of order. A tick older than the last one handled is dropped,
  // while a tick with an equal time runs again.
  if (simTimeUs < nowUs_) {
    return;  // a pooled step that ran after a newer one
  }
  nowUs_ = simTimeUs;

  if (!firstStepDone_) {
    flightStatus_ = msg::FlightStatus{msg::FlightMode::Loiter, msg::SystemStatus::Initializing, 0.0, 0};
    publishFlightStatus();
    firstStepDone_ = true;
  }
  // Stored reports are applied before readiness and rules are checked, so their milestones count
  // in this step. A waypoint report may advance or complete the mission.
  if (pendingEvent_) {
    mission_.onMissionEvent(*pendingEvent_);
    pendingEvent_.reset();
  }
  if (pendingProgress_) {
    mission_.onWaypointProgress(*pendingProgress_, nowUs_);
    pendingProgress_.reset();
  }

  // The rules are evaluated against the status and mode the step began with, or against the ones
  // just set on becoming ready.
  msg::SystemStatus startStatus = flightStatus_.status;
  msg::FlightMode startMode = flightStatus_.mode;
  // While the system is not ready, each step only restamps and republishes the status and
  // evaluates no rule. Once it is ready, the SystemInitialized milestone is published and the
  // state switches to WaypointFollow and Active.
  if (flightStatus_.status == msg::SystemStatus::Initializing) {
    if (!isSystemReady()) {
      flightStatus_.stamp = nowUs_;
      flightStatus_.time = static_cast<double>(nowUs_) * 1e-6;
      publishFlightStatus();
      return;
    }
    mission_.appendMilestone(msg::FlightMilestone::SystemInitialized);
    mission_.publishProgress();
    flightStatus_.mode = msg::FlightMode::WaypointFollow;
    flightStatus_.status = msg::SystemStatus::Active;
    startStatus = flightStatus_.status;
    startMode = flightStatus_.mode;
  }

  HealthTable health;
  for (std::size_t i = 0; i < health.size(); ++i) {
    health[i] = latestMonitorStatus_.items[i].health;
  }
  // A matching policy rule on health wins first; otherwise the newest milestone with an event rule
  // decides. A terminating rule changes neither mode nor status here.
  const auto decision = evaluateRules(params_.rules, params_.event_rules, health, mission_.progress().milestones,
                                      startStatus, startMode);
  // terminationRequested_ is never cleared, so every later step republishes progress and requests
  // a stop again.
  if (decision.terminatingRule) {
    terminationRequested_ = true;
    mission_.applyTerminalStatus(*decision.terminatingRule);
  }
  if (decision.mode != flightStatus_.mode) {
    spdlog::info("[{}] Flight mode change: {} -> {}", name(), msg::toString(flightStatus_.mode),
                 msg::toString(decision.mode));
    flightStatus_.mode = decision.mode;
  }
  if (decision.status != flightStatus_.status) {
    spdlog::info("[{}] Flight system status change: {} -> {}", name(), msg::toString(flightStatus_.status),
                 msg::toString(decision.status));
    flightStatus_.status = decision.status;
  }

  // The mission starts only while its record is still Uninitialized. ReturnToHome calls
  // startReturnToHome on every step, but the keeper acts and publishes only the first time.
  if (flightStatus_.mode == msg::FlightMode::WaypointFollow &&
      mission_.progress().status == msg::MissionStatus::Uninitialized) {
    mission_.startMission();
  } else if (flightStatus_.mode == msg::FlightMode::ReturnToHome) {
    mission_.startReturnToHome(nowUs_);
  }

  // For example, 2500000 µs gives a time of 2.5 s.
  flightStatus_.stamp = nowUs_;
  flightStatus_.time = static_cast<double>(nowUs_) * 1e-6;
  publishFlightStatus();

  // Progress goes out again so that the terminal status set by applyTerminalStatus, which does not
  // publish, is seen before the stop request.
  if (terminationRequested_) {
    mission_.publishProgress();
    nodeRequestPublisher_.publish(Message<NodeRequest>(NodeRequest::Stop));
  }
}

void FlightManager::writeOptionalField(nlohmann::json& object, std::string_view key, double value, bool present) {
  if (present) {
    object[std::string(key)] = value;
  }
}

nlohmann::json FlightManager::buildReport(std::string_view nodeName, const msg::MissionProgress& progress) {
  nlohmann::json report = nlohmann::json::object();
  report["module"] = std::string(nodeName);
  report["status"] = std::string(msg::toString(progress.status));
  report["total_waypoints"] = static_cast<std::uint64_t>(progress.waypoints.size());
  report["waypoints_reached"] = progress.reachedCount;
  report["waypoints_timeout"] = progress.timeoutCount;
  // The first push_back creates the "waypoints" array; with no records, the report has no
  // "waypoints" key at all.
  for (const auto& record : progress.waypoints) {
    const auto& wp = record.waypoint;
    nlohmann::json entry = nlohmann::json::object();
    entry["id"] = wp.id;
    entry["position"] = nlohmann::json::array({wp.position.x(), wp.position.y(), wp.position.z()});
    entry["yaw"] = wp.yaw;
    entry["status"] = std::string(msg::toString(record.status));
    entry["tolerance"] = wp.acceptance_radius;
    entry["yaw_tolerance"] = wp.acceptance_yaw;
    entry["radius_out"] = record.radius_out;
    entry["yaw_out"] = record.yaw_out;
    // Unset timings and measurements are left out of the entry, not written as 0.
    const auto optional = [&](std::string_view key, const std::optional<double>& value) {
      writeOptionalField(entry, key, value.value_or(0.0), value.has_value());
    };
    optional("hold_time", wp.hold_time);
    optional("time_assigned", record.time_assigned);
    optional("time_reached", record.time_reached);
    optional("delta_time", record.delta_time);
    optional("1st_time_in", record.first_time_in);
    optional("arrival_speed", record.arrival_speed);
    optional("overshoot", record.overshoot);
    entry["try_count"] = static_cast<unsigned>(record.try_count);
    report["waypoints"].push_back(std::move(entry));
  }
  return report;
}

void FlightManager::summarize() {
  nlohmann::json report;
  {
    // Pooled steps and callbacks may still be running while the reports are collected.
    std::lock_guard lock(mutex_);
    report = buildReport(name(), mission_.progress());
  }
  // The JSON is built under the lock; the report command is assembled and published after the lock
  // is released.
  auto reportable = std::make_shared<SimReportable>();
  reportable->document = std::move(report);
  SimReportCmd cmd;
  cmd.kind = SimReportCmd::kReport;
  cmd.nodeType = NodeType::FlightManager;
  cmd.report = std::move(reportable);
  reportPublisher().publish(Message<SimReportCmd>(std::move(cmd)));
}

}  // namespace aerovant::sim
