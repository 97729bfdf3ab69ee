#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "config/config.hpp"
#include "core/sim_report.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/mixer.hpp"
#include "flight/pid_controller.hpp"
#include "sim/actuator.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/plant_harness.hpp"

namespace aerovant::sim {
namespace {

using test::PlantHarness;
using test::Recorder;

// Paced like a real run (slower than real time): a ring the workers cannot drain would make
// workers that publish wait on it forever.
void pacedTick(PlantHarness& h, long long simTimeUs) {
  h.tick(simTimeUs);
  std::this_thread::sleep_for(std::chrono::microseconds(300));
}

// The plant and control nodes with a global pool: every subscription but the motor model's and
// the battery's clock runs on pool workers, so the nodes' shared values are reached from several
// threads at once (checked under ThreadSanitizer).
TEST(ConcurrencyPlantNodes, PooledLoopFliesLoiterWithoutRaces) {
  PlantHarness h;
  Recorder<msg::DroneState> states(h, TopicKey::DroneState);
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  h.context.InitializeThreadPool(4, 8192, "main_thread_pool");

  const ConfigParameters params = builtInParameters();
  {
    DynamicSimulator::Settings dynamics;
    dynamics.drone = params.drone;
    dynamics.initialState.position = Eigen::Vector3d(1.0, 2.0, -3.0);
    DynamicSimulator plant(h.context, nullptr, dynamics);
    BatterySystem battery(h.context, BatterySystem::Settings{params.battery, params.rate.battery});
    PIDController controller(h.context, PIDController::Settings{params.controller, params.drone, true,
                                                                params.rate.pos_controller,
                                                                params.rate.att_controller});
    Mixer mixer(h.context, params.drone);
    Actuator actuator(h.context, Actuator::Settings{params.drone, params.rate.actuator});
    LoiterBehaviour loiter(h.context, LoiterBehaviour::Settings{params.rate.loiter_behaviour, true});

    for (long long t = 0; t < 1000000; t += 667) pacedTick(h, t);
    // Queued tasks are dropped and the workers joined before the nodes go.
    h.context.shutdownThreadPool();
    h.publish(TopicKey::SimReport, SimReportCmd{});
  }

  ASSERT_GT(states.size(), 100u);
  EXPECT_GT(commands.size(), 0u);
  for (const msg::DroneState& s : states.records()) {
    ASSERT_TRUE(s.position.allFinite() && s.velocity.allFinite());
    // Loiter's first step may run before the first state reaches it and hold the origin instead;
    // either way the vehicle flies controlled between the two.
    EXPECT_LT((s.position - Eigen::Vector3d(1.0, 2.0, -3.0)).norm(), 4.5);
    EXPECT_LT(s.velocity.norm(), 10.0);
  }
}

TEST(ConcurrencyPlantNodes, PooledControllerTakesStateAndSetPointsWhileTicking) {
  PlantHarness h;
  Recorder<msg::ControlCommands> commands(h, TopicKey::ControlCommands);
  h.context.InitializeThreadPool(4, 8192, "main_thread_pool");
  const ConfigParameters params = builtInParameters();
  {
    PIDController controller(h.context, PIDController::Settings{params.controller, params.drone, true, 150, 300});
    Mixer mixer(h.context, params.drone);
    Publisher<msg::DroneState> statePublisher(h.context, &h.owner, TopicKey::DroneState);
    Publisher<msg::Setpoint> setpointPublisher(h.context, &h.owner, TopicKey::SetPoint);
    for (long long t = 0; t < 300000; t += 667) {
      msg::DroneState s;
      s.position = Eigen::Vector3d(0.0, 0.0, -1.0 - 1e-6 * static_cast<double>(t));
      s.stamp = t;
      statePublisher.publish(Message<msg::DroneState>(s));
      msg::Setpoint sp;
      sp.position = Eigen::Vector3d(0.0, 0.0, -1.5);
      sp.stamp = t;
      setpointPublisher.publish(Message<msg::Setpoint>(sp));
      pacedTick(h, t);
    }
    h.context.shutdownThreadPool();
  }
  ASSERT_GT(commands.size(), 0u);
  for (const msg::ControlCommands& c : commands.records()) {
    EXPECT_GE(c.thrust, 0.0);
    EXPECT_LE(c.thrust, params.drone.max_thrust);
  }
}

}  // namespace
}  // namespace aerovant::sim
