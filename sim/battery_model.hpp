#pragma once

#include <cstdint>

#include "msg/battery_data.hpp"

namespace aerovant::sim {

// Charge reservoir with a charge-dependent open-circuit voltage and an internal resistance.
class BatteryModel {
 public:
  BatteryModel(double capacityMah, double nominalVoltageV, double internalResistanceOhm);

  // Draws currentA until the simulated time stampUs and updates the published record.
  // A gap that is not positive or longer than 1 s is integrated as 1 ms.
  const msg::BatteryData& step(std::int64_t stampUs, double currentA);

  const msg::BatteryData& data() const { return data_; }
  double capacityMah() const { return capacityMah_; }
  double remainingMah() const { return remainingMah_; }
  double energyUsedWh() const { return energyUsedWh_; }
  double minVoltageV() const { return minVoltageV_; }
  double maxVoltageV() const { return maxVoltageV_; }

  // Open-circuit voltage falls linearly from nominal when full to 90 % of it when empty.
  static double terminalVoltage(double nominalVoltageV, double internalResistanceOhm, double stateOfCharge,
                                double currentA);

 private:
  double capacityMah_;
  double nominalVoltageV_;
  double internalResistanceOhm_;
  msg::BatteryData data_;
  double remainingMah_;
  double energyUsedWh_ = 0.0;
  double minVoltageV_ = 0.0;
  double maxVoltageV_ = 0.0;
  bool stepped_ = false;
};

}  // namespace aerovant::sim
