/*
 * Tests the EKF node through the sensor-test context: each test builds an Ekf on the shared
 * context, publishes sensor records on topics and reads back what the node publishes or exposes.
 * The checks cover the start state taken from config, the conversion of estimator parameters into
 * filter settings, GPS outlier refusal and the re-initialisation after a run of agreeing refused
 * fixes, one estimate per record, trace logging, silence after destruction, and a pooled run fed
 * from two threads. Stamps are in microseconds, as the 2.8 s report time for a 2'800'000 stamp
 * shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <Eigen/Geometry>

#include <nlohmann/json.hpp>

#include "core/log_capture.hpp"
#include "core/sim_report.hpp"
#include "flight/ekf.hpp"
#include "msg/barometer_data.hpp"
#include "msg/gps_data.hpp"
#include "msg/imu_data.hpp"
#include "msg/magnetometer_data.hpp"
#include "msg/state_estimate.hpp"
#include "sim/sensors_node_support.hpp"

namespace aerovant::sim {
namespace {

// Records every message seen on one topic; used here for estimates and for report commands.
template <typename T>
using SensorRecorder = sensorstest::Recorder<T>;

using EkfNode = sensorstest::SensorsContext;

// Builds a valid IMU record whose only reading set is an acceleration of 9.81 along -z; the gyro
// keeps its default.
msg::ImuData levelImu(std::int64_t stamp) {
  msg::ImuData d;
  d.accel = Eigen::Vector3d(0.0, 0.0, -9.81);
  d.stamp = stamp;
  d.valid = true;
  return d;
}

TEST_F(EkfNode, StartsFromTheConfiguredEstimate) {
  // Set before the Ekf is built, and the first estimate must carry exactly this position.
  context().config.estimator().initial_position_estimate = Eigen::Vector3d(1.0, 2.0, -0.03);
  Ekf ekf(context());
  EXPECT_EQ(ekf.name(), "EKF");
  const msg::StateEstimate x = ekf.currentEstimate();
  EXPECT_EQ(x.position, Eigen::Vector3d(1.0, 2.0, -0.03));
  EXPECT_EQ(x.stamp, 0);
  EXPECT_TRUE(x.velocity.isZero());
  EXPECT_EQ(x.orientation.coeffs(), Eigen::Quaterniond::Identity().coeffs());
  // Each expected entry is a square: 20² for the first three, 3² for the next three, then (30° in
  // radians)², (0.5° in radians)² and 0.1², three each.
  const double expected[15] = {400, 400, 400, 9, 9, 9, std::pow(M_PI / 6, 2), std::pow(M_PI / 6, 2),
                               std::pow(M_PI / 6, 2), std::pow(M_PI / 360, 2), std::pow(M_PI / 360, 2),
                               std::pow(M_PI / 360, 2), 0.01, 0.01, 0.01};
  for (int i = 0; i < 15; ++i) {
    // The tolerance scales with the expected value, so the 7.6e-5 entries are held as tightly as
    // the 400 ones.
    EXPECT_NEAR(x.covariance(i, i), expected[i], 1e-12 * expected[i]) << i;
  }
  // Taking away the diagonal must leave exactly zero: the start covariance has no correlations.
  EXPECT_EQ((x.covariance - EkfFilter::Matrix15(x.covariance.diagonal().asDiagonal())).cwiseAbs().maxCoeff(), 0.0);
}

TEST_F(EkfNode, NoiseModelFromTheEstimatorSection) {
  // Only the fields set here differ from the defaults; the other expectations read the defaults
  // back through params.
  EstimatorParams params;
  params.gps.position_noise_stddev_xy = 0.5;
  params.gps.position_noise_stddev_z = 2.0;
  params.imu.accel_noise_stddev = 0.01;
  params.magnetometer.noise_stddev = Eigen::Vector3d(0.1, 0.2, 0.3);
  params.initial_uncertainty[3] = 2.0;
  params.initial_uncertainty[4] = 3.0;
  params.initial_uncertainty[5] = 4.0;
  msg::DroneParameters drone;
  drone.body_dimensions = Eigen::Vector3d(0.3, 0.2, 0.12);
  const EkfFilter::Settings s = Ekf::settingsFrom(params, drone);
  // Standard deviations become variances: 0.5 m gives 0.25 on x and y, 2 m gives 4 on z.
  EXPECT_EQ(s.gpsPositionNoise.diagonal(), Eigen::Vector3d(0.25, 0.25, 4.0));
  // The accelerometer's 0.01 becomes 1e-4 at index 3, while index 0 takes the gyro's variance.
  EXPECT_DOUBLE_EQ(s.processNoise(3, 3), 1e-4);
  EXPECT_DOUBLE_EQ(s.processNoise(0, 0), params.imu.gyro_noise_stddev * params.imu.gyro_noise_stddev);
  // The third magnetometer axis: 0.3 squared is 0.09.
  EXPECT_DOUBLE_EQ(s.magnetometerNoise(2, 2), 0.09);
  EXPECT_DOUBLE_EQ(s.barometerNoise, 4.0);
  // The height is the z extent of the body dimensions (0.3, 0.2, 0.12).
  EXPECT_DOUBLE_EQ(s.bodyHeight, 0.12);
  EXPECT_EQ(s.earthField, params.magnetometer.earth_magnetic_field);
  // A re-initialised velocity is as uncertain as the configured start.
  EXPECT_EQ(s.resetVelocityVariance, Eigen::Vector3d(4.0, 9.0, 16.0));
  EXPECT_EQ(s.gpsRejectionsBeforeReset, 4);
}

// The end-of-run report: nothing from the filter in a run it never re-initialised; after a run
// of four fixes that agree, 30 m away and running north at 2 m/s, one entry under "EKF" that
// says when and how far the estimate's position and velocity moved.
TEST_F(EkfNode, ReportsReinitialisationsOnlyWhenThereWereAny) {
  Ekf ekf(context());
  // The recorder also hears the requests published here, so answers keeps only records of kind
  // kReport.
  SensorRecorder<SimReportCmd> reports(context(), owner_.get(), TopicKey::SimReport);
  const auto requestReport = [&] { publish(TopicKey::SimReport, SimReportCmd{}); };
  const auto answers = [&] {
    std::vector<SimReportCmd> found;
    for (const SimReportCmd& r : reports.records()) {
      if (r.kind == SimReportCmd::kReport) found.push_back(r);
    }
    return found;
  };

  // A fix exactly at the current estimate at 0.1 s is not refused, so the report request gets no
  // answer.
  msg::GpsData fix;
  fix.position = ekf.currentEstimate().position;
  fix.stamp = 100'000;
  publish(TopicKey::GpsData, fix);
  requestReport();
  EXPECT_TRUE(answers().empty());

  const msg::StateEstimate before = ekf.currentEstimate();
  // Four fixes 30 m off in y, each 0.2 m further along x every 0.1 s, stamped 2.5 to 2.8 s.
  for (int k = 0; k < 4; ++k) {
    msg::GpsData far;
    far.position = before.position + Eigen::Vector3d(0.2 * k, 30.0, 0.0);
    far.stamp = 2'500'000 + 100'000 * k;  // the first fix already out of the fitted 2 s
    publish(TopicKey::GpsData, far);
  }
  // One reset after the four refused fixes; its report lists all four and the stamp of the last.
  ASSERT_EQ(ekf.gpsResets(), 1);
  const msg::StateEstimate after = ekf.currentEstimate();
  // Weighed against the velocity's prior, four fixes over 0.3 s give part of their 2 m/s.
  const Eigen::Vector3d velocityChange = after.velocity - before.velocity;
  EXPECT_GT(velocityChange.x(), 0.5);
  EXPECT_LE(velocityChange.x(), 2.0);
  EXPECT_LT(velocityChange.tail<2>().norm(), 0.1 * velocityChange.x());
  requestReport();
  const std::vector<SimReportCmd> found = answers();
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].nodeType, NodeType::EKF);
  const nlohmann::json& report = found[0].report->document;
  EXPECT_EQ(report["module"], "EKF");
  EXPECT_EQ(report["gps_reinitialisations"], 1);
  ASSERT_EQ(report["first_gps_reinitialisations"].size(), 1U);
  const nlohmann::json& reset = report["first_gps_reinitialisations"][0];
  // The fourth fix's stamp, 2'800'000 µs, read as 2.8 s.
  EXPECT_DOUBLE_EQ(reset["time_s"].get<double>(), 2.8);
  EXPECT_EQ(reset["rejected_fixes"], 4);
  EXPECT_NEAR(reset["position_change_m"].get<double>(), (after.position - before.position).norm(), 1e-9);
  EXPECT_NEAR(reset["position_change_m"].get<double>(), 30.0, 0.5);
  EXPECT_NEAR(reset["velocity_change_m_s"].get<double>(), velocityChange.norm(), 1e-9);
}

// The node sizes its window from the configured GPS rate: at the greatest rate allowed, 200 Hz,
// a wild fix still holds back the run of agreeing fixes after it for the whole 2 s, and the
// re-initialisation then takes every refused fix of those 2 s.
TEST_F(EkfNode, KeepsTheLast2SecondsOfFixesAtTheConfiguredGpsRate) {
  context().config.rate().gps = 200;
  Ekf ekf(context());
  const Eigen::Vector3d start = ekf.currentEstimate().position;
  msg::GpsData fix;
  fix.position = start;
  fix.stamp = 5'000;
  publish(TopicKey::GpsData, fix);  // accepted: the estimate knows where it is
  // A wild fix 5 km off in -x at 10 ms, which is refused.
  fix.position = ekf.currentEstimate().position + Eigen::Vector3d(-5000.0, 0.0, 0.0);
  fix.stamp = 10'000;
  publish(TopicKey::GpsData, fix);
  fix.position = ekf.currentEstimate().position + Eigen::Vector3d(0.0, 30.0, 0.0);
  // Agreeing fixes every 5 ms until a reset; the 3 s bound ends the loop if none comes.
  while (ekf.gpsResets() == 0 && fix.stamp < 3'000'000) {
    fix.stamp += 5'000;
    publish(TopicKey::GpsData, fix);
  }
  EXPECT_EQ(ekf.gpsResets(), 1);
  // Traced: agreeing fixes run from 15'000 to 2'015'000 in 5'000 steps, 401 of them, plus the wild
  // fix gives 402 refusals; 2'015'000 is the first fix more than 2 s after the wild one, since at
  // 2'010'000 it is exactly 2 s old.
  EXPECT_EQ(fix.stamp, 2'015'000);
  EXPECT_EQ(ekf.rejections().gps, 402);
}

TEST_F(EkfNode, EverySensorRecordGivesOneEstimate) {
  Ekf ekf(context());
  SensorRecorder<msg::StateEstimate> out(context(), owner_.get(), TopicKey::StateEstimate);
  const msg::StateEstimate initial = ekf.currentEstimate();

  publish(TopicKey::ImuData, levelImu(1000));  // first record: discarded
  // Even the discarded first IMU record publishes the unchanged start estimate, stamp 0 included.
  ASSERT_EQ(out.size(), 1U);
  EXPECT_EQ(out.records()[0].position, initial.position);
  EXPECT_EQ(out.records()[0].covariance, initial.covariance);
  EXPECT_EQ(out.records()[0].stamp, 0);

  publish(TopicKey::ImuData, levelImu(4335));
  msg::GpsData far;
  far.position = Eigen::Vector3d(5000.0, 0.0, 0.0);  // rejected by the gate
  far.stamp = 5000;
  // A refused fix still publishes, keeping the previous stamp and covariance.
  publish(TopicKey::GpsData, far);
  msg::BarometerData baro;
  baro.pressure = 101325.0;
  baro.stamp = 6000;
  publish(TopicKey::BarometerData, baro);
  msg::MagnetometerData mag;
  mag.field = context().config.getEstimator().magnetometer.earth_magnetic_field;
  mag.stamp = 7000;
  publish(TopicKey::MagnetometerData, mag);

  const auto records = out.records();
  // Five records in, five estimates out.
  ASSERT_EQ(records.size(), 5U);
  EXPECT_EQ(records[1].stamp, 4335);
  EXPECT_EQ(records[2].stamp, 4335);  // the GPS outlier left the estimate as it was
  EXPECT_EQ(records[2].covariance, records[1].covariance);
  EXPECT_EQ(records[3].stamp, 6000);
  EXPECT_EQ(records[4].stamp, 7000);
  // Consecutive ids show that no estimate was skipped or published twice.
  const auto ids = out.ids();
  for (std::size_t i = 1; i < ids.size(); ++i) {
    EXPECT_EQ(ids[i], ids[i - 1] + 1);
  }
}

// A prediction announces itself before it waits for the filter; corrections do not.
TEST_F(EkfNode, PredictionTracesBeforeAndAfterTakingTheFilter) {
  Ekf ekf(context());
  aerovant::testing::LogCapture log(spdlog::level::trace);
  publish(TopicKey::ImuData, levelImu(1000));
  publish(TopicKey::ImuData, levelImu(4335));
  msg::BarometerData baro;
  baro.pressure = 101325.0;
  baro.stamp = 6000;
  publish(TopicKey::BarometerData, baro);
  std::vector<std::string> propagation;
  for (const std::string& line : log.lines()) {
    // Lines are cut to 60 characters so the delta-time value at the end does not matter; the
    // 52-character before line fits whole.
    if (line.find("[EKF] On IMU Propagation") != std::string::npos) propagation.push_back(line.substr(0, 60));
  }
  const std::string before = "trace|[EKF] On IMU Propagation, on lock acquisition.";
  const std::string after = std::string("trace|[EKF] On IMU Propagation, lock acquired. Delta time between IMU measurements is ")
                                .substr(0, 60);
  // Two IMU records give two before/after pairs; the barometer correction adds no propagation
  // line.
  EXPECT_EQ(propagation, (std::vector<std::string>{before, after, before, after}));
}

TEST_F(EkfNode, DestroyedEstimatorHearsNothing) {
  // The recorder outlives the Ekf so it can show what arrives once the Ekf is gone.
  SensorRecorder<msg::StateEstimate> out(context(), owner_.get(), TopicKey::StateEstimate);
  {
    Ekf ekf(context());
    publish(TopicKey::ImuData, levelImu(0));
  }
  publish(TopicKey::ImuData, levelImu(3335));
  EXPECT_EQ(out.size(), 1U);
}

// Pooled callbacks: predictions and corrections from several threads while estimates are copied.
using ConcurrencyEkfNode = sensorstest::SensorsContext;

TEST_F(ConcurrencyEkfNode, PooledOperationsAndPublishingDoNotRace) {
  // Three worker threads take the callbacks, so predictions and corrections can overlap.
  context().config.general().central_thread_number = 3;
  context().InitializeThreadPool(1024, "main_thread_pool");
  {
    Ekf ekf(context());
    SensorRecorder<msg::StateEstimate> out(context(), owner_.get(), TopicKey::StateEstimate);
    const Eigen::Vector3d field = context().config.getEstimator().magnetometer.earth_magnetic_field;
    auto imuFeeder = [&] {
      for (int k = 0; k < 600; ++k) {
        publish(TopicKey::ImuData, levelImu(k * 3335));
      }
    };
    // 60 rounds of GPS, magnetometer and barometer, 180 corrections, from a second thread with no
    // ordering against the IMU records.
    auto correctionFeeder = [&] {
      for (int k = 0; k < 60; ++k) {
        msg::GpsData gps;
        gps.position = Eigen::Vector3d(0.0, 0.0, -0.05);
        gps.stamp = k * 100000;
        publish(TopicKey::GpsData, gps);
        msg::MagnetometerData mag;
        mag.field = field;
        mag.stamp = k * 100000 + 1;
        publish(TopicKey::MagnetometerData, mag);
        msg::BarometerData baro;
        baro.pressure = 101325.0;
        baro.stamp = k * 100000 + 2;
        publish(TopicKey::BarometerData, baro);
      }
    };
    std::thread a(imuFeeder);
    std::thread b(correctionFeeder);
    a.join();
    b.join();
    // Let the workers drain the queue before the pool goes.
    for (int i = 0; i < 500 && out.size() < 780U; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    context().shutdownThreadPool();
    EXPECT_EQ(out.size(), 600U + 180U);
    for (const auto& x : out.records()) {
      // Whatever order the threads took, every estimate needs a covariance without NaN and a unit
      // quaternion.
      EXPECT_FALSE(x.covariance.hasNaN());
      EXPECT_NEAR(x.orientation.norm(), 1.0, 1e-9);
    }
  }
}

}  // namespace
}  // namespace aerovant::sim
