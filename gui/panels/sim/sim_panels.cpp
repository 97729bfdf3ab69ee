/*
 * Draws the simulation panel group each frame from the GUI context's current session. draw()
 * re-reads the session pointer and then runs each piece as a step that reads it again, so a piece
 * whose buttons replaced or removed the session never hands a stale pointer to the next one. The
 * constructor gives the manager's Active Run tab callbacks that draw the same pieces under the
 * same check. The overview window sizes its waypoint table from heights measured in earlier frames
 * (overviewBelowTable, overviewRoomyRest, sceneOptionsHeight), so its layout settles one frame
 * after it changes. Run buttons call the context's command callbacks, enabled by the rules from
 * liveRunActionRules.
 */
#include "gui/panels/sim/sim_panels.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "config/config.hpp"
#include "gfx/scene_camera.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/imgui_compat.hpp"
#include "gui/panels/sim/sim_panel_rules.hpp"
#include "gui/panels/table_rows.hpp"
#include "gui/window_button.hpp"
#include "gui/window_names.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

using session::SessionRunState;

// Widths in unscaled pixels; draw() multiplies them by the window's content scale each frame, so
// at a scale of 1.5 they become 60 and 105.
constexpr float kSimCloseButtonWidth = 40.0f;
constexpr float kSimTransportButtonWidth = 70.0f;

// Rgba is read as red, green, blue and alpha at indices 0 to 3.
ImVec4 simColour(const Rgba& c) { return ImVec4(c[0], c[1], c[2], c[3]); }

// A button drawn disabled when it cannot act now; true when pressed.
bool simButton(const std::string& label, bool enabled, const ImVec2& size = ImVec2(-1.0f, 0.0f)) {
  if (!enabled) ImGui::BeginDisabled();
  const bool pressed = ImGui::Button(label.c_str(), size);
  if (!enabled) ImGui::EndDisabled();
  // Begin and EndDisabled must pair, hence the same test on both; the result is also gated on
  // enabled, so a disabled button never reports a press.
  return pressed && enabled;
}

// An unset command is skipped, so pressing a button whose callback was never supplied does
// nothing.
void runCommand(const GUIContext::CommandFn& command) {
  if (command) command();
}

}  // namespace

// Each column's stretch weight is its widest label plus the frame padding on both sides; labels of
// 60 and 80 px with FramePadding.x 4 give a weight of 88. Stretch weights are ratios, so the row's
// width is shared in proportion to them.
void setupButtonColumns(std::initializer_list<std::initializer_list<std::string_view>> columns) {
  const float padding = 2.0f * ImGui::GetStyle().FramePadding.x;
  for (const auto& labels : columns) {
    float widest = 0.0f;
    for (const std::string_view label : labels) {
      widest = std::max(widest, ImGui::CalcTextSize(label.data(), label.data() + label.size()).x);
    }
    ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthStretch, widest + padding);
  }
}

// refreshSession runs first so the cached fields hold the context's session before any callback
// fires. The callbacks capture this and live in the manager member, so they go with the panel.
SimPanels::SimPanels(GUIContext* guiContext) : Panel(PanelId::SimPanels, guiContext), manager(guiContext) {
  refreshSession();
  // Each piece reads the session afresh: the manager's buttons may have replaced it.
  const auto withSession = [this](auto drawPiece) {
    return [this, drawPiece] {
      refreshSession();
      if (session != nullptr) drawPiece();
    };
  };
  // Written out, not through withSession, because this piece takes the details argument.
  manager.activeRunParts.statusLine = [this](bool details) {
    refreshSession();
    if (session != nullptr) drawStatusLine(details);
  };
  manager.activeRunParts.liveRunActions = withSession([this] { drawLiveRunActions(); });
  manager.activeRunParts.replayRunActions = withSession([this] { drawReplayRunActions(); });
  manager.activeRunParts.sceneOptions = withSession([this] { drawSceneOptions(); });
  manager.activeRunParts.liveWaypoints = withSession([this] { drawLiveWaypoints(); });
  // These return the widths measured when the pieces were last drawn, so they lag the current
  // frame by one.
  manager.activeRunParts.liveWaypointsLeastWidth = [this] { return liveWaypointsLeastWidth; };
  manager.activeRunParts.statusDetailsLeastWidth = [this] { return statusDetailsLeastWidth; };
}

// When the session is null, isReplay and runState keep their last values; every caller tests
// session before reading them.
void SimPanels::refreshSession() {
  session = context->session;
  if (session != nullptr) {
    isReplay = session->isReplay();
    runState = session->getRunState();
  }
}

ImFont* SimPanels::font(ImFont* gfx::Window::*member) const {
  return windowFont(*context, member);
}

float SimPanels::contentScale() const {
  // With no window the scale is 1, so the unscaled widths are used.
  return context->window != nullptr ? context->window->getContentScale() : 1.0f;
}

// Any request other than None counts as pending.
bool SimPanels::requestPending() const { return context->sessionRequest != SessionRequest::None; }

void SimPanels::draw() {
  refreshSession();
  // With no session nothing of this panel is drawn, the manager included.
  if (session == nullptr) return;
  closeButtonWidth = kSimCloseButtonWidth * contentScale();
  transportButtonWidth = kSimTransportButtonWidth * contentScale();
  // Each step works on the session as it is after the steps before: a button may have replaced it.
  const auto step = [this](void (SimPanels::*drawStep)()) {
    refreshSession();
    if (session != nullptr) (this->*drawStep)();
  };
  step(&SimPanels::drawOverview);
  step(&SimPanels::drawManager);
  step(&SimPanels::drawSaveAsNewMission);
  step(&SimPanels::drawConfirmOverwrite);
  step(&SimPanels::drawStateSearchHistory);
  step(&SimPanels::drawStartConfirmation);
  step(&SimPanels::drawLoadingOverlay);
  step(&SimPanels::drawReplayBar);
  step(&SimPanels::drawSensorStatus);
  step(&SimPanels::drawRunStateBadge);
  step(&SimPanels::drawMissionComplete);
}

void SimPanels::drawOverview() {
  // The icon's text size serves as the height of one line of text in the sums below.
  const ImVec2 m = ImGui::CalcTextSize(icons::kAnglesLeft);
  const ImVec2 vp = ImGui::GetMainViewport()->Size;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Hidden: only a transparent window holding the reopen button is drawn, 50 px left of the right
  // edge and one button plus the window padding above the bottom.
  if (!context->showOverview) {
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::SetNextWindowPos(
        ImVec2(vp.x - 50.0f, vp.y - (2.0f * style.FramePadding.y + m.y + 2.0f * style.WindowPadding.y)),
        ImGuiCond_Always);
    constexpr ImGuiWindowFlags kShowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                                            ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                            ImGuiWindowFlags_NoNavFocus;
    if (ImGui::Begin("ShowPanel", nullptr, kShowFlags)) {
      if (ImGui::Button(icons::kAnglesLeft)) context->showOverview = true;
    }
    ImGui::End();
    ImGui::PopStyleColor();
    return;
  }

  // Popped at the end together with the compact spacing variables, counted by compactVars.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  const ScreenLayout layout = currentScreenLayout(*context);
  const ScreenRect& place = layout.overview;
  // The room under the title at the theme's spacing; and the height of the waypoint table's rows:
  // a quarter of that room closed up, less the table's padding, at either spacing, so that the
  // rows shown do not change with it.
  const ImVec2 themePadding = style.WindowPadding;
  const float themeSpacingY = style.ItemSpacing.y;
  const ImFont* title = font(&gfx::Window::bigBoldFont);
  const float titleHeight = title != nullptr ? title->FontSize : m.y;
  // For a place 800 high, padding 8, title 20 and spacing 4: themeRoom is 800 − 16 − 20 − 4 = 760,
  // and tableRows is 0.25 × (800 − 8 − 20 − 2) − 8 = 184.5.
  const float themeRoom = place.height - 2.0f * themePadding.y - titleHeight - themeSpacingY;
  const float tableRows = 0.25f * (place.height - themePadding.y - titleHeight - 0.5f * themeSpacingY) - themePadding.y;
  // On a short screen the rows close up, so that all of them and the scene options show whole;
  // they keep the theme's spacing only where the table keeps its rows there too (as the rows other
  // than the table measured when last drawn so, or as the layout reckons before they were), so that
  // a taller window never shows fewer waypoints.
  const bool compact = overviewRoomyRest > 0.0f ? themeRoom - overviewRoomyRest < tableRows + 2.0f * themePadding.y
                                                : layout.overviewCompact;
  // Three variables are pushed only when compact; the final PopStyleVar pops them with the
  // rounding.
  const int compactVars = compact ? 3 : 0;
  if (compact) {
    // Only the vertical halves shrink; horizontal padding and spacing stay at the theme's values.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(style.WindowPadding.x, 0.5f * style.WindowPadding.y));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, 0.5f * style.FramePadding.y));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 0.5f * style.ItemSpacing.y));
  }
  ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(place.width, place.height), ImGuiCond_Always);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNavInputs |
                                      ImGuiWindowFlags_NoNavFocus;
  // End is called whether Begin succeeds or not, as ImGui requires.
  if (ImGui::Begin("Simulation Overview", nullptr, kFlags)) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.85f, 0.3f, 1.0f));
    {
      FontScope big(font(&gfx::Window::bigBoldFont));
      ImGui::TextUnformatted("Overview Panel");
    }
    ImGui::PopStyleColor();
    ImGui::Separator();

    const std::string controls = icons::withIcon(icons::kGear, "  Controls");
    const std::string switchCamera = icons::withIcon(icons::kCamera, "  Switch");
    const std::string menu = icons::withIcon(icons::kFolder, "  Menu");
    if (ImGui::BeginTable("TopButtons", 3, ImGuiTableFlags_SizingStretchSame)) {
      setupButtonColumns({{controls}, {switchCamera}, {menu}});
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      windowButton(context->showControls, windows::kControls, WindowEntry::Toggles,
                   [&] { return ImGui::Button(controls.c_str(), ImVec2(-1.0f, 0.0f)); });
      ImGui::TableNextColumn();
      // The button is drawn even without a camera; a press then does nothing.
      if (ImGui::Button(switchCamera.c_str(), ImVec2(-1.0f, 0.0f)) && context->camera != nullptr) {
        context->camera->toggleMode();
      }
      ImGui::TableNextColumn();
      windowButton(context->showManager, MissionRunManager::kWindowName, WindowEntry::Toggles,
                   [&] { return ImGui::Button(menu.c_str(), ImVec2(-1.0f, 0.0f)); });
      ImGui::EndTable();
    }

    ImGui::Separator();
    // The waypoint table takes its rows' height and its padding, or on a short screen what the rows
    // below it leave (as they measured when last drawn at this spacing), so that those rows and
    // their buttons show whole.
    const float buttonRow = m.y + 2.0f * style.FramePadding.y + style.ItemSpacing.y;
    // Index 0 holds the measurement at the theme's spacing, 1 when closed up; each spacing keeps
    // its own, since its rows differ in height.
    const float belowTable = overviewBelowTable[compact ? 1 : 0];
    const float tableRoom = ImGui::GetContentRegionAvail().y - style.ItemSpacing.y - belowTable;
    // Measured only at the theme's spacing and once a below-table height exists: everything in the
    // window except the table, which the compact test reads next frame.
    if (!compact && belowTable > 0.0f) overviewRoomyRest = themeRoom - tableRoom;
    // At least the header and a row, above the table's sideways scroll bar where it has one.
    const float tableLeast = wholeRowsHeight(0.0f, overviewTableSideways) + 2.0f * style.WindowPadding.y;
    // The table takes its rows' height, capped by the room left, but never less than tableLeast;
    // with rows 200.5, room 150 and least 60 it gets 150, and with room 40 it still gets 60.
    const float tableHeight = std::max(std::min(tableRows + 2.0f * style.WindowPadding.y, tableRoom), tableLeast);
    // The table's scroll bars take the room of the padding around it, not its statuses' and its
    // last row's: its cells keep their own padding.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, style.CellPadding);
    const bool tableShown = ImGui::BeginChild("TabBarArea", ImVec2(0.0f, tableHeight), true);
    ImGui::PopStyleVar();
    // The sideways flag is kept for the next frame's least height; EndChild is called even when
    // the child is not shown.
    if (tableShown) overviewTableSideways = drawLiveWaypoints();
    ImGui::EndChild();
    // Start of the part below the table, measured into overviewBelowTable.
    const float belowTop = ImGui::GetCursorPosY();
    ImGui::Separator();

    drawStatusLine(false);
    if (isReplay) {
      drawReplayRunActions();
    } else {
      drawLiveRunActions();
    }
    // A reset or an ended replay may have replaced or removed the session, so it is read again
    // before the scene options.
    refreshSession();

    // Kept when the session is gone so the measurement below is still taken.
    float sceneTop = ImGui::GetCursorPosY();
    if (session != nullptr) {
      ImGui::Separator();
      sceneTop = ImGui::GetCursorPosY();
      // The child fills what is left above the hide button but never shrinks below the options'
      // last height; a zero height would make ImGui fill the remaining space, hence the floor of
      // 1.
      const float height = std::max({ImGui::GetContentRegionAvail().y - buttonRow, sceneOptionsHeight, 1.0f});
      if (ImGui::BeginChild("SceneOptionsOnOverview", ImVec2(-1.0f, height), false, ImGuiWindowFlags_NoBackground)) {
        drawSceneOptions();
        // The cursor's height inside the child after drawing is the options' content height, used
        // as next frame's floor.
        sceneOptionsHeight = ImGui::GetCursorPosY();
      }
      ImGui::EndChild();
    }
    // From the table's bottom to the scene options' top, plus their height, a spacing and the
    // button row: what the table must leave next frame at this spacing.
    overviewBelowTable[compact ? 1 : 0] = sceneTop - belowTop + sceneOptionsHeight + style.ItemSpacing.y + buttonRow;
    // Hides the overview; the next frame draws only the reopen button.
    if (ImGui::Button(icons::kAnglesRight)) context->showOverview = false;
  }
  ImGui::End();
  ImGui::PopStyleVar(1 + compactVars);
}

void SimPanels::drawStatusLine(bool details) {
  // Read before any early return, though only the elapsed-time line uses it.
  const float t = session->getCurrentTime();
  {
    FontScope bold(font(&gfx::Window::boldFont));
    ImGui::TextColored(simColour(kYellow), "Simulation Status: ");
  }
  ImGui::SameLine();
  // While a replay load is requested only the loading word is shown; no run state or details are
  // drawn, and the details' least width is not reset.
  if (context->sessionRequest == SessionRequest::LoadReplay) {
    FontScope big(font(&gfx::Window::bigBoldFont));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 1.0f);
    ImGui::TextColored(simColour(kYellow), "Loading Replay");
    return;
  }
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 1.0f);
  // The word's text and colour come from the replay flag and the cached run state.
  const StatusWord word = statusWord(isReplay, runState);
  {
    FontScope bold(font(&gfx::Window::boldFont));
    ImGui::TextColored(simColour(word.colour), "%s", word.text);
  }
  ImGui::Text("%s  Elapsed [s]: %.1f", icons::kClock, static_cast<double>(t));
  if (!details) return;

  // A missing index or one past the end of runs yields null, and the callers then draw no details.
  const auto runAt = [this](const std::optional<std::uint64_t>& index) -> const RunMetadata* {
    return index && *index < context->runs.size() ? &context->runs[*index] : nullptr;
  };
  // The details wrap in the room they have, so that each reads whole; the ids, which have no room
  // to break, say how wide that room must be.
  const auto widest = [](std::initializer_list<const std::string*> ids) {
    float width = 0.0f;
    for (const std::string* id : ids) width = std::max(width, ImGui::CalcTextSize(id->c_str()).x);
    return width;
  };
  // Cleared first so that a branch which draws no details leaves zero.
  statusDetailsLeastWidth = 0.0f;
  if (isReplay) {
    const RunMetadata* run = runAt(context->replayRunIndex);
    if (run == nullptr) return;
    const bool modified = run->modified_from_mission;
    // With ids 120 and 140 px wide and a modified run, a space of 4 and a warning icon of 14 add
    // 18, giving 158.
    statusDetailsLeastWidth = widest({&run->run_id, &run->mission_id}) +
                              (modified ? ImGui::CalcTextSize(" ").x + ImGui::CalcTextSize(icons::kWarning).x : 0.0f);
    ImGui::Separator();
    ImGui::TextWrapped("Run details:");
    ImGui::TextWrapped("Run ID: %s", run->run_id.c_str());
    ImGui::TextWrapped("Mission ID: %s%s%s", run->mission_id.c_str(), modified ? " " : "",
                       modified ? icons::kWarning : "");
    ImGui::TextWrapped("Mission: %s", run->mission_name.c_str());
    ImGui::TextWrapped("Date: %s", run->dateTime.c_str());
    return;
  }
  // An idle live session has no run, so the loaded mission's details are shown instead.
  if (runState == SessionRunState::Idle) {
    const auto& index = context->loadedMissionIndex;
    if (!index || *index >= context->missions.size()) return;
    const MissionMetadata& mission = context->missions[*index];
    statusDetailsLeastWidth = widest({&mission.mission_id});
    ImGui::Separator();
    ImGui::TextWrapped("Currently loaded mission details:");
    ImGui::TextWrapped("Mission ID: %s", mission.mission_id.c_str());
    ImGui::TextWrapped("Mission: %s", mission.mission_name.c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, simColour(kGrey));
    ImGui::TextWrapped("No active run");
    ImGui::PopStyleColor();
    ImGui::TextWrapped("Load a new mission or click 'Start' to begin");
    return;
  }
  // Running or paused live sessions read their run through liveRunIndex.
  const RunMetadata* run = runAt(context->liveRunIndex);
  if (run == nullptr) return;
  statusDetailsLeastWidth = widest({&run->run_id, &run->mission_id});
  ImGui::Separator();
  ImGui::TextWrapped("Run ID: %s", run->run_id.c_str());
  ImGui::TextWrapped("Mission ID: %s", run->mission_id.c_str());
  ImGui::TextWrapped("Mission: %s", run->mission_name.c_str());
}

void SimPanels::drawLiveRunActions() {
  // Both the session's state now and the one cached at the last refresh go to the rules, with
  // whether a session request is pending.
  const LiveRunActionRules rules = liveRunActionRules(session->getRunState(), runState, requestPending());
  const std::string start = icons::withIcon(icons::kPlayCircle, "  Start");
  const std::string pause = icons::withIcon(icons::kPauseCircle, "  Pause");
  const std::string resume = icons::withIcon(icons::kPlayCircle, "  Resume");
  const std::string stop = icons::withIcon(icons::kStopCircle, "  Stop");
  const std::string reset = icons::withIcon(icons::kStopCircle, "  Reset");
  const std::string edit = icons::withIcon(icons::kSliders, "  Edit");
  const std::string plots = icons::withIcon(icons::kChartLine, "  Plots");
  const std::string telemetry = icons::withIcon(icons::kBarChart, "  Telemetry");
  if (ImGui::BeginTable("LiveRunActionsTable", 3, ImGuiTableFlags_SizingStretchSame)) {
    // Each column is weighted by every label it may hold, in any row, so its width does not jump
    // when Start turns into Pause or Resume.
    setupButtonColumns({{start, pause, resume, edit, telemetry}, {stop, plots}, {reset, "Results"}});
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    switch (rules.first) {
      case FirstRunAction::Start:
        if (simButton(start, rules.firstEnabled)) {
          // A modified configuration does not start the run but raises the confirmation, which
          // drawStartConfirmation shows later in the same draw().
          if (session->getConfig().isModified()) {
            spdlog::debug("[{}] Displaying dirty confirmation to start mission.", name);
            context->startConfirmRequested = true;
          } else {
            spdlog::info("[{}] Start button pressed, starting simulation", name);
            runCommand(context->startSimulation);
          }
        }
        break;
      case FirstRunAction::Pause:
        if (simButton(pause, rules.firstEnabled)) {
          runCommand(context->pauseSimulation);
        }
        break;
      case FirstRunAction::Resume:
        if (simButton(resume, rules.firstEnabled)) {
          runCommand(context->resumeSimulation);
        }
        break;
    }
    ImGui::TableNextColumn();
    if (simButton(stop, rules.stopEnabled)) {
      runCommand(context->stopSimulation);
    }
    ImGui::TableNextColumn();
    if (simButton(reset, rules.resetEnabled)) {
      // The reset may replace the session: everything after it reads the new one.
      runCommand(context->resetSimulation);
    }
    // A one-pixel dummy adds a small gap below each row of buttons.
    ImGui::Dummy(ImVec2(0.0f, 1.0f));

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    windowButton(context->editorOpen, windows::kEditor, WindowEntry::Toggles,
                 [&] { return simButton(edit, rules.editEnabled); });
    ImGui::TableNextColumn();
    // Plots and Telemetry are always enabled; Edit and Results follow the rules.
    windowButton(context->showPlots, windows::kPlots, WindowEntry::Toggles, [&] { return simButton(plots, true); });
    ImGui::TableNextColumn();
    windowButton(context->showResults, windows::kResults, WindowEntry::Toggles,
                 [&] { return simButton("Results", rules.resultsEnabled); });
    ImGui::Dummy(ImVec2(0.0f, 1.0f));

    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    windowButton(context->showStateHistory, windows::kStateHistory, WindowEntry::Toggles,
                 [&] { return simButton(telemetry, true); });
    ImGui::EndTable();
  }
  ImGui::Dummy(ImVec2(0.0f, 1.0f));
  // The reset above may have replaced or removed the session, so it is read again before the speed
  // row uses it.
  refreshSession();
  if (session != nullptr) drawSpeedRow();
}

void SimPanels::drawSpeedRow() {
  const float v = session->getSpeed();
  const std::string label = speedRowLabel(v);
  const std::string slower = icons::withIcon(icons::kCircleLeft, "  Slower");
  const std::string faster = icons::withIcon(icons::kCircleRight, " Faster");
  const ImGuiStyle& style = ImGui::GetStyle();
  // Half the width left after both buttons (text plus padding each), the label and two spacings;
  // with 300 available, buttons of 88 and 78, label 40 and spacing 8, x is (300 − 214) / 2 = 43.
  const float x = 0.5f * (ImGui::GetContentRegionAvail().x -
                          (2.0f * style.FramePadding.x + ImGui::CalcTextSize(faster.c_str()).x +
                           ImGui::CalcTextSize(slower.c_str()).x + 2.0f * style.FramePadding.x +
                           ImGui::CalcTextSize(label.c_str()).x + 2.0f * style.ItemSpacing.x));
  // When the row is wider than the room it starts at the left edge instead of shifting left.
  if (x > 0.0f) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + x);
  // setSpeed is called only on a press, by short-circuit; a false return from it raises a
  // notification.
  if (simButton(slower, canSlowDown(v), ImVec2(0.0f, 0.0f)) && !session->setSpeed(slowerSpeed(v))) {
    pushNotification(*context, "Internal Error: Failed to slow simulation speed.");
  }
  ImGui::SameLine();
  ImGui::TextColored(simColour(kAmber), "%s", label.c_str());
  ImGui::SameLine();
  if (simButton(faster, canSpeedUp(v), ImVec2(0.0f, 0.0f)) && !session->setSpeed(fasterSpeed(v))) {
    pushNotification(*context, "Internal Error: Failed to raise simulation speed.");
  }
}

void SimPanels::drawReplayRunActions() {
  // The first row's two buttons share the width between them, each half of it: their labels do
  // not fit a third.
  const float half = 0.5f * (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x);
  windowButton(context->showReplayBar, windows::kReplayBar, WindowEntry::Toggles, [&] {
    return ImGui::Button(icons::withIcon(icons::kFilm, "  Replay Bar").c_str(), ImVec2(half, 0.0f));
  });
  ImGui::SameLine();
  if (ImGui::Button(icons::withIcon(icons::kClose, "  End Replay").c_str(), ImVec2(-1.0f, 0.0f)) &&
      context->endReplay) {
    // Always a live session: on the loaded mission, or on the start-up configuration when that is gone.
    context->endReplay();
    // The session was replaced, so the cached pointer and flags are refreshed before anything else
    // reads them.
    refreshSession();
  }
  const std::string plots = icons::withIcon(icons::kChartLine, "  Plots");
  const std::string telemetry = icons::withIcon(icons::kBarChart, "  Telemetry");
  // A table of its own: column weights are taken when a table is first laid out, and the live
  // actions' table weighs its columns differently.
  if (!ImGui::BeginTable("ReplayRunActionsTable", 3, ImGuiTableFlags_SizingStretchSame)) return;
  setupButtonColumns({{plots}, {"Results"}, {telemetry}});
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  windowButton(context->showPlots, windows::kPlots, WindowEntry::Toggles,
               [&] { return ImGui::Button(plots.c_str(), ImVec2(-1.0f, 0.0f)); });
  ImGui::TableNextColumn();
  windowButton(context->showResults, windows::kResults, WindowEntry::Toggles,
               [] { return ImGui::Button("Results", ImVec2(-1.0f, 0.0f)); });
  ImGui::TableNextColumn();
  windowButton(context->showStateHistory, windows::kStateHistory, WindowEntry::Toggles,
               [&] { return ImGui::Button(telemetry.c_str(), ImVec2(-1.0f, 0.0f)); });
  ImGui::EndTable();
}

void SimPanels::drawStartConfirmation() {
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_AlwaysAutoResize;
  // Clearing the flag closes an open modal here, inside its own Begin and End pair.
  if (!context->startConfirmRequested) {
    // Cleared elsewhere (a key, the visualizer): a modal left open would keep the keyboard and the mouse.
    if (ImGui::IsPopupOpen("Start Mission Dirty Confirm") &&
        ImGui::BeginPopupModal("Start Mission Dirty Confirm", nullptr, kFlags)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  const ImVec2 vp = ImGui::GetMainViewport()->Size;
  ImGui::OpenPopup("Start Mission Dirty Confirm");
  // Placed at 40% across and down the viewport only when it appears, so a dragged popup stays
  // where it was moved.
  ImGui::SetNextWindowPos(ImVec2(0.4f * vp.x, 0.4f * vp.y), ImGuiCond_Appearing, ImVec2(0.0f, 0.0f));
  if (!ImGui::BeginPopupModal("Start Mission Dirty Confirm", nullptr, kFlags)) return;
  ImGui::TextColored(simColour(kYellow), "%s There are unsaved changes to the configuration. How do you want to proceed?",
                     icons::kWarning);
  ImGui::Separator();
  // The start is deferred until after EndPopup, so the command, which may replace the session,
  // runs outside the popup.
  bool start = false;
  if (ImGui::Button((std::string("Start ") + icons::kInfo).c_str())) {
    context->startConfirmRequested = false;
    start = true;
  }
  compat::SetItemTooltip(
      "Run uses current configuration state, including unsaved changes, and is marked as modified from source "
      "configuration");
  ImGui::SameLine();
  // On a press the manager opens on its missions tab and the request is dropped.
  if (windowButton(context->showManager, MissionRunManager::kWindowName, WindowEntry::Shows,
                   [] { return ImGui::Button("Open Configuration Menu"); })) {
    context->managerTab = kManagerTabMissions;
    context->startConfirmRequested = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) context->startConfirmRequested = false;
  // Any of the three buttons clears the flag, and the popup closes in that same frame.
  if (!context->startConfirmRequested) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (start) {
    spdlog::info("[{}] Start confirmed, starting simulation", name);
    runCommand(context->startSimulation);
  }
}

void SimPanels::drawSceneOptions() {
  {
    FontScope bold(font(&gfx::Window::boldFont));
    ImGui::TextColored(simColour(kYellow), "Scene Options");
    // SameLine is issued inside the font scope so the info icon follows on the same line in the
    // regular font.
    ImGui::SameLine();
  }
  ImGui::TextUnformatted(icons::kInfo);
  compat::SetItemTooltip(
      "Toggle between visual addons & helpers during a session. These are purely visual and do not impact the "
      "simulation");
  ImGui::Separator();
  if (!ImGui::BeginTable("SceneOptionsTable", 2)) return;
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::Checkbox("Drone Est.", &context->showEstimate);
  compat::SetItemTooltip("Draws Drone in Ghost-like shape given its estimate state");
  ImGui::TableNextColumn();
  {
    // While the estimate is hidden the box is disabled and reads unchecked, but showCovariance
    // itself is written only by a click, so it returns when the estimate is shown again.
    const bool enabled = context->showEstimate;
    if (!enabled) ImGui::BeginDisabled();
    bool shownValue = context->showEstimate && context->showCovariance;
    if (ImGui::Checkbox("Cov. Ellips.", &shownValue)) context->showCovariance = shownValue;
    if (!enabled) ImGui::EndDisabled();
    // A disabled item needs AllowWhenDisabled to report hover; the delay matches compat's tooltip
    // delay used by SetItemTooltip.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        GImGui->HoveredIdTimer >= compat::kTooltipDelayS) {
      // The text goes through printf-style formatting, so the percent sign is doubled.
      ImGui::SetTooltip("Draws Position covariance ellipsoids following a 95%% confidence level");
    }
  }
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  // An idle live session labels the same showWind flag as a preview.
  const bool idleLive = !isReplay && runState == SessionRunState::Idle;
  ImGui::Checkbox(idleLive ? "Wind Preview" : "Show Wind", &context->showWind);
  ImGui::TableNextColumn();
  ImGui::Checkbox(icons::withIcon(icons::kMap, "  Minimap").c_str(), &context->showMinimap);
  ImGui::EndTable();
}

}  // namespace aerovant::gui
