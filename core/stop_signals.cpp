/*
 * Turns the first stop signal into a store to a caller's flag and any later one into the signal's
 * default action. The constructor registers the flag in a process-wide pointer and installs the
 * handler. The handler reads that pointer and a signal counter. The destructor restores the saved
 * handlers and clears the pointer, which lets the next instance register.
 */
#include "core/stop_signals.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace aerovant {
namespace {

std::atomic<std::atomic<bool>*> stopFlag{nullptr};
std::atomic<int> signalsTaken{0};
// The handler may only use atomics that never take a lock.
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

constexpr char kStopping[] =
    "Stopping: the run ends, its recordings are closed and its summary written. A second signal ends the program "
    "at once.\n";

extern "C" void onStopSignal(int signal) {
  // write and sigaction can change errno under the code the signal interrupted.
  const int savedErrno = errno;
  std::atomic<bool>* flag = stopFlag.load();
  // Every signal raises the count, so the second sees 1 and gets the default action; with no flag
  // registered even the first does.
  if (signalsTaken.fetch_add(1) > 0 || flag == nullptr) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);  // delivered as this handler returns
  } else {
    flag->store(true);
    // Nothing to do when standard error is gone.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kStopping, sizeof kStopping - 1);
  }
  errno = savedErrno;
}

}  // namespace

StopOnSignals::StopOnSignals(std::atomic<bool>& flag) {
  std::atomic<bool>* none = nullptr;
  // Throws while another instance holds the flag.
  if (!stopFlag.compare_exchange_strong(none, &flag)) {
    throw std::logic_error("signals already stop another flag");
  }
  signalsTaken.store(0);
  struct sigaction action {};
  action.sa_handler = &onStopSignal;
  // Masking all three signals while the handler runs makes a second one wait until the first
  // returns.
  sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // System calls the signal interrupts resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], nullptr, &previous_[i]);
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &action, nullptr);
  }
}

StopOnSignals::~StopOnSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  stopFlag.store(nullptr);
}

}  // namespace aerovant
