// The mission views of the simulation panels: the live waypoint table, the "Mission Complete"
// results window and its waypoint review.

#include <imgui_internal.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <string_view>

#include "config/config.hpp"
#include "core/units.hpp"
#include "gfx/window.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/panels/sim/sim_panel_rules.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/window_button.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

constexpr double kMissionRadToDeg = kRadToDeg;

ImVec4 missionColour(const Rgba& c) { return ImVec4(c[0], c[1], c[2], c[3]); }

void missionOptionalCell(const std::optional<double>& value, const char* format = "%.1f") {
  if (value) {
    ImGui::Text(format, *value);
  } else {
    ImGui::TextUnformatted("N/A");
  }
}

void missionElapsedCell(const ElapsedCell& cell) {
  switch (cell.kind) {
    case ElapsedCell::Kind::Value: ImGui::Text("%.1f", cell.value); break;
    case ElapsedCell::Kind::NotAvailable: ImGui::TextUnformatted("N/A"); break;
    case ElapsedCell::Kind::Empty: break;
  }
}

}  // namespace

void SimPanels::drawLiveWaypoints() {
  std::lock_guard lock(session->getDataMutex());
  const bool withProgress = isReplay || runState != session::SessionRunState::Idle;
  const msg::MissionProgress& progress = session->getMissionProgress();
  const std::vector<msg::Waypoint>& waypoints = session->getConfig().mission().waypoints;
  const std::size_t count = withProgress ? progress.waypoints.size() : waypoints.size();

  // The table is as tall as its header and the whole rows that fit above its sideways scroll bar,
  // which covered the last row shown. ImGui shows that bar where what the table held when last
  // drawn is wider than the table, less its vertical bar where the rows need one.
  constexpr const char* kTable = "Mission Live Status";
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 room = ImGui::GetContentRegionAvail();
  const float row = ImGui::GetTextLineHeight() + 2.0f * style.CellPadding.y;
  const ImGuiTable* last = ImGui::TableFindByID(ImGui::GetID(kTable));
  bool sideways = true;
  if (last != nullptr && last->InnerWindow != nullptr) {
    const bool down = static_cast<float>(count + 1) * row > room.y;
    sideways = last->InnerWindow->ContentSize.x > room.x - (down ? style.ScrollbarSize : 0.0f);
  }
  const float bar = sideways ? style.ScrollbarSize : 0.0f;
  const float rows = std::floor((room.y - bar) / row + 0.01f);
  const float height = rows >= 2.0f ? rows * row + bar : 0.0f;
  // Each column as wide as its header or its widest cell: in the narrow overview the table scrolls
  // sideways rather than cutting the positions.
  if (!ImGui::BeginTable(kTable, 5, ImGuiTableFlags_ScrollX, ImVec2(0.0f, height))) return;
  for (const char* column : {"ID", "Pos(x,y,z) [m]", "Yaw [deg]", "Status", "Elapsed [s]"}) {
    ImGui::TableSetupColumn(column, ImGuiTableColumnFlags_WidthFixed);
  }
  ImGui::TableHeadersRow();
  if (withProgress) {
    for (std::size_t i = 0; i < count; ++i) {
      drawWaypointRow(i, progress.waypoints[i].waypoint, &progress.waypoints[i],
                      static_cast<std::size_t>(progress.activeIndex));
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) drawWaypointRow(i, waypoints[i], nullptr, 0);
  }
  ImGui::EndTable();
}

void SimPanels::drawWaypointRow(std::size_t row, const msg::Waypoint& waypoint, const msg::WaypointProgress* record,
                                std::size_t currentIndex) {
  ImGui::TableNextRow();
  const bool highlighted = record != nullptr && !isReplay && row == currentIndex;
  if (highlighted) ImGui::PushStyleColor(ImGuiCol_Text, missionColour(kGreen));
  ImGui::TableNextColumn();
  ImGui::Text("%zu", row);
  ImGui::TableNextColumn();
  ImGui::Text("(%.2f, %.2f, %.2f)", waypoint.position.y(), waypoint.position.x(), -waypoint.position.z());
  ImGui::TableNextColumn();
  ImGui::Text("%.1f", waypoint.yaw * kMissionRadToDeg);
  ImGui::TableNextColumn();
  ImGui::Text("%s", record != nullptr ? msg::toString(record->status).data() : "N/A");
  ImGui::TableNextColumn();
  if (record == nullptr) {
    ImGui::TextUnformatted("N/A");
  } else if (isReplay) {
    missionElapsedCell(replayElapsedCell(*record));
  } else {
    missionElapsedCell(liveElapsedCell(row, currentIndex, *record, session->getCurrentTime()));
  }
  if (highlighted) ImGui::PopStyleColor();
}

void SimPanels::drawMissionComplete() {
  if (!context->showResults) return;
  if (!isReplay && runState == session::SessionRunState::Idle) {
    context->showResults = false;
    return;
  }
  resultsPlacement.next(*context);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs;
  if (!ImGui::Begin(windows::kResults, nullptr, kFlags)) {
    ImGui::End();
    return;
  }
  frontWhenAppearing();
  const ImGuiStyle& style = ImGui::GetStyle();
  {
    // The mission records are written by the delivery thread: read under the data mutex, which is
    // let go before any button can replace the session.
    std::lock_guard lock(session->getDataMutex());
    ImFont* big = font(&gfx::Window::bigFont);
    if (big != nullptr) ImGui::PushFont(big);
    const ImVec2 a = ImGui::GetContentRegionAvail();
    const msg::MissionProgress& g = session->getFinalMissionProgress();
    const StatusWord outcome = missionOutcome(g.status);
    ImGui::TextColored(missionColour(outcome.colour), "%s", outcome.text);

    const std::optional<std::uint64_t>& runIndex = isReplay ? context->replayRunIndex : context->liveRunIndex;
    const RunMetadata* run = runIndex && *runIndex < context->runs.size() ? &context->runs[*runIndex] : nullptr;
    if (run != nullptr && run->summary) {
      switch (run->summary->end_status) {
        case SimulationEndStatus::UserTerminated:
          ImGui::TextColored(missionColour(kGrey), "Terminated by user");
          break;
        case SimulationEndStatus::InternalTerminated:
          if (!g.statusText.empty()) ImGui::TextUnformatted(g.statusText.c_str());
          if (g.terminatingRule) {
            ImGui::TextColored(missionColour(kYellow), "Triggered by event: %s",
                               msg::toString(g.terminatingRule->trigger).data());
          }
          break;
        default:
          break;
      }
    } else {
      ImGui::TextUnformatted("Unknown simulation end status");
    }
    if (big != nullptr) ImGui::PopFont();

    const ImVec2 cursor = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(a.x + style.WindowPadding.x - closeButtonWidth, style.WindowPadding.y));
    if (ImGui::Button(icons::kClose, ImVec2(closeButtonWidth, 0.0f))) context->showResults = false;
    ImGui::SetCursorPos(cursor);
    ImGui::Separator();

    ImGui::Text("Time Elapsed: %.2f s", static_cast<double>(session->getEndTime()));
    ImGui::Text("Battery Used: %.1f %%", batteryUsedPercent(session->getFinalSnapshot().monitorStatus.batterySoc));
    ImGui::TextUnformatted("Events & Milestones list: ");
    for (const msg::FlightMilestone milestone : g.milestones) {
      // A milestone that does not fit the rest of the line starts the next one: wrapped in the
      // little room left, it was broken letter by letter down a narrow column.
      const std::string_view text = msg::toString(milestone);
      const float width = ImGui::CalcTextSize(text.data(), text.data() + text.size()).x + ImGui::CalcTextSize(" |").x;
      ImGui::SameLine();
      if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
      ImGui::TextWrapped("%.*s |", static_cast<int>(text.size()), text.data());
    }
    ImGui::Separator();
    // The review takes the height left above the separator and the action row, so that the row
    // stays inside the window whatever the window's height.
    const float actionRow = 2.0f * style.ItemSpacing.y + 1.0f + ImGui::GetFrameHeight() + 2.0f * style.CellPadding.y;
    if (ImGui::BeginChild("WaypointReviewChild", ImVec2(0.0f, -actionRow), true)) drawWaypointReview();
    ImGui::EndChild();
    ImGui::Separator();
  }

  if (ImGui::BeginTable("MissionEndActions", 4, ImGuiTableFlags_SizingStretchSame)) {
    setupButtonColumns({{icons::withIcon(icons::kChartLine, "  Plots")},
                        {icons::withIcon(icons::kBarChart, "  Telemetry")},
                        {"Reset & Close"},
                        {"Close"}});
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    windowButton(context->showPlots, windows::kPlots, WindowEntry::Toggles, [] {
      return ImGui::Button(icons::withIcon(icons::kChartLine, "  Plots").c_str(), ImVec2(-1.0f, 0.0f));
    });
    ImGui::TableNextColumn();
    windowButton(context->showStateHistory, windows::kStateHistory, WindowEntry::Toggles, [] {
      return ImGui::Button(icons::withIcon(icons::kBarChart, "  Telemetry").c_str(), ImVec2(-1.0f, 0.0f));
    });
    ImGui::TableNextColumn();
    const bool canReset = !isReplay && runState != session::SessionRunState::Idle;
    if (!canReset) ImGui::BeginDisabled();
    const bool reset = ImGui::Button("Reset & Close", ImVec2(-1.0f, 0.0f));
    if (!canReset) ImGui::EndDisabled();
    ImGui::TableNextColumn();
    if (ImGui::Button("Close", ImVec2(-1.0f, 0.0f))) context->showResults = false;
    ImGui::EndTable();
    if (reset && canReset) {
      context->showResults = false;
      if (context->resetSimulation) context->resetSimulation();
      refreshSession();
    }
  }
  ImGui::End();
}

void SimPanels::drawWaypointReview() {
  const msg::MissionProgress& f = session->getFinalMissionProgress();
  const msg::MissionProgress& r = session->getMissionProgress();
  const WaypointTally tally = waypointTally(f.waypoints.size(), f.reachedCount, f.timeoutCount);
  ImGui::Text("Waypoints Reached | Timeout/Skipped | Not processed: %zu | %zu | %zu", tally.reached, tally.timedOut,
              tally.notProcessed);
  ImGui::Separator();
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX;
  if (!ImGui::BeginTable("Waypoint Review", 13, kFlags)) return;
  static constexpr const char* kColumns[13] = {"ID",
                                               "Pos(x,y,z)[m]",
                                               "Yaw[deg]",
                                               "Acceptance Radius[m]",
                                               "Acceptance Yaw[deg]",
                                               "Hold Time[s]",
                                               "Time assigned[s]",
                                               "Time Reached[s]",
                                               "Elapsed Time[s]",
                                               "1st Time In[s]",
                                               "Arrival Speed[m/s]",
                                               "Number of tries",
                                               "Overshoot[m]"};
  // Each column as wide as its header or its widest cell: the table scrolls sideways rather than
  // cutting its headers.
  for (const char* column : kColumns) ImGui::TableSetupColumn(column, ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableHeadersRow();
  for (const msg::WaypointProgress& record : r.waypoints) {
    const msg::Waypoint& w = record.waypoint;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::Text("%u", static_cast<unsigned>(w.id));
    ImGui::TableNextColumn();
    ImGui::Text("(%.2f, %.2f, %.2f)", w.position.y(), w.position.x(), -w.position.z());
    ImGui::TableNextColumn();
    ImGui::Text("%.1f", w.yaw * kMissionRadToDeg);
    ImGui::TableNextColumn();
    ImGui::Text("%.2f", w.acceptance_radius);
    ImGui::TableNextColumn();
    ImGui::Text("%.2f", w.acceptance_yaw * kMissionRadToDeg);
    ImGui::TableNextColumn();
    missionOptionalCell(w.hold_time);
    ImGui::TableNextColumn();
    missionOptionalCell(record.time_assigned);
    ImGui::TableNextColumn();
    missionOptionalCell(record.time_reached);
    ImGui::TableNextColumn();
    missionOptionalCell(record.delta_time);
    ImGui::TableNextColumn();
    missionOptionalCell(record.first_time_in);
    ImGui::TableNextColumn();
    missionOptionalCell(record.arrival_speed);
    ImGui::TableNextColumn();
    ImGui::Text("%u", static_cast<unsigned>(record.try_count));
    ImGui::TableNextColumn();
    missionOptionalCell(record.overshoot);
  }
  ImGui::EndTable();
}

}  // namespace aerovant::gui
