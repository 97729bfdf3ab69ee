// Unpaced cost of a whole run: the seventeen nodes, the recorder writing its seventeen files
// into a run folder below the temporary directory, driven by publishing SimTime as fast as
// the nodes go. One iteration flies the default mission until the flight manager asks to
// stop; the counter sim_s_per_cpu_s is simulated seconds per second of CPU time (of the whole
// process, pool workers included), sim_s_per_wall_s per second of real time, and allocs_per_tick
// counts the heap allocations made while the clock runs. The argument is the number of pool
// workers (general.central_thread_number); 0 runs every node on the clock's thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/node_request.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

#include "bench/scratch_root.hpp"
#include "bench/unpaced_clock.hpp"
#include "sim/time_step.hpp"

#include "bench/allocation_counter.hpp"

using aerovant::bench::allocations;

namespace {

namespace fs = std::filesystem;
using namespace aerovant;

using bench::ScratchRoot;
using bench::UnpacedClock;
using bench::defaultStepUs;

void BM_UnpacedDefaultMission(benchmark::State& state) {
  const auto workers = static_cast<std::uint64_t>(state.range(0));
  double simulatedS = 0.0;
  double wallS = 0.0;
  std::int64_t ticks = 0;
  std::uint64_t loopAllocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto root = std::make_unique<ScratchRoot>();
    auto context = std::make_unique<Context>(root->path());
    context->config.general().gui_enabled = false;
    context->config.general().central_thread_number = static_cast<int>(workers);
    if (workers != 0) {
      context->InitializeThreadPool(workers, 8192, "main_thread_pool");  // before the nodes, as a run does
    }
    auto record = std::make_unique<sim::HeadlessRun>(*context);  // the recorder's run folder
    auto environment = std::make_unique<sim::Environment>(*context, context->config);
    auto clock = std::make_unique<UnpacedClock>(*context);
    sim::DroneSimulator::NodeList nodes;
    sim::DroneSimulator::buildStandardNodes(*context, environment.get(), nodes);
    const std::int32_t stepUs = defaultStepUs(context->config);
    state.ResumeTiming();

    const auto wallStart = std::chrono::steady_clock::now();
    const std::uint64_t allocationsBefore = allocations.load();
    const long long finalUs = clock->fly(stepUs, 120'000'000);
    loopAllocations += allocations.load() - allocationsBefore;
    context->shutdownThreadPool();  // pooled work ends before its nodes go, as in a run
    nodes.clear();  // the recorder flushes and closes its files
    wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    state.PauseTiming();
    simulatedS += static_cast<double>(finalUs) * 1e-6;
    ticks += finalUs / stepUs + 1;
    clock.reset();
    environment.reset();
    record.reset();
    context.reset();
    root.reset();
    state.ResumeTiming();
  }
  // Rates divide by the measured CPU time.
  state.counters["sim_s_per_cpu_s"] = benchmark::Counter(simulatedS, benchmark::Counter::kIsRate);
  state.counters["sim_s_per_wall_s"] = wallS > 0.0 ? simulatedS / wallS : 0.0;
  state.counters["ticks_per_cpu_s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["allocs_per_tick"] = static_cast<double>(loopAllocations) / static_cast<double>(ticks);
  state.counters["sim_s_per_run"] = simulatedS / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UnpacedDefaultMission)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace
