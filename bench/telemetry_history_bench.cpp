// Cost of the window's telemetry bookkeeping on a live history of 80 000 samples: one push of a
// snapshot into every channel, one sample written back from a history that has wrapped, and one
// estimate taken into the snapshot with its covariance ellipsoid. The counter allocs_per_op counts
// heap allocations per operation (none of them should allocate).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "telemetry/telemetry_history.hpp"
#include "telemetry/telemetry_snapshot.hpp"

#include "bench/allocation_counter.hpp"

using aerovant::bench::allocations;

namespace {

using namespace aerovant;
using session::SetpointSnapshot;
using session::TelemetryHistory;
using session::TelemetrySnapshot;

constexpr std::uint64_t kLiveSamples = 80000;

void reportAllocations(benchmark::State& state, std::uint64_t before) {
  state.counters["allocs_per_op"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

TelemetrySnapshot flyingSnapshot() {
  TelemetrySnapshot s;
  msg::DroneState state;
  state.position = {12.0, -4.0, -8.0};
  state.velocity = {1.5, 0.4, -0.2};
  state.orientation = Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d(0.1, -0.2, 1.0).normalized()));
  s.update(state);
  s.imu.gyro = {0.02, -0.01, 0.3};
  s.gps.position = {12.4, -4.3, -7.5};
  return s;
}

void BM_HistoryPush(benchmark::State& state) {
  TelemetryHistory history(kLiveSamples, false);
  const TelemetrySnapshot snapshot = flyingSnapshot();
  const SetpointSnapshot setpoint{{1, 2, 3}, {0, 0, 0}, 0.5f};
  float t = 0.0f;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    history.push(t, snapshot, setpoint);
    t += 0.02f;
  }
  benchmark::DoNotOptimize(history.time.values.data());
  reportAllocations(state, before);
}
BENCHMARK(BM_HistoryPush);

void BM_HistorySampleAtWrapped(benchmark::State& state) {
  TelemetryHistory history(kLiveSamples, false);
  const TelemetrySnapshot snapshot = flyingSnapshot();
  const SetpointSnapshot setpoint;
  for (std::uint64_t k = 0; k < kLiveSamples + kLiveSamples / 2; ++k) {
    history.push(0.02f * static_cast<float>(k), snapshot, setpoint);
  }
  TelemetrySnapshot out;
  SetpointSnapshot outSetpoint;
  float t = 1000.0f;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    history.sampleAt(out, outSetpoint, t, 50.0f);
    benchmark::DoNotOptimize(out.truePosition.data());
    t = t < 2300.0f ? t + 0.37f : 1000.0f;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_HistorySampleAtWrapped);

void BM_SnapshotEstimateUpdate(benchmark::State& state) {
  TelemetrySnapshot snapshot;
  msg::StateEstimate estimate;
  estimate.position = {12.0, -4.0, -8.0};
  estimate.covariance.topLeftCorner<3, 3>() << 0.5, 0.1, 0.02, 0.1, 0.4, -0.05, 0.02, -0.05, 0.9;
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    snapshot.update(estimate);
    benchmark::DoNotOptimize(snapshot.ellipsoid.radii.data());
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_SnapshotEstimateUpdate);

}  // namespace
