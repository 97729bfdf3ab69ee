/*
 * Drives DroneSimulator's tick loop with probe nodes and checks how runs end: tick spacing, stop,
 * pause, resume, node requests and context shutdown, plus node deletion order, report assembly,
 * failures in node building and callbacks, and speed and rate checks. Each test first installs a
 * node builder through useNodes or useProbe, then calls runGuarded, which runs the simulator under
 * a Watchdog and fails the test if the watchdog had to stop it. Probes write each tick time and
 * their own deletion into the shared RunLog, and the assertions read it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/exceptions.hpp"
#include "simulator_test_support.hpp"

namespace aerovant::sim {
namespace {

using simtest::LogCapture;
using simtest::ProbeNode;
using simtest::RunLog;
using simtest::TempRoot;
using simtest::Watchdog;
using simtest::waitFor;

class SimulatorClock : public ::testing::Test {
 protected:
  // A speed of 2.0 lies inside the range that SpeedFactorIsCheckedAgainstItsRange shows is
  // accepted.
  SimulatorClock() : context(root.path()), simulator(context) { simulator.setSpeed(2.0F); }

  // Installs probes built by the callback instead of the seventeen nodes.
  void useNodes(std::function<void(Context&, DroneSimulator::NodeList&)> build) {
    // The builder is moved into the lambda so it outlives this call. The Environment pointer the
    // simulator passes is ignored, because probes need only the context.
    simulator.setNodeBuilder(
        [build = std::move(build)](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
          build(c, nodes);
        });
  }

  // One probe that runs the action on every tick.
  void useProbe(ProbeNode::Action action, bool reports = false) {
    useNodes([this, action = std::move(action), reports](Context& c, DroneSimulator::NodeList& nodes) {
      // The reports flag decides whether the probe adds an entry to the simulator's report.
      // NodesAreDeletedInCreationOrderAfterTheReport shows that a probe built without it adds
      // nothing.
      nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log, action, true, reports));
    });
  }

  void runGuarded() {
    // finish() returns true only when the watchdog had to stop the run itself, which is why the
    // expectation is false.
    Watchdog watchdog(simulator);
    simulator.run();
    EXPECT_FALSE(watchdog.finish()) << "the run had to be stopped by the watchdog";
  }

  TempRoot root;
  Context context;
  RunLog log;  // outlives the simulator: nodes it still holds write here when they go
  DroneSimulator simulator;
};

TEST_F(SimulatorClock, DefaultRatesTickEvery667MicrosecondsUntilANodeAsksToStop) {
  LogCapture capture;
  useProbe([](long long t, ProbeNode& self) {
    // Stops at the tick for 13340 µs (667 × 20). That tick still runs and is logged, so the log
    // holds ticks 0 through 20, 21 times in all, and the final sim time equals that stamp.
    if (t >= 667 * 20) self.requestStop();
  });
  runGuarded();

  EXPECT_EQ(simulator.getTimeStepUs(), 667);
  EXPECT_EQ(capture.count("debug|[Main] Selected simulation time step is 667 microseconds."), 1U);
  const auto times = log.times();
  ASSERT_EQ(times.size(), 21U);
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(times[i], static_cast<long long>(i) * 667);
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 20);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::InternalTerminated);
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
  EXPECT_EQ(capture.count("info|[Main] Detected Node Request to stop. Action granted, stopping simulation."), 1U);
}

TEST_F(SimulatorClock, NodesAreDeletedInCreationOrderAfterTheReport) {
  useNodes([this](Context& c, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::DynamicSimulator, log));
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::BatteryManager, log, ProbeNode::Action{}, true, true));
    nodes.push_back(std::make_unique<ProbeNode>(
        c, NodeType::FlightManager, log,
        [](long long t, ProbeNode& self) {
          if (t == 667 * 3) self.requestStop();
        },
        true, true));
  });
  runGuarded();

  const nlohmann::json& report = simulator.getReport();
  ASSERT_TRUE(report.is_object());
  // Only the two probes built with reports set appear, each keyed by its module name.
  EXPECT_EQ(report.size(), 2U);  // the silent node adds nothing
  EXPECT_EQ(report["BatteryManager"]["module"], "BatteryManager");
  EXPECT_EQ(report["FlightManager"]["module"], "FlightManager");
  // Deletion follows the order the nodes were pushed, and it happens after the report has been
  // taken.
  EXPECT_EQ(log.destroyed, (std::vector<std::string>{"DynamicSimulator", "BatteryManager", "FlightManager"}));
}

TEST_F(SimulatorClock, ReportStaysNullWhenNoNodeSummarizes) {
  useProbe([](long long t, ProbeNode& self) {
    if (t > 0) self.requestStop();
  });
  runGuarded();
  EXPECT_TRUE(simulator.getReport().is_null());
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
}

TEST_F(SimulatorClock, StopDuringNodeConstructionEndsAfterTheFirstTick) {
  useNodes([this](Context& c, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log, ProbeNode::Action{}, true, true));
    // A stop made while the nodes are still being built does not prevent tick 0. The run ends
    // after that tick as UserTerminated, and the reporting probe still adds its entry.
    simulator.stop(0);
  });
  runGuarded();
  EXPECT_EQ(log.times(), std::vector<long long>{0});
  EXPECT_EQ(simulator.getFinalSimTime(), 0);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::UserTerminated);
  EXPECT_TRUE(simulator.getReport().contains("FlightManager"));
}

TEST_F(SimulatorClock, CommandsLeftBeforeTheRunAreDropped) {
  simulator.pause();
  // The pause, the stop and the early node request all come before run(). None of them takes
  // effect, so the run goes on to the probe's stop at tick 5 and ends InternalTerminated, not
  // UserTerminated.
  simulator.stop(0);
  // A node request before the run is dropped too.
  Node sender(context, NodeType::Camera);
  Publisher<NodeRequest> early(context, &sender, TopicKey::NodeRequest);
  early.publish(Message<NodeRequest>(NodeRequest::Stop));
  useProbe([](long long t, ProbeNode& self) {
    if (t == 667 * 5) self.requestStop();
  });
  runGuarded();
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 5);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::InternalTerminated);
}

TEST_F(SimulatorClock, NodeRequestOtherThanStopIsIgnored) {
  useProbe([](long long t, ProbeNode& self) {
    // A value other than Stop is ignored. At tick 4 the later request replaces Stop, so the run
    // ends only at tick 6.
    if (t == 667 * 2) self.requestStop(static_cast<NodeRequest>(7));
    if (t == 667 * 4) {
      self.requestStop();  // two requests in one tick: only the later counts
      self.requestStop(static_cast<NodeRequest>(1));
    }
    if (t == 667 * 6) self.requestStop();
  });
  runGuarded();
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 6);
}

TEST_F(SimulatorClock, UserStopAndNodeRequestInOneTickEndInternallyTerminated) {
  useProbe([this](long long t, ProbeNode& self) {
    if (t == 667 * 3) {
      // When a user stop and a node stop come in the same tick, the node request decides the end
      // status.
      simulator.stop(0);
      self.requestStop();
    }
  });
  runGuarded();
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 3);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::InternalTerminated);
}

TEST_F(SimulatorClock, PauseInTheTickOfANodeStopIsDropped) {
  useProbe([this](long long t, ProbeNode& self) {
    if (t == 667 * 3) {
      simulator.pause();
      // The stop wins over the pause in the same tick. Without this the run would sit in the
      // paused wait.
      self.requestStop();
    }
  });
  runGuarded();  // would hang in the paused wait if the pause were taken
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 3);
}

TEST_F(SimulatorClock, StopIsNotOverwrittenByALaterPauseOrResume) {
  useProbe([this](long long t, ProbeNode&) {
    if (t == 667 * 3) {
      simulator.stop(0);
      // The stop is kept even though pause and resume are called after it in the same tick, so the
      // status stays UserTerminated.
      simulator.pause();
      simulator.resume();
    }
  });
  runGuarded();
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 3);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::UserTerminated);
}

TEST_F(SimulatorClock, ResumeWhileRunningHasNoEffect) {
  useProbe([this](long long t, ProbeNode& self) {
    if (t == 667 * 2) simulator.resume();
    if (t == 667 * 5) self.requestStop();
  });
  runGuarded();
  // Six entries, for ticks 0 to 5: a resume while running neither skips nor repeats a tick.
  EXPECT_EQ(log.times().size(), 6U);
}

TEST_F(SimulatorClock, ShutdownRequestOfTheContextEndsTheRun) {
  useProbe([this](long long t, ProbeNode&) {
    // Setting the context's flag ends the run at the same tick, with status AbortedExternally.
    if (t == 667 * 4) context.shutdownRequested.store(true);
  });
  runGuarded();
  EXPECT_EQ(simulator.getFinalSimTime(), 667 * 4);
  EXPECT_EQ(simulator.getEndStatus(), msg::SimulationEndStatus::AbortedExternally);
  EXPECT_EQ(simulator.getState(), SimulationState::Stopped);
}

TEST_F(SimulatorClock, FailingNodeConstructorLeavesTheRunAtOnce) {
  useNodes([this](Context& c, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::DynamicSimulator, log));
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log, ProbeNode::Action{}, true, true));
    // Throwing after two nodes were pushed makes run() rethrow. The state stays NotStarted, no
    // tick runs, and the two nodes are kept, not deleted.
    throw std::runtime_error("Failed to open file: /nowhere/state.csv");
  });
  EXPECT_THROW(simulator.run(), std::runtime_error);
  EXPECT_EQ(simulator.getState(), SimulationState::NotStarted);
  EXPECT_TRUE(simulator.getReport().is_null());
  EXPECT_TRUE(log.times().empty());
  EXPECT_TRUE(log.destroyed.empty());  // kept until the simulator goes
}

TEST(SimulatorClockTeardown, NodesLeftByAFailedRunGoWithTheSimulator) {
  TempRoot root;
  Context context(root.path());
  RunLog log;
  {
    DroneSimulator simulator(context);
    simulator.setNodeBuilder([&log](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
      nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::DynamicSimulator, log));
      nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::Mixer, log));
      throw std::runtime_error("boom");
    });
    EXPECT_THROW(simulator.run(), std::runtime_error);
  }
  // The nodes left by the failed build are deleted, in push order, only when the simulator leaves
  // scope.
  EXPECT_EQ(log.destroyed, (std::vector<std::string>{"DynamicSimulator", "Mixer"}));
}

TEST_F(SimulatorClock, SynchronousCallbackFailureLeavesTheRunInItsState) {
  useProbe([](long long t, ProbeNode&) {
    // An exception from a tick callback propagates out of run() without cleanup. The state stays
    // Running and no report is built.
    if (t == 667 * 2) throw exceptions::LogicError("broken invariant");
  });
  EXPECT_THROW(simulator.run(), exceptions::LogicError);
  EXPECT_EQ(simulator.getState(), SimulationState::Running);
  EXPECT_TRUE(simulator.getReport().is_null());
}

TEST_F(SimulatorClock, SpeedFactorIsCheckedAgainstItsRange) {
  struct S {
    float speed;
    bool accepted;
  };
  // The bounds 0.1 and 2.0 are inclusive. 2.0000005F lies a few float steps above 2 and is still
  // accepted, so the upper bound allows a little slack. NaN and negative values are refused.
  for (const S& s : {S{0.09F, false}, S{0.1F, true}, S{1.0F, true}, S{2.0F, true}, S{2.0000005F, true},
                     S{2.01F, false}, S{-1.0F, false}, S{std::numeric_limits<float>::quiet_NaN(), false}}) {
    // Resetting to 1.5 before each case shows that a refused speed leaves the previous value in
    // place.
    ASSERT_TRUE(simulator.setSpeed(1.5F));
    EXPECT_EQ(simulator.setSpeed(s.speed), s.accepted) << s.speed;
    EXPECT_EQ(simulator.getSpeed(), s.accepted ? s.speed : 1.5F) << s.speed;
  }
}

TEST_F(SimulatorClock, InvalidRatesRefuseTheRunBeforeAnyTick) {
  auto& rate = context.config.rate();
  rate.dynamics = 997;
  rate.imu = 991;
  rate.att_controller = 983;
  // The rate check comes before any node ticks, so the probe's empty action never runs and the log
  // stays empty.
  useProbe({});
  EXPECT_THROW(simulator.run(), exceptions::InitializationException);
  EXPECT_TRUE(log.times().empty());
  EXPECT_EQ(simulator.getState(), SimulationState::NotStarted);
}

}  // namespace
}  // namespace aerovant::sim
