// Every node that steps on the clock's ticks, run on a pool whose workers are held busy while
// the clock publishes: ticks then outrun the steps, as they do whenever a worker lags. Each
// node must still step once per period, on the ticks an unpooled run steps on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/tick_gate.hpp"
#include "flight/loiter_behaviour.hpp"
#include "flight/pid_controller.hpp"
#include "msg/actuator_feedback.hpp"
#include "msg/barometer_data.hpp"
#include "msg/battery_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/pid_log.hpp"
#include "msg/setpoint.hpp"
#include "sensors_node_support.hpp"
#include "sim/actuator.hpp"
#include "sim/barometer.hpp"
#include "sim/battery_system.hpp"
#include "sim/dynamic_simulator.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"

namespace aerovant {
namespace {

using sensorstest::Recorder;
using namespace std::chrono_literals;

// Clock period in microseconds; every tick time is a multiple of it, so the warm-up ends at 300 ×
// 667 = 200100 µs and the burst at 450 × 667 = 300150 µs, 150 ticks later.
constexpr long long kClockStepUs = 667;
constexpr long long kWarmUpEndUs = 300 * kClockStepUs;  // paced: every node has its inputs by then
constexpr long long kBurstEndUs = 450 * kClockStepUs;   // published while every worker is held

// The ticks in [fromUs, toUs) on which a node of this rate steps, by the rule of an unpooled run.
std::vector<std::int64_t> unpooledSteps(std::uint64_t rateHz, long long fromUs, long long toUs) {
  // A fresh gate walks every tick from 0, not from fromUs, so the claims made before the window
  // set which ticks inside it are claimed, as in a run that started at zero.
  TickGate gate(rateHz);
  std::vector<std::int64_t> steps;
  for (long long t = 0; t < toUs; t += kClockStepUs) {
    // tryClaim is evaluated before the window test, so ticks before fromUs still consume the
    // gate's claims even though they are not recorded.
    if (gate.tryClaim(t) && t >= fromUs) steps.push_back(t);
  }
  return steps;
}

template <typename T>
std::vector<std::int64_t> stampsIn(const std::vector<T>& records, long long fromUs, long long toUs,
                                   const std::function<bool(const T&)>& keep = {}) {
  // Only stamps in [fromUs, toUs) that pass the optional filter are kept; they are sorted so the
  // comparison ignores the order in which pooled threads delivered them, while duplicates still
  // show.
  std::vector<std::int64_t> stamps;
  for (const T& r : records) {
    if (r.stamp >= fromUs && r.stamp < toUs && (!keep || keep(r))) stamps.push_back(r.stamp);
  }
  std::sort(stamps.begin(), stamps.end());
  return stamps;
}

class ConcurrencyClockDrivenNodes : public sensorstest::SensorsContext {};

TEST_F(ConcurrencyClockDrivenNodes, TicksQueuedBehindBusyWorkersStepEachNodeOncePerPeriod) {
  context().config.general().use_real_state = true;
  const RateParams rate = context().config.getRate();
  // Two workers, so the two holding jobs below occupy the whole pool.
  context().InitializeThreadPool(2, 8192, "main_thread_pool");
  {
    sim::DynamicSimulator dynamics(context(), nullptr);
    sim::BatterySystem battery(context());
    IMUSensor imu(context());
    GpsSensor gps(context());
    Magnetometer magnetometer(context());
    Barometer barometer(context());
    sim::PIDController controller(context());
    sim::Actuator actuator(context());
    sim::LoiterBehaviour loiter(context());

    // Each recorder captures one node's output topic, and its records carry the tick stamp checked
    // at the end.
    Recorder<msg::DroneState> states(context(), owner_.get(), TopicKey::DroneState);
    Recorder<msg::ImuData> imuOut(context(), owner_.get(), TopicKey::ImuData);
    Recorder<msg::GpsData> gpsOut(context(), owner_.get(), TopicKey::GpsData);
    Recorder<msg::MagnetometerData> magOut(context(), owner_.get(), TopicKey::MagnetometerData);
    Recorder<msg::BarometerData> baroOut(context(), owner_.get(), TopicKey::BarometerData);
    Recorder<msg::PIDLog> pidOut(context(), owner_.get(), TopicKey::PIDLog);
    Recorder<msg::Setpoint> setpoints(context(), owner_.get(), TopicKey::SetPoint);
    Recorder<msg::ActuatorFeedback> motors(context(), owner_.get(), TopicKey::ActuatorFeedback);
    Recorder<msg::BatteryData> batteryOut(context(), owner_.get(), TopicKey::BatteryStatus);

    // Warm-up at a pace the workers keep up with.
    for (long long t = 0; t < kWarmUpEndUs; t += kClockStepUs) {
      tick(t);
      // The pause between ticks lets the workers finish each step before the next tick arrives,
      // and the 50 ms wait drains what is left.
      std::this_thread::sleep_for(200us);
    }
    std::this_thread::sleep_for(50ms);

    // Hold both workers, then publish a burst of ticks that queue up behind them.
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    auto pool = context().threadPool.get();
    ASSERT_TRUE(pool);
    // Each job counts itself in and then spins until released, keeping its worker busy.
    for (int i = 0; i < 2; ++i) {
      pool->push([&] {
        held.fetch_add(1);
        while (!release.load()) std::this_thread::sleep_for(100us);
      });
    }
    while (held.load() < 2) std::this_thread::sleep_for(100us);
    // Waiting until both jobs run ensures every one of these 150 ticks queues behind the held
    // workers instead of being taken at once.
    for (long long t = kWarmUpEndUs; t < kBurstEndUs; t += kClockStepUs) tick(t);
    release.store(true);

    // The last tick dynamics steps on by the unpooled rule; the wait ends when the recorded states
    // reach it, or after 20 s.
    const std::int64_t lastDynamicsStep = unpooledSteps(rate.dynamics, 0, kBurstEndUs).back();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline &&
           (states.size() == 0 || states.records().back().stamp < lastDynamicsStep)) {
      std::this_thread::sleep_for(1ms);
    }
    // The extra 100 ms lets the other nodes' queued steps finish; the pool is shut down before the
    // records are read.
    std::this_thread::sleep_for(100ms);
    context().shutdownThreadPool();

    // Wraps the loop test in a std::function so stampsIn can split the PID log into its position
    // and attitude streams.
    const auto isLoop = [](msg::PIDLoop loop) {
      return std::function<bool(const msg::PIDLog&)>([loop](const msg::PIDLog& r) { return r.loop == loop; });
    };
    struct Stream {
      const char* name;
      std::uint64_t rateHz;
      std::vector<std::int64_t> stamps;
    };
    // The barometer's rate is fixed at 10 Hz here, while every other stream takes its rate from
    // the configured RateParams.
    const Stream streams[] = {
        {"dynamics", rate.dynamics, stampsIn(states.records(), kWarmUpEndUs, kBurstEndUs)},
        {"imu", rate.imu, stampsIn(imuOut.records(), kWarmUpEndUs, kBurstEndUs)},
        {"gps", rate.gps, stampsIn(gpsOut.records(), kWarmUpEndUs, kBurstEndUs)},
        {"magnetometer", rate.magnetometer, stampsIn(magOut.records(), kWarmUpEndUs, kBurstEndUs)},
        {"barometer", 10, stampsIn(baroOut.records(), kWarmUpEndUs, kBurstEndUs)},
        {"position pair", rate.pos_controller,
         stampsIn(pidOut.records(), kWarmUpEndUs, kBurstEndUs, isLoop(msg::PIDLoop::Pos))},
        {"attitude pair", rate.att_controller,
         stampsIn(pidOut.records(), kWarmUpEndUs, kBurstEndUs, isLoop(msg::PIDLoop::Att))},
        {"loiter", rate.loiter_behaviour, stampsIn(setpoints.records(), kWarmUpEndUs, kBurstEndUs)},
        {"actuator", rate.actuator, stampsIn(motors.records(), kWarmUpEndUs, kBurstEndUs)},
        {"battery", rate.battery, stampsIn(batteryOut.records(), kWarmUpEndUs, kBurstEndUs)},
    };
    for (const Stream& s : streams) {
      // Exact equality means no queued tick was skipped, stepped twice or shifted to another phase
      // of the node's period.
      EXPECT_EQ(s.stamps, unpooledSteps(s.rateHz, kWarmUpEndUs, kBurstEndUs)) << s.name;
    }
  }
}

}  // namespace
}  // namespace aerovant
