#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "msg/enums.hpp"

namespace aerovant::msg {

struct MonitorItem {
  Health health = Health::Ok;
  std::int64_t lastUpdate = 0;  // µs; the monitor uses -1000000 for "never"
};

// Health of every monitored item, indexed by Subsystem.
struct MonitorStatus {
  std::array<MonitorItem, kSubsystemCount> items{};
  double batterySoc = 0.0;  // %
  std::int64_t stamp = 0;   // µs of simulated time

  MonitorItem& operator[](Subsystem s) { return items[static_cast<std::size_t>(s)]; }
  const MonitorItem& operator[](Subsystem s) const { return items[static_cast<std::size_t>(s)]; }
};

}  // namespace aerovant::msg
