// How often a burst of wild GPS fixes re-initialises the filter by chance. The counters are the
// figures; the time is only what the measurement took.
//
// BM_WildBurstsThroughTheFilter: seeded bursts flown through the real filter after it settled on
// 20 fixes (bench/gps_burst_trial.hpp), 10 m of noise on every axis, on the two horizontal axes
// only or on the vertical one only. Counters: bursts, checks (refused fixes that ended a run of
// four or more, each one judged), resets, reset_bursts_per_million, and resets_away: the resets
// that left the estimate more than a metre from the vehicle (a vertical burst's good horizontal
// fixes may agree and bring back an estimate the burst pulled off).
//
// BM_AgreementOfWildFixes: the agreement rule alone, on draws of N refused fixes with 10 m of
// noise (20 times the filter's 0.5 m) fed to the fixes' window; each draw is one check.
// Counters: checks, agreed, agreed_per_million_checks.
#include <cstdint>
#include <random>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <Eigen/Core>

#include "bench/gps_burst_trial.hpp"
#include "flight/gps_fix_run.hpp"

namespace {

using namespace aerovant;

// Which axes the burst's noise is on: all three, north and east, or down.
Eigen::Vector3d burstNoise(std::int64_t axes) {
  switch (axes) {
    case 1:
      return Eigen::Vector3d(10.0, 10.0, 0.5);
    case 2:
      return Eigen::Vector3d(0.5, 0.5, 10.0);
    default:
      return Eigen::Vector3d::Constant(10.0);
  }
}

void BM_WildBurstsThroughTheFilter(benchmark::State& state) {
  spdlog::set_level(spdlog::level::err);
  const bench::GpsBurstTrial trial(burstNoise(state.range(1)));
  const int fixes = static_cast<int>(state.range(0));
  std::uint64_t seed = 0;
  double checks = 0.0;
  double resets = 0.0;
  double resetsAway = 0.0;
  for (auto _ : state) {
    const bench::GpsBurstTrial::Burst burst = trial.fly(fixes, seed++);
    checks += burst.checks;
    resets += burst.reset ? 1.0 : 0.0;
    resetsAway += burst.reset && burst.errorM > 1.0 ? 1.0 : 0.0;
  }
  const double bursts = static_cast<double>(seed);
  state.counters["bursts"] = bursts;
  state.counters["checks"] = checks;
  state.counters["resets"] = resets;
  state.counters["reset_bursts_per_million"] = 1e6 * resets / bursts;
  state.counters["resets_away"] = resetsAway;
}
BENCHMARK(BM_WildBurstsThroughTheFilter)
    ->ArgNames({"fixes", "axes"})
    ->Args({5, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({10, 2})
    ->Iterations(1'000'000)
    ->Unit(benchmark::kMicrosecond);

void BM_AgreementOfWildFixes(benchmark::State& state) {
  const auto fixes = static_cast<std::size_t>(state.range(0));
  const Eigen::Vector3d noiseM = burstNoise(state.range(1));
  sim::GpsFixRun::Settings settings;  // the filter's 0.5 m noise, a run of 4, 2 s
  settings.fixPeriodUs = 5'000;       // room for 401 fixes in the window
  sim::GpsFixRun run(settings);
  const Eigen::Vector3d prior = Eigen::Vector3d::Constant(9.0);
  std::mt19937_64 engine(static_cast<std::uint64_t>(state.range(0) * 10 + state.range(1)));
  std::normal_distribution<double> unit(0.0, 1.0);
  std::int64_t stampUs = 0;
  double checks = 0.0;
  double agreed = 0.0;
  for (auto _ : state) {
    // A draw begins past the window of the one before, which no longer counts.
    stampUs += 10'000'000;
    for (std::size_t k = 0; k < fixes; ++k) {
      const Eigen::Vector3d offset(unit(engine), unit(engine), unit(engine));
      run.add(offset.cwiseProduct(noiseM), stampUs += settings.fixPeriodUs, true);
    }
    checks += 1.0;
    agreed += run.fitAgreedRun(prior) ? 1.0 : 0.0;
  }
  state.counters["checks"] = checks;
  state.counters["agreed"] = agreed;
  state.counters["agreed_per_million_checks"] = 1e6 * agreed / checks;
}
BENCHMARK(BM_AgreementOfWildFixes)
    ->ArgNames({"fixes", "axes"})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({8, 0})
    ->Args({10, 0})
    ->Args({21, 0})
    ->Args({32, 0})
    ->Args({4, 1})
    ->Args({10, 1})
    ->Args({4, 2})
    ->Args({10, 2})
    ->Iterations(10'000'000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
