#pragma once

#include <cstdint>

namespace aerovant::msg {

// Payload of the BatteryStatus topic.
struct BatteryData {
  double voltage = 0.0;      // V, terminal voltage
  double current = 0.0;      // A, sum of the motor currents
  double soc = 0.0;          // %, 0..100
  double temperature = 0.0;  // °C
  double power = 0.0;        // W
  std::int64_t stamp = 0;    // µs of simulated time
};

}  // namespace aerovant::msg
