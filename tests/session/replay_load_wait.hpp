#pragma once

#include <chrono>
#include <thread>

#include "session/replay_loader.hpp"

namespace aerovant::testing {

inline constexpr const char* kReplayLoadedLine =
    "info|[ReplayLoader] Successfully loaded replay data. Replay mode active for this session.";

// The loader's status once it has stopped loading, or Loading after a minute.
inline session::ReplayLoadStatus waitWhileLoading(const session::ReplayLoader& loader) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (loader.getStatus() == session::ReplayLoadStatus::Loading && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return loader.getStatus();
}

}  // namespace aerovant::testing
