// Cost of the filter's arithmetic on a flight-like estimate: one prediction with an IMU sample and
// one correction of each kind. The counter allocs_per_op counts heap allocations per operation
// (the filter should make none).
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <Eigen/Geometry>

#include "flight/ekf.hpp"
#include "flight/ekf_filter.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/estimator_params.hpp"

#include "bench/allocation_counter.hpp"

using aerovant::bench::allocations;

namespace {

using namespace aerovant;
using sim::EkfFilter;

constexpr std::int64_t kImuPeriodUs = 3333;

EkfFilter defaultFilter() {
  return EkfFilter(sim::Ekf::settingsFrom(EstimatorParams{}, msg::DroneParameters{}), "EKF");
}

// Tilted, turning, with a covariance correlated between every pair of states, as in flight.
msg::StateEstimate flightEstimate() {
  msg::StateEstimate x = sim::Ekf::initialEstimate(EstimatorParams{});
  x.position = Eigen::Vector3d(12.0, -4.0, -8.0);
  x.velocity = Eigen::Vector3d(1.5, 0.4, -0.2);
  x.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d(0.1, -0.2, 1.0).normalized()));
  EkfFilter::Matrix15 a = EkfFilter::Matrix15::Identity();
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j < i; ++j) {
      a(i, j) = 0.05 * std::sin(1.0 + i * 7 + j * 3);
    }
  }
  EkfFilter::Vector15 sd;
  sd << 0.5, 0.5, 0.7, 0.2, 0.2, 0.3, 0.02, 0.02, 0.05, 0.002, 0.002, 0.002, 0.05, 0.05, 0.05;
  x.covariance = sd.asDiagonal() * a * a.transpose() * sd.asDiagonal();
  return x;
}

msg::ImuData imuSample(std::int64_t stampUs) {
  msg::ImuData imu;
  imu.accel = Eigen::Vector3d(0.4, -0.3, -9.9);
  imu.gyro = Eigen::Vector3d(0.02, -0.01, 0.3);
  imu.stamp = stampUs;
  imu.valid = true;
  return imu;
}

void reportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_op"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

// The estimate drifts on predictions alone; it goes back to the flight-like start every
// 1000 samples (3.3 s) so the covariance stays in its flight range.
void BM_EkfPropagate(benchmark::State& state) {
  spdlog::set_level(spdlog::level::info);
  EkfFilter filter = defaultFilter();
  const msg::StateEstimate start = flightEstimate();
  msg::StateEstimate x = start;
  std::int64_t stampUs = 0;
  filter.propagate(x, imuSample(stampUs));
  int sinceReset = 0;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    stampUs += kImuPeriodUs;
    if (filter.propagate(x, imuSample(stampUs)) != EkfFilter::Outcome::Applied) {
      state.SkipWithError("sample discarded");
      break;
    }
    benchmark::DoNotOptimize(x.covariance.data());
    if (++sinceReset == 1000) {
      sinceReset = 0;
      x = start;
    }
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_EkfPropagate);

// Every update starts from the same estimate, restored by a 1.8 KB copy that the time includes:
// repeated corrections on one estimate would shrink its covariance until the gate refuses them.
template <typename Update>
void runUpdate(benchmark::State& state, Update update) {
  spdlog::set_level(spdlog::level::info);
  EkfFilter filter = defaultFilter();
  const msg::StateEstimate start = flightEstimate();
  msg::StateEstimate x = start;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    x = start;
    if (update(filter, x) != EkfFilter::Outcome::Applied) {
      state.SkipWithError("update rejected");
      break;
    }
    benchmark::DoNotOptimize(x.covariance.data());
  }
  reportAllocations(state, before);
}

void BM_EkfGpsUpdate(benchmark::State& state) {
  msg::GpsData gps;
  gps.position = flightEstimate().position + Eigen::Vector3d(0.4, -0.3, 0.5);
  gps.stamp = 1000;
  runUpdate(state, [&](EkfFilter& f, msg::StateEstimate& x) { return f.updateGps(x, gps); });
}
BENCHMARK(BM_EkfGpsUpdate);

void BM_EkfMagnetometerUpdate(benchmark::State& state) {
  const msg::StateEstimate start = flightEstimate();
  msg::MagnetometerData mag;
  const Eigen::Quaterniond off = start.orientation * Eigen::Quaterniond(Eigen::AngleAxisd(0.02, Eigen::Vector3d::UnitZ()));
  mag.field = off.toRotationMatrix().transpose() * MagnetometerParams{}.earth_magnetic_field;
  mag.stamp = 1000;
  runUpdate(state, [&](EkfFilter& f, msg::StateEstimate& x) { return f.updateMagnetometer(x, mag); });
}
BENCHMARK(BM_EkfMagnetometerUpdate);

void BM_EkfBarometerUpdate(benchmark::State& state) {
  msg::BarometerData baro;
  baro.pressure = EkfFilter::pressureAt(BarometerParams{}.sea_level_pressure, flightEstimate().position.z()) + 1.5;
  baro.stamp = 1000;
  runUpdate(state, [&](EkfFilter& f, msg::StateEstimate& x) { return f.updateBarometer(x, baro); });
}
BENCHMARK(BM_EkfBarometerUpdate);

}  // namespace
