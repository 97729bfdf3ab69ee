#include "gui/panels/manager/manager_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "gfx/window.hpp"
#include "gui/font_scope.hpp"
#include "gui/gui_context.hpp"
#include "gui/icons.hpp"
#include "gui/imgui_compat.hpp"
#include "gui/panels/manager/manager_rules.hpp"
#include "gui/panels/table_cells.hpp"
#include "gui/panels/table_rows.hpp"
#include "gui/window_button.hpp"
#include "gui/window_names.hpp"
#include "msg/frames.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {

namespace {

const ImVec4 kManagerYellow(1.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 kManagerGreen(0.0f, 1.0f, 0.0f, 1.0f);
const ImVec4 kManagerGrey(0.7f, 0.7f, 0.7f, 1.0f);
const ImVec4 kManagerAmber(1.0f, 0.8f, 0.2f, 1.0f);
const ImVec4 kResetAppliedGreen(0.2f, 0.8f, 0.2f, 1.0f);
const ImVec4 kInvalidRed(1.0f, 0.3f, 0.3f, 1.0f);

const ImU32 kActiveRowColour = IM_COL32(50, 150, 50, 100);
const ImU32 kSelectedRowColour = IM_COL32(70, 120, 200, 100);
const ImU32 kSelectedMissionRunColour = IM_COL32(70, 100, 170, 60);

constexpr const char* kManagerWarningIcon = "\uF071";
constexpr const char* kLoadedMark = "[LOADED]";
constexpr const char* kReplayMark = "[REPLAY]";
constexpr const char* kLiveMark = "[LIVE]";
constexpr std::array<const char*, 5> kMissionHeaders{"Mission Name", "Version", "ID", "Date/Time", "Description"};
constexpr std::array<const char*, 7> kRunHeaders{
    "Run #", "Mission", "Version", "Date/Time", "Sim Time", "Status", "Available"};
constexpr const char* kLoadReplayLabel = "\uF008 Load Replay";
// The fewest whole runs the run table shows, however short the tab.
constexpr int kRunTableLeastRows = 3;

// The manager belongs to the simulation panels; its log lines carry their name.
constexpr const char* kManagerLogName = "Sim Panels";

constexpr ImGuiTableFlags kManagerTableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg |
                                               ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersOuterV |
                                               ImGuiTableFlags_ScrollY;

void setRowTint(RowTint tint, ImU32 ofSelectedMission) {
  switch (tint) {
    case RowTint::Active:
      ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kActiveRowColour);
      break;
    case RowTint::Selected:
      ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, kSelectedRowColour);
      break;
    case RowTint::OfSelectedMission:
      ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ofSelectedMission);
      break;
    case RowTint::None:
      break;
  }
}

enum class ReasonShown : std::uint8_t { AtOnce, AfterHoverDelay };

// A button drawn disabled unless the rule enables it, explaining why while hovered.
bool ruleButton(const char* label, const ActionRule& rule, ReasonShown when = ReasonShown::AtOnce) {
  ImGui::BeginDisabled(!rule.enabled);
  const bool pressed = ImGui::Button(label);
  ImGui::EndDisabled();
  // A disabled button still becomes the hovered item, so its hover time counts.
  const bool longEnough = when == ReasonShown::AtOnce || GImGui->HoveredIdTimer >= compat::kTooltipDelayS;
  if (!rule.enabled && !rule.whyNot.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
      longEnough) {
    const std::string text(rule.whyNot);
    ImGui::SetTooltip("%s", text.c_str());
  }
  return pressed;
}

const char* yesNo(bool value) { return value ? "Yes" : "No"; }

// Moves a selection that showed `shown` to where that entry now stands in the list, found by its
// path, or clears it when the entry left the list.
template <typename Entry, typename Shown>
void followSelection(std::optional<std::uint64_t>& selected, std::optional<Shown>& shown,
                     const std::vector<Entry>& list) {
  if (!selected || !shown || *selected != shown->index) return;
  if (*selected < list.size() && list[*selected].path == shown->path) return;
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const Entry& entry) { return entry.path == shown->path; });
  if (found == list.end()) {
    selected.reset();
  } else {
    selected = static_cast<std::uint64_t>(found - list.begin());
  }
  shown.reset();
}

// Notes the entry the details show. Its path is copied only when the selection moved: an idle
// frame allocates nothing.
template <typename Shown>
void noteShown(std::optional<Shown>& shown, std::uint64_t index, const std::filesystem::path& path) {
  if (!shown || shown->index != index) shown = Shown{index, path};
}

// The height a row of buttons takes below a child region.
float actionRowHeight() { return ImGui::GetFrameHeightWithSpacing(); }

}  // namespace

MissionRunManager::MissionRunManager(GUIContext* guiContext) : context(guiContext) {
  selectedMissionIndex = context->loadedMissionIndex;
  if (!context->runs.empty()) {
    selectedRunIndex = context->runs.size() - 1;
  }
  readSession();
}

ImFont* MissionRunManager::bigFont() const { return windowFont(*context, &gfx::Window::bigFont); }
ImFont* MissionRunManager::boldFont() const { return windowFont(*context, &gfx::Window::boldFont); }
ImFont* MissionRunManager::italicFont() const { return windowFont(*context, &gfx::Window::italicFont); }

void MissionRunManager::readSession() {
  session = context->session;
  isReplay = session != nullptr && session->isReplay();
  runState = session != nullptr ? session->getRunState() : session::SessionRunState::Idle;
}

void MissionRunManager::draw() {
  drawManager();
  drawSaveAsNewMission();
  drawConfirmOverwrite();
}

void MissionRunManager::drawManager() {
  readSession();
  const float scale = context->window != nullptr ? context->window->getContentScale() : 1.0f;
  closeButtonWidth = kCloseButtonWidth * scale;
  if (!context->showManager) {
    return;
  }
  managerPlacement.next(*context);
  if (ImGui::Begin(kWindowName, nullptr,
                   ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoFocusOnAppearing)) {
    frontWhenAppearing();
    const float available = ImGui::GetContentRegionAvail().x;
    {
      FontScope big(bigFont());
      ImGui::TextColored(kManagerAmber, "Mission & Run Manager");
    }
    ImGui::SameLine(ImGui::GetStyle().WindowPadding.x + available - closeButtonWidth);
    if (ImGui::Button(icons::kClose, ImVec2(closeButtonWidth, 0.0f))) {
      context->showManager = false;
    }
    ImGui::Separator();

    // A tab asked for through managerTab stays asked for until its content has been drawn once.
    const auto tabFlags = [this](std::uint8_t tab) {
      return context->managerTab == tab ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
    };
    if (ImGui::BeginTabBar("MainTabs")) {
      if (ImGui::BeginTabItem("Missions", nullptr, tabFlags(kManagerTabMissions))) {
        if (context->managerTab == kManagerTabMissions) context->managerTab = kNoManagerTab;
        followSelectedMission();
        ImGui::BeginChild("MissionSection", ImVec2(0.0f, 0.5f * ImGui::GetContentRegionAvail().y), false);
        drawMissionTable();
        ImGui::EndChild();
        ImGui::Separator();
        if (selectedMissionIndex && *selectedMissionIndex < context->missions.size()) {
          noteShown(shownMission, *selectedMissionIndex, context->missions[*selectedMissionIndex].path);
          drawMissionDetails(context->missions[*selectedMissionIndex]);
        }
        ImGui::EndTabItem();
      }
      if (ImGui::BeginTabItem("Active Run", nullptr, tabFlags(kManagerTabActiveRun))) {
        if (context->managerTab == kManagerTabActiveRun) context->managerTab = kNoManagerTab;
        drawActiveRun();
        ImGui::EndTabItem();
      }
      if (ImGui::BeginTabItem("Run History", nullptr, tabFlags(kManagerTabRunHistory))) {
        if (context->managerTab == kManagerTabRunHistory) context->managerTab = kNoManagerTab;
        drawRunHistory();
        ImGui::EndTabItem();
      }
      ImGui::EndTabBar();
    }
  }
  ImGui::End();
}

void MissionRunManager::drawMissionTable() {
  ImGui::BeginChild("MissionList", ImVec2(0.0f, 0.0f), true);
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##MissionSearch", "Search missions...", missionSearchBuffer.data(),
                           missionSearchBuffer.size());
  ImGui::Separator();
  fitMissionColumns(ImGui::GetContentRegionAvail().x);
  if (missionColumns.beginTable("MissionTable", kMissionHeaders, kManagerTableFlags)) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const std::string_view search = bufferText(missionSearchBuffer);
    for (std::size_t i = 0; i < context->missions.size(); ++i) {
      const MissionMetadata& mission = context->missions[i];
      if (!matchesSearch(mission.mission_name, search)) {
        continue;
      }
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      setRowTint(missionRowTint(i, context->loadedMissionIndex, selectedMissionIndex), kSelectedRowColour);
      ImGui::TableSetColumnIndex(0);
      // The row's selectable spans the columns; the name is drawn over it, cut before the loaded
      // mark where the column is too narrow for both.
      const float room = ImGui::GetContentRegionAvail().x;
      const float cellX = ImGui::GetCursorScreenPos().x;
      if (ImGui::Selectable("##mission", selectedMissionIndex == i,
                            ImGuiSelectableFlags_SpanAllColumns | compat::kSelectableAllowOverlap,
                            ImVec2(0.0f, 0.0f))) {
        selectedMissionIndex = i;
      }
      ImGui::SameLine(0.0f, 0.0f);
      const bool loaded = context->loadedMissionIndex == i;
      const float nameRoom = room - (loaded ? textWidth(kLoadedMark) + spacing : 0.0f);
      cellText(mission.mission_name, nameRoom);
      if (loaded) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(cellX + std::min(textWidth(mission.mission_name), nameRoom) + spacing,
                                         ImGui::GetCursorScreenPos().y));
        ImGui::TextColored(kManagerGreen, "%s", kLoadedMark);
      }
      ImGui::TableSetColumnIndex(1);
      cellText(mission.version);
      ImGui::TableSetColumnIndex(2);
      cellText(mission.mission_id);
      ImGui::TableSetColumnIndex(3);
      cellText(mission.dateTime);
      ImGui::TableSetColumnIndex(4);
      cellText(mission.description);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::EndChild();
}

void MissionRunManager::fitMissionColumns(float tableWidth) {
  // The name column holds the loaded mark whole and a few letters of the name before it.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float loadedMark = textWidth(kLoadedMark) + spacing;
  std::array<ColumnNeed, 5> needs{
      {{0.15f, std::max(textWidth(kMissionHeaders[0]), loadedMark + 2.0f * ImGui::GetFontSize())},
       {0.1f, textWidth(kMissionHeaders[1])},
       {0.15f, textWidth(kMissionHeaders[2])},
       {0.15f, textWidth(kMissionHeaders[3])},
       {0.0f, textWidth(kMissionHeaders[4]), 0.0f, true}}};
  for (std::size_t i = 0; i < context->missions.size(); ++i) {
    const MissionMetadata& mission = context->missions[i];
    const float mark = context->loadedMissionIndex == i ? loadedMark : 0.0f;
    needs[0].widest = std::max(needs[0].widest, textWidth(mission.mission_name) + mark);
    needs[1].least = std::max(needs[1].least, textWidth(mission.version));
    needs[2].widest = std::max(needs[2].widest, textWidth(mission.mission_id));
    needs[3].widest = std::max(needs[3].widest, textWidth(mission.dateTime));
    needs[4].widest = std::max(needs[4].widest, textWidth(mission.description));
  }
  missionColumns.fit(needs, tableWidth);
}

void MissionRunManager::fitRunColumns(float tableWidth) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  std::array<ColumnNeed, 7> needs{
      {{0.1f, textWidth(kRunHeaders[0])},
       {0.15f, textWidth(kRunHeaders[1])},
       {0.1f, textWidth(kRunHeaders[2])},
       {0.1f, textWidth(kRunHeaders[3])},
       {0.05f, std::max(textWidth(kRunHeaders[4]), textWidth("N/A"))},
       {0.1f, std::max({textWidth(kRunHeaders[5]), textWidth("Valid"), textWidth("Invalid"), textWidth("Unknown")})},
       {0.0f, std::max(textWidth(kRunHeaders[6]), textWidth("None")), 0.0f, true}}};
  for (std::size_t i = 0; i < context->runs.size(); ++i) {
    const RunMetadata& run = context->runs[i];
    RunRowTexts& texts = runRowTexts[i];
    const std::string& number = texts.number.of(run.run_number, [](std::uint64_t n) { return std::to_string(n); });
    const char* mark = context->replayRunIndex == i ? kReplayMark : (context->liveRunIndex == i ? kLiveMark : nullptr);
    needs[0].least = std::max(needs[0].least, textWidth(number) + (mark != nullptr ? spacing + textWidth(mark) : 0.0f));
    needs[1].widest = std::max(needs[1].widest, textWidth(run.mission_name));
    needs[2].least = std::max(needs[2].least, textWidth(run.version));
    needs[3].widest = std::max(needs[3].widest, textWidth(run.dateTime));
    if (run.summary) {
      needs[4].least = std::max(needs[4].least, textWidth(texts.simTime.of(run.summary->runtime_us, formatDuration)));
      needs[6].least = std::max(needs[6].least, textWidth(availableText(*run.summary)));
    }
  }
  runColumns.fit(needs, tableWidth);
}

void MissionRunManager::drawMissionDetails(const MissionMetadata& mission) {
  // The details scroll above the action row, which stays whole at the foot of the tab.
  ImGui::BeginChild("MissionDetails", ImVec2(0.0f, -actionRowHeight()), true);
  {
    FontScope bold(boldFont());
    ImGui::TextColored(kManagerYellow, "Mission Details");
  }
  ImGui::Separator();
  // A POSIX path's bytes are its UTF-8 text: shown as they are, with no copy each frame, and wrapped
  // (cut anywhere when it has no room to break) so that a long one shows whole.
  ImGui::TextWrapped("File: %s", mission.path.c_str());
  ImGui::Text("Mission Name: %s", mission.mission_name.c_str());
  ImGui::Text("ID: %s", mission.mission_id.c_str());
  ImGui::Text("Version: %s", mission.version.c_str());
  {
    FontScope italic(italicFont());
    ImGui::Text("Date/Time: %s", mission.dateTime.c_str());
  }
  if (selectedMissionIndex && context->loadedMissionIndex && *selectedMissionIndex == *context->loadedMissionIndex) {
    ImGui::TextColored(kManagerGreen, "Status: LOADED");
  } else {
    ImGui::TextColored(kManagerGrey, "Status: Not loaded");
  }
  ImGui::TextWrapped("Description: %s", mission.description.c_str());
  ImGui::EndChild();
  drawMissionActions(mission);
}

void MissionRunManager::drawMissionActions(const MissionMetadata& mission) {
  const bool modified = session != nullptr && session->getConfig().isModified();
  const MissionConditions conditions =
      missionConditions(selectedMissionIndex, context->loadedMissionIndex, isReplay, runState,
                        context->sessionRequest, modified, mission.overwritable);

  if (ruleButton("Load Mission", loadMissionRule(conditions))) {
    if (context->loadMission) {
      // The load may take the shown mission out of the list: it loads a copy, and the rest of the
      // row is drawn from the next frame on, over the list as the load left it.
      const MissionMetadata chosen = mission;
      auto loaded = context->loadMission(chosen, *selectedMissionIndex);
      if (loaded) {
        session = loaded.value();
      } else {
        pushNotification(*context, loaded.error());
      }
      readSession();
      followSelectedMission();
      return;
    }
  }
  ImGui::SameLine();
  windowButton(context->editorOpen, windows::kEditor, WindowEntry::Toggles,
               [&] { return ruleButton("Edit Mission", editMissionRule(conditions)); });
  ImGui::SameLine();
  if (ruleButton("Save As New", saveAsNewRule(conditions))) {
    const SaveAsDefaults defaults = saveAsDefaults(mission);
    fillBuffer(context->missionNameBuffer, defaults.name);
    fillBuffer(context->missionFilenameBuffer, defaults.fileName);
    fillBuffer(context->missionDescriptionBuffer, defaults.description);
    context->saveAsRequested = true;
  }
  ImGui::SameLine();
  if (ruleButton("Overwrite", overwriteRule(conditions))) {
    context->overwriteRequested = true;
  }
  ImGui::SameLine();
  if (ruleButton("Reset All", resetAllRule(conditions))) {
    resetToLoadedConfiguration();
  }
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("Resets all section parameters to current loaded configuration.");
  }

  if (session != nullptr && session->getConfig().isModified()) {
    ImGui::SameLine();
    ImGui::TextColored(kManagerYellow, "%s Unsaved changes", kManagerWarningIcon);
  }
  if (resetAppliedTimer > 0.000001f) {
    ImGui::SameLine();
    ImGui::TextColored(kResetAppliedGreen, "Reset applied");
    resetAppliedTimer -= ImGui::GetIO().DeltaTime;
  }
}

void MissionRunManager::resetToLoadedConfiguration() {
  if (session == nullptr) {
    return;
  }
  Config& config = session->getConfig();
  config.resetToCommitted();
  // The drone in the scene goes back to where the run will start. Offered only for an idle live
  // session, to which no thread delivers telemetry.
  const Eigen::Vector3f start = nedToEnuFloat(config.getInitialState().position);
  session->getSnapshot().truePosition = {start.x(), start.y(), start.z()};
  resetAppliedTimer = 2.0f;
}

void MissionRunManager::drawSaveAsNewMission() {
  readSession();
  if (!context->saveAsRequested) {
    return;
  }
  ImGui::OpenPopup(kSaveAsPopup);
  saveAsPlacement.next(*context);
  if (!ImGui::BeginPopupModal(kSaveAsPopup, nullptr,
                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                  ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    return;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float closeX = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(icons::kClose).x - style.ItemSpacing.x;
  ImGui::TextUnformatted("Create new mission based on current settings:");
  ImGui::SameLine(closeX);
  ImGui::PushItemWidth(120.0f);
  if (ImGui::Button(icons::kClose)) {
    context->saveAsRequested = false;
  }
  ImGui::Separator();
  ImGui::InputText("Mission Name", context->missionNameBuffer.data(), context->missionNameBuffer.size());
  ImGui::Text("Version %s", kConfigVersion);
  ImGui::InputTextMultiline("Description", context->missionDescriptionBuffer.data(),
                            context->missionDescriptionBuffer.size(), ImVec2(400.0f, 100.0f));
  ImGui::InputText("Filename", context->missionFilenameBuffer.data(), context->missionFilenameBuffer.size(),
                   ImGuiInputTextFlags_CharsNoBlank);
  ImGui::Separator();
  if (ImGui::Button("Save")) {
    const std::string name(bufferText(context->missionNameBuffer));
    const std::string description(bufferText(context->missionDescriptionBuffer));
    const std::string fileName(bufferText(context->missionFilenameBuffer));
    spdlog::debug("[{}] Requesting to save configuration to new file: {}, with name: {}, description: {}",
                  kManagerLogName, fileName, name, description);
    if (const auto refusal = fileNameBufferRefusal(context->missionFilenameBuffer)) {
      pushNotification(*context, fmt::format("Could not save mission {}: {}", name, *refusal));
    } else if (context->saveConfiguration) {
      const auto saved = context->saveConfiguration(name, description, fileName, false);
      if (saved) {
        // The new mission is the loaded one: its details show.
        selectedMissionIndex = saved.value();
      } else {
        pushNotification(*context, fmt::format("Could not save mission {}: {}", name, saved.error()));
      }
    }
    context->saveAsRequested = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) {
    context->saveAsRequested = false;
  }
  ImGui::PopItemWidth();
  if (!context->saveAsRequested) {
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void MissionRunManager::drawConfirmOverwrite() {
  readSession();
  if (!context->overwriteRequested) {
    return;
  }
  ImGui::OpenPopup(kOverwritePopup);
  overwritePlacement.next(*context);
  // 400 wide like the save dialog, as high as its content: a pop-up without a size around a child
  // that fills the rest of it would shrink to an empty square.
  ImGui::SetNextWindowSize(ImVec2(400.0f, 0.0f), ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(kOverwritePopup, nullptr,
                              ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
                                  ImGuiWindowFlags_NoCollapse)) {
    return;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float textWidth =
      ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(icons::kClose).x - 2.0f * style.ItemSpacing.x;
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
  ImGui::TextWrapped("Are you sure you want to overwrite the selected mission?");
  ImGui::TextUnformatted("This action cannot be undone.");
  ImGui::Separator();
  ImGui::PushItemWidth(100.0f);
  if (ImGui::Button("Overwrite")) {
    const auto loaded = context->loadedMissionIndex;
    if (loaded && *loaded < context->missions.size()) {
      // A copy: a successful save replaces the GUI's mission list.
      const MissionMetadata mission = context->missions[*loaded];
      const std::string stem = utf8(mission.path.stem());
      spdlog::debug("[{}] Requesting to save configuration on overwrite: {}, with name: {}, description: {}",
                    kManagerLogName, stem, mission.mission_name, mission.description);
      if (context->saveConfiguration) {
        const auto saved = context->saveConfiguration(mission.mission_name, mission.description, stem, true);
        if (!saved) {
          pushNotification(*context, fmt::format("Could not overwrite mission: {}", saved.error()));
        }
      }
    } else {
      // The editor raises this pop-up for any modified configuration, also one that came from no mission.
      pushNotification(*context,
                       "Could not overwrite mission: no mission is loaded; save the configuration as a new mission.");
    }
    context->overwriteRequested = false;
  }
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) {
    context->overwriteRequested = false;
  }
  ImGui::PopItemWidth();
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  if (!context->overwriteRequested) {
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void MissionRunManager::drawActiveRun() {
  if (ImGui::BeginChild("ActiveRunContent", ImVec2(0.0f, 0.0f), false)) {
    // Each pane holds what it shows whole: the details as tall as their lines and wide enough for
    // their ids, the run actions as wide as the overview's and as tall as they are, the waypoints
    // wide enough for their ids and statuses, under the run actions where they do not fit beside
    // them. Where the panes do not fit the tab, it scrolls.
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 region = ImGui::GetContentRegionAvail();
    // What a pane's content took, its padding below included, from where its cursor ended; kept
    // from the last frame in which the pane showed (a pane scrolled out of sight lays out nothing).
    const auto measure = [&style](bool shown, float& height) {
      if (shown) height = ImGui::GetCursorPosY() - style.ItemSpacing.y + style.WindowPadding.y;
    };
    const float topHeight = std::max(0.35f * region.y, activeRunDetailsHeight);
    const float detailsLeast =
        activeRunParts.statusDetailsLeastWidth ? activeRunParts.statusDetailsLeastWidth() : 0.0f;
    const float detailsWidth =
        std::min(std::max(0.5f * region.x, detailsLeast + 2.0f * style.WindowPadding.x), region.x);
    const bool detailsShown = ImGui::BeginChild("Metadata", ImVec2(detailsWidth, topHeight), true);
    if (activeRunParts.statusLine) activeRunParts.statusLine(true);
    measure(detailsShown, activeRunDetailsHeight);
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("StateHistory", ImVec2(-1.0f, topHeight), true);
    if (session != nullptr) {
      // The camera's pictures are stored bottom row first.
      for (const std::uint32_t texture : session->getCameraViews()) {
        ImGui::Image(compat::TextureId(texture), ImVec2(200.0f, 200.0f), ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f));
      }
    }
    ImGui::EndChild();

    const float actionsWidth =
        std::max(0.5f * region.x, rightColumnMinimumWidth(currentScreenLayout(*context).metrics));
    const float waypointsWidth =
        (activeRunParts.liveWaypointsLeastWidth ? activeRunParts.liveWaypointsLeastWidth() : 0.0f) +
        2.0f * style.WindowPadding.x;
    const bool beside = actionsWidth + style.ItemSpacing.x + waypointsWidth <= region.x;
    const float rest = region.y - topHeight - style.ItemSpacing.y;
    // The waypoints' title, separator, header and a few rows.
    const float waypointsLeast = 2.0f * style.WindowPadding.y + ImGui::GetFontSize() + 2.0f * style.ItemSpacing.y +
                                 wholeRowsHeight(0.0f, true, 2);
    const float actionsHeight =
        beside ? std::max({rest, activeRunActionsHeight, waypointsLeast}) : activeRunActionsHeight;
    const bool actionsShown =
        ImGui::BeginChild("Run actions", ImVec2(beside ? actionsWidth : 0.0f, std::max(actionsHeight, 1.0f)), true);
    if (isReplay) {
      if (activeRunParts.replayRunActions) activeRunParts.replayRunActions();
    } else {
      if (activeRunParts.liveRunActions) activeRunParts.liveRunActions();
    }
    // The run actions may have replaced the session.
    readSession();
    if (session != nullptr && session->getRunState() == session::SessionRunState::Stopped) {
      windowButton(context->showResults, windows::kResults, WindowEntry::Toggles,
                   [] { return ImGui::Button("End Results Summary"); });
    }
    ImGui::Separator();
    if (activeRunParts.sceneOptions) activeRunParts.sceneOptions();
    measure(actionsShown, activeRunActionsHeight);
    ImGui::EndChild();

    if (beside) ImGui::SameLine();
    const float waypointsHeight =
        beside ? actionsHeight : std::max(rest - activeRunActionsHeight - style.ItemSpacing.y, waypointsLeast);
    ImGui::BeginChild("Live Waypoints", ImVec2(0.0f, waypointsHeight), true);
    {
      FontScope bold(boldFont());
      ImGui::TextColored(kManagerYellow, "Waypoints");
    }
    ImGui::Separator();
    if (activeRunParts.liveWaypoints) activeRunParts.liveWaypoints();
    ImGui::EndChild();
  }
  ImGui::EndChild();
}

void MissionRunManager::followSelectedMission() {
  followSelection(selectedMissionIndex, shownMission, context->missions);
}

void MissionRunManager::followSelectedRun() { followSelection(selectedRunIndex, shownRun, context->runs); }

void MissionRunManager::drawRunHistory() {
  followSelectedRun();
  // The tab's two panes keep their own frames, as on the Missions tab: a frame around both took 24 px
  // of the tab's height.
  ImGui::BeginChild("RunHistory", ImVec2(0.0f, 0.0f), false);
  const ImVec2 available = ImGui::GetContentRegionAvail();
  const ImGuiStyle& style = ImGui::GetStyle();
  const RunMetadata* selected =
      selectedRunIndex && *selectedRunIndex < context->runs.size() ? &context->runs[*selectedRunIndex] : nullptr;
  // What the table's pane needs for its search field and a few whole rows, and the details' pane
  // for its title line and two lines below it, at a vertical padding.
  const auto tableLeast = [&](float padding, bool separator) {
    return 2.0f * padding + ImGui::GetFrameHeightWithSpacing() + (separator ? style.ItemSpacing.y : 0.0f) +
           wholeRowsHeight(0.0f, runColumns.scrollsSideways(), kRunTableLeastRows);
  };
  const auto detailsLeast = [&](float padding) {
    return selected != nullptr ? runDetailsLeastHeight(*selected, padding) : 0.0f;
  };
  const auto bothLeast = [&](float padding, bool separator) {
    return tableLeast(padding, separator) + (selected != nullptr ? style.ItemSpacing.y + detailsLeast(padding) : 0.0f);
  };
  // Where the tab is too short for both at the theme's padding (1024 x 576 in a replay), the panes
  // close up their padding to half and the search field goes without its separator, as the sensor
  // status closes up its paddings.
  const bool compact = bothLeast(style.WindowPadding.y, true) > available.y;
  const float padding = compact ? 0.5f * style.WindowPadding.y : style.WindowPadding.y;
  const ImVec2 panePadding(style.WindowPadding.x, padding);
  // Half the tab, or what the table's pane needs; less than half where the details would not keep
  // their title and first lines.
  float tableHeight = std::max(0.5f * available.y, tableLeast(padding, !compact));
  if (selected != nullptr) {
    tableHeight = std::max(tableLeast(padding, !compact),
                           std::min(tableHeight, available.y - style.ItemSpacing.y - detailsLeast(padding)));
  }
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, panePadding);
  ImGui::BeginChild("Run Table Container", ImVec2(0.0f, tableHeight), true);
  ImGui::PopStyleVar();
  ImGui::SetNextItemWidth(-1.0f);
  ImGui::InputTextWithHint("##RunSearch", "Search runs...", runSearchBuffer.data(), runSearchBuffer.size());
  if (!compact) ImGui::Separator();
  runRowTexts.resize(context->runs.size());
  fitRunColumns(ImGui::GetContentRegionAvail().x);
  if (runColumns.beginTable("RunTable", kRunHeaders, kManagerTableFlags, kRunTableLeastRows)) {
    for (std::size_t i = 0; i < context->runs.size(); ++i) {
      drawRunRow(context->runs[i], i);
    }
    ImGui::EndTable();
    ImGui::EndChild();
    // A click in the table may have selected another run.
    if (selectedRunIndex && *selectedRunIndex < context->runs.size()) {
      selected = &context->runs[*selectedRunIndex];
      noteShown(shownRun, *selectedRunIndex, selected->path);
      // The rest of the tab; where the tab is too short for both panes even so, it scrolls.
      drawRunDetails(*selected, ImVec2(0.0f, std::max(detailsLeast(padding), ImGui::GetContentRegionAvail().y)),
                     panePadding);
    }
  } else {
    ImGui::EndChild();
  }
  ImGui::EndChild();
}

void MissionRunManager::drawRunRow(const RunMetadata& run, std::size_t index) {
  if (!matchesSearch(run.mission_name, bufferText(runSearchBuffer))) {
    return;
  }
  ImGui::PushID(static_cast<int>(index));
  ImGui::TableNextRow();
  std::optional<std::string_view> selectedMissionId;
  if (selectedMissionIndex && *selectedMissionIndex < context->missions.size()) {
    selectedMissionId = context->missions[*selectedMissionIndex].mission_id;
  }
  setRowTint(runRowTint(index, run.mission_id, context->replayRunIndex, context->liveRunIndex, selectedRunIndex,
                        selectedMissionId),
             kSelectedMissionRunColour);

  ImGui::TableSetColumnIndex(0);
  RunRowTexts& texts = runRowTexts[index];
  const std::string& number = texts.number.of(run.run_number, [](std::uint64_t n) { return std::to_string(n); });
  if (ImGui::Selectable(number.c_str(), selectedRunIndex == index,
                        ImGuiSelectableFlags_SpanAllColumns | compat::kSelectableAllowOverlap)) {
    selectedRunIndex = index;
  }
  if (context->replayRunIndex == index) {
    ImGui::SameLine();
    ImGui::TextColored(kManagerGreen, "%s", kReplayMark);
  } else if (context->liveRunIndex == index) {
    ImGui::SameLine();
    ImGui::TextColored(kManagerGreen, "%s", kLiveMark);
  }
  ImGui::TableSetColumnIndex(1);
  cellText(run.mission_name);
  ImGui::TableSetColumnIndex(2);
  cellText(run.version);
  ImGui::TableSetColumnIndex(3);
  cellText(run.dateTime);
  if (!run.summary) {
    ImGui::TableSetColumnIndex(4);
    ImGui::TextColored(kManagerGrey, "N/A");
    ImGui::TableSetColumnIndex(5);
    ImGui::TextColored(kManagerGrey, "Unknown");
    ImGui::TableSetColumnIndex(6);
    ImGui::TextColored(kManagerGrey, "None");
  } else {
    const RunSummary& summary = *run.summary;
    ImGui::TableSetColumnIndex(4);
    cellText(texts.simTime.of(summary.runtime_us, formatDuration));
    ImGui::TableSetColumnIndex(5);
    if (summary.complete) {
      ImGui::TextColored(kManagerGreen, "Valid");
    } else {
      ImGui::TextColored(kInvalidRed, "Invalid");
    }
    ImGui::TableSetColumnIndex(6);
    cellText(availableText(summary));
  }
  ImGui::PopID();
}

float MissionRunManager::runDetailsLeastHeight(const RunMetadata& run, float padding) const {
  // The title line ("Load Replay" at its end for a run with a summary), and the first two lines
  // below it, inside the pane's padding.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImFont* big = bigFont();
  const float title = big != nullptr ? big->FontSize : ImGui::GetFontSize();
  const float titleLine = run.summary ? std::max(title, ImGui::GetFrameHeight()) : title;
  return 2.0f * padding + titleLine + style.ItemSpacing.y + 2.0f * ImGui::GetTextLineHeight() + style.ItemSpacing.y;
}

void MissionRunManager::drawRunDetails(const RunMetadata& run, ImVec2 size, ImVec2 padding) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::BeginChild("Run Details", size, true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  // The title, with "Load Replay" at the end of its line, centred on the button's height: both stay
  // in sight above the lines, which scroll below them.
  const ImGuiStyle& style = ImGui::GetStyle();
  const float lineTop = ImGui::GetCursorPosY();
  const float buttonHeight = ImGui::GetFrameHeight();
  {
    FontScope big(bigFont());
    if (run.summary) ImGui::SetCursorPosY(lineTop + 0.5f * std::max(buttonHeight - ImGui::GetFontSize(), 0.0f));
    ImGui::TextColored(kManagerYellow, "Selected Run Details");
  }
  if (run.summary) {
    const float button = ImGui::CalcTextSize(kLoadReplayLabel).x + 2.0f * style.FramePadding.x;
    const float titleEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + style.ItemSpacing.x;
    ImGui::SameLine(std::max(ImGui::GetWindowContentRegionMax().x - button, titleEnd));
    ImGui::SetCursorPosY(lineTop);
    // A load replaces the session and may change the run list: the details show from the next frame.
    if (drawLoadReplay(run, *run.summary)) {
      ImGui::EndChild();
      return;
    }
  }
  ImGui::BeginChild("Run Details Lines", ImVec2(0.0f, 0.0f), false);
  ImGui::Text("Run ID: %s", run.run_id.c_str());
  // A POSIX path's bytes are its UTF-8 text: shown as they are, with no copy each frame.
  ImGui::Text("Folder: %s", run.path.c_str());
  const auto mission = context->missionIndexById.find(run.mission_id);
  if (mission != context->missionIndexById.end()) {
    const std::string& link =
        missionIdLink.of(run.mission_id, [](const std::string& id) { return fmt::format("Mission ID: {}", id); });
    if (compat::TextLink(link.c_str())) {
      context->managerTab = kManagerTabMissions;
      selectedMissionIndex = mission->second;
    }
  } else {
    ImGui::Text("Mission ID: %s", run.mission_id.c_str());
  }
  if (!run.summary) {
    ImGui::TextColored(kManagerGrey, "No result summary available");
  } else {
    const RunSummary& summary = *run.summary;
    ImGui::Text("Run Valid: %s", yesNo(summary.complete));
    ImGui::Text("Replay Available: %s", yesNo(summary.replay_available));
    ImGui::Text("Results Available: %s", yesNo(summary.results_available));
    const std::string_view endStatus = toString(summary.end_status);
    ImGui::Text("Ended with: %.*s", static_cast<int>(endStatus.size()), endStatus.data());
    ImGui::Text("Simulation Time: %s", detailsSimTime.of(summary.runtime_us, formatDuration).c_str());
    if (run.modified_from_mission) {
      ImGui::TextColored(kManagerYellow, "Modified ");
      ImGui::SameLine();
      ImGui::TextUnformatted(icons::kInfo);
      compat::SetItemTooltip("This run contains contains changes that may not be present in the source mission.");
    }
  }
  ImGui::EndChild();
  ImGui::EndChild();
}

bool MissionRunManager::drawLoadReplay(const RunMetadata& run, const RunSummary& summary) {
  const ActionRule rule = loadReplayRule(replayConditions(isReplay, runState, summary, context->replayRunIndex,
                                                          selectedRunIndex, context->sessionRequest));
  if (!ruleButton(kLoadReplayLabel, rule, ReasonShown::AfterHoverDelay)) return false;
  if (context->loadReplay) {
    // The load may change the GUI's run list; the run is kept as it was.
    const RunMetadata shown = run;
    const auto loaded = context->loadReplay(shown, *selectedRunIndex);
    if (!loaded) {
      pushNotification(*context, fmt::format("An error has occurred while loading run number {}: {}",
                                             shown.run_number, loaded.error()));
    }
    followSelectedRun();
  }
  return true;
}

}  // namespace aerovant::gui
