/*
 * Keeps the latest record from each sensor, the battery and the actuator feedback under one mutex,
 * and stamps each subsystem's last update as records arrive. On each sim-time tick the gate
 * admits, step() judges the battery by its charge and every other item by freshness. It adds to
 * the unhealthy-zone statistics and publishes the whole MonitorStatus. summarize() turns those
 * statistics into the node's end-of-run report.
 */
#include "flight/system_monitor.hpp"

#include "config/context.hpp"

#include <memory>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/sim_report.hpp"
#include "core/units.hpp"

namespace aerovant::sim {

namespace {

// Every item starts unknown with the kNeverUs stamp, and the published charge starts at 100.
msg::MonitorStatus initialStatus() {
  msg::MonitorStatus status;
  for (auto& item : status.items) {
    item.health = msg::Health::Unknown;
    item.lastUpdate = kNeverUs;
  }
  status.batterySoc = 100.0;
  status.stamp = 0;
  return status;
}

// This order matches the index into actuators_.failed and the kAct1 to kAct4 zone slots, both of
// which checkActuators reaches through the same i.
constexpr std::array<msg::Subsystem, 4> kActuators = {msg::Subsystem::Actuator1, msg::Subsystem::Actuator2,
                                                      msg::Subsystem::Actuator3, msg::Subsystem::Actuator4};
}  // namespace

SystemMonitor::SystemMonitor(Context& context)
    : SystemMonitor(context, Settings{context.config.getMonitor(), context.config.getRate().monitor}) {}

SystemMonitor::SystemMonitor(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::MonitorSystem),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      batterySubscriber_(context, this, TopicKey::BatteryStatus),
      gpsSubscriber_(context, this, TopicKey::GpsData),
      imuSubscriber_(context, this, TopicKey::ImuData),
      magSubscriber_(context, this, TopicKey::MagnetometerData),
      baroSubscriber_(context, this, TopicKey::BarometerData),
      actuatorSubscriber_(context, this, TopicKey::ActuatorFeedback),
      statusPublisher_(context, this, TopicKey::MonitorStatus),
      params_(settings.params),
      monitorStatus_(initialStatus()),
      gate_(settings.rateHz) {
  // checkBattery copies soc into every status even before any battery record arrives, so these
  // values set the published charge until the first BatteryData.
  battery_.voltage = 12.0;
  battery_.current = 0.0;
  battery_.soc = 100.0;
  battery_.temperature = 25.0;
  battery_.power = 0.0;
  battery_.stamp = 0;

  // Ticks pass gate_.tryClaim as a filter, so step runs only on ticks admitted at the monitor
  // rate. The false flag makes this subscription pooled like the others.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, false);
  batterySubscriber_.subscribe(
      [this](const Message<msg::BatteryData>& m) {
        std::lock_guard lock(mutex_);
        battery_ = m.get();
        // The stamp comes from the record rather than the sim clock, so freshness measures the age
        // of the data itself.
        setLastUpdate(msg::Subsystem::Battery, battery_.stamp);
      },
      {}, false);
  gpsSubscriber_.subscribe(
      [this](const Message<msg::GpsData>& m) {
        std::lock_guard lock(mutex_);
        gps_ = m.get();  // deep copy: velocity and covariance are owned
        setLastUpdate(msg::Subsystem::Gps, gps_.stamp);
      },
      {}, false);
  imuSubscriber_.subscribe(
      [this](const Message<msg::ImuData>& m) {
        std::lock_guard lock(mutex_);
        imu_ = m.get();
        setLastUpdate(msg::Subsystem::Imu, imu_.stamp);
      },
      {}, false);
  magSubscriber_.subscribe(
      [this](const Message<msg::MagnetometerData>& m) {
        std::lock_guard lock(mutex_);
        mag_ = m.get();
        setLastUpdate(msg::Subsystem::Mag, mag_.stamp);
      },
      {}, false);
  baroSubscriber_.subscribe(
      [this](const Message<msg::BarometerData>& m) {
        std::lock_guard lock(mutex_);
        baro_ = m.get();
        setLastUpdate(msg::Subsystem::Barometer, baro_.stamp);
      },
      {}, false);
  actuatorSubscriber_.subscribe(
      [this](const Message<msg::ActuatorFeedback>& m) {
        std::lock_guard lock(mutex_);
        actuators_ = m.get();
        // One feedback message refreshes all four actuators together; only actuators_.failed tells
        // them apart.
        for (auto item : kActuators) {
          setLastUpdate(item, actuators_.stamp);
        }
      },
      {}, false);
}

// Every subscription is dropped in the destructor body, before the members its callbacks touch are
// destroyed, last subscribed first.
SystemMonitor::~SystemMonitor() {
  actuatorSubscriber_.unsubscribe();
  baroSubscriber_.unsubscribe();
  magSubscriber_.unsubscribe();
  imuSubscriber_.unsubscribe();
  gpsSubscriber_.unsubscribe();
  batterySubscriber_.unsubscribe();
  simTimeSubscriber_.unsubscribe();
}

void SystemMonitor::setLastUpdate(msg::Subsystem item, std::int64_t stampUs) { monitorStatus_[item].lastUpdate = stampUs; }

msg::MonitorStatus SystemMonitor::status() const {
  std::lock_guard lock(mutex_);
  return monitorStatus_;
}

// The whole step holds mutex_, so no subscriber callback can change a record or a stamp midway
// through the judgement.
void SystemMonitor::step(std::int64_t simTimeUs) {
  std::lock_guard lock(mutex_);
  if (simTimeUs < nowUs_) {
    return;  // a pooled step that ran after a newer one: nothing left to judge
  }
  nowUs_ = simTimeUs;
  checkBattery();
  checkSensor(msg::Subsystem::Gps, params_.max_gps_tolerance, zoneStats_[kGps]);
  checkSensor(msg::Subsystem::Imu, params_.max_imu_tolerance, zoneStats_[kImu]);
  checkSensor(msg::Subsystem::Mag, params_.max_mag_tolerance, zoneStats_[kMag]);
  checkSensor(msg::Subsystem::Barometer, params_.max_baro_tolerance, zoneStats_[kBaro]);
  checkActuators();
  monitorStatus_.stamp = nowUs_;
  statusPublisher_.publish(Message<msg::MonitorStatus>(monitorStatus_));
}

void SystemMonitor::checkBattery() {
  monitorStatus_.batterySoc = battery_.soc;
  auto& item = monitorStatus_[msg::Subsystem::Battery];
  // The battery is judged once any record has been stamped. After that its last update is moved to
  // now on each step, so the battery is judged by charge only, never by age.
  if (item.lastUpdate < 0) {
    item.health = msg::Health::Unknown;
    return;
  }
  item.health = judgeBattery(battery_.soc, params_.battery_failsafe_soc, params_.battery_emergency_soc);
  item.lastUpdate = nowUs_;
}

void SystemMonitor::checkSensor(msg::Subsystem which, std::int64_t toleranceUs, ZoneStats& stats) {
  auto& item = monitorStatus_[which];
  // Sensors have no failure flag, so only age can fail them. For example, with a tolerance of
  // 200000 µs, a last update at 1.0 s and now at 1.25 s, the age of 250000 µs is not below the
  // tolerance: the verdict is failed and one period is added.
  item.health = judgeFreshness(nowUs_, item.lastUpdate, toleranceUs, false, item.health, gate_.periodS(), stats);
}

void SystemMonitor::checkActuators() {
  for (std::size_t i = 0; i < kActuators.size(); ++i) {
    auto& item = monitorStatus_[kActuators[i]];
    // failed[i] forces a failed verdict even when the feedback is fresh.
    item.health = judgeFreshness(nowUs_, item.lastUpdate, params_.max_actuator_tolerance, actuators_.failed[i],
                                 item.health, gate_.periodS(), zoneStats_[kAct1 + i]);
  }
}

// Zone statistics are read under the mutex and the report is published after the lock is released.
void SystemMonitor::summarize() {
  nlohmann::json report = nlohmann::json::object();
  {
    // Pooled steps may still be running while the simulator collects reports.
    std::lock_guard lock(mutex_);
    report["module"] = name();
    report["gps"] = zoneReport(zoneStats_[kGps]);
    report["imu"] = zoneReport(zoneStats_[kImu]);
    report["magnetometer"] = zoneReport(zoneStats_[kMag]);
    report["barometer"] = zoneReport(zoneStats_[kBaro]);
    report["actuator1"] = zoneReport(zoneStats_[kAct1]);
    report["actuator2"] = zoneReport(zoneStats_[kAct2]);
    report["actuator3"] = zoneReport(zoneStats_[kAct3]);
    report["actuator4"] = zoneReport(zoneStats_[kAct4]);
  }
  auto reportable = std::make_shared<SimReportable>();
  reportable->document = std::move(report);
  SimReportCmd cmd;
  cmd.kind = SimReportCmd::kReport;
  cmd.nodeType = NodeType::MonitorSystem;
  cmd.report = std::move(reportable);
  reportPublisher().publish(Message<SimReportCmd>(std::move(cmd)));
}

}  // namespace aerovant::sim
