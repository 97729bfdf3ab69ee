/*
 * Tracks charge drawn into remaining milliamp-hours, derives state of charge and a loaded terminal
 * voltage, and keeps energy and voltage extremes beside the published record; stamps must rise
 * between calls, or the gap counts as 1 ms.
 */
#include "sim/battery_model.hpp"

#include <algorithm>

namespace aerovant::sim {

BatteryModel::BatteryModel(double capacityMah, double nominalVoltageV, double internalResistanceOhm)
    : capacityMah_(capacityMah),
      nominalVoltageV_(nominalVoltageV),
      internalResistanceOhm_(internalResistanceOhm),
      remainingMah_(capacityMah) {
  data_.voltage = 12.0;
  data_.current = 0.0;
  data_.soc = 100.0;
  data_.temperature = 25.0;
  data_.power = 0.0;
  data_.stamp = 0;
}

double BatteryModel::terminalVoltage(double nominalVoltageV, double internalResistanceOhm, double stateOfCharge,
                                     double currentA) {
  // Example: 12 V nominal, half charge, 0.05 Ω and 20 A give 0.95 × 12 − 1.0 = 10.4 V; the clamp
  // keeps heavy current from going below zero.
  const double voltage = (1.0 - 0.1 * (1.0 - stateOfCharge)) * nominalVoltageV - internalResistanceOhm * currentA;
  return std::max(voltage, 0.0);
}

const msg::BatteryData& BatteryModel::step(std::int64_t stampUs, double currentA) {
  double dt = static_cast<double>(stampUs - data_.stamp) * 1e-6;
  if (dt <= 0.0 || dt > 1.0) dt = 0.001;

  // Ampere-seconds over 3.6 are milliamp-hours: 10 A for 1 ms removes about 0.0028 mAh.
  remainingMah_ = std::max(remainingMah_ - dt * currentA / 3.6, 0.0);
  const double stateOfCharge = remainingMah_ / capacityMah_;
  const double voltage = terminalVoltage(nominalVoltageV_, internalResistanceOhm_, stateOfCharge, currentA);

  data_.soc = 100.0 * stateOfCharge;
  data_.voltage = voltage;
  data_.current = currentA;
  data_.power = currentA * voltage;
  // The first step seeds both extremes, so the zero defaults are never reported.
  if (!stepped_) {
    minVoltageV_ = maxVoltageV_ = voltage;
    stepped_ = true;
  } else {
    minVoltageV_ = std::min(minVoltageV_, voltage);
    maxVoltageV_ = std::max(maxVoltageV_, voltage);
  }
  energyUsedWh_ += currentA * voltage * dt / 3600.0;
  data_.stamp = stampUs;
  return data_;
}

}  // namespace aerovant::sim
