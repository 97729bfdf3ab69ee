// The whole window as a person sees it, on a display (run it under Xvfb, e.g.
//   LP_NUM_THREADS=2 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" build/bin/gui_window_bench
// so that the window opens at 1536 x 864, 0.8 of that screen). Each benchmark is one pass of the
// real frame loop on a fresh working root; the figures are counters.
//
// - BM_WindowLiveFrame: a live run of the default mission at speed 1.0 with the overview, the
//   minimap, the sensor status and the plots window. Wall time per frame (median, 99th percentile)
//   and CPU per frame: the GUI thread's share of each pass (session step, scene, panels, present),
//   and per thread group (GUI thread, Mesa's llvmpipe threads, the rest: simulation and pool).
// - BM_WindowIdleAllocations: heap allocations (operator new and ImGui's allocator) of 100 frames
//   of the window before any run; windows:0 as it opens, windows:1 over a recorded run with the
//   plots, the telemetry, the editor on its waypoints and the manager on Run History open.
// - BM_WindowLongRun: a live run of AEROVANT_LONG_RUN_S simulated seconds (150 when unset) at speed
//   2.0 on a mission long enough, then the replay of that run. Resident memory, frame time and trail
//   lengths along the run; fails when memory grows by 5 % or more over its last two thirds, a trail
//   passes its bound, frame time grows, or the replay does not load at 50 Hz over the run's length.
//   AEROVANT_LONG_RUN_CURVE=1 prints one line per sample to standard error.
//   The tests run it in its default, short form (OnScreenWindowLongRun).
// - BM_WindowLowCamera: the eye close over the floor with the drone parked, where a software
//   renderer pays most for the ground's texture filtering. camera:0 is the camera animation (key 3)
//   over a whole bob of the eye (0.2 to 1 m over the floor) and more than one turn round the drone;
//   camera:1 is the free camera at its lowest (0.2 m), turned through eight headings from a little
//   above the horizon to steeply down. Worst and median frame; no frame may take a second.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <nlohmann/json.hpp>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include "bench/imgui_allocation_counter.hpp"
#include "bench/scratch_root.hpp"
#include "config/context.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/scene_camera.hpp"
#include "gui/drone_visualizer.hpp"
#include "session/replay_session.hpp"

namespace {

using namespace aerovant;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void quietLogs() {
  static const auto sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("bench", sink));
  spdlog::set_level(spdlog::level::info);
}

double toMs(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The value below which the fraction q of the samples lie (nearest rank).
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// CPU seconds of the process's threads so far: the GUI (main) thread, Mesa's rasterizer threads and
// the rest (the simulation thread and pool workers). Threads that have ended are not counted.
struct ThreadCpu {
  double gui = 0.0;
  double raster = 0.0;
  double other = 0.0;
};

ThreadCpu threadCpu() {
  ThreadCpu cpu;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  const std::string self = std::to_string(::getpid());
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = stat.substr(open + 1, close - open - 1);
    // Fields after the name: state is the 3rd field of the line, utime and stime the 14th and 15th.
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
      const std::size_t next = stat.find(' ', at);
      fields.push_back(stat.substr(at, next - at));
      at = next == std::string::npos ? stat.size() : next + 1;
    }
    if (fields.size() < 13) continue;
    const double seconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    if (task.path().filename() == self) {
      cpu.gui += seconds;
    } else if (name.rfind("llvmpipe", 0) == 0) {
      cpu.raster += seconds;
    } else {
      cpu.other += seconds;
    }
  }
  return cpu;
}

// A working root with the build's configuration, fonts, models and textures and the repository's
// shaders: the scene is drawn as the program draws it, textured ground included.
class WindowRoot {
 public:
  WindowRoot() {
    const fs::path built(AEROVANT_WORKING_ROOT);
    fs::copy(built / "resources", root_.path() / "resources", fs::copy_options::recursive);
    fs::create_directories(root_.path() / "assets");
    for (const char* folder : {"fonts", "models", "textures"}) {
      fs::copy(built / "assets" / folder, root_.path() / "assets" / folder, fs::copy_options::recursive);
    }
    fs::copy(fs::path(AEROVANT_SOURCE_DIR) / "assets" / "shaders", root_.path() / "assets" / "shaders",
             fs::copy_options::recursive);
  }
  const fs::path& path() const { return root_.path(); }
  fs::path defaultConfiguration() const { return root_.path() / "resources" / "config.json"; }

 private:
  bench::ScratchRoot root_;
};

// The visualizer's own frame loop; `step` runs once per frame among the panels, with the frame
// number, and ends the loop by returning false.
void runWindow(Context& context, const std::function<bool(gui::DroneVisualizer&, long)>& step) {
  gui::DroneVisualizer visualizer(context);
  long frame = 0;
  visualizer.getPanelManager().addPanel(gui::PanelId::Dynamic, [&] {
    if (!step(visualizer, frame++)) visualizer.getGUIContext().exitRequested = true;
  });
  visualizer.run();
}

bool noDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY") != nullptr) return false;
  state.SkipWithError("no display: run under xvfb-run");
  return true;
}

// Wall time of each frame and the GUI thread's passes, summed.
struct FrameLog {
  std::vector<double> frameMs;
  gui::FramePasses passes;
  std::optional<Clock::time_point> last;

  explicit FrameLog(std::size_t frames) { frameMs.reserve(frames); }

  void record(const gui::DroneVisualizer& visualizer) {
    const Clock::time_point now = Clock::now();
    if (last) {
      frameMs.push_back(toMs(now - *last));
      const gui::FramePasses& p = visualizer.getFramePasses();
      for (auto pass : {&gui::FramePasses::session, &gui::FramePasses::scene, &gui::FramePasses::panels,
                        &gui::FramePasses::present}) {
        (passes.*pass).cpuS += (p.*pass).cpuS;
        (passes.*pass).wallS += (p.*pass).wallS;
      }
    }
    last = now;
  }

  // Mean CPU and wall time of each pass, in milliseconds per frame.
  void report(benchmark::State& state) const {
    const double perFrame = 1000.0 / static_cast<double>(std::max<std::size_t>(frameMs.size(), 1));
    const std::pair<const char*, gui::FramePass gui::FramePasses::*> named[] = {
        {"session", &gui::FramePasses::session},
        {"scene", &gui::FramePasses::scene},
        {"panels", &gui::FramePasses::panels},
        {"present", &gui::FramePasses::present}};
    for (const auto& [name, pass] : named) {
      state.counters[std::string("gui_cpu_") + name + "_ms"] = (passes.*pass).cpuS * perFrame;
      state.counters[std::string("wall_") + name + "_ms"] = (passes.*pass).wallS * perFrame;
    }
  }
};

bool running(const session::VisualizerSession* s) {
  return s != nullptr && s->getRunState() == session::SessionRunState::Running;
}

// Argument sync: 1 makes each pass wait for OpenGL to finish its drawing (see gui::setFramePassSync),
// which splits the rasterizer's work between the scene and the present pass but costs frame time.
void BM_WindowLiveFrame(benchmark::State& state) {
  if (noDisplay(state)) return;
  quietLogs();
  gui::setFramePassSync(state.range(0) != 0);
  constexpr long kWarmFrames = 60;
  constexpr double kMaxWallS = 60.0;
  for (auto _ : state) {
    WindowRoot root;
    Context context(root.path());
    FrameLog log(4096);
    ThreadCpu cpuStart;
    ThreadCpu cpuEnd;
    std::size_t framesAtCpuEnd = 0;
    Clock::time_point started;
    int width = 0;
    int height = 0;
    runWindow(context, [&](gui::DroneVisualizer& v, long frame) {
      gui::GUIContext& gui = v.getGUIContext();
      if (frame == 0) {
        gui.showPlots = true;
        gui.startSimulation();
        return true;
      }
      std::tie(width, height) = v.getWindow().getFramebufferSize();
      if (frame < kWarmFrames) return running(v.getSession()) || frame < 10 * kWarmFrames;
      if (frame == kWarmFrames) {
        started = Clock::now();
        cpuStart = threadCpu();
      }
      log.record(v);
      // Thread times are taken while the run goes: the simulation thread's go with it.
      if (running(v.getSession()) && log.frameMs.size() % 30 == 0) {
        cpuEnd = threadCpu();
        framesAtCpuEnd = log.frameMs.size();
      }
      return running(v.getSession()) && std::chrono::duration<double>(Clock::now() - started).count() < kMaxWallS;
    });
    const std::size_t frames = log.frameMs.size();
    if (frames < 30 || framesAtCpuEnd == 0) {
      state.SkipWithError("the run did not go");
      return;
    }
    const double perCpuFrame = 1000.0 / static_cast<double>(framesAtCpuEnd);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["frame_median_ms"] = quantile(log.frameMs, 0.5);
    state.counters["frame_p99_ms"] = quantile(log.frameMs, 0.99);
    log.report(state);
    state.counters["cpu_gui_thread_ms"] = (cpuEnd.gui - cpuStart.gui) * perCpuFrame;
    state.counters["cpu_llvmpipe_ms"] = (cpuEnd.raster - cpuStart.raster) * perCpuFrame;
    state.counters["cpu_sim_and_pool_ms"] = (cpuEnd.other - cpuStart.other) * perCpuFrame;
  }
  gui::setFramePassSync(false);
}
BENCHMARK(BM_WindowLiveFrame)->Arg(0)->Arg(1)->ArgName("sync")->Iterations(1)->Unit(benchmark::kSecond);

// The eye's path for BM_WindowLowCamera/camera:1: the free camera's headings and pitches (pitch
// positive looks down), each held for a few frames.
struct FreeView {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

std::vector<FreeView> lowFreeViews() {
  std::vector<FreeView> views;
  for (int heading = 0; heading < 8; ++heading) {
    for (const float pitch : {-0.05f, 0.0f, 0.05f, 0.15f, 0.4f, 0.9f}) {
      views.push_back({static_cast<float>(heading) * 0.7853982f, pitch});
    }
  }
  return views;
}

void BM_WindowLowCamera(benchmark::State& state) {
  if (noDisplay(state)) return;
  quietLogs();
  const bool freeCamera = state.range(0) != 0;
  constexpr long kWarmFrames = 30;
  constexpr int kFramesPerView = 3;
  // One bob of the animated eye lasts 2 pi / 0.3 s (about 21 s) and a turn 4 pi s (about 12.6 s).
  constexpr double kAnimationS = 22.0;
  const std::vector<FreeView> views = lowFreeViews();
  for (auto _ : state) {
    WindowRoot root;
    Context context(root.path());
    FrameLog log(4096);
    std::optional<Clock::time_point> started;
    float lowestEyeM = 1e9f;
    float highestEyeM = 0.0f;
    int width = 0;
    int height = 0;
    runWindow(context, [&](gui::DroneVisualizer& v, long frame) {
      gui::GUIContext& gui = v.getGUIContext();
      gfx::SceneCamera& camera = *gui.camera;
      std::tie(width, height) = v.getWindow().getFramebufferSize();
      if (frame < kWarmFrames) return true;
      if (frame == kWarmFrames) {
        if (freeCamera) {
          camera.toggleMode();
          gfx::FreeMoveKeys down;
          down.down = true;
          camera.moveFree(down, 1.0f);
        } else {
          gui.animateCamera = true;  // what key 3 does
        }
        started = Clock::now();
        return true;
      }
      log.record(v);
      lowestEyeM = std::min(lowestEyeM, camera.getPosition().z);
      highestEyeM = std::max(highestEyeM, camera.getPosition().z);
      if (freeCamera) {
        const long step = (frame - kWarmFrames) / kFramesPerView;
        if (step >= static_cast<long>(views.size())) return false;
        const FreeView& view = views[static_cast<std::size_t>(step)];
        camera.rotate((camera.getYaw() - view.yaw) / 0.002f, (view.pitch - camera.getPitch()) / 0.002f);
        return true;
      }
      return std::chrono::duration<double>(Clock::now() - *started).count() < kAnimationS;
    });
    if (log.frameMs.empty()) {
      state.SkipWithError("no frame was drawn");
      return;
    }
    const double worst = *std::max_element(log.frameMs.begin(), log.frameMs.end());
    state.counters["frames"] = static_cast<double>(log.frameMs.size());
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["eye_lowest_m"] = lowestEyeM;
    state.counters["eye_highest_m"] = highestEyeM;
    state.counters["frame_median_ms"] = quantile(log.frameMs, 0.5);
    state.counters["frame_worst_ms"] = worst;
    log.report(state);
    if (worst >= 1000.0) {
      const std::string failure = "a frame took " + std::to_string(worst / 1000.0) + " s (median " +
                                  std::to_string(quantile(log.frameMs, 0.5)) + " ms over " +
                                  std::to_string(log.frameMs.size()) + " frames)";
      state.SkipWithError(failure.c_str());
    }
  }
}
BENCHMARK(BM_WindowLowCamera)->Arg(0)->Arg(1)->ArgName("camera")->Iterations(1)->Unit(benchmark::kSecond);

// A run folder as a finished run leaves it, without its recordings: its configuration with the run's
// metadata and a summary.
void writeRecordedRun(const fs::path& root) {
  const fs::path folder = root / "runs" / "run_001_2026-01-02_03-04-05";
  fs::create_directories(folder);
  std::ifstream in(root / "resources" / "config.json");
  nlohmann::json config = nlohmann::json::parse(in);
  config["metadata"] = {{"mission_name", "Default"},
                        {"mission_id", "0f4d3c1e-5b6a-4f7e-9a8b-1c2d3e4f5a6b"},
                        {"run_id", "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d"},
                        {"version", "0.2.2"},
                        {"dateTime", "2026-01-02_03-04-05"},
                        {"run_number", 1}};
  std::ofstream(folder / "config_used.json") << config.dump(4);
  const nlohmann::json summary = {{"metadata",
                                   {{"replay_available", true},
                                    {"results_available", true},
                                    {"end_status", "internal_terminated"},
                                    {"runtime_us", 61234567}}}};
  std::ofstream(folder / "summary.json") << summary.dump(4);
}

void BM_WindowIdleAllocations(benchmark::State& state) {
  if (noDisplay(state)) return;
  quietLogs();
  const bench::CountedImGuiAllocations countImGui;
  constexpr long kWarmFrames = 120;
  constexpr long kCountedFrames = 100;
  const bool windowsOpen = state.range(0) == 1;
  for (auto _ : state) {
    WindowRoot root;
    if (windowsOpen) writeRecordedRun(root.path());
    Context context(root.path());
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    FrameLog log(kCountedFrames + 1);
    runWindow(context, [&](gui::DroneVisualizer& v, long frame) {
      if (frame == 0) {
        // The layout ImGui keeps is saved within the warm frames, however fast they come.
        ImGui::GetIO().IniSavingRate = 0.1f;
        if (windowsOpen) {
          gui::GUIContext& gui = v.getGUIContext();
          gui.showPlots = gui.showStateHistory = gui.editorOpen = gui.showManager = true;
          gui.editorSection = 4;  // Waypoints
          gui.managerTab = gui::kManagerTabRunHistory;
        }
      }
      if (frame == kWarmFrames) before = bench::allocations.load();
      if (frame >= kWarmFrames) log.record(v);
      if (frame == kWarmFrames + kCountedFrames) {
        after = bench::allocations.load();
        return false;
      }
      return true;
    });
    state.counters["allocations_per_100_frames"] = static_cast<double>(after - before);
    state.counters["frame_median_ms"] = quantile(log.frameMs, 0.5);
    if (after != before) {
      const std::string failure = "idle frames allocate: " + std::to_string(after - before) + " in " +
                                  std::to_string(kCountedFrames) + " frames";
      state.SkipWithError(failure.c_str());
    }
  }
}
BENCHMARK(BM_WindowIdleAllocations)->Arg(0)->Arg(1)->ArgName("windows")->Iterations(1)->Unit(benchmark::kSecond);

// The default configuration with a mission that outlasts the run: waypoints held for a minute each
// (the longest hold), and a battery that lasts.
void writeLongMission(const fs::path& file, double seconds) {
  std::ifstream in(file);
  nlohmann::json document = nlohmann::json::parse(in);
  in.close();
  nlohmann::json waypoints = nlohmann::json::array();
  const double corners[4][2] = {{5.0, 5.0}, {-5.0, 5.0}, {-5.0, -5.0}, {5.0, -5.0}};
  for (int i = 0; i < static_cast<int>(seconds / 60.0) + 4; ++i) {
    waypoints.push_back({{"position", {corners[i % 4][0], corners[i % 4][1], -8.0}},
                         {"yaw", 90.0 * (i % 4)},
                         {"acceptance_radius", 0.3},
                         {"acceptance_yaw", 5.0},
                         {"hold_time", 60.0}});
  }
  document["mission"]["waypoints"] = waypoints;
  document["battery"]["capacity"] = 50000.0;
  std::ofstream(file) << document.dump(4);
}

struct LongRunSample {
  double simS = 0.0;
  double rssMb = 0.0;
  double frameMedianMs = 0.0;
  double frameP99Ms = 0.0;
  std::uint64_t trailPoints = 0;
};

void BM_WindowLongRun(benchmark::State& state) {
  if (noDisplay(state)) return;
  quietLogs();
  const char* setting = std::getenv("AEROVANT_LONG_RUN_S");
  const double runS = setting != nullptr ? std::atof(setting) : 150.0;
  const bool printCurve = std::getenv("AEROVANT_LONG_RUN_CURVE") != nullptr;
  constexpr int kSamples = 30;
  const double sampleS = runS / kSamples;
  for (auto _ : state) {
    WindowRoot root;
    writeLongMission(root.defaultConfiguration(), runS);
    Context context(root.path());
    std::vector<LongRunSample> samples;
    std::vector<double> intervalMs;
    std::vector<double> replayMs;
    std::optional<Clock::time_point> last;
    double nextSampleS = sampleS;
    float finalTimeS = 0.0f;
    std::uint64_t maxTrail = 0;
    enum class Phase { Flying, Stopping, Resetting, Loading, Replaying } phase = Phase::Flying;
    std::optional<std::uint64_t> runIndex;
    Clock::time_point loadStart;
    double loadS = 0.0;
    float replayRate = 0.0f;
    float replayEnd = 0.0f;
    std::uint64_t replaySlots = 0;
    std::uint64_t replayTrail = 0;
    long replayFrames = 0;
    std::string failure;

    const auto longestTrail = [](const gui::DroneVisualizer& v) {
      std::uint64_t longest = 0;
      if (v.getRenderer() == nullptr) return longest;
      for (const auto& record : v.getRenderer()->trajectories()) {
        longest = std::max<std::uint64_t>(longest, record.trail.pointCount);
      }
      return longest;
    };

    runWindow(context, [&](gui::DroneVisualizer& v, long frame) {
      gui::GUIContext& gui = v.getGUIContext();
      session::VisualizerSession* s = v.getSession();
      const Clock::time_point now = Clock::now();
      const double frameMs = last ? toMs(now - *last) : 0.0;
      last = now;
      switch (phase) {
        case Phase::Flying: {
          if (frame == 0) {
            gui.showPlots = true;
            gui.startSimulation();
            s->setSpeed(2.0f);
            runIndex = gui.liveRunIndex;
            return true;
          }
          if (frame > 1) intervalMs.push_back(frameMs);
          maxTrail = std::max(maxTrail, longestTrail(v));
          const double t = s->getCurrentTime();
          if (t >= nextSampleS) {
            samples.push_back({t, residentMb(), quantile(intervalMs, 0.5), quantile(intervalMs, 0.99), longestTrail(v)});
            if (printCurve) {
              const LongRunSample& p = samples.back();
              std::fprintf(stderr, "sim %7.1f s  rss %8.1f MB  frame median %6.2f ms  p99 %6.2f ms  trail %llu\n",
                           p.simS, p.rssMb, p.frameMedianMs, p.frameP99Ms,
                           static_cast<unsigned long long>(p.trailPoints));
            }
            intervalMs.clear();
            nextSampleS += sampleS;
          }
          if (t >= runS) {
            finalTimeS = s->getCurrentTime();
            gui.stopSimulation();
            phase = Phase::Stopping;
          } else if (s->getRunState() == session::SessionRunState::Stopped) {
            failure = "the run ended before its time";
            return false;
          }
          return true;
        }
        case Phase::Stopping:
          if (s->getRunState() == session::SessionRunState::Stopped && gui.sessionRequest == gui::SessionRequest::None) {
            gui.resetSimulation();
            phase = Phase::Resetting;
          }
          return frame < 100000;
        case Phase::Resetting:
          if (gui.sessionRequest == gui::SessionRequest::None && s->getRunState() == session::SessionRunState::Idle) {
            if (!runIndex || *runIndex >= gui.runs.size()) {
              failure = "the run is not in the run list";
              return false;
            }
            loadStart = Clock::now();
            if (const Result<void> started = gui.loadReplay(gui.runs[*runIndex], *runIndex); !started) {
              failure = "replay refused: " + started.error();
              return false;
            }
            phase = Phase::Loading;
          }
          return true;
        case Phase::Loading:
          if (s->isReplay()) {
            loadS = std::chrono::duration<double>(Clock::now() - loadStart).count();
            const auto& data = static_cast<session::ReplaySession*>(s)->getReplayData();
            replayRate = data.rate;
            replayEnd = s->getEndTime();
            replaySlots = data.history.time.size;
            replayTrail = longestTrail(v);
            gui.startSimulation();
            phase = Phase::Replaying;
          } else if (gui.sessionRequest == gui::SessionRequest::None) {
            failure = "the replay did not load";
            return false;
          }
          return true;
        case Phase::Replaying:
          if (++replayFrames > 2) replayMs.push_back(frameMs);
          return replayFrames < 600;
      }
      return false;
    });

    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    if (samples.size() < 6) {
      state.SkipWithError("too few samples of the run");
      return;
    }
    // Memory over the last two thirds of the run (past its start-up); frame time as the median of
    // the sampled intervals' medians in the middle and the last third, so that one interval slowed
    // by the rest of the machine does not count as growth.
    const std::size_t third = samples.size() / 3;
    const LongRunSample& first = samples[third];
    const LongRunSample& lastSample = samples.back();
    const double growth = (lastSample.rssMb - first.rssMb) / first.rssMb;
    const auto frameMedianOver = [&samples](std::size_t from, std::size_t to) {
      std::vector<double> medians;
      for (std::size_t i = from; i < to; ++i) medians.push_back(samples[i].frameMedianMs);
      return quantile(medians, 0.5);
    };
    const double middleFrameMs = frameMedianOver(third, 2 * third);
    const double lastFrameMs = frameMedianOver(2 * third, samples.size());
    state.counters["run_s"] = finalTimeS;
    state.counters["rss_first_mb"] = samples.front().rssMb;
    state.counters["rss_third_mb"] = first.rssMb;
    state.counters["rss_last_mb"] = lastSample.rssMb;
    state.counters["rss_growth_pct"] = 100.0 * growth;
    state.counters["frame_median_middle_third_ms"] = middleFrameMs;
    state.counters["frame_median_last_third_ms"] = lastFrameMs;
    state.counters["frame_p99_last_ms"] = lastSample.frameP99Ms;
    state.counters["trail_max_points"] = static_cast<double>(maxTrail);
    state.counters["replay_load_s"] = loadS;
    state.counters["replay_rate_hz"] = replayRate;
    state.counters["replay_end_s"] = replayEnd;
    state.counters["replay_slots"] = static_cast<double>(replaySlots);
    state.counters["replay_trail_points"] = static_cast<double>(replayTrail);
    state.counters["replay_frame_median_ms"] = quantile(replayMs, 0.5);
    state.counters["replay_frame_p99_ms"] = quantile(replayMs, 0.99);

    if (growth >= 0.05) {
      state.SkipWithError("resident memory grew by 5 % or more");
    } else if (maxTrail > TrajectoryTrail::kMaxPoints || replayTrail > TrajectoryTrail::kMaxPoints) {
      state.SkipWithError("a trail passed its bound");
    } else if (lastFrameMs > 2.0 * middleFrameMs + 5.0) {
      state.SkipWithError("frame time grew along the run");
    } else if (replayRate != 50.0f || std::abs(replayEnd - finalTimeS) > 1.0f ||
               std::abs(static_cast<double>(replaySlots) - 50.0 * replayEnd) > 2.0) {
      state.SkipWithError("the replay does not cover the run at 50 Hz");
    }
  }
}
BENCHMARK(BM_WindowLongRun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
