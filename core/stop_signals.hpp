#pragma once

#include <atomic>
#include <csignal>

namespace aerovant {

// While alive, SIGINT, SIGTERM and SIGHUP no longer end the process at once: the first one
// sets `flag` (the clock loop and the window's frame loop end on it, so the run is closed
// and summarized the normal way) and says so on standard error; a second one ends the
// process at once, by that signal. The handler only touches lock-free atomics and calls
// write, sigaction and raise. One instance at a time; the previous handlers come back when
// it goes.
class StopOnSignals {
 public:
  explicit StopOnSignals(std::atomic<bool>& flag);
  ~StopOnSignals();

  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

 private:
  struct sigaction previous_[3] {};
};

}  // namespace aerovant
