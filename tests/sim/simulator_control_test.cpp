/*
 * Checks DroneSimulator's pause, resume and stop semantics against a single FlightManager probe.
 * The clock holds while paused, and ticks stay contiguous in 667 us steps. A stop while paused
 * adds no tick, a second pause is dropped, and resuming does not make up the paused wall time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "simulator_test_support.hpp"

namespace aerovant::sim {
namespace {

using namespace std::chrono_literals;
using simtest::ProbeNode;
using simtest::RunLog;
using simtest::TempRoot;
using simtest::Watchdog;
using simtest::waitFor;

// Runs the simulator on its own thread, as a live session does, and drives it
// from the test thread.
class SimulatorControl : public ::testing::Test {
 protected:
  // context is declared before simulator, so the simulator gets an initialised context. Speed 2
  // and the builder are set before any test calls start().
  SimulatorControl() : context(root.path()), simulator(context) {
    simulator.setSpeed(2.0F);
    // Captures this, so the probe writes into the fixture's log, which outlives the run.
    simulator.setNodeBuilder([this](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
      nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log));
    });
  }
  // If a test returned early, the runner thread is still joinable. stop(1) ends the run so the
  // join does not block, and a joinable std::thread is never destroyed, which would call
  // std::terminate.
  ~SimulatorControl() override {
    if (runner.joinable()) {
      simulator.stop(1);
      runner.join();
    }
  }

  void start() {
    runner = std::thread([this] {
      Watchdog watchdog(simulator);
      simulator.run();
      // Written on the runner thread and read in join() only after runner.join(), which orders the
      // two accesses.
      watchdogFired = watchdog.finish();
    });
  }
  void join() {
    runner.join();
    EXPECT_FALSE(watchdogFired);
  }
  bool reached(long long t) {
    return waitFor([&] { return log.lastSimTime.load() >= t; });
  }
  bool inState(SimulationState state) {
    return waitFor([&] { return simulator.getState() == state; });
  }
  // The i-th recorded SimTime must be i*667, so no pause or resume skipped or repeated a step. For
  // example, the fourth entry must be 2001.
  void expectContiguousTicks() {
    const auto times = log.times();
    for (std::size_t i = 0; i < times.size(); ++i) ASSERT_EQ(times[i], static_cast<long long>(i) * 667);
  }

  TempRoot root;
  Context context;
  DroneSimulator simulator;
  RunLog log;
  std::thread runner;
  bool watchdogFired{false};
};

TEST_F(SimulatorControl, PauseHoldsTheClockAndResumeContinuesWithoutSkippingTime) {
  start();
  ASSERT_TRUE(reached(667 * 5));
  simulator.pause();
  ASSERT_TRUE(inState(SimulationState::Paused));
  // Taken after the state reads Paused, so any tick in flight has already been counted.
  const int ticksWhenPaused = log.ticks.load();
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(log.ticks.load(), ticksWhenPaused);  // no SimTime while paused

  simulator.resume();
  ASSERT_TRUE(inState(SimulationState::Running));
  ASSERT_TRUE(waitFor([&] { return log.ticks.load() > ticksWhenPaused + 5; }));
  simulator.stop(0);
  join();

  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::UserTerminated);
  // The final sim time equals the last tick the probe saw, so stop(0) ended the run without an
  // unseen tick.
  EXPECT_EQ(simulator.getFinalSimTime(), log.lastSimTime.load());
  expectContiguousTicks();
}

TEST_F(SimulatorControl, StopWhilePausedEndsWithoutAnotherTick) {
  start();
  ASSERT_TRUE(reached(667 * 3));
  simulator.pause();
  ASSERT_TRUE(inState(SimulationState::Paused));
  const long long pausedAt = log.lastSimTime.load();
  // The argument 1 leads to AbortedExternally, where 0 leads to UserTerminated.
  simulator.stop(1);
  join();
  EXPECT_EQ(simulator.getFinalSimTime(), pausedAt);
  EXPECT_EQ(log.lastSimTime.load(), pausedAt);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::AbortedExternally);
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
}

TEST_F(SimulatorControl, PauseWhilePausedIsDroppedAndOneResumeSuffices) {
  start();
  ASSERT_TRUE(reached(667 * 2));
  simulator.pause();
  ASSERT_TRUE(inState(SimulationState::Paused));
  // A second pause while already Paused. The 10 ms sleep gives the loop time to act on it if it
  // were queued.
  simulator.pause();
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(simulator.getState(), SimulationState::Paused);
  const int ticks = log.ticks.load();
  simulator.resume();
  ASSERT_TRUE(waitFor([&] { return log.ticks.load() > ticks + 3; }));
  EXPECT_EQ(simulator.getState(), SimulationState::Running);  // the dropped pause did not come back
  simulator.stop(0);
  join();
  expectContiguousTicks();
}

TEST_F(SimulatorControl, ResumeDoesNotCatchUpThePausedTime) {
  start();
  ASSERT_TRUE(reached(667 * 3));
  simulator.pause();
  ASSERT_TRUE(inState(SimulationState::Paused));
  std::this_thread::sleep_for(200ms);

  const long long before = log.lastSimTime.load();
  const auto resumedAt = std::chrono::steady_clock::now();
  simulator.resume();
  // Measures both the sim-time gain and the wall time across this short window for the bound
  // below.
  std::this_thread::sleep_for(20ms);
  const long long after = log.lastSimTime.load();
  const auto wallUs =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - resumedAt).count();
  simulator.stop(0);
  join();

  // At speed 2 the clock may run two wall intervals plus its lead; a catch-up of
  // the 200 ms pause would add 400 ms of simulated time at once.
  EXPECT_LE(after - before, 2 * wallUs + 2 * 2000 + 2 * 667);
}

}  // namespace
}  // namespace aerovant::sim
