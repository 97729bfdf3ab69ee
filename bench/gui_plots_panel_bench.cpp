// CPU time of one frame of the plots panel (the "Plots" window with one tab selected, and the
// minimap), in an ImGui context without a window system: NewFrame, the panel's draw, Render. Every
// channel of the session's history holds 80 000 samples (the live history's capacity).
//
// - BM_PlotsPanelFrame/<tab>/<all_visible>: the tab selected in the window; all_visible 0 is the
//   window as it opens (60 % of a 1920 x 1080 screen, plots out of view are skipped) with the
//   minimap, 1 a display tall enough for every plot of the tab to be drawn, without the minimap
//   (whose size follows the display's height).
// - BM_PlotsPanelMinimap: the minimap alone on a 1920 x 1080 display (three tracks of 80 000
//   samples). A frame with every plot of a tab drawn costs BM_PlotsPanelFrame/<tab>/1 plus this.
// - BM_PlotsPanelWrapped: the heaviest tab (IMU, all plots drawn, no minimap) over rings that have
//   wrapped, so that every series is handed over in two runs (and logs its second slice, into a
//   sink that keeps nothing).
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "bench/scratch_root.hpp"
#include "config/context.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/plot/plot.hpp"
#include "session/session_host.hpp"
#include "session/visualizer_session.hpp"
#include "sim/camera.hpp"
#include "sim/environment.hpp"

namespace {

using namespace aerovant;

constexpr std::uint64_t kCapacity = 80000;

class BenchHost : public session::SessionHost {
 public:
  session::HostPanelId addEditorPanel(session::VisualizerSession&) override { return 2; }
  void removePanel(session::HostPanelId) override {}
  const std::vector<RunMetadata>& runs() const override { return runs_; }
  void pushNotification(const std::string&) override {}
  session::LabelMeasurer* labelMeasurer() override { return nullptr; }
  std::unique_ptr<sim::CameraSurface> makeCameraSurface() override { return nullptr; }
  float frameSeconds() const override { return 1.0f / 60.0f; }

 private:
  std::vector<RunMetadata> runs_;
};

// A session whose history is full of a flight's worth of varying samples.
class BenchSession : public session::VisualizerSession {
 public:
  BenchSession(Context& context, session::SessionHost& host, std::uint64_t pushes)
      : VisualizerSession(context, true, host, &context.config),
        environment_(context, getConfig()),
        history_(kCapacity, false) {
    session::TelemetrySnapshot s;
    session::SetpointSnapshot p;
    for (std::uint64_t i = 0; i < pushes; ++i) {
      const float t = 0.02f * static_cast<float>(i);
      const float a = std::sin(0.05f * t);
      const float b = std::cos(0.031f * t) + 0.01f * std::sin(40.0f * t);
      s.truePosition = {10.0f * a, 8.0f * b, 5.0f + a};
      s.estimatePosition = {10.0f * a + 0.01f * b, 8.0f * b, 5.0f + a};
      s.trueEuler = {90.0f * a, 5.0f * b, 4.0f * a};
      s.estimateEuler = {90.0f * a + 0.1f, 5.0f * b, 4.0f * a};
      s.trueAngularVelocity = {b, a, a * b};
      s.estimateAngularVelocity = s.trueAngularVelocity;
      s.magneticField = {20.0f + a, 1.0f + b, 40.0f};
      s.pressure = 101300.0f + 10.0f * a;
      s.thrust = 9.8f + b;
      s.torque = {0.01f * a, 0.01f * b, 0.001f * a};
      s.motorThrusts = {2.4f + a, 2.4f + b, 2.4f - a, 2.4f - b};
      s.motorSpeeds = {500.0f + a, 500.0f + b, 500.0f - a, 500.0f - b};
      s.motorCurrents = {3.0f + a, 3.0f + b, 3.0f - a, 3.0f - b};
      s.motorVoltages = {11.0f + a, 11.0f + b, 11.0f - a, 11.0f - b};
      s.motorTemperatures = {30.0f + a, 30.0f + b, 30.0f - a, 30.0f - b};
      s.battery.voltage = 12.0 - 0.0001 * static_cast<double>(i);
      s.battery.soc = 100.0 - 0.001 * static_cast<double>(i);
      for (int loop = 0; loop < 4; ++loop) {
        s.pid[loop].error = Eigen::Vector3d(a, b, a * b);
        s.pid[loop].output = Eigen::Vector3d(b, a, 0.5);
      }
      p.position = {10.0f * a, 8.0f * b, 5.0f};
      history_.push(t, s, p);
      time_ = t;
    }
    for (int m = 0; m < 5; ++m) {
      session::EventMarker marker;
      marker.time = time_ * (0.1f + 0.2f * static_cast<float>(m));
      marker.label = "gps OFF";
      marker.colour = {1.0f, 0.0f, 0.0f, 1.0f};
      events_.push_back(marker);
    }
  }
  ~BenchSession() override = default;

  msg::MissionStatus getMissionStatus() const override { return progress_.status; }
  float getSamplePeriod() const override { return 0.02f; }
  float getSpeed() const override { return 1.0f; }
  float getCurrentTime() const override { return time_; }
  float getEndTime() const override { return time_; }
  const msg::MissionProgress& getMissionProgress() const override { return progress_; }
  std::vector<session::EventMarker>& getEvents() override { return events_; }
  session::TelemetryHistory& getHistory() override { return history_; }
  sim::Environment& getEnvironment() override { return environment_; }
  void seek(float) override {}
  bool setSpeed(float) override { return true; }
  bool start() override { return true; }
  void pause() override {}
  void resume() override {}
  void stop(int) override {}

 private:
  sim::Environment environment_;
  session::TelemetryHistory history_;
  msg::MissionProgress progress_;
  std::vector<session::EventMarker> events_;
  float time_ = 0.0f;
};

// ImGui and plot contexts, a working root, a session and the panel.
class PanelBench {
 public:
  PanelBench(std::uint64_t pushes, bool allVisible, bool plots = true)
      : context_(root_.path()), gui_({}, MissionList{}) {
    imgui_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = allVisible ? ImVec2(1920.0f, 8000.0f) : ImVec2(1920.0f, 1080.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    gui::plot::createContext();
    session_ = std::make_unique<BenchSession>(context_, host_, pushes);
    gui_.session = session_.get();
    gui_.showPlots = plots;
    gui_.showMinimap = !allVisible;
    panel_ = std::make_unique<gui::PlotsPanel>(&gui_);
    frame();
    if (allVisible) {
      ImGui::SetWindowPos("Plots", ImVec2(0.0f, 0.0f));
      ImGui::SetWindowSize("Plots", ImVec2(1152.0f, 7900.0f));
    }
  }
  ~PanelBench() {
    panel_.reset();
    gui::plot::destroyContext();
    ImGui::DestroyContext(imgui_);
  }

  void frame() {
    ImGui::NewFrame();
    panel_->render();
    ImGui::Render();
  }

  // Selects the tab of that label (in whichever tab bar holds it) from the next frame on.
  void select(const char* label) {
    ImGuiContext& g = *GImGui;
    for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
      ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
      if (bar == nullptr) continue;
      for (const ImGuiTabItem& tab : bar->Tabs) {
        if (std::strcmp(bar->GetTabName(&tab), label) == 0) bar->NextSelectedTabId = tab.ID;
      }
    }
    for (int i = 0; i < 3; ++i) frame();
  }

 private:
  bench::ScratchRoot root_;
  Context context_;
  BenchHost host_;
  gui::GUIContext gui_;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<BenchSession> session_;
  std::unique_ptr<gui::PlotsPanel> panel_;
};

struct TabPath {
  const char* outer;
  const char* inner;  // null: no nested bar
};
const TabPath kTabs[] = {
    {"State History", nullptr}, {"Errors", nullptr},          {"Sensor Data", "IMU"},
    {"Sensor Data", "Gps"},     {"Control Gains", "Position"}, {"Control Commands", nullptr},
    {"Actuators", nullptr},     {"Battery", nullptr},
};

void quietLogs() {
  static const auto sink = std::make_shared<spdlog::sinks::null_sink_mt>();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("bench", sink));
  spdlog::set_level(spdlog::level::info);
}

void runTab(benchmark::State& state, const TabPath& tab, std::uint64_t pushes, bool allVisible) {
  quietLogs();
  PanelBench bench(pushes, allVisible);
  bench.select(tab.outer);
  if (tab.inner != nullptr) bench.select(tab.inner);
  for (auto _ : state) bench.frame();
  state.SetLabel(tab.inner != nullptr ? tab.inner : tab.outer);
}

void BM_PlotsPanelFrame(benchmark::State& state) {
  runTab(state, kTabs[state.range(0)], kCapacity, state.range(1) != 0);
}
BENCHMARK(BM_PlotsPanelFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->ArgNames({"tab", "all_visible"})
    ->Unit(benchmark::kMillisecond);

void BM_PlotsPanelMinimap(benchmark::State& state) {
  quietLogs();
  PanelBench bench(kCapacity, false, false);
  for (auto _ : state) bench.frame();
}
BENCHMARK(BM_PlotsPanelMinimap)->Unit(benchmark::kMillisecond);

void BM_PlotsPanelWrapped(benchmark::State& state) { runTab(state, kTabs[2], kCapacity + 23456, true); }
BENCHMARK(BM_PlotsPanelWrapped)->Unit(benchmark::kMillisecond);

}  // namespace
