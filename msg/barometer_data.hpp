#pragma once

#include <cstdint>

namespace aerovant::msg {

struct BarometerData {
  double pressure = 0.0;   // Pa
  std::int64_t stamp = 0;  // µs of simulated time
};

}  // namespace aerovant::msg
