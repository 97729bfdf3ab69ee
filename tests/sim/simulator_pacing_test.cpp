#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "simulator_test_support.hpp"

namespace aerovant::sim {
namespace {

using simtest::ProbeNode;
using simtest::RunLog;
using simtest::TempRoot;

// Simulated over wall time of one short paced run; exact pacing fidelity is for a benchmark.
double pacingRatio(float speed, long long simDurationUs) {
  TempRoot root;
  Context context(root.path());
  // A 100 ms step: the operating system's scheduling delays stay small beside it, so the
  // ratio measures the pacing rather than the machine's load.
  RateParams& rate = context.config.rate();
  rate.dynamics = rate.pos_controller = rate.att_controller = rate.actuator = rate.imu = 10;
  rate.gps = rate.trajectory = rate.waypoint_behaviour = 10;
  DroneSimulator simulator(context);
  RunLog log;
  EXPECT_TRUE(simulator.setSpeed(speed));
  simulator.setNodeBuilder([&](Context& c, const Environment*, DroneSimulator::NodeList& nodes) {
    nodes.push_back(std::make_unique<ProbeNode>(c, NodeType::FlightManager, log, [=](long long t, ProbeNode& self) {
      if (t >= simDurationUs) self.requestStop();
    }));
  });
  const auto start = std::chrono::steady_clock::now();
  simulator.run();
  const double wallUs = static_cast<double>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
  return static_cast<double>(simulator.getFinalSimTime()) / wallUs;
}

TEST(SimulatorPacing, SimulatedTimeFollowsWallTimeScaledBySpeed) {
  const double normal = pacingRatio(1.0F, 500000);
  const double fast = pacingRatio(2.0F, 1000000);
  // The clock never runs ahead of the wall clock by more than its 0.2 ms lead; a late tick
  // is not caught up, so a loaded machine can only make it slower.
  EXPECT_LE(normal, 1.02);
  EXPECT_GE(normal, 0.75);
  EXPECT_LE(fast, 2.04);
  EXPECT_GE(fast, 1.5);
}

}  // namespace
}  // namespace aerovant::sim
