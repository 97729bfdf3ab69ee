#pragma once

#include <cstdint>
#include <optional>

#include "msg/enums.hpp"

namespace aerovant {

// A monitored item's health switching the system status and flight mode.
struct PolicyRule {
  msg::Subsystem subsystem = msg::Subsystem::Gps;
  msg::Health trigger = msg::Health::Ok;
  std::optional<msg::SystemStatus> system_status_change;  // empty: no change
  std::optional<msg::FlightMode> flight_mode_change;      // empty: no change
  std::uint64_t priority = 0;                             // 0..1000

  bool operator==(const PolicyRule&) const = default;
};

}  // namespace aerovant
