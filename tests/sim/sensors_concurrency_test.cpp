#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "msg/barometer_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "sim/barometer.hpp"
#include "sim/gps_sensor.hpp"
#include "sim/imu_sensor.hpp"
#include "sim/magnetometer.hpp"
#include "sensors_node_support.hpp"

namespace aerovant {
namespace {

using sensorstest::Recorder;

// Pooled sensor callbacks (states, ticks) while another thread switches and retunes them:
// the rate filter's last step time, the copied state, the noise sources and the switch state
// are all shared between threads here.
using ConcurrencySensors = sensorstest::SensorsContext;

TEST_F(ConcurrencySensors, PooledTicksWithCommandsFromAnotherThread) {
  context().config.general().central_thread_number = 3;
  context().InitializeThreadPool(4096, "main_thread_pool");
  {
    IMUSensor imu(context());
    GpsSensor gps(context());
    Magnetometer mag(context());
    Barometer baro(context());
    Recorder<msg::ImuData> imuOut(context(), owner_.get(), TopicKey::ImuData);
    Recorder<msg::GpsData> gpsOut(context(), owner_.get(), TopicKey::GpsData);

    std::thread commander([&] {
      for (int k = 0; k < 40; ++k) {
        command(msg::EnableOrDisableSensor{msg::SensorID::Gps, k % 2 == 1});
        command(msg::EnableOrDisableSensor{msg::SensorID::Barometer, k % 2 == 1});
        command(msg::GPSNoiseCmd{msg::GPSNoiseTarget::Xy, 0.1 * k});
        command(msg::MagNoiseCmd{msg::MagNoiseTarget::Noise, static_cast<msg::Axis>(k % 4), 0.05});
        command(msg::MagNoiseCmd{msg::MagNoiseTarget::Bias, static_cast<msg::Axis>(k % 4), 0.5});
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    msg::DroneState s;
    s.position = Eigen::Vector3d(0.0, 0.0, -3.0);
    for (long long t = 0; t < 2'000'000; t += 667) {
      if (t % 6670 == 0) {
        state(s);
      }
      tick(t);
    }
    commander.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    context().shutdownThreadPool();
    EXPECT_GT(imuOut.size(), 100U);
    EXPECT_TRUE(gps.isActive());  // the last command switched it on
    EXPECT_EQ(mag.noiseStddev(0), 0.05);
  }
}

// A state delivery queued on the pool before a switch-off and run after it is not kept past the
// switch: switched on again, the GPS waits for a state that arrives after that. The pool's one
// worker is held while the command and then the state are queued behind each other.
TEST_F(ConcurrencySensors, StateQueuedBeforeSwitchingOffIsNotKeptPastIt) {
  context().InitializeThreadPool(1, 4096, "main_thread_pool");
  {
    GpsSensor gps(context());
    Recorder<msg::GpsData> gpsOut(context(), owner_.get(), TopicKey::GpsData);
    const auto pool = context().getThreadPool().get();
    ASSERT_NE(pool, nullptr);
    const auto settled = [&] { pool->waitUntilIdle(); };
    msg::DroneState s;
    s.position = Eigen::Vector3d(1.0, 2.0, -3.0);
    state(s);
    settled();

    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    pool->push([held] { held.wait(); });
    command(msg::EnableOrDisableSensor{msg::SensorID::Gps, false});
    state(s);
    release.set_value();
    settled();
    ASSERT_FALSE(gps.isActive());

    command(msg::EnableOrDisableSensor{msg::SensorID::Gps, true});
    settled();
    ASSERT_TRUE(gps.isActive());
    for (long long t = 0; t < 300'000; t += 667) {
      tick(t);
      settled();
    }
    EXPECT_EQ(gpsOut.size(), 0U);
    state(s);
    settled();
    for (long long t = 300'000; t < 600'000; t += 667) {
      tick(t);
      settled();
    }
    EXPECT_EQ(gpsOut.size(), 3U);
  }
  context().shutdownThreadPool();
}

}  // namespace
}  // namespace aerovant
