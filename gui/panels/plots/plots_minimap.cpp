// The minimap of the plots panel: the 42 m square around the drone seen from above.

#include <cstdio>
#include <mutex>

#include <imgui.h>

#include "config/config.hpp"
#include "gui/gui_context.hpp"
#include "gui/panels/plots/minimap_rules.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/plot/plot.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

// The true and estimated colours are shared by each drone marker and its track, so the two read as
// pairs in the legend.
const ImVec4 kMinimapTrue{0.0f, 1.0f, 0.0f, 1.0f};
const ImVec4 kMinimapEstimate{0.28f, 0.48f, 0.5f, 1.0f};
const ImVec4 kMinimapSetpoint{1.0f, 0.8f, 0.2f, 1.0f};

// A track through two rings of one history, in the rings' runs, without copying.
void plotMinimapTrack(const char* label, const session::FloatRing& east, const session::FloatRing& north,
                      const ImVec4& colour) {
  // The east ring stands in for the time ring: its offset is timeOffset and north's is
  // valueOffset. The track is therefore drawn in one or two runs, exactly as a time series is, and
  // rings of unequal fill draw only their common first run.
  const SeriesSlices slices = seriesSlices(east, north);
  plot::pushStyleColour(plot::Colour::Line, colour);
  if (slices.firstCount > 0) {
    plot::plotLine(label, east.values.data() + slices.timeOffset, north.values.data() + slices.valueOffset,
                   static_cast<int>(slices.firstCount));
  }
  if (slices.secondCount > 0) {
    plot::plotLine(label, east.values.data(), north.values.data(), static_cast<int>(slices.secondCount));
  }
  plot::popStyleColour();
}

// A single point drawn as an upward marker, with its legend text in the same colour.
void plotMinimapDrone(const char* label, float east, float north, const ImVec4& colour) {
  plot::pushStyleColour(plot::Colour::LegendText, colour);
  plot::setNextMarkerStyle(plot::Marker::Up, 8.0f, colour, -1.0f, colour);
  plot::plotScatter(label, &east, &north, 1);
  plot::popStyleColour();
}

}  // namespace

void PlotsPanel::drawMinimap() {
  // When the minimap is hidden there is no window and no style push, so there is nothing to pop.
  if (!context->showMinimap) return;
  const ScreenRect place = currentScreenLayout(*context).minimap;
  // Zero padding lets the plot fill the window. This push is paired with the pop after End,
  // whatever Begin returns.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoNavInputs;
  // The && keeps beginPlot from running when Begin reports nothing to draw, and endPlot runs only
  // inside. End runs either way, as ImGui requires.
  if (ImGui::Begin(windows::kMinimap, nullptr, kFlags) && plot::beginPlot("Minimap XY [m]", ImVec2(-1.0f, -1.0f))) {
    float trueEast = 0.0f;
    float trueNorth = 0.0f;
    float estimateEast = 0.0f;
    float estimateNorth = 0.0f;
    {
      // The snapshot's positions are copied to locals, so the data mutex is held only for the copy
      // and not while drawing.
      std::lock_guard lock(session->getDataMutex());
      const session::TelemetrySnapshot& snapshot = session->getSnapshot();
      trueEast = snapshot.truePosition[0];
      trueNorth = snapshot.truePosition[1];
      estimateEast = snapshot.estimatePosition[0];
      estimateNorth = snapshot.estimatePosition[1];
    }
    // Limits are set from the true position on every frame, so the map stays centred on the drone.
    // For example, east 10 and north −5 give x from −11 to 31 and y from −26 to 16.
    const MinimapLimits limits = minimapLimits(trueEast, trueNorth);
    plot::setupAxisLimits(plot::Axis::X1, limits.xMin, limits.xMax);
    plot::setupAxisLimits(plot::Axis::Y1, limits.yMin, limits.yMax);
    // Beside the map, not over it: the map is small, and its points are all that matter on it.
    plot::setupLegend(plot::LegendPlace::Outside);
    drawMinimapWaypoints();
    plotMinimapDrone("True", trueEast, trueNorth, kMinimapTrue);
    plotMinimapDrone("Est.", estimateEast, estimateNorth, kMinimapEstimate);
    plotMinimapTrack("True Traj.", history->truePosition[0], history->truePosition[1], kMinimapTrue);
    plotMinimapTrack("Est.Traj.", history->estimatePosition[0], history->estimatePosition[1], kMinimapEstimate);
    plotMinimapTrack("Setpt.Traj.", history->setpointPosition[0], history->setpointPosition[1], kMinimapSetpoint);
    plot::endPlot();
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

void PlotsPanel::drawMinimapWaypoints() {
  // Any state but Idle counts as a run, so mission progress is drawn. In Idle the configured
  // mission is shown, with its first waypoint as current.
  const bool runUnderWay = session->getRunState() != session::SessionRunState::Idle;
  std::size_t currentIndex = 0;
  // The arrays take the whole mission, however long (resizing within the reserved room does not allocate).
  const auto copyPositions = [this](const auto& items, const auto& positionOf) {
    waypointEast.resize(items.size());
    waypointNorth.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& position = positionOf(items[i]);
      // Waypoint positions hold north at index 0 and east at index 1. They are swapped here onto
      // the map's east (x) and north (y) axes.
      waypointEast[i] = static_cast<float>(position[1]);
      waypointNorth[i] = static_cast<float>(position[0]);
    }
  };
  if (runUnderWay) {
    // Progress is read under the data mutex, like the snapshot.
    std::lock_guard lock(session->getDataMutex());
    const msg::MissionProgress& progress = session->getMissionProgress();
    copyPositions(progress.waypoints, [](const msg::WaypointProgress& w) { return w.waypoint.position; });
    currentIndex = static_cast<std::size_t>(progress.activeIndex);
  } else {
    copyPositions(session->getConfig().mission().waypoints, [](const msg::Waypoint& w) { return w.position; });
  }
  // Groups index the member arrays by first and count, which minimapWaypointMarkers keeps within
  // the number of waypoints copied.
  const WaypointMarkerGroups markers = minimapWaypointMarkers(runUnderWay, waypointEast.size(), currentIndex);
  for (std::size_t g = 0; g < markers.count; ++g) {
    const WaypointMarkerGroup& group = markers.groups[g];
    const ImVec4 colour(group.colour[0], group.colour[1], group.colour[2], group.colour[3]);
    plot::pushStyleColour(plot::Colour::LegendText, colour);
    plot::setNextMarkerStyle(plot::Marker::Circle, group.size, colour, -1.0f, colour);
    plot::plotScatter(group.label, waypointEast.data() + group.first, waypointNorth.data() + group.first,
                      static_cast<int>(group.count));
    plot::popStyleColour();
  }
  // 24 characters fit any size_t in decimal. Each waypoint is labelled with its index from 0, with
  // the offset (5, −5).
  char number[24];
  for (std::size_t i = 0; i < waypointEast.size(); ++i) {
    std::snprintf(number, sizeof number, "%zu", i);
    plot::plotText(number, waypointEast[i], waypointNorth[i], ImVec2(5.0f, -5.0f));
  }
}

}  // namespace aerovant::gui
