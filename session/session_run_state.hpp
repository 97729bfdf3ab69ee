#pragma once

#include <cstdint>

namespace aerovant::session {

// Where a session's run stands; the frame loop and the panels follow it.
enum class SessionRunState : std::uint8_t {
  Idle = 0,
  Paused = 1,
  Running = 2,
  Stopped = 3,
};

}  // namespace aerovant::session
