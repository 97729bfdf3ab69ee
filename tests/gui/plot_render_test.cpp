// The plot layer rendered by ImGui's OpenGL 3 backend into a real (virtual) display: a time plot
// and a minimap are drawn, read back, saved as plot_render.png in the build's screenshots folder
// for a person to look at, and checked at a few pixels. Skipped without a display.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui_impl_opengl3.h>
#include <stb_image_write.h>

#include "gui/panels/plots/plot_series.hpp"
#include "gui/panels/plots/plot_tabs.hpp"
#include "gui/plot/plot.hpp"
#include "gui/plot/plot_internal.hpp"
#include "gui/screen_picture.hpp"
#include "msg/params/actuator_params.hpp"
#include "msg/params/monitor_params.hpp"
#include "telemetry/telemetry_history.hpp"

namespace aerovant::gui::plot {
namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 760;

struct Rgb {
  int r;
  int g;
  int b;
};

class Screen {
 public:
  Screen() {
    window_ = testing::openGlWindow(kWidth, kHeight, "plot render");
    if (window_ == nullptr) return;
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::StyleColorsDark();
    ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  ~Screen() {
    if (ready_) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    if (window_ != nullptr) glfwDestroyWindow(window_);
    glfwTerminate();
  }
  bool ready() const { return ready_; }

  template <typename Draw>
  void frame(Draw&& draw) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    draw();
    ImGui::Render();
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.15f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  }

  // The back buffer, top row first.
  std::vector<unsigned char> read() const {
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = static_cast<size_t>(kWidth) * 3;
    for (int y = 0; y < kHeight; ++y) {
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(kHeight - 1 - y)), row,
                  flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return flipped;
  }

 private:
  GLFWwindow* window_ = nullptr;
  bool ready_ = false;
};

Rgb pixelAt(const std::vector<unsigned char>& image, float x, float y) {
  const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 3;
  return {image[i], image[i + 1], image[i + 2]};
}

Rgb toRgb(const ImVec4& c) {
  return {static_cast<int>(std::lround(c.x * 255)), static_cast<int>(std::lround(c.y * 255)),
          static_cast<int>(std::lround(c.z * 255))};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Share of the pixels from a to b (a row or a column) that show the colour.
double shareAlong(const std::vector<unsigned char>& image, ImVec2 a, ImVec2 b, const Rgb& colour, int tolerance) {
  const int steps = static_cast<int>(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)));
  int hits = 0;
  for (int i = 0; i <= steps; ++i) {
    const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
    hits += near(pixelAt(image, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t), colour, tolerance) ? 1 : 0;
  }
  return static_cast<double>(hits) / (steps + 1);
}

// Whether a pixel of the colour lies within radius pixels of (x, y).
bool colourNear(const std::vector<unsigned char>& image, float x, float y, int radius, const Rgb& colour,
                int tolerance) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const float px = x + static_cast<float>(dx);
      const float py = y + static_cast<float>(dy);
      if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
      if (near(pixelAt(image, px, py), colour, tolerance)) return true;
    }
  }
  return false;
}

// Saves a frame as a PNG in the build's screenshots folder, for a person to look at.
void savePicture(const std::vector<unsigned char>& image, const char* name) {
  const std::filesystem::path folder = std::filesystem::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  const std::filesystem::path png = folder / name;
  EXPECT_NE(stbi_write_png(png.c_str(), kWidth, kHeight, 3, image.data(), kWidth * 3), 0);
}

// The Battery tab's State of Charge plot over a history whose charge only drops from 100 to 97.8 %:
// the yellow failsafe line at 20 % and the red emergency line at 10 % are on screen where those
// values lie, under the data at the top.
TEST(OnScreenPlotRender, TheStateOfChargeShowsItsFailsafeAndEmergencyLines) {
  Screen screen;
  if (!screen.ready()) GTEST_SKIP() << "no display with OpenGL 3.3";
  Context* context = createContext();
  setCurrentContext(context);
  session::TelemetryHistory history(1000, false);
  session::TelemetrySnapshot snapshot;
  session::SetpointSnapshot setpoint;
  for (int i = 0; i <= 500; ++i) {
    const float t = 0.02f * static_cast<float>(i);
    snapshot.battery.soc = 100.0 - 0.22 * t;
    history.push(t, snapshot, setpoint);
  }
  const std::vector<PlotSeries> series = buildPlotSeries(history);
  const TimePlotSpec* spec = nullptr;
  for (const TimePlotSpec& plot : plotsOfTab(PlotTab::Battery)) {
    if (std::string(plot.title) == "State of Charge") spec = &plot;
  }
  ASSERT_NE(spec, nullptr);
  const MonitorParams monitor;
  const ReferenceLines references = referenceLines(spec->references, ActuatorParams{}, monitor);
  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("Plots", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    plotTimeSeries(spec->title, history.time, std::span(series).subspan(spec->firstSeries, spec->seriesCount),
                   nullptr, PlotCursor{10.0, true}, spec->yLabel, spec->y2Label, references.view());
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) screen.frame(draw);
  const std::vector<unsigned char> image = screen.read();
  savePicture(image, "plot_state_of_charge.png");

  const PlotState* plot = findPlot("State of Charge");
  ASSERT_NE(plot, nullptr);
  const Range& y = plot->axis(Axis::Y1).limits;
  ASSERT_LE(y.min, monitor.battery_emergency_soc);
  ASSERT_GE(y.max, 100.0);
  const ImRect& area = plot->area;
  const AxisMap& map = plot->axis(Axis::Y1).map;
  const float failsafe = std::floor(map.toPixel(monitor.battery_failsafe_soc));
  const float emergency = std::floor(map.toPixel(monitor.battery_emergency_soc));
  // The legend covers the area's top-left corner; the lines run under it from the middle on.
  const ImVec2 from(area.GetCenter().x, 0.0f);
  const ImVec2 to(area.Max.x - 2.0f, 0.0f);
  EXPECT_GT(shareAlong(image, {from.x, failsafe}, {to.x, failsafe}, {255, 255, 0}, 8), 0.9);
  EXPECT_GT(shareAlong(image, {from.x, emergency}, {to.x, emergency}, {255, 0, 0}, 8), 0.9);
  // The charge itself runs along the top, in the first colour of the cycle (a thin, nearly level
  // line: its anti-aliased pixels are darker than the colour itself).
  EXPECT_TRUE(colourNear(image, plot->axis(Axis::X1).map.toPixel(5.0), map.toPixel(100.0 - 0.22 * 5.0), 2,
                         toRgb(cycleColour(0)), 90));
  destroyContext(context);
}

TEST(OnScreenPlotRender, ATimePlotAndAMinimapLookRightOnScreen) {
  Screen screen;
  if (!screen.ready()) GTEST_SKIP() << "no display with OpenGL 3.3";
  Context* context = createContext();
  setCurrentContext(context);
  getStyle()[Colour::FrameBg] = ImVec4(0.11f, 0.12f, 0.14f, 1.0f);
  getStyle()[Colour::PlotBg] = ImVec4(0.18f, 0.20f, 0.24f, 1.0f);
  getStyle()[Colour::PlotBorder] = ImVec4(0.26f, 0.32f, 0.39f, 1.0f);

  // A wrapped ring of 100 000 samples: altitude climbing in steps, its estimate, their error.
  constexpr int capacity = 100000;
  constexpr int tail = 37000;
  std::vector<float> time(capacity);
  std::vector<float> truth(capacity);
  std::vector<float> estimate(capacity);
  std::vector<float> error(capacity);
  for (int i = 0; i < capacity; ++i) {
    const size_t slot = static_cast<size_t>((tail + i) % capacity);
    const float t = static_cast<float>(i) * 0.002f;
    time[slot] = t;
    truth[slot] = 5.0f * std::floor(t / 50.0f) + 2.0f * std::sin(t * 0.2f);
    estimate[slot] = truth[slot] + 0.3f * std::sin(t * 0.35f) + 0.05f * std::sin(t * 40.0f);
    error[slot] = estimate[slot] - truth[slot];
  }
  truth[static_cast<size_t>((tail + 60000) % capacity)] = 25.0f;  // a single-sample spike at t = 120
  const RingRuns runs = ringRuns(capacity, capacity, tail);

  std::vector<float> trackE;
  std::vector<float> trackN;
  for (int i = 0; i < 4000; ++i) {
    const float a = static_cast<float>(i) * 0.005f;
    trackE.push_back(3.0f + a * std::cos(a));
    trackN.push_back(-2.0f + a * std::sin(a));
  }
  const float waypointE[4] = {0.0f, 10.0f, 10.0f, -8.0f};
  const float waypointN[4] = {0.0f, 0.0f, 12.0f, 12.0f};
  const float droneE = 5.0f;
  const float droneN = -3.0f;
  const ImVec4 yellow(1, 1, 0, 1);
  const ImVec4 red(1, 0, 0, 1);
  const ImVec4 green(0, 1, 0, 1);
  const ImVec4 purple(0.54f, 0.17f, 0.89f, 1.0f);

  auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("Plots", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
    if (beginPlot("Z Over Time (ENU)", ImVec2(-1.0f, 400.0f))) {
      setupAxes("Elapsed Time [s]", "Z [m]");
      setupAxis(Axis::Y2, "Error [m]");
      const float takeoff = 30.0f;
      const float y = static_cast<float>(0.95 * getPlotLimits().y.max);
      pushStyleColour(Colour::Line, red);
      plotInfLines("##vline", &takeoff, 1);
      popStyleColour();
      pushStyleColour(Colour::MarkerFill, red);
      setNextMarkerStyle(Marker::Circle, 6.0f);
      // Placed from the limits, the marker does not fit, as the panels' event markers do not.
      plotScatter("##marker", &takeoff, &y, 1, static_cast<int>(sizeof(float)), Fit::None);
      popStyleColour();
      annotation(takeoff, y, getLastItemColour(), ImVec2(1, 5), "%s", "Takeoff");
      const float now = 150.0f;
      pushStyleColour(Colour::Line, yellow);
      plotInfLines("##vline", &now, 1);
      popStyleColour();
      const float failsafe = 15.0f;
      pushStyleColour(Colour::Line, yellow);
      plotInfLines("Failsafe##hline", &failsafe, 1, Orientation::Horizontal);
      popStyleColour();
      const std::vector<float>* channels[3] = {&truth, &estimate, &error};
      const char* labels[3] = {"True", "Est", "Error"};
      for (int s = 0; s < 3; ++s) {
        setAxis(s == 2 ? Axis::Y2 : Axis::Y1);
        const float* v = channels[s]->data();
        plotLine(labels[s], time.data() + runs.first.offset, v + runs.first.offset, runs.first.count);
        plotLine(labels[s], time.data() + runs.second.offset, v + runs.second.offset, runs.second.count);
      }
      endPlot();
    }
    ImGui::BeginChild("minimap", ImVec2(320, 260), true);
    if (beginPlot("Minimap XY [m]", ImVec2(-1.0f, -1.0f))) {
      setupAxisLimits(Axis::X1, droneE - 21.0, droneE + 21.0);
      setupAxisLimits(Axis::Y1, droneN - 21.0, droneN + 21.0);
      pushStyleColour(Colour::LegendText, red);
      setNextMarkerStyle(Marker::Circle, 8.0f, red, -1.0f, red);
      plotScatter("Cur.Wp.", waypointE, waypointN, 1);
      popStyleColour();
      pushStyleColour(Colour::LegendText, purple);
      setNextMarkerStyle(Marker::Circle, 6.0f, purple, -1.0f, purple);
      plotScatter("Planned Wp.", waypointE + 1, waypointN + 1, 3);
      popStyleColour();
      pushStyleColour(Colour::LegendText, green);
      setNextMarkerStyle(Marker::Up, 8.0f, green, -1.0f, green);
      plotScatter("True", &droneE, &droneN, 1);
      popStyleColour();
      pushStyleColour(Colour::Line, green);
      plotLine("True Traj.", trackE.data(), trackN.data(), static_cast<int>(trackE.size()));
      popStyleColour();
      for (int i = 0; i < 4; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", i);
        plotText(text, waypointE[i], waypointN[i], ImVec2(5, -5));
      }
      endPlot();
    }
    ImGui::EndChild();
    ImGui::End();
  };
  for (int i = 0; i < 3; ++i) screen.frame(draw);
  const std::vector<unsigned char> image = screen.read();
  savePicture(image, "plot_render.png");

  const PlotState* timePlot = findPlot("Z Over Time (ENU)");
  const PlotState* minimap = findPlot("Minimap XY [m]");
  ASSERT_NE(timePlot, nullptr);
  ASSERT_NE(minimap, nullptr);
  const AxisMap& x = timePlot->axis(Axis::X1).map;
  const AxisMap& y = timePlot->axis(Axis::Y1).map;
  // The true altitude line at t = 75 s (between spikes, steps and cursors), in the first colour.
  const float t = 75.0f;
  const float z = 5.0f * std::floor(t / 50.0f) + 2.0f * std::sin(t * 0.2f);
  EXPECT_TRUE(colourNear(image, x.toPixel(t), y.toPixel(z), 2, toRgb(cycleColour(0)), 40));
  // The single-sample spike reaches the top of the data, drawn below the top of the data area by
  // the fitted axis's margin.
  const Range& limits = timePlot->axis(Axis::Y1).limits;
  EXPECT_NEAR(limits.max - 25.0, kFitMargin * (25.0 - limits.min) / (1.0 + kFitMargin), 1e-3);
  EXPECT_GT(y.toPixel(25.0), timePlot->area.Min.y + 5.0f);
  EXPECT_TRUE(colourNear(image, x.toPixel(120.0), y.toPixel(25.0) + 2.0f, 2, toRgb(cycleColour(0)), 60));
  // The yellow cursor at 150 s and the failsafe line at 15 m: crisp, one pixel wide, in full
  // colour wherever the series drawn after them leave them visible.
  const ImRect& area = timePlot->area;
  const float cursor = std::floor(x.toPixel(150.0));
  const float failsafe = std::floor(y.toPixel(15.0));
  EXPECT_GT(shareAlong(image, {cursor, area.Min.y + 2}, {cursor, area.Max.y - 2}, toRgb(yellow), 8), 0.5);
  EXPECT_GT(shareAlong(image, {area.Min.x + 150, failsafe}, {area.Max.x - 2, failsafe}, toRgb(yellow), 8), 0.5);
  EXPECT_LT(shareAlong(image, {cursor + 1, area.Min.y + 2}, {cursor + 1, area.Max.y - 2}, toRgb(yellow), 60), 0.05);
  // The legend in the top-left corner of the data area: the failsafe line's swatch, then the
  // first series'.
  const float row = ImGui::GetTextLineHeight();
  EXPECT_TRUE(colourNear(image, timePlot->area.Min.x + 17.0f, timePlot->area.Min.y + 10.0f + row * 0.5f, 2,
                         toRgb(yellow), 10));
  EXPECT_TRUE(colourNear(image, timePlot->area.Min.x + 17.0f, timePlot->area.Min.y + 12.0f + row * 1.5f, 2,
                         toRgb(cycleColour(0)), 10));
  // The annotation is drawn over the series, inside the data area.
  EXPECT_TRUE(colourNear(image, x.toPixel(30.0) + 8.0f, y.toPixel(0.95 * limits.max) + 12.0f, 2, toRgb(red), 4));
  // Minimap: the green drone in the middle of the view, the red current waypoint at the origin.
  const AxisMap& e = minimap->axis(Axis::X1).map;
  const AxisMap& n = minimap->axis(Axis::Y1).map;
  EXPECT_TRUE(colourNear(image, e.toPixel(droneE), n.toPixel(droneN), 2, toRgb(green), 10));
  EXPECT_TRUE(colourNear(image, e.toPixel(0.0), n.toPixel(0.0), 2, toRgb(red), 10));
  // Away from the track, the data area shows the plot background and the frame its own colour.
  EXPECT_TRUE(near(pixelAt(image, e.toPixel(25.0), n.toPixel(-23.0)), toRgb(ImVec4(0.18f, 0.20f, 0.24f, 1.0f)), 3));
  EXPECT_TRUE(near(pixelAt(image, minimap->frame.Min.x + 3.0f, minimap->frame.Max.y - 3.0f),
                   toRgb(ImVec4(0.11f, 0.12f, 0.14f, 1.0f)), 3));
  destroyContext(context);
}

}  // namespace
}  // namespace aerovant::gui::plot
