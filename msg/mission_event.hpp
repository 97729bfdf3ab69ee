#pragma once

#include <cstdint>

#include "msg/enums.hpp"

namespace aerovant::msg {

// Published by the return-to-launch behaviour.
struct MissionEvent {
  MissionEventType type = MissionEventType::HomeReached;
  std::int64_t stamp = 0;  // µs of simulated time
};

}  // namespace aerovant::msg
