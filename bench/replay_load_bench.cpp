// Opening a recorded run for replay: the default mission flown once, unpaced, into a run
// folder, then loaded whole as the window does (configuration, seventeen recordings, time
// channel and differences) on the loader's thread. bytes_per_second counts the run's CSV
// bytes over the wall time from the command to the loaded state (cpu_MiB_per_s over its CPU
// time); the half-second the loading window stays up at least is left out, and so is freeing
// the data afterwards.
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "bench/scratch_root.hpp"
#include "bench/unpaced_clock.hpp"
#include "config/context.hpp"
#include "config/metadata.hpp"
#include "recording/recording_format.hpp"
#include "session/replay_loader.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace aerovant;

struct RecordedDefaultMission {
  bench::ScratchRoot root;
  RunMetadata run;
  std::uintmax_t csvBytes = 0;

  RecordedDefaultMission() {
    spdlog::set_level(spdlog::level::warn);
    long long finalUs = 0;
    {
      Context context(root.path());
      context.config.general().gui_enabled = false;
      sim::HeadlessRun record(context);
      run = record.metadata();
      sim::Environment environment(context, context.config);
      bench::UnpacedClock clock(context);
      sim::DroneSimulator::NodeList nodes;
      sim::DroneSimulator::buildStandardNodes(context, &environment, nodes);
      finalUs = clock.fly(bench::defaultStepUs(context.config), 120'000'000);
      nodes.clear();  // the recorder closes its files
    }
    RunSummary summary;
    summary.complete = summary.replay_available = summary.results_available = true;
    summary.runtime_us = finalUs;
    run.summary = summary;
    for (const sim::RecordingFile& row : sim::kRecordingFiles) csvBytes += fs::file_size(run.path / row.fileName);
  }
};

double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const RecordedDefaultMission& recording() {
  static const RecordedDefaultMission instance;
  return instance;
}

void BM_ReplayLoadDefaultMission(benchmark::State& state) {
  const RecordedDefaultMission& recorded = recording();
  spdlog::set_level(spdlog::level::warn);
  session::ReplayLoader loader(std::chrono::milliseconds(0));
  std::uint64_t slots = 0;
  double loaderCpuS = 0.0;
  for (auto _ : state) {
    // From the command to the moment the frame loop would see the data loaded.
    const auto started = std::chrono::steady_clock::now();
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    if (!loader.loadReplay(recorded.run, 0)) {
      state.SkipWithError("the replay was refused");
      break;
    }
    const double waitingCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    while (loader.getStatus() == session::ReplayLoadStatus::Loading) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    loaderCpuS += (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu) - (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - waitingCpu);
    if (loader.getStatus() != session::ReplayLoadStatus::Loaded) {
      state.SkipWithError(loader.getError().value_or("the replay failed").c_str());
      break;
    }
    slots = loader.takeReplayData()->history.capacity;
    loader.reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(recorded.csvBytes) * state.iterations());
  // The same bytes over the CPU time the load itself took (the loader's thread and the start
  // on the calling thread), comparable with the reader's own figure, which is CPU based too; on
  // a busy machine the wall time also holds the waits for a free core.
  state.counters["cpu_MiB_per_s"] =
      static_cast<double>(recorded.csvBytes) * static_cast<double>(state.iterations()) / loaderCpuS / (1024.0 * 1024.0);
  state.counters["csv MB"] = static_cast<double>(recorded.csvBytes) / 1e6;
  state.counters["slots"] = static_cast<double>(slots);
  state.counters["sim s"] = static_cast<double>(recorded.run.summary->runtime_us) * 1e-6;
}
BENCHMARK(BM_ReplayLoadDefaultMission)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
