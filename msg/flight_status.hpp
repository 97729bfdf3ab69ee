#pragma once

#include <cstdint>

#include "msg/enums.hpp"

namespace aerovant::msg {

struct FlightStatus {
  FlightMode mode = FlightMode::Loiter;
  SystemStatus status = SystemStatus::Initializing;
  double time = 0.0;       // s, stamp × 1e-6
  std::int64_t stamp = 0;  // µs of simulated time
};

}  // namespace aerovant::msg
