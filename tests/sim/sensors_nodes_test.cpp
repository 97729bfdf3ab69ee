/*
 * Tests the four simulated sensor nodes against a SensorsContext. Each test constructs sensors,
 * attaches Recorders to their output topics, then publishes drone states and simulated-time ticks
 * and checks what comes out. Together the expectations describe the nodes' contract: nothing is
 * published before a drone state arrives, samples follow each sensor's period as counted in ticks,
 * and GPS, magnetometer and barometer switch off and on by command and then wait for a fresh
 * state. They also check that noise parameters retune at runtime and that a fixed sensor seed
 * reproduces whole runs. LogCapture checks behaviour that shows only in warnings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "core/log_capture.hpp"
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

using sensorstest::LogCapture;
using sensorstest::Recorder;
using sensorstest::SensorsContext;

// Only the position is set; every other field keeps DroneState's default.
msg::DroneState hoverAt(const Eigen::Vector3d& position) {
  msg::DroneState s;
  s.position = position;
  return s;
}

// Builds a switch command for one sensor; enabled=false turns it off.
msg::SensorCmd toggle(msg::SensorID sensor, bool enabled) { return msg::EnableOrDisableSensor{sensor, enabled}; }

// Collects each record's stamp in delivery order, for spacing checks.
std::vector<std::int64_t> stamps(const auto& records) {
  std::vector<std::int64_t> out;
  for (const auto& r : records) {
    out.push_back(r.stamp);
  }
  return out;
}

using SensorsNodes = SensorsContext;

// The three switchable sensors on one context, each with a recorder of what it publishes.
struct SwitchableSensors {
  // Members are initialised in declaration order, so the sensors exist before the recorders
  // subscribe.
  SwitchableSensors(Context& context, const Node* owner)
      : gps(context),
        mag(context),
        baro(context),
        gpsOut(context, owner, TopicKey::GpsData),
        magOut(context, owner, TopicKey::MagnetometerData),
        baroOut(context, owner, TopicKey::BarometerData) {}

  // Any key other than GpsData or MagnetometerData falls through to the barometer count.
  std::size_t count(TopicKey key) const {
    return key == TopicKey::GpsData ? gpsOut.size() : key == TopicKey::MagnetometerData ? magOut.size() : baroOut.size();
  }

  GpsSensor gps;
  Magnetometer mag;
  Barometer baro;
  Recorder<msg::GpsData> gpsOut;
  Recorder<msg::MagnetometerData> magOut;
  Recorder<msg::BarometerData> baroOut;
};

TEST_F(SensorsNodes, NamesAndRates) {
  IMUSensor imu(context());
  GpsSensor gps(context());
  Magnetometer mag(context());
  Barometer baro(context());
  EXPECT_EQ(imu.name(), "IMU");
  EXPECT_EQ(gps.name(), "GpsSensor");
  EXPECT_EQ(mag.name(), "Magnetometer");
  EXPECT_EQ(baro.name(), "Magnetometer");  // no barometer node type exists
  // Periods are in microseconds: 3333 is about 300 Hz for the IMU, and 100000 is 10 Hz for the
  // others.
  EXPECT_EQ(imu.periodUs(), 3333);
  EXPECT_EQ(gps.periodUs(), 100000);
  EXPECT_EQ(mag.periodUs(), 100000);
  EXPECT_EQ(baro.periodUs(), 100000);
}

TEST_F(SensorsNodes, NothingBeforeTheFirstStateThenEveryPeriod) {
  IMUSensor imu(context());
  GpsSensor gps(context());
  Recorder<msg::ImuData> imuOut(context(), owner_.get(), TopicKey::ImuData);
  Recorder<msg::GpsData> gpsOut(context(), owner_.get(), TopicKey::GpsData);
  // Thirty ticks without any state: neither sensor may publish.
  runClock(0, 20000);
  EXPECT_EQ(imuOut.size(), 0U);
  EXPECT_EQ(gpsOut.size(), 0U);
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, -5.0)));
  // 300 ticks starting at 20010 span 200100 microseconds.
  runClock(20010, 20010 + 667 * 300);
  // Five default ticks per IMU sample, 150 per GPS fix.
  const auto imuStamps = stamps(imuOut.records());
  ASSERT_GE(imuStamps.size(), 50U);
  for (std::size_t i = 1; i < imuStamps.size(); ++i) {
    // With 667-microsecond ticks, the first tick at least 3333 after a sample comes 5 ticks later,
    // so samples are 3335 apart.
    EXPECT_EQ(imuStamps[i] - imuStamps[i - 1], 3335);
  }
  // Within 200100 microseconds there is room for exactly two fixes at 100050 microseconds apart.
  ASSERT_EQ(gpsOut.size(), 2U);
  EXPECT_EQ(gpsOut.records()[1].stamp - gpsOut.records()[0].stamp, 150 * 667);
  EXPECT_TRUE(imuOut.records().front().valid);
}

// The IMU's own lines, in order: what it does with a state and with a tick, before and after
// its first state.
TEST_F(SensorsNodes, ImuTracesStatesAndTicks) {
  IMUSensor imu(context());
  aerovant::testing::LogCapture log(spdlog::level::trace);
  tick(0);
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, -5.0)));
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, -5.0)));
  tick(3335);
  std::vector<std::string> own;
  for (const std::string& line : log.lines()) {
    // Keeps lines tagged "[IMU]" but drops those where the tag is followed by " [", which leaves
    // the node's own messages.
    if (line.find("[IMU] [") == std::string::npos && line.find("[IMU]") != std::string::npos) own.push_back(line);
  }
  // A tick before any state only enters and exits early; each state logs the lock steps, but only
  // the first registers; the tick after a state passes the early exit.
  const std::vector<std::string> expected = {
      "trace|[IMU] On IMU Data processing",
      "trace|[IMU] Exiting IMU Data processing, not yet initialized with any drone state.",
      "trace|[IMU] On Received Drone State, on lock acquisition.",
      "trace|[IMU] On Received Drone State, lock acquired.",
      "debug|[IMU] Drone state registered, initialized for IMU data processing.",
      "trace|[IMU] On Received Drone State, on lock acquisition.",
      "trace|[IMU] On Received Drone State, lock acquired.",
      "trace|[IMU] On IMU Data processing",
  };
  EXPECT_EQ(own, expected);
}

TEST_F(SensorsNodes, DisabledAtStartPublishesNothingUntilEnabled) {
  // Set before construction, because the node reads its enabled flag from config when built.
  context().config.sensorsEnabled().gps = false;
  LogCapture log;
  GpsSensor gps(context());
  EXPECT_FALSE(gps.isActive());
  // Construction logs activation, then deactivation, then the resulting status.
  EXPECT_TRUE(log.contains("[GpsSensor] Activating Sensor"));
  EXPECT_TRUE(log.contains("[GpsSensor] Deactivating Sensor"));
  EXPECT_TRUE(log.contains("[GpsSensor] Sensor initialized status -> deactivated."));

  Recorder<msg::GpsData> out(context(), owner_.get(), TopicKey::GpsData);
  state(hoverAt(Eigen::Vector3d(1.0, 2.0, -3.0)));
  // Half a second of ticks with a state present still yields nothing while the sensor is disabled.
  runClock(0, 500000);
  EXPECT_EQ(out.size(), 0U);

  command(toggle(msg::SensorID::Gps, true));
  EXPECT_TRUE(gps.isActive());
  // It held no state yet: the first fix follows the next state.
  runClock(500000, 700000);
  EXPECT_EQ(out.size(), 0U);
  state(hoverAt(Eigen::Vector3d(1.0, 2.0, -3.0)));
  // 300000 microseconds after the new state, at one fix per 150 ticks (100050 microseconds), gives
  // three fixes.
  runClock(700000, 1000000);
  EXPECT_EQ(out.size(), 3U);
}

TEST_F(SensorsNodes, SwitchingOffStopsAndOnResumes) {
  struct Case {
    msg::SensorID id;
    TopicKey topic;
  };
  // Each case builds fresh sensors on the same context, and the clock restarts at 0 for each case.
  for (const Case c : {Case{msg::SensorID::Gps, TopicKey::GpsData},
                       Case{msg::SensorID::Magnetometer, TopicKey::MagnetometerData},
                       Case{msg::SensorID::Barometer, TopicKey::BarometerData}}) {
    const SwitchableSensors sensors(context(), owner_.get());
    state(hoverAt(Eigen::Vector3d(0.0, 0.0, -2.0)));
    runClock(0, 300000);
    const std::size_t before = sensors.count(c.topic);
    // The span 0 to 300000 holds fixes at about 0, 100050 and 200100.
    EXPECT_EQ(before, 3U);
    command(toggle(c.id, false));
    // A second disable changes nothing; the IMU switch reaches none of them.
    command(toggle(c.id, false));
    command(toggle(msg::SensorID::Imu, false));
    runClock(300000, 1000000);
    EXPECT_EQ(sensors.count(c.topic), before) << static_cast<int>(c.id);
    for (TopicKey other : {TopicKey::GpsData, TopicKey::MagnetometerData, TopicKey::BarometerData}) {
      if (other != c.topic) {
        // The untouched sensors keep running from 0 to 1000000: fixes at 0, 100050, and so on up
        // to 900450 make ten.
        EXPECT_EQ(sensors.count(other), 10U) << static_cast<int>(other);
      }
    }
    command(toggle(c.id, true));
    // Switched on, it waits for a state that arrives after the switch.
    runClock(1000000, 1300000);
    EXPECT_EQ(sensors.count(c.topic), before) << static_cast<int>(c.id);
    state(hoverAt(Eigen::Vector3d(0.0, 0.0, -2.0)));
    runClock(1300000, 1600000);
    EXPECT_EQ(sensors.count(c.topic), before + 3U);
  }
}

// What a sensor samples after it was switched on again is the first true state that arrived
// after the switch: neither the one it held before it went off, nor one published while it was
// off. The noise is off, so each sample shows exactly which state it was built from.
TEST_F(SensorsNodes, SwitchedOnAgainSamplesOnlyAStateThatArrivedAfterTheSwitch) {
  // Noise, bias and drift are zeroed so that each output equals the model applied to its input
  // state.
  context().config.gps().position_noise_stddev_xy = 0.0;
  context().config.gps().position_noise_stddev_z = 0.0;
  context().config.magnetometer().noise_stddev = Eigen::Vector3d::Zero();
  context().config.magnetometer().bias = Eigen::Vector3d::Zero();
  context().config.barometer().pressure_noise_stddev = 0.0;
  context().config.barometer().pressure_drift_stddev = 0.0;
  // Read after the config changes, so the expected body field uses the same earth field the
  // magnetometer is built with.
  const Eigen::Vector3d earthField = context().config.magnetometer().earth_magnetic_field;
  auto stateAt = [](double x, double yawRad, double z) {
    msg::DroneState s = hoverAt(Eigen::Vector3d(x, 0.0, z));
    s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(yawRad, Eigen::Vector3d::UnitZ()));
    return s;
  };
  const msg::DroneState before = stateAt(1.0, 0.0, -2.0);
  const msg::DroneState whileOff = stateAt(4.0, 0.8, -6.0);
  const msg::DroneState after = stateAt(9.0, 1.6, -12.0);

  for (const msg::SensorID id : {msg::SensorID::Gps, msg::SensorID::Magnetometer, msg::SensorID::Barometer}) {
    SCOPED_TRACE(static_cast<int>(id));
    SwitchableSensors sensors(context(), owner_.get());
    auto& gpsOut = sensors.gpsOut;
    auto& magOut = sensors.magOut;
    auto& baroOut = sensors.baroOut;
    state(before);
    runClock(0, 300000);
    command(toggle(id, false));
    state(whileOff);
    runClock(300000, 1000000);
    command(toggle(id, true));
    // Clearing after the re-enable leaves only the samples taken after the switch.
    gpsOut.clear();
    magOut.clear();
    baroOut.clear();
    // Ticks with no fresh state: the switched sensor publishes nothing.
    runClock(1000000, 1300000);
    state(after);
    // Only 100000 microseconds follow the new state, so exactly one sample fits.
    runClock(1300000, 1400000);
    switch (id) {
      case msg::SensorID::Gps:
        ASSERT_EQ(gpsOut.size(), 1U);
        EXPECT_EQ(gpsOut.records().front().position, after.position);
        EXPECT_GT(gpsOut.records().front().stamp, 1300000);
        break;
      case msg::SensorID::Magnetometer:
        ASSERT_EQ(magOut.size(), 1U);
        EXPECT_TRUE(magOut.records().front().field.isApprox(
            sim::MagnetometerModel::bodyField(after.orientation, earthField), 1e-12));
        break;
      default:
        ASSERT_EQ(baroOut.size(), 1U);
        // The barometer reading is expected rounded to the nearest 0.5: a pressure of 100129.3
        // gives round(200258.6) = 200259, halved to 100129.5.
        EXPECT_EQ(baroOut.records().front().pressure,
                  0.5 * std::round(2.0 * sim::standardAtmospherePressure(101325.0, after.position.z())));
        break;
    }
  }
}

TEST_F(SensorsNodes, GpsNoiseCommandsRetuneFromTheNextFix) {
  GpsSensor gps(context());
  Recorder<msg::GpsData> out(context(), owner_.get(), TopicKey::GpsData);
  const Eigen::Vector3d truth(3.0, 4.0, -5.0);
  state(hoverAt(truth));
  // Zero horizontal noise makes x and y exact, while z keeps its configured noise.
  command(msg::GPSNoiseCmd{msg::GPSNoiseTarget::Xy, 0.0});
  command(msg::GPSNoiseCmd{msg::GPSNoiseTarget::Vel, 7.0});  // no velocity in a fix
  runClock(0, 300000);
  for (const auto& fix : out.records()) {
    EXPECT_EQ(fix.position.x(), truth.x());
    EXPECT_EQ(fix.position.y(), truth.y());
    // Expects the configured vertical noise to be nonzero.
    EXPECT_NE(fix.position.z(), truth.z());
    EXPECT_FALSE(fix.hasVelocity);
  }
  // Retuned after some fixes have already gone out; only the fixes from 300000 on use it.
  command(msg::GPSNoiseCmd{msg::GPSNoiseTarget::Z, 0.0});
  out.clear();
  runClock(300000, 600000);
  for (const auto& fix : out.records()) {
    EXPECT_EQ(fix.position, truth);
  }
  // The Xy target's value is read back through horizontalStddev.
  EXPECT_EQ(gps.horizontalStddev(), 0.0);
}

TEST_F(SensorsNodes, MagnetometerRetuningOutOfRangeIsIgnoredWithAWarning) {
  Magnetometer mag(context());
  const Eigen::Vector3d configuredBias = context().config.getMagnetometer().bias;
  LogCapture log;
  struct Case {
    msg::MagNoiseTarget target;
    std::uint8_t axis;
  };
  // Axes 3 and 255 lie beyond Z, and target 7 is not a known target; none of these commands may
  // throw.
  for (const Case c : {Case{msg::MagNoiseTarget::Bias, 3}, Case{msg::MagNoiseTarget::Noise, 3},
                       Case{msg::MagNoiseTarget::Bias, 255}, Case{static_cast<msg::MagNoiseTarget>(7), 0}}) {
    EXPECT_NO_THROW(command(msg::MagNoiseCmd{c.target, static_cast<msg::Axis>(c.axis), 99.0}));
  }
  EXPECT_TRUE(log.contains("warning [Magnetometer] Ignoring magnetometer command for axis 3"));
  EXPECT_TRUE(log.contains("warning [Magnetometer] Ignoring magnetometer command for axis 255"));
  EXPECT_TRUE(log.contains("warning [Magnetometer] Ignoring magnetometer command with unknown target 7"));
  // The bias stays at its configured value despite the rejected commands carrying 99.0.
  EXPECT_EQ(mag.bias(), configuredBias);

  command(msg::MagNoiseCmd{msg::MagNoiseTarget::Bias, msg::Axis::Y, 5.0});
  command(msg::MagNoiseCmd{msg::MagNoiseTarget::Noise, msg::Axis::Z, 0.0});
  EXPECT_EQ(mag.bias().y(), 5.0);
  // noiseStddev indexes axes from 0, so index 2 is Z.
  EXPECT_EQ(mag.noiseStddev(2), 0.0);
}

TEST_F(SensorsNodes, SwitchCommandForUnknownSensorIsIgnoredWithAWarning) {
  GpsSensor gps(context());
  LogCapture log;
  command(toggle(static_cast<msg::SensorID>(9), false));
  EXPECT_TRUE(gps.isActive());
  EXPECT_TRUE(log.contains("[GpsSensor] Ignoring switch command for unknown sensor 9"));
}

TEST_F(SensorsNodes, BarometerRestartsItsFilterAfterReenabling) {
  context().config.barometer().pressure_noise_stddev = 0.0;
  context().config.barometer().pressure_drift_stddev = 0.0;
  Barometer baro(context());
  Magnetometer mag(context());
  Recorder<msg::BarometerData> out(context(), owner_.get(), TopicKey::BarometerData);
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, 0.0)));
  runClock(0, 300000);
  // At zero altitude with noise off, the reading is exactly 101325.
  ASSERT_EQ(out.records().front().pressure, 101325.0);
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, -100.0)));
  runClock(300000, 400000);
  // Blending towards the new altitude's reading.
  EXPECT_GT(out.records().back().pressure, 100129.5 + 100.0);
  // Switching the magnetometer leaves the barometer alone although both log as "Magnetometer".
  command(toggle(msg::SensorID::Magnetometer, false));
  EXPECT_TRUE(baro.isActive());
  EXPECT_FALSE(mag.isActive());
  // Off then on restarts the barometer's filter, so the next state at z = -100 gives the plain
  // rounded reading of 100129.5 with no blending.
  command(toggle(msg::SensorID::Barometer, false));
  command(toggle(msg::SensorID::Barometer, true));
  state(hoverAt(Eigen::Vector3d(0.0, 0.0, -100.0)));
  out.clear();
  runClock(400000, 500000);
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out.records().front().pressure, 100129.5);
}

TEST_F(SensorsNodes, SameSeedGivesTheSameSamplesRunAfterRun) {
  // Each run builds fresh sensors and recorders under one seed; they are destroyed at the end of
  // the lambda, before the next run.
  auto run = [&](std::uint64_t seed) {
    context().config.general().sensor_seed = seed;
    IMUSensor imu(context());
    GpsSensor gps(context());
    Magnetometer mag(context());
    Barometer baro(context());
    Recorder<msg::ImuData> imuOut(context(), owner_.get(), TopicKey::ImuData);
    Recorder<msg::GpsData> gpsOut(context(), owner_.get(), TopicKey::GpsData);
    Recorder<msg::MagnetometerData> magOut(context(), owner_.get(), TopicKey::MagnetometerData);
    Recorder<msg::BarometerData> baroOut(context(), owner_.get(), TopicKey::BarometerData);
    msg::DroneState s = hoverAt(Eigen::Vector3d(1.0, -2.0, -10.0));
    s.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()));
    state(s);
    runClock(0, 1000000);
    std::vector<double> values;
    for (const auto& r : imuOut.records()) {
      // Values are flattened in a fixed order (IMU, GPS, magnetometer, barometer), so equal
      // vectors mean equal samples in the same order.
      values.insert(values.end(), {r.accel.x(), r.accel.y(), r.accel.z(), r.gyro.x(), r.gyro.y(), r.gyro.z()});
    }
    for (const auto& r : gpsOut.records()) {
      values.insert(values.end(), {r.position.x(), r.position.y(), r.position.z()});
    }
    for (const auto& r : magOut.records()) {
      values.insert(values.end(), {r.field.x(), r.field.y(), r.field.z()});
    }
    for (const auto& r : baroOut.records()) {
      values.push_back(r.pressure);
    }
    return values;
  };
  const std::vector<double> first = run(42);
  const std::vector<double> second = run(42);
  // A different seed must change at least one value.
  const std::vector<double> other = run(43);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

}  // namespace
}  // namespace aerovant
