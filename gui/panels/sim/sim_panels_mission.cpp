// The mission views of the simulation panels: the live waypoint table, the "Mission Complete"
// results window and its waypoint review.

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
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
#include "gui/panels/table_cells.hpp"
#include "gui/panels/table_rows.hpp"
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

// The texts of a row of the live waypoint table, formatted where they are kept: no allocation.
struct WaypointRowTexts {
  std::array<char, 24> id{};
  std::array<char, 96> position{};
  std::array<char, 32> yaw{};
  const char* status = "N/A";
  std::array<char, 32> elapsed{};
};

void elapsedText(const ElapsedCell& cell, std::array<char, 32>& text) {
  switch (cell.kind) {
    case ElapsedCell::Kind::Value: std::snprintf(text.data(), text.size(), "%.1f", cell.value); break;
    case ElapsedCell::Kind::NotAvailable: std::snprintf(text.data(), text.size(), "N/A"); break;
    case ElapsedCell::Kind::Empty: text[0] = '\0'; break;
  }
}

constexpr std::array<const char*, 5> kWaypointHeaders{"ID", "Pos(x,y,z) [m]", "Yaw [deg]", "Status", "Elapsed [s]"};
constexpr int kIdColumn = 0;
constexpr int kPositionColumn = 1;
constexpr int kStatusColumn = 3;
constexpr int kElapsedColumn = 4;

}  // namespace

bool SimPanels::drawLiveWaypoints() {
  std::lock_guard lock(session->getDataMutex());
  const bool withProgress = isReplay || runState != session::SessionRunState::Idle;
  const msg::MissionProgress& progress = session->getMissionProgress();
  const std::vector<msg::Waypoint>& waypoints = session->getConfig().mission().waypoints;
  const std::size_t count = withProgress ? progress.waypoints.size() : waypoints.size();
  const std::size_t currentIndex = withProgress ? static_cast<std::size_t>(progress.activeIndex) : 0;
  const double now = session->getCurrentTime();
  const auto rowTexts = [&](std::size_t row) {
    const msg::Waypoint& waypoint = withProgress ? progress.waypoints[row].waypoint : waypoints[row];
    const msg::WaypointProgress* record = withProgress ? &progress.waypoints[row] : nullptr;
    WaypointRowTexts texts;
    std::snprintf(texts.id.data(), texts.id.size(), "%zu", row);
    std::snprintf(texts.position.data(), texts.position.size(), "(%.2f, %.2f, %.2f)", waypoint.position.y(),
                  waypoint.position.x(), -waypoint.position.z());
    std::snprintf(texts.yaw.data(), texts.yaw.size(), "%.1f", waypoint.yaw * kMissionRadToDeg);
    if (record == nullptr) {
      std::snprintf(texts.elapsed.data(), texts.elapsed.size(), "N/A");
    } else {
      texts.status = msg::toString(record->status).data();
      elapsedText(isReplay ? replayElapsedCell(*record) : liveElapsedCell(row, currentIndex, *record, now),
                  texts.elapsed);
    }
    return texts;
  };

  // Each column as wide as its header and its values, the positions' only as wide as their header:
  // a longer one is cut and shows whole on hover. The positions take what the others leave.
  std::array<float, 5> least{};
  for (std::size_t c = 0; c < least.size(); ++c) least[c] = textWidth(kWaypointHeaders[c]);
  for (std::size_t row = 0; row < count; ++row) {
    const WaypointRowTexts texts = rowTexts(row);
    least[0] = std::max(least[0], textWidth(texts.id.data()));
    least[2] = std::max(least[2], textWidth(texts.yaw.data()));
    least[3] = std::max(least[3], textWidth(texts.status));
    least[4] = std::max(least[4], textWidth(texts.elapsed.data()));
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  // Between two columns, the cells' padding on either side.
  const float gap = 2.0f * style.CellPadding.x;
  const float beforeElapsed = least[0] + least[1] + least[2] + least[3] + 3.0f * gap;
  const float all = beforeElapsed + gap + least[4];
  liveWaypointsLeastWidth = beforeElapsed + style.ScrollbarSize;

  // The table is as tall as its header and the whole rows that fit above its sideways scroll bar.
  // It scrolls sideways where its columns do not fit beside its vertical bar (where the rows need
  // one): then the columns up to "Status" fill the view, and "Elapsed [s]" lies out of sight to the
  // right, never in part; "ID" stays while the rest scroll.
  constexpr const char* kTable = "Mission Live Status";
  const ImVec2 room = ImGui::GetContentRegionAvail();
  const float pitch = tableRowPitch();
  const auto rowsFitting = [&](bool sideways) {
    return std::floor((room.y - (sideways ? style.ScrollbarSize : 0.0f)) / pitch + 0.01f);
  };
  bool sideways = false;
  float view = room.x;
  // A sideways bar leaves fewer rows, which may need a vertical bar, which narrows the view: at
  // most two steps to settle.
  for (int step = 0; step < 3; ++step) {
    const bool down = static_cast<float>(count + 1) > rowsFitting(sideways);
    view = room.x - (down ? style.ScrollbarSize : 0.0f);
    sideways = all > view + 0.5f;
  }
  const float rows = rowsFitting(sideways);
  const float height = rows >= 2.0f ? wholeRowsHeight(room.y, sideways) : 0.0f;
  const float innerWidth = sideways ? std::max(view, beforeElapsed) + gap + least[4] : 0.0f;
  const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | (sideways ? ImGuiTableFlags_ScrollX : ImGuiTableFlags_None);
  scrollByWholeRows(kTable);
  if (!ImGui::BeginTable(kTable, 5, flags, ImVec2(0.0f, height), innerWidth)) return sideways;
  ImGuiTable* table = ImGui::GetCurrentTable();
  for (int c = 0; c < 5; ++c) {
    if (c == kPositionColumn) {
      ImGui::TableSetupColumn(kWaypointHeaders[c], ImGuiTableColumnFlags_WidthStretch);
      continue;
    }
    ImGui::TableSetupColumn(kWaypointHeaders[c], ImGuiTableColumnFlags_WidthFixed, least[c]);
    // Given again each frame: ImGui keeps the width of a column out of sight as it was.
    table->Columns[c].WidthRequest = least[c];
  }
  ImGui::TableSetupScrollFreeze(sideways ? kIdColumn + 1 : 0, 1);
  ImGui::TableHeadersRow();
  for (std::size_t row = 0; row < count; ++row) {
    const WaypointRowTexts texts = rowTexts(row);
    ImGui::TableNextRow();
    const bool highlighted = withProgress && !isReplay && row == currentIndex;
    if (highlighted) ImGui::PushStyleColor(ImGuiCol_Text, missionColour(kGreen));
    ImGui::TableSetColumnIndex(kIdColumn);
    ImGui::TextUnformatted(texts.id.data());
    ImGui::TableNextColumn();
    cellText(texts.position.data());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(texts.yaw.data());
    ImGui::TableSetColumnIndex(kStatusColumn);
    ImGui::TextUnformatted(texts.status);
    ImGui::TableSetColumnIndex(kElapsedColumn);
    ImGui::TextUnformatted(texts.elapsed.data());
    if (highlighted) ImGui::PopStyleColor();
  }
  ImGui::EndTable();
  return sideways;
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
  // The rows scroll below the header, which stays; the table shows whole rows only, above its
  // sideways scroll bar where it has one.
  constexpr const char* kTable = "Waypoint Review";
  constexpr ImGuiTableFlags kFlags =
      ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY;
  scrollByWholeRows(kTable);
  const float height = wholeRowsHeight(ImGui::GetContentRegionAvail().y, scrolledSideways(kTable));
  if (!ImGui::BeginTable(kTable, 13, kFlags, ImVec2(0.0f, height))) return;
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
  ImGui::TableSetupScrollFreeze(0, 1);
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
