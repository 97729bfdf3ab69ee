// Opening a recorded run for replay: a run flown once, unpaced, into a run folder, then loaded
// whole as the window does (configuration, seventeen recordings, time channel and differences)
// on the loader's thread. bytes_per_second counts the run's CSV bytes over the wall time from the
// command to the loaded state (cpu_MiB_per_s over its CPU time); the half-second the loading
// window stays up at least is left out, and so is freeing the data afterwards.
//
// - BM_ReplayLoadDefaultMission: the default mission (26.4 simulated seconds).
// - BM_ReplayLoadHalfHourRun: 30 simulated minutes over a mission of long holds (flown once per
//   process, in a few seconds; about 780 MB of CSV). Besides the time, peak_rss_MB is the
//   process's resident high-water mark during the load and load_rss_MB how far it rose above the
//   resident size before the command (the replay data allocated and filled, with the reader's
//   buffers).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "bench/scratch_root.hpp"
#include "bench/unpaced_clock.hpp"
#include "config/context.hpp"
#include "config/metadata.hpp"
#include "msg/waypoint.hpp"
#include "recording/recording_format.hpp"
#include "session/replay_loader.hpp"
#include "sim/drone_simulator.hpp"
#include "sim/environment.hpp"
#include "sim/headless_run.hpp"

namespace {

namespace fs = std::filesystem;
using namespace aerovant;

// Waypoints at the corners of a 10 m square, 8 m up, each held for a minute (the longest hold),
// enough of them to outlast the run, and a battery that lasts.
void useLongMission(Config& config, double seconds) {
  std::vector<msg::Waypoint> waypoints;
  const double corners[4][2] = {{5.0, 5.0}, {-5.0, 5.0}, {-5.0, -5.0}, {5.0, -5.0}};
  for (int i = 0; i < static_cast<int>(seconds / 60.0) + 4; ++i) {
    msg::Waypoint w;
    w.position = Eigen::Vector3d(corners[i % 4][0], corners[i % 4][1], -8.0);
    w.yaw = 0.5 * M_PI * (i % 4);
    w.acceptance_radius = 0.3;
    w.acceptance_yaw = 5.0 * M_PI / 180.0;
    w.hold_time = 60.0;
    w.id = static_cast<std::uint32_t>(i);
    waypoints.push_back(w);
  }
  config.mission().waypoints = waypoints;
  config.battery().capacity = 50000.0;
}

struct RecordedRun {
  bench::ScratchRoot root;
  RunMetadata run;
  std::uintmax_t csvBytes = 0;

  // The default mission, or with `longMission` a mission that lasts until the clock stops at
  // `limitS`.
  RecordedRun(double limitS, bool longMission) {
    spdlog::set_level(spdlog::level::warn);
    long long finalUs = 0;
    {
      Context context(root.path());
      context.config.general().gui_enabled = false;
      if (longMission) useLongMission(context.config, limitS);
      sim::HeadlessRun record(context);
      run = record.metadata();
      sim::Environment environment(context, context.config);
      bench::UnpacedClock clock(context);
      sim::DroneSimulator::NodeList nodes;
      sim::DroneSimulator::buildStandardNodes(context, &environment, nodes);
      finalUs = clock.fly(bench::defaultStepUs(context.config), std::llround(limitS * 1e6));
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

// Resident size and its high-water mark, in MB, from /proc/self/status.
struct Resident {
  double nowMb = 0.0;
  double peakMb = 0.0;
};

Resident resident() {
  std::ifstream status("/proc/self/status");
  Resident r;
  for (std::string line; std::getline(status, line);) {
    const auto kb = [&] { return std::stod(line.substr(line.find(':') + 1)) / 1024.0; };
    if (line.rfind("VmRSS:", 0) == 0) r.nowMb = kb();
    if (line.rfind("VmHWM:", 0) == 0) r.peakMb = kb();
  }
  return r;
}

// Lets the high-water mark start again from the present resident size.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void loadRepeatedly(benchmark::State& state, const RecordedRun& recorded) {
  spdlog::set_level(spdlog::level::warn);
  session::ReplayLoader loader(std::chrono::milliseconds(0));
  std::uint64_t slots = 0;
  double loaderCpuS = 0.0;
  double peakMb = 0.0;
  double riseMb = 0.0;
  for (auto _ : state) {
    resetPeakResident();
    const double before = resident().nowMb;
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
    const Resident after = resident();
    peakMb = std::max(peakMb, after.peakMb);
    riseMb = std::max(riseMb, after.peakMb - before);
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
  state.counters["peak_rss_MB"] = peakMb;
  state.counters["load_rss_MB"] = riseMb;
}

void BM_ReplayLoadDefaultMission(benchmark::State& state) {
  static const RecordedRun recorded(120.0, false);
  loadRepeatedly(state, recorded);
}
BENCHMARK(BM_ReplayLoadDefaultMission)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_ReplayLoadHalfHourRun(benchmark::State& state) {
  static const RecordedRun recorded(1800.0, true);
  loadRepeatedly(state, recorded);
}
BENCHMARK(BM_ReplayLoadHalfHourRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
