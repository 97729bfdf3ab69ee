// The plot layer's cost per frame, measured in an ImGui context without a window system (the CPU
// work of the frame: building the draw lists; the GPU work is not part of it).
//
// - BM_PlotTab: the heaviest tab of the plots window, ten time plots of three series each (the
//   sensor tab's IMU plots), every series a wrapped ring of 80 000 samples handed over in its two
//   runs, with the time cursor and five event markers per plot. "all_visible" shows the ten
//   plots in a window tall enough for all of them; "window" is the window at 60 % of a
//   1920 x 1080 screen, where only the plots in view are drawn.
// - BM_Minimap: the minimap window drawn with every frame of the plots panel: three tracks of
//   80 000 samples (true, estimate, setpoint; east against north, not ordered in x), the drone's
//   two markers and ten waypoints with their numbers, limits forced to 42 m around the drone.
// - BM_OneSeries: one plot with one series of n samples, the layer's cost per series.
// Counters: us_per_series (CPU time per drawn series), allocs_per_frame (operator new and ImGui's
// allocator together, after the first frames).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>

#include "gui/plot/plot.hpp"

#include "bench/imgui_allocation_counter.hpp"

namespace {

using namespace aerovant::gui::plot;

constexpr int kSamples = 80000;
constexpr int kPlots = 10;
constexpr int kSeriesPerPlot = 3;
constexpr int kTail = 23456;  // the rings have wrapped: their oldest sample is in this slot

// A history of rings laid out as the telemetry history keeps them.
struct History {
  std::vector<float> time;
  std::vector<std::vector<float>> channels;
  RingRuns runs;

  History(int channelCount, int capacity) : time(static_cast<size_t>(capacity)), channels(static_cast<size_t>(channelCount)) {
    for (auto& c : channels) c.resize(static_cast<size_t>(capacity));
    for (int i = 0; i < capacity; ++i) {
      const size_t slot = static_cast<size_t>((kTail + i) % capacity);
      const float t = static_cast<float>(i) * 0.005f;
      time[slot] = t;
      for (size_t c = 0; c < channels.size(); ++c) {
        channels[c][slot] = std::sin(t * (0.1f + 0.05f * static_cast<float>(c))) +
                            0.02f * std::sin(t * 37.0f + static_cast<float>(c));
      }
    }
    runs = ringRuns(static_cast<std::uint64_t>(capacity), static_cast<std::uint64_t>(capacity),
                    static_cast<std::uint64_t>(kTail));
  }
};

class Frame {
 public:
  explicit Frame(ImVec2 display) {
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    plot_ = createContext();
    setCurrentContext(plot_);
    getStyle()[Colour::FrameBg] = ImVec4(0.11f, 0.12f, 0.14f, 1.0f);
    getStyle()[Colour::PlotBg] = ImVec4(0.18f, 0.20f, 0.24f, 1.0f);
    getStyle()[Colour::PlotBorder] = ImVec4(0.26f, 0.32f, 0.39f, 1.0f);
  }
  ~Frame() {
    destroyContext(plot_);
    ImGui::DestroyContext(imgui_);
  }

  template <typename Draw>
  void run(Draw&& draw) {
    ImGui::NewFrame();
    draw();
    ImGui::Render();
  }

 private:
  aerovant::bench::CountedImGuiAllocations countImGui_;  // from before the context to after it
  ImGuiContext* imgui_ = nullptr;
  Context* plot_ = nullptr;
};

// One time plot as the panels draw it: axes, cursor, event markers, then each series' runs.
void timePlot(const char* title, const History& history, int firstChannel, int& seriesDrawn) {
  if (!beginPlot(title)) return;
  setupAxes("Elapsed Time [s]", "Omega [deg/s]");
  setupAxis(Axis::Y2, "Error [deg/s]");
  const float markerTimes[5] = {20.0f, 80.0f, 150.0f, 260.0f, 390.0f};
  const char* markerLabels[5] = {"Takeoff", "Waypoint 1", "Waypoint 2", "Waypoint 3", "Landing"};
  for (int m = 0; m < 5; ++m) {
    const float y = static_cast<float>(0.95 * getPlotLimits().y.max);
    pushStyleColour(Colour::Line, ImVec4(1, 0.5f, 0, 1));
    plotInfLines("##vline", &markerTimes[m], 1);
    popStyleColour();
    pushStyleColour(Colour::MarkerFill, ImVec4(1, 0.5f, 0, 1));
    setNextMarkerStyle(Marker::Circle, 6.0f);
    plotScatter("##marker", &markerTimes[m], &y, 1);
    popStyleColour();
    annotation(markerTimes[m], y, getLastItemColour(), ImVec2(1, 5), "%s", markerLabels[m]);
  }
  const float now = 399.0f;
  pushStyleColour(Colour::Line, ImVec4(1, 1, 0, 1));
  plotInfLines("##vline", &now, 1);
  popStyleColour();
  const char* labels[kSeriesPerPlot] = {"True", "IMU", "Error"};
  const RingRuns& runs = history.runs;
  for (int s = 0; s < kSeriesPerPlot; ++s) {
    setAxis(s == 2 ? Axis::Y2 : Axis::Y1);
    const float* v = history.channels[static_cast<size_t>(firstChannel + s)].data();
    const float* t = history.time.data();
    plotLine(labels[s], t + runs.first.offset, v + runs.first.offset, runs.first.count);
    plotLine(labels[s], t + runs.second.offset, v + runs.second.offset, runs.second.count);
    ++seriesDrawn;
  }
  endPlot();
}

void BM_PlotTab(benchmark::State& state) {
  const bool allVisible = state.range(0) != 0;
  const History history(kPlots * kSeriesPerPlot, kSamples);
  // All visible: a window of ten default-height plots; else 60 % of a 1920 x 1080 screen.
  const ImVec2 window = allVisible ? ImVec2(1152.0f, kPlots * (kDefaultPlotHeight + 4.0f) + 40.0f)
                                   : ImVec2(1152.0f, 648.0f);
  Frame frame(ImVec2(1920.0f, window.y + 100.0f));
  static const char* titles[kPlots] = {"Gyroscope X",          "Gyroscope Y",          "Gyroscope Z",
                                       "Gyroscope Bias X",     "Gyroscope Bias Y",     "Gyroscope Bias Z",
                                       "Accelerometer (Local NED)", "Accelerometer Bias X", "Accelerometer Bias Y",
                                       "Accelerometer Bias Z"};
  int seriesDrawn = 0;
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(window);
    ImGui::Begin("Plots", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse);
    ImGui::BeginChild("PlotsContent", ImVec2(-1, -1), true);
    for (int p = 0; p < kPlots; ++p) timePlot(titles[p], history, p * kSeriesPerPlot, seriesDrawn);
    ImGui::EndChild();
    ImGui::End();
  };
  for (int i = 0; i < 5; ++i) frame.run(draw);
  seriesDrawn = 0;
  const std::uint64_t before = aerovant::bench::allocations.load();
  std::int64_t frames = 0;
  for (auto _ : state) {
    frame.run(draw);
    ++frames;
  }
  const double allocations = static_cast<double>(aerovant::bench::allocations.load() - before);
  state.counters["series_per_frame"] = static_cast<double>(seriesDrawn) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = allocations / static_cast<double>(frames);
  state.counters["us_per_series"] = benchmark::Counter(static_cast<double>(seriesDrawn) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlotTab)->ArgName("all_visible")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Minimap(benchmark::State& state) {
  // A wandering track: east and north follow slow sines with a little noise, so consecutive
  // samples are a fraction of a pixel apart, as a 100 Hz history of a flying drone is.
  constexpr int capacity = kSamples;
  std::vector<std::vector<float>> tracks(6, std::vector<float>(capacity));
  for (int i = 0; i < capacity; ++i) {
    const size_t slot = static_cast<size_t>((kTail + i) % capacity);
    const float t = static_cast<float>(i) * 0.01f;
    for (size_t k = 0; k < 3; ++k) {
      const float offset = 0.3f * static_cast<float>(k);
      tracks[2 * k][slot] = 15.0f * std::sin(t * 0.011f + offset) + 0.05f * std::sin(t * 9.0f);
      tracks[2 * k + 1][slot] = 12.0f * std::sin(t * 0.017f + offset) + 0.05f * std::cos(t * 7.0f);
    }
  }
  const RingRuns runs = ringRuns(capacity, capacity, kTail);
  float waypointE[10];
  float waypointN[10];
  for (int w = 0; w < 10; ++w) {
    waypointE[w] = 15.0f * std::sin(static_cast<float>(w));
    waypointN[w] = 12.0f * std::cos(static_cast<float>(w));
  }
  Frame frame(ImVec2(1920.0f, 1080.0f));
  const ImVec2 size(1920.0f * 0.17f, 1080.0f * 0.215f);
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(1920.0f * 0.83f, 20.0f));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("Minimap", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    if (beginPlot("Minimap XY [m]", ImVec2(-1.0f, -1.0f))) {
      const float e = tracks[0][static_cast<size_t>((kTail + capacity - 1) % capacity)];
      const float n = tracks[1][static_cast<size_t>((kTail + capacity - 1) % capacity)];
      setupAxisLimits(Axis::X1, e - 21.0, e + 21.0);
      setupAxisLimits(Axis::Y1, n - 21.0, n + 21.0);
      setNextMarkerStyle(Marker::Circle, 4.0f, ImVec4(0.7f, 0.7f, 0.7f, 1), -1.0f, ImVec4(0.7f, 0.7f, 0.7f, 1));
      plotScatter("Past Wp.", waypointE, waypointN, 3);
      setNextMarkerStyle(Marker::Circle, 8.0f, ImVec4(1, 0, 0, 1), -1.0f, ImVec4(1, 0, 0, 1));
      plotScatter("Cur.Wp.", waypointE + 3, waypointN + 3, 1);
      setNextMarkerStyle(Marker::Circle, 6.0f, ImVec4(0.54f, 0.17f, 0.89f, 1), -1.0f, ImVec4(0.54f, 0.17f, 0.89f, 1));
      plotScatter("Planned Wp.", waypointE + 4, waypointN + 4, 6);
      char label[8];
      for (int w = 0; w < 10; ++w) {
        std::snprintf(label, sizeof label, "%d", w);
        plotText(label, waypointE[w], waypointN[w], ImVec2(5, -5));
      }
      setNextMarkerStyle(Marker::Up, 8.0f, ImVec4(0, 1, 0, 1), -1.0f, ImVec4(0, 1, 0, 1));
      plotScatter("True", &e, &n, 1);
      const char* labels[3] = {"True Traj.", "Est.Traj.", "Setpt.Traj."};
      for (size_t k = 0; k < 3; ++k) {
        const float* x = tracks[2 * k].data();
        const float* y = tracks[2 * k + 1].data();
        plotLine(labels[k], x + runs.first.offset, y + runs.first.offset, runs.first.count);
        plotLine(labels[k], x + runs.second.offset, y + runs.second.offset, runs.second.count);
      }
      endPlot();
    }
    ImGui::End();
  };
  for (int i = 0; i < 5; ++i) frame.run(draw);
  for (auto _ : state) frame.run(draw);
}
BENCHMARK(BM_Minimap)->Unit(benchmark::kMicrosecond);

void BM_OneSeries(benchmark::State& state) {
  const int samples = static_cast<int>(state.range(0));
  const History history(1, samples);
  Frame frame(ImVec2(1920.0f, 1080.0f));
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1152.0f, 400.0f));
    ImGui::Begin("Plots", nullptr, ImGuiWindowFlags_NoTitleBar);
    if (beginPlot("One series")) {
      setupAxes("Elapsed Time [s]", "v");
      const RingRuns& runs = history.runs;
      const float* t = history.time.data();
      const float* v = history.channels[0].data();
      plotLine("v", t + runs.first.offset, v + runs.first.offset, runs.first.count);
      plotLine("v", t + runs.second.offset, v + runs.second.offset, runs.second.count);
      endPlot();
    }
    ImGui::End();
  };
  for (int i = 0; i < 5; ++i) frame.run(draw);
  for (auto _ : state) frame.run(draw);
  state.counters["samples"] = samples;
}
BENCHMARK(BM_OneSeries)->Arg(80000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
