/*
 * Drives DroneSimulator's control calls and its worker pool from more than one thread. The first
 * tests call pause, resume, speed and stop from the test thread while run() blocks on another. The
 * fixture sets two central threads, so ProbeNodes built with false as their fifth argument run
 * their SimTime callbacks on pool workers. Those callbacks record ticks and thread ids into a
 * RunLog, and some of them ask for a stop. A Watchdog bounds each run, so a lost stop shows up as
 * a fired watchdog instead of a hung join. The tests check end status, final sim time, report
 * keys, that context.threadPool is reset after the run, and that every node is destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/environment.hpp"
#include "simulator_test_support.hpp"

namespace aerovant::sim {
namespace {

using namespace std::chrono_literals;
using simtest::ProbeNode;
using simtest::RunLog;
using simtest::TempRoot;
using simtest::Watchdog;
using simtest::waitFor;

// Speed 2 makes ticks come quickly, and the watchdog on the runner thread gets 20 s. A stop lost
// in the pause/resume race then fails the expectation instead of hanging runner.join().
TEST(ConcurrencySimulatorControl, CommandsFromAnotherThreadAreNeverLost) {
  TempRoot root;
  Context context(root.path());
  DroneSimulator simulator(context);
  RunLog log;
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log));
  });

  std::thread runner([&] {
    Watchdog watchdog(simulator, 20000ms);
    simulator.run();
    EXPECT_FALSE(watchdog.finish()) << "a stop was lost";
  });
  // Waits for at least three ticks, so the control calls below reach a loop that is already pacing
  // and not one still building its nodes.
  ASSERT_TRUE(waitFor([&] { return log.ticks.load() > 2; }));
  // Pause and resume race the loop's test and wait on every round.
  for (int round = 0; round < 200; ++round) {
    simulator.pause();
    if (round % 3 == 0) std::this_thread::yield();
    simulator.resume();
  }
  // Whatever state the loop is in now, a resume then a stop must end it.
  simulator.resume();
  // Waiting for Running before pausing, and for Paused before stopping, puts the loop in a known
  // state. The stop(0) below must then be noticed from the paused path of the loop.
  ASSERT_TRUE(waitFor([&] { return simulator.getState() == SimulationState::Running; }));
  simulator.pause();
  ASSERT_TRUE(waitFor([&] { return simulator.getState() == SimulationState::Paused; }));
  simulator.stop(0);
  runner.join();
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
  // stop(0) yields UserTerminated. In the control tests, stop(1) yields AbortedExternally.
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::UserTerminated);
}

// Flips the speed between 2.0 and 0.5 a hundred times while the loop paces. Every call must be
// accepted, and the clock must still advance afterwards.
TEST(ConcurrencySimulatorControl, SpeedChangesWhileRunning) {
  TempRoot root;
  Context context(root.path());
  DroneSimulator simulator(context);
  RunLog log;
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log));
  });
  std::thread runner([&] { simulator.run(); });
  ASSERT_TRUE(waitFor([&] { return log.ticks.load() > 2; }));
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(simulator.setSpeed(i % 2 == 0 ? 2.0F : 0.5F));
  }
  // Leaves the speed at 2.0, so the wait for more than ten ticks finishes quickly.
  simulator.setSpeed(2.0F);
  ASSERT_TRUE(waitFor([&] { return log.ticks.load() > 10; }));
  simulator.stop(0);
  runner.join();
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
}

// Pooled-run fixture. central_thread_number 2 gives the run a pool in context.threadPool, and
// currentRunPath keeps recorder output inside the temporary root.
class ConcurrencySimulatorPool : public ::testing::Test {
 protected:
  ConcurrencySimulatorPool() : context(root.path()) {
    context.config.current.general.central_thread_number = 2;
    context.currentRunPath = root.path();  // the recorder writes into the temporary root
  }
  TempRoot root;
  // Declared after root, so root.path() is valid when the constructor's initializer builds context
  // from it.
  Context context;
};

// Three pooled sensors publish a NodeRequest with value 1 on every tick, concurrently from
// workers. A pooled flight manager asks for a stop once sim time reaches 26680 us. The run must
// end InternalTerminated at or after that time.
TEST_F(ConcurrencySimulatorPool, PoolOfTheRunCarriesPooledNodesAndIsShutDownAtTheEnd) {
  RunLog log;
  std::atomic<bool> poolSeenDuringBuild{false};
  // Written by the builder, which runs on the thread that calls run(). It is later compared with
  // the threads that ran the SimTime callbacks.
  std::thread::id runThread;
  {
    DroneSimulator simulator(context);
    simulator.setSpeed(2.0F);
    simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
      runThread = std::this_thread::get_id();
      // Sampled during the build: the pool must already exist when nodes are constructed.
      poolSeenDuringBuild = static_cast<bool>(c.threadPool);
      // Several pooled nodes publish NodeRequest at once from the workers (ignored values),
      // and one asks for the stop: the id counter and the pending byte are shared.
      for (NodeType type : {NodeType::IMU, NodeType::GpsSensor, NodeType::Magnetometer}) {
        nodes.push_back(std::make_unique<ProbeNode>(
            c, type, log, [](long long, ProbeNode& self) { self.requestStop(static_cast<NodeRequest>(1)); }, false));
      }
      nodes.push_back(std::make_unique<ProbeNode>(
          c, NodeType::FlightManager, log,
          [](long long t, ProbeNode& self) {
            // Uses >= rather than ==, so the stop lands on the first tick at or past 667*40 =
            // 26680 us.
            if (t >= 667 * 40) self.requestStop();
          },
          false, true));
    });
    Watchdog watchdog(simulator);
    simulator.run();
    EXPECT_FALSE(watchdog.finish());

    EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::InternalTerminated);
    EXPECT_TRUE(simulator.getReport().contains("FlightManager"));
    EXPECT_GE(simulator.getFinalSimTime(), 667 * 40);
  }
  EXPECT_TRUE(poolSeenDuringBuild.load());
  EXPECT_FALSE(static_cast<bool>(context.threadPool));  // shut down with the run

  // RunLog's sets were filled by worker threads, so they are read under its mutex.
  std::lock_guard lock(log.mutex);
  ASSERT_FALSE(log.simTimeThreads.empty());
  for (const auto& id : log.simTimeThreads) EXPECT_NE(id, runThread);  // pooled callbacks ran on workers
  // All four built nodes, pooled ones included, must have been destroyed with the simulator.
  EXPECT_EQ(log.destroyed.size(), 4U);
}

// Each step of a tick runs after the steps before it in slot order and before the clock goes on,
// pooled or not, even when a pooled step takes longer than a tick: what one step made is what the
// next one sees, as in an unpooled run, and the run ends in the tick whose step asked for it.
TEST_F(ConcurrencySimulatorPool, ClockWaitsForEachPooledStepBeforeItGoesOn) {
  // Tick 60, 40020 us. The flight manager stops exactly there, so the final sim time and the
  // producer's last tick must both equal it.
  constexpr long long kStopUs = 667 * 60;
  RunLog log;
  std::atomic<long long> published{-1};  // the last tick the clock published
  std::atomic<long long> produced{-1};   // the tick of the producer's last step
  std::mutex faultMutex;
  std::vector<std::string> faults;
  // Collects ordering violations instead of asserting inside worker threads. The mutex is needed
  // because pooled callbacks call this concurrently.
  const auto fault = [&](const char* who, long long t, long long seen) {
    std::lock_guard lock(faultMutex);
    faults.push_back(std::string(who) + " at " + std::to_string(t) + " saw " + std::to_string(seen));
  };
  DroneSimulator simulator(context);
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    // Synchronous Camera probe, built first. It stores each tick before the pooled producer's step
    // of that tick.
    nodes.push_back(std::make_unique<ProbeNode>(
        c, NodeType::Camera, log, [&](long long t, ProbeNode&) { published.store(t); }, true));
    nodes.push_back(std::make_unique<ProbeNode>(
        c, NodeType::IMU, log,
        [&](long long t, ProbeNode&) {
          // Every fourth tick the producer outlasts a tick. If the clock went on without it, the
          // camera would have published a later tick and the check below would record it.
          if (t % (667 * 4) == 0) std::this_thread::sleep_for(2ms);  // six ticks at this speed
          if (const long long now = published.load(); now != t) fault("pooled producer", t, now);
          produced.store(t);
        },
        false));
    // Two consumers built after the producer: a pooled Controller and a synchronous Actuator. Each
    // must see the producer's tick equal to its own.
    for (const bool synchronous : {false, true}) {
      nodes.push_back(std::make_unique<ProbeNode>(
          c, synchronous ? NodeType::Actuator : NodeType::Controller, log,
          [&, synchronous](long long t, ProbeNode&) {
            if (const long long seen = produced.load(); seen != t) {
              fault(synchronous ? "synchronous consumer" : "pooled consumer", t, seen);
            }
          },
          synchronous));
    }
    nodes.push_back(std::make_unique<ProbeNode>(
        c, NodeType::FlightManager, log,
        [](long long t, ProbeNode& self) {
          // Exact equality holds because ticks are whole multiples of 667 starting at 0.
          if (t == kStopUs) self.requestStop();
        },
        false));
  });
  Watchdog watchdog(simulator);
  simulator.run();
  EXPECT_FALSE(watchdog.finish());
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::InternalTerminated);
  EXPECT_EQ(simulator.getFinalSimTime(), kStopUs);
  // The producer ran in the stop tick, so the run ended in that tick and not after the next.
  EXPECT_EQ(produced.load(), kStopUs);
  std::lock_guard lock(faultMutex);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

// A pooled Controller throws at tick 5 (3335 us). run() is called bare, so the failure must not
// escape it. Instead it sets shutdownRequested and ends the run AbortedExternally and Stopped.
TEST_F(ConcurrencySimulatorPool, WorkerFailureEndsAHeadlessRun) {
  RunLog log;
  DroneSimulator simulator(context);
  simulator.setSpeed(2.0F);
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(
        c, NodeType::Controller, log,
        [](long long t, ProbeNode&) {
          if (t == 667 * 5) throw std::runtime_error("worker failure");
        },
        false));
  });
  Watchdog watchdog(simulator);
  simulator.run();
  EXPECT_FALSE(watchdog.finish()) << "the run kept pacing after the failure";
  EXPECT_TRUE(context.shutdownRequested.load());
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::AbortedExternally);
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
}

// A throw from a synchronous step at tick 10 propagates out of run(). By then the pool must be
// reset, and both nodes must still be destroyed when the simulator leaves scope.
TEST_F(ConcurrencySimulatorPool, FailedRunStopsThePoolBeforeItsNodesGo) {
  RunLog log;
  {
    DroneSimulator simulator(context);
    simulator.setSpeed(2.0F);
    simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
      // An empty Action: this pooled IMU only ticks on a worker.
      nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::IMU, log, ProbeNode::Action{}, false));
      nodes.push_back(std::make_unique<ProbeNode>(
          c, NodeType::FlightManager, log,
          [](long long t, ProbeNode&) {
            if (t == 667 * 10) throw std::runtime_error("synchronous failure");
          },
          true));
    });
    EXPECT_THROW(simulator.run(), std::runtime_error);
    EXPECT_FALSE(static_cast<bool>(context.threadPool));
  }
  EXPECT_EQ(log.destroyed.size(), 2U);
}

// The whole node set on a pool: every field that pooled callbacks share is exercised
// while the user stops the run from another thread.
TEST_F(ConcurrencySimulatorPool, StandardNodeSetRunsOnThePoolAndStops) {
  // No node builder is set, so the run builds the standard node set against this environment.
  DroneSimulator simulator(context);
  Environment environment(context, context.config);
  simulator.setEnvironment(&environment);
  simulator.setSpeed(2.0F);
  // Waits for Running, lets the run go 400 ms, then pauses and resumes once, then stops with 0
  // after another 100 ms.
  std::thread stopper([&] {
    waitFor([&] { return simulator.getState() == SimulationState::Running; });
    std::this_thread::sleep_for(400ms);
    simulator.pause();
    waitFor([&] { return simulator.getState() == SimulationState::Paused; });
    simulator.resume();
    std::this_thread::sleep_for(100ms);
    simulator.stop(0);
  });
  {
    Watchdog watchdog(simulator, 30000ms);
    simulator.run();
    EXPECT_FALSE(watchdog.finish());
  }
  stopper.join();
  // A user stop leaves shutdownRequested clear, unlike the pooled worker failure above.
  EXPECT_FALSE(context.shutdownRequested.load());
  EXPECT_FALSE(static_cast<bool>(context.threadPool));
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::UserTerminated);
  const nlohmann::json& report = simulator.getReport();
  EXPECT_TRUE(report.contains("BatteryManager"));
  EXPECT_TRUE(report.contains("FlightManager"));
  EXPECT_TRUE(report.contains("MonitorSystem"));
}

}  // namespace
}  // namespace aerovant::sim
