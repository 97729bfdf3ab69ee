// How long the whole program takes to end when asked to while the camera is at its lowest, on a
// display (run it under Xvfb as the tests do, e.g.
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/bin/gui_program_close_bench
// ). Each run starts the built program (build/bin/aerovant) on a fresh copy of the build's working
// root and drives its window with the tests' own helpers (tests/app: xdotool, the close script,
// pixels read from the X display): key 3 with the drone parked makes the eye circle the drone, at
// 0.2 m over the floor from about 10 s to 21 s of the camera's clock (the frame times summed since
// the first frame). Once the window has shown the eye at 0.20 m (it writes the camera's position in
// its bottom left corner) and 2 s more have passed, the frames of one second are counted, then
//   request:0 asks the window to close as a window manager does (WM_DELETE_WINDOW, the script
//             tests/data/close_window.py, timed from its return: the X server has handed the
//             message on by then; the script's own exit, a few milliseconds, is not counted),
//   request:1 sends SIGTERM,
// and the program's end is timed. kRuns runs each. This is where the 2 s target of the window tests
// OnScreenProgram.LowCamera* is checked; those tests assert the end in frames, not in time.
//
// Counters: end_median_s, end_worst_s (from the request to the process's end), window_gone_median_s
// (to the window gone from the display), frames_after_max (frames the window showed after the
// request), low_fps_median (frames per second just before it). Fails (an error) when a run did not
// end by itself with 0, or took 2 s or more to end.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/scratch_root.hpp"
#include "tests/app/e2e_support.hpp"
#include "tests/app/screen_driver.hpp"
#include "tests/app/window_pixels.hpp"

namespace {

using namespace aerovant;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr double kTargetS = 2.0;
// Hang guards: a run that takes longer is reported as failed.
constexpr auto kFirstFrameGuard = std::chrono::seconds(60);
constexpr auto kLowEyeGuard = std::chrono::seconds(240);
constexpr auto kEndGuard = std::chrono::seconds(120);

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

struct EndOfRun {
  double endS = 0.0;
  double windowGoneS = 0.0;
  int framesAfter = 0;
  double lowFps = 0.0;
  e2e::ProcessOutcome outcome;
};

// One run of the program: started, the camera low, then asked to end. Empty when it hung.
std::optional<EndOfRun> runOnce(bool sigterm, std::string& failure) {
  bench::ScratchRoot scratch;
  const fs::path root = scratch.path() / "root";
  fs::copy(fs::path(AEROVANT_WORKING_ROOT), root, fs::copy_options::recursive);
  e2e::ProcessOptions options;
  options.deadline = std::chrono::seconds(600);
  e2e::ProgramRun program(root, options);
  const e2e::ProgramWindow window(program.pid());
  if (!e2e::waitUntil(
          [&] {
            const auto pixel = e2e::readRow(window.id(), 700, 4, 1);
            return pixel && pixel->front() == e2e::kMenuBar;
          },
          kFirstFrameGuard, std::chrono::milliseconds(20))) {
    failure = "no frame was drawn";
    return std::nullopt;
  }
  const Clock::time_point firstFrameSeen = Clock::now();
  const auto [width, height] = window.size();
  window.focus();
  window.key("3");

  const auto shownEyeHeight = [&]() -> std::string {
    const auto picture = window.tryPhotograph("close-bench-eye");
    return picture == nullptr ? std::string() : e2e::shownEyeHeight(*picture, height);
  };
  // Up to 9 s after the first frame the eye is above 0.2 m: it is not looked for then.
  std::this_thread::sleep_until(firstFrameSeen + std::chrono::seconds(9));
  if (!e2e::waitUntil([&] { return shownEyeHeight() == "0.20"; }, kLowEyeGuard, std::chrono::milliseconds(200))) {
    failure = "the window never showed the eye at 0.20 m";
    return std::nullopt;
  }
  // Well into the 11 s the eye stays there.
  std::this_thread::sleep_for(std::chrono::seconds(2));

  // A row across the scene changes with every frame: the eye moves.
  const auto sceneRow = [&] { return e2e::readRow(window.id(), 0, height / 2, width); };
  EndOfRun run;
  {
    auto last = sceneRow();
    int frames = 0;
    const Clock::time_point from = Clock::now();
    while (Clock::now() - from < std::chrono::seconds(1)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      auto next = sceneRow();
      if (next && last && *next != *last) ++frames;
      last = std::move(next);
    }
    run.lowFps = frames / seconds(Clock::now() - from);
  }

  if (sigterm) {
    program.signal(SIGTERM);
  } else {
    window.askToClose();
  }
  const Clock::time_point asked = Clock::now();
  std::optional<std::vector<e2e::Rgb>> last = sceneRow();
  std::optional<Clock::time_point> gone;
  if (!last) gone = asked;
  while (program.running()) {
    if (Clock::now() - asked > kEndGuard) {
      failure = "still running " + std::to_string(kEndGuard.count()) + " s after the request";
      return std::nullopt;
    }
    if (!gone) {
      auto next = sceneRow();
      if (!next) {
        gone = Clock::now();
      } else if (*next != *last) {
        ++run.framesAfter;
      }
      if (next) last = std::move(next);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const Clock::time_point ended = Clock::now();
  run.endS = seconds(ended - asked);
  run.windowGoneS = seconds(gone.value_or(ended) - asked);
  run.outcome = program.wait();
  return run;
}

void BM_ProgramLowCameraEnd(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const bool sigterm = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<double> ends;
    std::vector<double> gones;
    std::vector<double> fps;
    int framesAfterMax = 0;
    std::string failure;
    for (int i = 0; i < kRuns && failure.empty(); ++i) {
      const std::optional<EndOfRun> run = runOnce(sigterm, failure);
      if (!run) break;
      ends.push_back(run->endS);
      gones.push_back(run->windowGoneS);
      fps.push_back(run->lowFps);
      framesAfterMax = std::max(framesAfterMax, run->framesAfter);
      if (!run->outcome.endedByItself || run->outcome.exitCode != 0) {
        failure = "the program ended with " + std::to_string(run->outcome.exitCode) + ": " + run->outcome.err;
      } else if (run->endS >= kTargetS) {
        char said[200];
        std::snprintf(said, sizeof said,
                      "run %d: the program ended %.2f s after the request (target: under %.1f s); its window went "
                      "after %.2f s, %d frames drawn after the request, %.1f frames a second before it",
                      i + 1, run->endS, kTargetS, run->windowGoneS, run->framesAfter, run->lowFps);
        failure = said;
      }
    }
    state.counters["runs"] = static_cast<double>(ends.size());
    state.counters["end_median_s"] = median(ends);
    state.counters["end_worst_s"] = ends.empty() ? 0.0 : *std::max_element(ends.begin(), ends.end());
    state.counters["window_gone_median_s"] = median(gones);
    state.counters["frames_after_max"] = framesAfterMax;
    state.counters["low_fps_median"] = median(fps);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ProgramLowCameraEnd)->Arg(0)->Arg(1)->ArgName("request")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
