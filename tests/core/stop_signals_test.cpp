/*
 * Tests StopOnSignals, a scoped guard over SIGINT, SIGTERM and SIGHUP. The first signal sets the
 * given flag and prints a stop notice, and a second one ends the process by that signal. A signal
 * that was ignored beforehand stays ignored, and the earlier handlers return when the guard is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <string>

#include "core/stop_signals.hpp"

namespace aerovant {
namespace {

struct SignalCase {
  int signal;
  const char* name;
};
constexpr SignalCase kCases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

// Reads the current handler for a signal without changing it, by passing a null new action to
// sigaction.
void (*currentHandler(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(StopOnSignals, FirstSignalSetsTheFlagAndTheOldHandlerComesBack) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto before = currentHandler(c.signal);
    std::atomic<bool> flag{false};
    {
      const StopOnSignals stop(flag);
      ::testing::internal::CaptureStderr();
      ASSERT_EQ(::raise(c.signal), 0);
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(flag.load());
      EXPECT_NE(said.find("Stopping: the run ends"), std::string::npos) << said;
    }
    // Once the guard's scope ends, the handler seen before it is back.
    EXPECT_EQ(currentHandler(c.signal), before);
  }
}

TEST(StopOnSignals, SecondSignalEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // In the child, exit code 3 means the first signal did not set the flag, and 4 means the
    // second signal did not end the process. Success is death by the second signal itself.
    EXPECT_EXIT(
        {
          std::atomic<bool> flag{false};
          const StopOnSignals stop(flag);
          ::raise(c.signal);
          if (!flag.load()) std::_Exit(3);
          ::raise(c.signal == SIGINT ? SIGTERM : SIGINT);  // any of the three counts
          std::_Exit(4);
        },
        ::testing::KilledBySignal(c.signal == SIGINT ? SIGTERM : SIGINT), "Stopping: the run ends");
  }
}

TEST(StopOnSignals, IgnoredSignalStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  std::atomic<bool> flag{false};
  {
    const StopOnSignals stop(flag);
    // The guard leaves an ignored signal alone, so SIGHUP still does nothing and does not set the
    // flag.
    EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
    ::raise(SIGHUP);
    EXPECT_FALSE(flag.load());
    // The others are still taken.
    ::raise(SIGTERM);
    EXPECT_TRUE(flag.load());
  }
  EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
  ::sigaction(SIGHUP, &previous, nullptr);
}

}  // namespace
}  // namespace aerovant
