#pragma once

namespace aerovant {

// Battery model (the "battery" section).
struct BatteryParams {
  double capacity = 5000.0;           // mAh
  double nominal_voltage = 11.1;      // V
  double internal_resistance = 0.04;  // Ω

  bool operator==(const BatteryParams&) const = default;
};

}  // namespace aerovant
