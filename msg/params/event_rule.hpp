#pragma once

#include <cstdint>
#include <optional>

#include "msg/enums.hpp"

namespace aerovant {

// A mission milestone switching the system status and flight mode, or ending the run.
struct EventRule {
  msg::FlightMilestone trigger = msg::FlightMilestone::SystemInitialized;
  std::optional<msg::SystemStatus> system_status_change;  // empty: no change
  std::optional<msg::FlightMode> flight_mode_change;      // empty: no change
  std::uint64_t priority = 0;                             // 0..1000
  bool terminate_simulation = false;                      // firing the rule ends the run
  bool locked = false;  // built-in rule the editor may neither change nor remove; not in the file

  bool operator==(const EventRule&) const = default;
};

}  // namespace aerovant
