/*
 * Wraps BatteryModel as a node. Actuator feedback is stored as it arrives. Each sim-time tick that
 * the rate gate admits steps the model with the sum of the latest motor currents and publishes the
 * result. At the end of the run, summarize turns the model's totals into a report. One mutex
 * covers the stored feedback and the model, because feedback, steps and the report can arrive on
 * different threads.
 */
#include "sim/battery_system.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "config/context.hpp"
#include "core/sim_report.hpp"

namespace aerovant::sim {

BatterySystem::BatterySystem(Context& context)
    : BatterySystem(context, Settings{context.config.getBattery(), context.config.getRate().battery}) {}

BatterySystem::BatterySystem(RuntimeContext& context, const Settings& settings)
    : Node(context, NodeType::BatteryManager),
      simTimeSubscriber_(context, this, TopicKey::SimTime),
      feedbackSubscriber_(context, this, TopicKey::ActuatorFeedback),
      batteryPublisher_(context, this, TopicKey::BatteryStatus),
      model_(settings.battery.capacity, settings.battery.nominal_voltage, settings.battery.internal_resistance),
      gate_(settings.rateHz) {
  feedbackSubscriber_.subscribe([this](const Message<msg::ActuatorFeedback>& m) { onFeedback(m); }, {}, false);
  // The filter passes only the ticks the gate claims at settings.rateHz, so the model steps at
  // that rate and not on every clock tick.
  simTimeSubscriber_.subscribe([this](const Message<long long>& m) { step(m.get()); },
                               [this](const Message<long long>& m) { return gate_.tryClaim(m.get()); }, true);
}

BatterySystem::~BatterySystem() {
  // Unsubscribing first stops the callbacks before the model and the mutex they use are destroyed.
  simTimeSubscriber_.unsubscribe();
  feedbackSubscriber_.unsubscribe();
}

void BatterySystem::onFeedback(const Message<msg::ActuatorFeedback>& message) {
  std::lock_guard lock(mutex_);
  feedback_ = message.get();
}

void BatterySystem::step(long long simTimeUs) {
  std::lock_guard lock(mutex_);
  // Until any feedback arrives, the default-constructed feedback_ supplies the current.
  const msg::BatteryData& data = model_.step(simTimeUs, feedback_.currents.sum());
  batteryPublisher_.publish(Message<msg::BatteryData>(data));
}

void BatterySystem::summarize() {
  nlohmann::json report;
  {
    // The pool still runs while reports are collected; the lock keeps the figures of one step.
    std::lock_guard lock(mutex_);
    report["module"] = name();
    report["initial_battery_mAh"] = model_.capacityMah();
    report["remaining_battery_mAh"] = model_.remainingMah();
    report["remaining_soc"] = model_.data().soc;
    // Charge used, in percentage points: 72.5 % left reports 27.5.
    report["soc_used"] = 100.0 - model_.data().soc;
    report["total_energy_Wh"] = model_.energyUsedWh();
    report["voltage_min_V"] = model_.minVoltageV();
    report["voltage_max_V"] = model_.maxVoltageV();
  }
  auto reportable = std::make_shared<SimReportable>(SimReportable{std::move(report)});
  reportPublisher().publish(
      Message<SimReportCmd>(SimReportCmd{SimReportCmd::kReport, NodeType::BatteryManager, std::move(reportable)}));
}

}  // namespace aerovant::sim
