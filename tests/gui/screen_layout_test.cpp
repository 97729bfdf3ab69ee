// The program's windows together on a screen of the default window's size (1536 x 864) and of
// 1280 x 720: every panel the visualizer creates, drawn by the panel manager over a session whose
// kind and run state the test sets, worked through ImGui's input. What stays in sight when one
// window opens another or the replay bar is clicked, the notifications above every window, the
// windows' places after the screen's size changed, and the manager's action rows.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/scene_camera.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/mission_save.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/panels/main_menu/main_menu_panel.hpp"
#include "gui/panels/manager/manager_rules.hpp"
#include "gui/panels/mouse_event_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/panels/utils_panels.hpp"

namespace aerovant::gui::screenlayouttest {
namespace {

using session::SessionRunState;
using testing::DrawnText;
using testing::inSight;

constexpr const char* kResults = "Mission Complete";
constexpr const char* kManager = "Mission & Run Manager";
constexpr const char* kPlots = "Plots";
constexpr const char* kHistory = "State Search History";
constexpr const char* kEditor = "Config_Editor";
constexpr const char* kBar = "Replay Bar";
constexpr const char* kMinimap = "Minimap";
constexpr const char* kToast = "Notification##0";
constexpr const char* kClose = "\uF00D";

const std::vector<std::string> kResultsRow{"\uF201  Plots", "\uF080  Telemetry", "Reset & Close", "Close", kClose};
const std::vector<std::string> kMissionsRow{"Load Mission", "Edit Mission", "Save As New", "Overwrite", "Reset All",
                                            kClose};

// The five panels the visualizer creates, and the editor its sessions add, on a working root of
// the test's own: its built-in mission is the loaded one.
class WholeWindow {
 public:
  explicit WholeWindow(ImVec2 screen) {
    ImGui::GetIO().DisplaySize = screen;
    editorProgramState() = EditorProgramState{};
    panels.setGUIContext(&context);
    context.camera = &camera;
    useSession(false, SessionRunState::Idle);
    panels.createPanel<MouseEventPanel>();
    panels.createPanel<PlotsPanel>();
    panels.createPanel<SimPanels>();
    panels.createPanel<MainMenuPanel>();
    panels.createPanel<UtilsPanels>();
    // As the visualizer saves: the real save over the root's catalogue.
    context.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                       bool overwrite) {
      return saveMissionConfiguration(workspace, session->getConfig(),
                                      MissionSaveTarget{context.missions, context.loadedMissionIndex}, name,
                                      description, fileName, overwrite);
    };
    context.resetSimulation = [] {};
    frames(3);
  }
  ~WholeWindow() {
    context.session = nullptr;
    session.reset();
  }

  // A new session of that kind and state, installed as the visualizer installs one.
  void useSession(bool replay, SessionRunState state) {
    auto next = std::make_unique<editortest::StateSession>(workspace, replay, host);
    next->setState(state);
    next->endTime = 30.0f;
    context.session = next.get();
    for (const auto& listener : context.sessionListeners) listener(next.get());
    session = std::move(next);
  }

  void frames(int count = 1) { gui.imgui.frames(count, [this] { panels.drawAll(); }); }
  void click(ImVec2 at) {
    testing::click(gui.imgui, at, [this] { panels.drawAll(); });
    frames(2);
  }
  void resize(ImVec2 screen) {
    ImGui::GetIO().DisplaySize = screen;
    frames(3);
  }

  testing::GuiFrame gui;
  testing::PlotLayerScope plotLayer;
  aerovant::testing::TempRoot root{"aerovant-screen-layout"};
  Context workspace{root.path()};
  GUIContext context{workspace.getRuns(), workspace.getMissions()};
  PanelManager panels;
  editortest::EditorHost host{panels};
  gfx::SceneCamera camera;
  std::unique_ptr<editortest::StateSession> session;
};

// The texts drawn by a window and the windows inside it.
std::optional<DrawnText> labelIn(const std::string& window, const std::string& label) {
  for (const DrawnText& text : testing::drawnTextsWithin(window)) {
    if (text.text == label) return text;
  }
  return std::nullopt;
}

void expectRowInSight(const std::string& window, const std::vector<std::string>& labels) {
  for (const std::string& label : labels) EXPECT_TRUE(inSight(window, label));
}

bool shownWindow(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active && !window->Hidden;
}

const ImVec2 kScreens[] = {ImVec2(1536.0f, 864.0f), ImVec2(1280.0f, 720.0f)};

std::string sizeName(ImVec2 screen) {
  return std::to_string(static_cast<int>(screen.x)) + " x " + std::to_string(static_cast<int>(screen.y));
}

// The results open the plots and the telemetry over themselves: their action row and close button
// stay in sight, as the manager's do under the editor and the results it opens.
TEST(ScreenLayout, AWindowOpenedFromAnotherLeavesItsActionRowInSight) {
  for (const ImVec2 screen : kScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.session->setState(SessionRunState::Stopped);
    w.context.showResults = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kResults));
    expectRowInSight(kResults, kResultsRow);

    const auto plots = labelIn(kResults, "\uF201  Plots");
    ASSERT_TRUE(plots);
    w.click(plots->centre());
    ASSERT_TRUE(shownWindow(kPlots));
    expectRowInSight(kResults, kResultsRow);
    EXPECT_TRUE(inSight(kPlots, kClose));
    const auto telemetry = labelIn(kResults, "\uF080  Telemetry");
    ASSERT_TRUE(telemetry);
    w.click(telemetry->centre());
    ASSERT_TRUE(shownWindow(kHistory));
    expectRowInSight(kResults, kResultsRow);

    // The manager, opened over all of them, on its Missions tab: the editor it opens leaves its
    // row in sight; so do the results it opens from the Active Run tab.
    w.context.showResults = false;
    w.context.showPlots = false;
    w.context.showStateHistory = false;
    w.session->setState(SessionRunState::Idle);
    w.context.showManager = true;
    w.frames(3);
    expectRowInSight(kManager, kMissionsRow);
    const auto edit = labelIn(kManager, "Edit Mission");
    ASSERT_TRUE(edit);
    w.click(edit->centre());
    ASSERT_TRUE(shownWindow(kEditor));
    expectRowInSight(kManager, kMissionsRow);

    w.context.editorOpen = false;
    w.session->setState(SessionRunState::Stopped);
    const auto activeRun = labelIn(kManager, "Active Run");
    ASSERT_TRUE(activeRun);
    w.click(activeRun->centre());
    const auto summary = labelIn(kManager, "End Results Summary");
    ASSERT_TRUE(summary);
    w.click(summary->centre());
    ASSERT_TRUE(shownWindow(kResults));
    EXPECT_TRUE(inSight(kManager, kClose));
    expectRowInSight(kResults, kResultsRow);
    // The tab's run controls are the overview's, which no window covers.
    for (const char* label : {"\uF28D  Reset", "Results", "\uF201  Plots"}) {
      EXPECT_TRUE(inSight("Simulation Overview", label));
    }
  }
}

// A replay's bar, clicked (so drawn above the windows it overlaps), covers no button of the results
// window or of the About window read to its end, and the results' own Close takes the next click.
TEST(ScreenLayout, TheReplayBarCoversNoButtonOfTheResults) {
  for (const ImVec2 screen : kScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.useSession(true, SessionRunState::Paused);
    w.context.showReplayBar = true;
    w.context.showAbout = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kBar));
    ImGuiWindow* aboutText = testing::windowStartingWith("About##AboutPanel/PlotsContent");
    ASSERT_NE(aboutText, nullptr);
    ImGui::SetScrollY(aboutText, aboutText->ScrollMax.y);
    const auto time = labelIn(kBar, "Time [s]: 0.00 / 30.00");
    ASSERT_TRUE(time);
    w.click(time->centre());
    EXPECT_TRUE(inSight("About##AboutPanel", "\uF00D  Close"));
    w.context.showAbout = false;
    w.context.showResults = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kResults));
    w.click(time->centre());
    expectRowInSight(kResults, kResultsRow);
    for (const char* label : {"\uF04B Play", kClose}) EXPECT_TRUE(inSight(kBar, label));
    const auto close = labelIn(kResults, "Close");
    ASSERT_TRUE(close);
    w.click(close->centre());
    EXPECT_FALSE(w.context.showResults);
  }
}

// A run that ends while the program's window is 1 x 1, or 5000 x 3000, opens its results (and a
// person may have the other windows open) at that size; once the window is back at the default
// size or at 1280 x 720 every one of them lies whole on the screen at a fair size, and the results
// show their action row. The same for a replay's bar.
TEST(ScreenLayout, WindowsPlacedByTheScreenArePlacedAgainWhenItsSizeChanges) {
  const char* const placed[] = {kResults, kManager, kPlots, kHistory, "Controls Panel", kEditor};
  for (const bool replay : {false, true}) {
    for (const ImVec2 first : {ImVec2(1.0f, 1.0f), ImVec2(5000.0f, 3000.0f)}) {
      for (const ImVec2 screen : kScreens) {
        SCOPED_TRACE((replay ? "replay, " : "live run, ") + sizeName(first) + " then " + sizeName(screen));
        WholeWindow w(first);
        if (replay) {
          w.useSession(true, SessionRunState::Paused);
          w.context.showReplayBar = true;
        } else {
          w.session->setState(SessionRunState::Stopped);
        }
        w.context.showResults = true;
        w.context.showPlots = true;
        w.context.showManager = true;
        w.context.showStateHistory = true;
        w.context.editorOpen = true;
        w.context.showControls = true;
        w.frames(3);
        w.resize(screen);
        std::vector<const char*> windows(std::begin(placed), std::end(placed));
        // A replay has no editor; it has the bar.
        if (replay) windows.back() = kBar;
        for (const char* name : windows) {
          SCOPED_TRACE(name);
          const ImGuiWindow* window = ImGui::FindWindowByName(name);
          ASSERT_TRUE(window != nullptr && window->Active);
          EXPECT_GE(window->Pos.x, 0.0f);
          EXPECT_GE(window->Pos.y, 0.0f);
          EXPECT_LE(window->Pos.x + window->Size.x, screen.x);
          EXPECT_LE(window->Pos.y + window->Size.y, screen.y);
          EXPECT_GE(window->Size.x, 0.25f * screen.x);
          EXPECT_GE(window->Size.y, 0.15f * screen.y);
        }
        for (const std::string& label : kResultsRow) {
          const auto text = labelIn(kResults, label);
          EXPECT_TRUE(text && text->showsWhole(label)) << label;
        }
      }
    }
  }
}

// Where a window's drawing lies in the frame's draw data: later lists are drawn over earlier ones.
int drawnAt(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  const ImDrawData* data = ImGui::GetDrawData();
  if (window == nullptr || data == nullptr) return -1;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    if (data->CmdLists[i] == window->DrawList) return i;
  }
  return -1;
}

// A save the program refuses, pressed as a person does: "Save As New" in the manager's Missions tab,
// the file name typed into the dialog (here written into its field), then "Save".
void failSaveAsNew(WholeWindow& w, const std::string& fileName) {
  const auto saveAsNew = labelIn(kManager, "Save As New");
  ASSERT_TRUE(saveAsNew) << "no Save As New in the manager";
  w.click(saveAsNew->centre());
  ASSERT_TRUE(shownWindow(MissionRunManager::kSaveAsPopup));
  fillBuffer(w.context.missionFilenameBuffer, fileName);
  w.frames(1);
  const auto save = labelIn(MissionRunManager::kSaveAsPopup, "Save");
  ASSERT_TRUE(save);
  w.click(save->centre());
  ASSERT_FALSE(w.context.saveAsRequested);
  ASSERT_EQ(w.context.notifications.size(), 1u) << "the save was not refused";
}

// The toast of the refusal is drawn over every window, the minimap under it included, and its
// Close button takes the pointer: a click there erases it.
void expectToastInFrontAndClose(WholeWindow& w) {
  ASSERT_TRUE(shownWindow(kToast));
  EXPECT_TRUE(labelIn(kToast, "Close").has_value());
  const int toast = drawnAt(kToast);
  const ImDrawData* data = ImGui::GetDrawData();
  EXPECT_EQ(toast, data->CmdListsCount - 1) << "the toast is not the last window drawn";
  EXPECT_GT(toast, drawnAt(kMinimap));
  EXPECT_TRUE(inSight(kToast, "Close"));
  const auto close = labelIn(kToast, "Close");
  ASSERT_TRUE(close);
  w.click(close->centre());
  EXPECT_TRUE(w.context.notifications.empty()) << "the toast's Close did not take the click";
}

// Every notification is drawn above every other window, whatever was shown, clicked or closed
// before: the minimap hidden and shown again, the editor closed over the minimap; each refused
// save ("a/b", "..", a name longer than its field) is told in a toast that shows and closes.
TEST(ScreenLayout, NotificationsStayAboveEveryWindowWhateverWasShownOrClosedBefore) {
  WholeWindow w(kScreens[0]);
  ASSERT_TRUE(w.context.loadedMissionIndex.has_value());
  w.context.showManager = true;
  w.frames(3);
  failSaveAsNew(w, "a/b");
  expectToastInFrontAndClose(w);

  // Minimap off and on again in the overview's scene options: it comes up in front.
  const char* overview = "Simulation Overview";
  for (int click = 0; click < 2; ++click) {
    const auto minimap = labelIn(overview, "\uF279  Minimap");
    ASSERT_TRUE(minimap);
    w.click(minimap->centre());
  }
  ASSERT_TRUE(w.context.showMinimap);
  ASSERT_TRUE(shownWindow(kMinimap));
  failSaveAsNew(w, "..");
  expectToastInFrontAndClose(w);

  // The editor, moved so that its close button lies over the minimap, closed with that button.
  w.context.editorOpen = true;
  w.frames(2);
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  ImGui::SetWindowPos(kEditor, ImVec2(0.97f * screen.x - ImGui::FindWindowByName(kEditor)->Size.x, 0.03f * screen.y));
  w.frames(2);
  const ImGuiWindow* editor = ImGui::FindWindowByName(kEditor);
  ASSERT_TRUE(editor != nullptr && editor->Active);
  std::optional<DrawnText> editorClose;
  for (const DrawnText& text : testing::drawnTexts(editor)) {
    if (text.text == kClose) editorClose = text;
  }
  ASSERT_TRUE(editorClose);
  w.click(editorClose->centre());
  ASSERT_FALSE(w.context.editorOpen);
  failSaveAsNew(w, std::string(w.context.missionFilenameBuffer.size() - 1, 'x'));
  expectToastInFrontAndClose(w);
}

}  // namespace
}  // namespace aerovant::gui::screenlayouttest
