/*
 * Shows the session's telemetry history as time plots in a Plots window of nested tab bars, then
 * draws the minimap. The series table is built once per session from its history by
 * buildPlotSeries. Each leaf tab looks up its plot specs with plotsOfTab and hands each plot a
 * slice of that table. A listener registered in the constructor rebuilds the table when the
 * context's session changes, and draw re-reads the session and history pointers from the context
 * every frame.
 */
#include "gui/panels/plots/plots_panel.hpp"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include "config/config.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/plot/plot.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

constexpr float kPlotsCloseButtonWidth = 40.0f;
constexpr std::size_t kMinimapWaypointRoom = 1000;
// A bar too narrow for its tabs scrolls (arrows at its end) rather than cutting their labels short:
// "Control Gains" and "Control Commands" would both read "Contro".
constexpr ImGuiTabBarFlags kPlotsTabBarFlags = ImGuiTabBarFlags_FittingPolicyScroll;

// Falls back to a scale of 1 when no window is attached; at a scale of 2 the close button becomes
// 80 pixels wide.
float plotsContentScale(const GUIContext& context) {
  return context.window != nullptr ? context.window->getContentScale() : 1.0f;
}

// The plots of one tab region: a bordered child filling what is left.
struct PlotsContent {
  // Sizes of -1 fill the rest of the region. The destructor pairs EndChild with this BeginChild on
  // every path, as ImGui needs, and deleted copies keep it from running twice.
  PlotsContent() { ImGui::BeginChild("PlotsContent", ImVec2(-1.0f, -1.0f), true); }
  ~PlotsContent() { ImGui::EndChild(); }
  PlotsContent(const PlotsContent&) = delete;
  PlotsContent& operator=(const PlotsContent&) = delete;
};

}  // namespace

PlotsPanel::PlotsPanel(GUIContext* guiContext) : Panel(PanelId::PlotsResults, guiContext) {
  // Reserving up front keeps the per-frame refills of these vectors from reallocating within those
  // sizes.
  series.reserve(kPlotSeriesCount);
  waypointEast.reserve(kMinimapWaypointRoom);
  waypointNorth.reserve(kMinimapWaypointRoom);
  if (context->session != nullptr) {
    session = context->session;
    history = &session->getHistory();
    buildSeries();
  }
  // The lambda captures this, so the listener must not be called once the panel is destroyed.
  context->sessionListeners.push_back([this](session::VisualizerSession* s) { onSessionChanged(s); });
}

void PlotsPanel::onSessionChanged(session::VisualizerSession* newSession) {
  // A null session leaves history null and the table empty, so every tab draws nothing until the
  // next session.
  history = newSession != nullptr ? &newSession->getHistory() : nullptr;
  buildSeries();
  // The axes fit the new session's data alone: a replay ended or a run reset leaves no time axis.
  plot::forgetFits();
}

void PlotsPanel::buildSeries() {
  spdlog::info("[{}] Initializing plot series", name);
  // Cleared first so a rebuild never appends to the previous session's series.
  series.clear();
  if (history != nullptr) buildPlotSeries(*history, series);
}

void PlotsPanel::draw() {
  // With no session neither window is drawn. Otherwise both pointers follow the session the
  // context holds now, even before a listener call.
  if (context->session == nullptr) return;
  session = context->session;
  history = &session->getHistory();
  closeButtonWidth = kPlotsCloseButtonWidth * plotsContentScale(*context);
  drawPlotsWindow();
  drawMinimap();
}

void PlotsPanel::drawPlotsWindow() {
  if (!context->showPlots) return;
  plotsPlacement.next(*context);
  // No keyboard navigation (here and in the other panels' windows): in ImGui 1.86 a focused window with
  // navigation captures the keyboard and the visualizer's keys stop working.
  if (!ImGui::Begin(windows::kPlots, nullptr,
                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoNavInputs)) {
    ImGui::End();
    return;
  }
  const ImVec2 available = ImGui::GetContentRegionAvail();
  {
    const FontScope big(windowFont(*context, &gfx::Window::bigFont));
    ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "%s  Plots", icons::kChartLine);
  }
  // Right-aligns the close button: with 600 pixels available, padding 8 and a 40-pixel button, it
  // starts at x = 568.
  ImGui::SameLine(available.x + ImGui::GetStyle().WindowPadding.x - closeButtonWidth);
  if (ImGui::Button(icons::kClose, ImVec2(closeButtonWidth, 0.0f))) context->showPlots = false;
  ImGui::Separator();
  ImGui::Checkbox("Display Events", &context->displayEvents);
  drawTabs();
  ImGui::End();
}

void PlotsPanel::drawTabs() {
  // ImGui wants EndTabBar only when BeginTabBar returned true, hence the bare return.
  if (!ImGui::BeginTabBar("Plots", kPlotsTabBarFlags)) return;
  const auto leafTab = [this](const char* label, PlotTab tab) {
    if (ImGui::BeginTabItem(label)) {
      {
        // Scoped so EndChild runs before EndTabItem closes the tab.
        PlotsContent content;
        drawTabPlots(tab);
      }
      ImGui::EndTabItem();
    }
  };
  leafTab("State History", PlotTab::StateHistory);
  leafTab("Errors", PlotTab::Errors);
  if (ImGui::BeginTabItem("Sensor Data")) {
    if (ImGui::BeginTabBar("Sensors", kPlotsTabBarFlags)) {
      leafTab("IMU", PlotTab::Imu);
      leafTab("Gps", PlotTab::Gps);
      leafTab("Magnetometer", PlotTab::Magnetometer);
      leafTab("Barometer", PlotTab::Barometer);
      ImGui::EndTabBar();
    }
    ImGui::EndTabItem();
  }
  if (ImGui::BeginTabItem("Control Gains")) {
    if (ImGui::BeginTabBar("Loops", kPlotsTabBarFlags)) {
      for (std::size_t loop = 0; loop < 4; ++loop) {
        if (ImGui::BeginTabItem(loopName(loop).name)) {
          {
            PlotsContent content;
            drawLoopPlots(loop);
          }
          ImGui::EndTabItem();
        }
      }
      ImGui::EndTabBar();
    }
    ImGui::EndTabItem();
  }
  leafTab("Control Commands", PlotTab::ControlCommands);
  leafTab("Actuators", PlotTab::Actuators);
  leafTab("Battery", PlotTab::Battery);
  ImGui::EndTabBar();
}

void PlotsPanel::drawLoopPlots(std::size_t loop) {
  static constexpr PlotTab kLoopTabs[4] = {PlotTab::PositionLoop, PlotTab::VelocityLoop, PlotTab::AttitudeLoop,
                                           PlotTab::RateLoop};
  // An index past the table falls to the last entry: loop 7 draws the rate-loop plots.
  drawTabPlots(kLoopTabs[loop < 4 ? loop : 3]);
}

void PlotsPanel::drawTabPlots(PlotTab tab) {
  // Draws nothing until the table holds exactly kPlotSeriesCount entries over a present history.
  if (history == nullptr || series.size() != kPlotSeriesCount) return;
  const PlotCursor cursor{session->getCurrentTime(), true};
  // Null when event display is off; plotTimeSeries receives it in place of the event list.
  const std::vector<session::EventMarker>* events = context->displayEvents ? &session->getEvents() : nullptr;
  const Config& config = session->getConfig();
  const std::span<const PlotSeries> table(series);
  for (const TimePlotSpec& spec : plotsOfTab(tab)) {
    if (spec.separatorBefore) ImGui::Separator();
    // Read anew for every plot: the lines follow the editor's changes in the same frame.
    const ReferenceLines references = referenceLines(spec.references, config.drone().actuator, config.monitor());
    // Each plot gets the slice named by its spec, seriesCount entries from firstSeries, over the
    // history's shared time column.
    plotTimeSeries(spec.title, history->time, table.subspan(spec.firstSeries, spec.seriesCount), events, cursor,
                   spec.yLabel, spec.y2Label, references.view());
  }
}

}  // namespace aerovant::gui
