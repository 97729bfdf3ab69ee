#pragma once

#include <cstdint>

namespace aerovant::sim {

// One byte a node sends to the simulator on the NodeRequest topic, by value.
// Only Stop has a meaning; any other value is taken and ignored.
enum class NodeRequest : std::uint8_t {
  None = 0,
  Stop = 3,
};

}  // namespace aerovant::sim
