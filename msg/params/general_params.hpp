#pragma once

#include <cstdint>

namespace aerovant {

// How the program runs (the "general" section).
struct GeneralParams {
  std::uint64_t central_thread_number = 0;  // pool worker threads; 0 means no pool
  bool gui_enabled = true;                  // false: one headless simulation
  bool sim_time_based = false;              // stored run time-limit setting (no node acts on it)
  bool monitor = false;                     // stored pool-monitoring setting (no node acts on it)
  std::int64_t sim_time = 0;                // µs, stored time limit (seconds in the file)
  std::uint64_t sensor_seed = 42;           // base seed of the sensors' noise generators
  bool use_real_state = true;               // flight software uses the true state, not the estimate

  bool operator==(const GeneralParams&) const = default;
};

}  // namespace aerovant
