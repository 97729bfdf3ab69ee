// The program's windows together on a screen of the default window's size (1536 x 864), of
// 1280 x 720 and of the sizes the common screens give (8/10 of 1280 x 720, 1536 x 864 and
// 1920 x 1080, and 1920 x 1080 itself): every panel the visualizer creates, drawn by the panel
// manager over a session whose kind and run state the test sets, worked through ImGui's input.
// What stays in sight when one window opens another or the replay bar is clicked, the columns'
// labels and the windows kept clear of the columns, the notifications above every window, the
// windows' places after the screen's size changed, and the manager's action rows.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/label_checks.hpp"
#include "gui/mission_save.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/program_panels_test_support.hpp"
#include "gui/panels/manager/manager_rules.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/plot/plot_internal.hpp"
#include "gui/screen_picture.hpp"

namespace aerovant::gui::screenlayouttest {
namespace {

using session::SessionRunState;
using testing::contentPastRightEdge;
using testing::DrawnText;
using testing::headersWiderThanTheirColumns;
using testing::inSight;
using testing::leftmostIn;
using testing::overlapsWindow;
using testing::tabsNarrowerThanTheirLabels;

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

// The program's panels on a working root of the test's own: its built-in mission is the loaded one.
class WholeWindow : public editortest::ProgramPanels {
 public:
  explicit WholeWindow(ImVec2 screen) : ProgramPanels("aerovant-screen-layout", screen) {
    useSession(false, SessionRunState::Idle);
    createProgramPanels();
    // As the visualizer saves: the real save over the root's catalogue.
    context.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                       bool overwrite) {
      return saveMissionConfiguration(workspace, session->getConfig(),
                                      MissionSaveTarget{context.missions, context.loadedMissionIndex}, name,
                                      description, fileName, overwrite);
    };
    context.resetSimulation = [] {};
    // As the visualizer ends a replay: a live session, idle, on the loaded mission.
    context.endReplay = [this] {
      useSession(false, SessionRunState::Idle);
      return session.get();
    };
    frames(3);
  }
  ~WholeWindow() {
    context.session = nullptr;
    session.reset();
  }

  // A new session of that kind and state, installed as the visualizer installs one: the last one,
  // and its editor with it, goes first.
  void useSession(bool replay, SessionRunState state) {
    context.session = nullptr;
    session.reset();
    auto next = std::make_unique<editortest::StateSession>(workspace, replay, host);
    next->setState(state);
    next->endTime = 30.0f;
    context.session = next.get();
    for (const auto& listener : context.sessionListeners) listener(next.get());
    session = std::move(next);
  }

  void resize(ImVec2 screen) {
    ImGui::GetIO().DisplaySize = screen;
    frames(3);
  }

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

// The size as the pictures' file names give it: 1024x576.
std::string fileSize(ImVec2 screen) {
  return std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y));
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
    // The run's end: the manager makes way for the sensor status.
    w.session->setState(SessionRunState::Stopped);
    w.frames(2);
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

// The window on the common screens: 8/10 of 1280 x 720, 1536 x 864 and 1920 x 1080, and a whole
// 1920 x 1080.
const ImVec2 kCommonScreens[] = {ImVec2(1024.0f, 576.0f), ImVec2(1228.0f, 691.0f), ImVec2(1536.0f, 864.0f),
                                 ImVec2(1920.0f, 1080.0f)};
// A screen too small for all of it.
const ImVec2 kSmallScreen(800.0f, 600.0f);

constexpr const char* kOverview = "Simulation Overview";
constexpr const char* kSensors = "Sensor Status";
constexpr const char* kAbout = "About##AboutPanel";

ImRect windowRect(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return ImRect(window->Pos, ImVec2(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y));
}

std::string rectText(const ImRect& r) {
  return "(" + std::to_string(static_cast<int>(r.Min.x)) + ", " + std::to_string(static_cast<int>(r.Min.y)) + ") - (" +
         std::to_string(static_cast<int>(r.Max.x)) + ", " + std::to_string(static_cast<int>(r.Max.y)) + ")";
}

// A button shows whole and takes the pointer anywhere on it: its label is in sight, and so are the
// frame's top and bottom edges above and below the label (a bar over its lower half leaves only
// its top to click). The texts of the window and the windows inside it are given.
::testing::AssertionResult buttonInSight(const std::string& window, const std::string& label,
                                         const std::vector<DrawnText>& texts) {
  ::testing::AssertionResult seen = inSight(window, label, texts);
  if (!seen) return seen;
  std::optional<DrawnText> text;
  for (const DrawnText& drawn : texts) {
    if (drawn.text == label) text = drawn;
  }
  const float padding = ImGui::GetStyle().FramePadding.y;
  for (const float y : {text->min.y - padding + 1.0f, text->max.y + padding - 1.0f}) {
    const ImVec2 p(text->centre().x, y);
    const ImGuiWindow* front = testing::frontWindowAt(p);
    if (front == nullptr || window != front->Name) {
      return ::testing::AssertionFailure() << "the button \"" << label << "\" of " << window << " lies under "
                                           << (front != nullptr ? front->Name : "nothing") << " at (" << p.x << ", "
                                           << p.y << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

bool drawnWhole(const std::vector<DrawnText>& texts, const std::string& words) {
  for (const DrawnText& text : texts) {
    if (text.showsWhole(words)) return true;
  }
  return false;
}

// Every button of the overview, every one of its scene options and the sensor cards' lines show
// whole; the minimap's legend stands off its map.
void expectColumnsWhole(bool replay, SessionRunState state) {
  std::vector<std::string> buttons{"\u2699  Controls", "\uF030  Switch", "\uF07B  Menu", "\uF201  Plots", "Results",
                                   "\uF080  Telemetry", "\uF101"};
  if (replay) {
    for (const char* label : {"\uF008  Replay Bar", "\uF00D  End Replay"}) buttons.push_back(label);
  } else {
    buttons.push_back(state == SessionRunState::Running  ? "\uF28B  Pause"
                      : state == SessionRunState::Idle ? "\uF144  Start"
                                                       : "\uF144  Resume");
    for (const char* label : {"\uF28D  Stop", "\uF28D  Reset", "\uF1DE  Edit", "\uF359  Slower", "\uF35A Faster"}) {
      buttons.push_back(label);
    }
  }
  const std::vector<DrawnText> overview = testing::drawnTextsWithin(kOverview);
  for (const std::string& label : buttons) EXPECT_TRUE(buttonInSight(kOverview, label, overview));
  const char* wind = !replay && state == SessionRunState::Idle ? "Wind Preview" : "Show Wind";
  for (const char* label : {"Scene Options", "Drone Est.", "Cov. Ellips.", wind, "\uF279  Minimap"}) {
    EXPECT_TRUE(inSight(kOverview, label, overview));
  }

  if (replay || state != SessionRunState::Idle) {
    EXPECT_TRUE(shownWindow(kSensors));
    const std::vector<DrawnText> sensors = testing::drawnTextsWithin(kSensors);
    for (const char* line : {"SYSTEM STATUS:", "FLIGHT MODE:", "GPS Navigation", "Position & Velocity",
                             "Magnetometer", "Heading Reference", "Barometer", "Level Pressure", "IMU",
                             "Gyro & Accelerometer"}) {
      EXPECT_TRUE(drawnWhole(sensors, line)) << "\"" << line << "\" of the sensor status is cut";
    }
  }

  EXPECT_FALSE(windowRect(kMinimap).Overlaps(windowRect(kOverview))) << "the minimap runs into the overview";
  const plot::PlotState* map = plot::findPlot("Minimap XY [m]");
  ASSERT_NE(map, nullptr);
  const std::vector<std::string> legend{"Past Wp.", "Cur.Wp.", "Planned Wp.", "Wp", "True", "Est.", "True Traj.",
                                        "Est.Traj.", "Setpt.Traj."};
  int entries = 0;
  for (const DrawnText& text : testing::drawnTexts(kMinimap)) {
    if (std::find(legend.begin(), legend.end(), text.text) == legend.end()) continue;
    ++entries;
    EXPECT_TRUE(text.showsWhole(text.text)) << text.text;
    EXPECT_FALSE(map->area.Overlaps(ImRect(text.min, text.max)))
        << "the legend's \"" << text.text << "\" lies on the map " << rectText(map->area);
  }
  EXPECT_GE(entries, 2);
  // Before a run, the numbers of the mission's waypoints (0 and 2 share a place; 2 is drawn over 0).
  if (replay || state != SessionRunState::Idle) return;
  for (const char* number : {"1", "2"}) {
    bool shown = false;
    for (const DrawnText& text : testing::drawnTexts(kMinimap)) {
      shown = shown || (text.text == number && map->area.Contains(ImRect(text.min, text.max)));
    }
    EXPECT_TRUE(shown) << "waypoint " << number << " is not numbered on the map";
  }
}

// The placed windows that show lie whole on the screen and under none of the columns that show.
void expectClearOfTheColumns(const std::vector<const char*>& placed) {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const ImRect whole(ImVec2(0.0f, 0.0f), screen);
  for (const char* name : placed) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(shownWindow(name));
    const ImRect window = windowRect(name);
    EXPECT_TRUE(whole.Contains(window)) << rectText(window);
    for (const char* column : {kSensors, kOverview, kMinimap, kBar}) {
      if (!shownWindow(column)) continue;
      EXPECT_FALSE(window.Overlaps(windowRect(column)))
          << name << " " << rectText(window) << " lies under " << column << " " << rectText(windowRect(column));
    }
  }
}

// The overview's buttons and scene options, the sensor cards' lines and the minimap's map show
// whole at each common size, live and in a replay; and on a screen too small for all of it.
TEST(ScreenLayout, TheColumnsShowTheirLabelsWholeAtTheCommonScreenSizes) {
  std::vector<ImVec2> screens(std::begin(kCommonScreens), std::end(kCommonScreens));
  screens.push_back(kSmallScreen);
  for (const ImVec2 screen : screens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    expectColumnsWhole(false, SessionRunState::Idle);
    for (const SessionRunState state : {SessionRunState::Running, SessionRunState::Stopped}) {
      w.session->setState(state);
      w.frames(3);
      SCOPED_TRACE(state == SessionRunState::Running ? "running" : "stopped");
      expectColumnsWhole(false, state);
    }
    w.useSession(true, SessionRunState::Paused);
    w.frames(3);
    SCOPED_TRACE("replay");
    expectColumnsWhole(true, SessionRunState::Paused);
  }
}

// At each common size every placed window lies clear of the columns that show: before a run (the
// manager and the editor), during it and after it (every window a person can open), and in a
// replay with its bar.
TEST(ScreenLayout, PlacedWindowsLieClearOfTheColumnsAtTheCommonScreenSizes) {
  for (const ImVec2 screen : kCommonScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.context.showManager = true;
    w.context.editorOpen = true;
    w.context.showControls = true;
    w.context.showAbout = true;
    w.frames(3);
    expectClearOfTheColumns({kManager, kEditor, "Controls Panel", kAbout});

    // A run starts with them open: they make way for the sensor status.
    w.session->setState(SessionRunState::Running);
    w.context.showPlots = true;
    w.context.showStateHistory = true;
    w.frames(3);
    expectClearOfTheColumns({kManager, kEditor, "Controls Panel", kAbout, kPlots, kHistory});
    w.session->setState(SessionRunState::Stopped);
    w.context.showResults = true;
    w.frames(3);
    expectClearOfTheColumns({kManager, kEditor, "Controls Panel", kAbout, kPlots, kHistory, kResults});

    w.useSession(true, SessionRunState::Paused);
    w.context.showResults = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kBar));
    expectClearOfTheColumns({kManager, "Controls Panel", kAbout, kPlots, kHistory, kResults});
  }
}

void expectResultsButtonsInSight() {
  const std::vector<DrawnText> results = testing::drawnTextsWithin(kResults);
  for (const std::string& label : kResultsRow) EXPECT_TRUE(buttonInSight(kResults, label, results));
}

// The results' buttons show whole and a click in the middle of each takes effect, after a live run
// and in a replay whose bar was clicked last; the plots and the telemetry opened from them stand
// apart, neither over the other's close button. On a screen too small for all of it the buttons
// still show whole.
TEST(ScreenLayout, TheResultsButtonsTakeAClickInTheirMiddleAtEverySize) {
  std::vector<ImVec2> screens(std::begin(kCommonScreens), std::end(kCommonScreens));
  screens.push_back(kSmallScreen);
  for (const ImVec2 screen : screens) {
    for (const bool replay : {false, true}) {
      SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", live run"));
      WholeWindow w(screen);
      if (replay) {
        w.useSession(true, SessionRunState::Paused);
      } else {
        w.session->setState(SessionRunState::Stopped);
      }
      w.context.showResults = true;
      w.frames(3);
      ASSERT_TRUE(shownWindow(kResults));
      if (replay) {
        ASSERT_TRUE(shownWindow(kBar));
        const auto time = labelIn(kBar, "Time [s]: 0.00 / 30.00");
        ASSERT_TRUE(time);
        w.click(time->centre());
      }
      expectResultsButtonsInSight();

      const auto plots = labelIn(kResults, "\uF201  Plots");
      ASSERT_TRUE(plots);
      w.click(plots->centre());
      EXPECT_TRUE(w.context.showPlots) << "a click in the middle of Plots did nothing";
      const auto telemetry = labelIn(kResults, "\uF080  Telemetry");
      ASSERT_TRUE(telemetry);
      w.click(telemetry->centre());
      EXPECT_TRUE(w.context.showStateHistory) << "a click in the middle of Telemetry did nothing";
      w.frames(2);
      ASSERT_TRUE(shownWindow(kPlots) && shownWindow(kHistory));
      expectResultsButtonsInSight();
      EXPECT_TRUE(inSight(kHistory, kClose));
      // Neither covers the other's close button, whichever is in front.
      for (const auto& [window, other] : {std::pair{kPlots, kHistory}, std::pair{kHistory, kPlots}}) {
        const auto close = labelIn(window, kClose);
        ASSERT_TRUE(close) << window;
        EXPECT_FALSE(windowRect(other).Overlaps(ImRect(close->min, close->max)))
            << "the close button of " << window << " lies under " << other << " " << rectText(windowRect(other));
      }

      const auto close = labelIn(kResults, "Close");
      ASSERT_TRUE(close);
      w.click(close->centre());
      EXPECT_FALSE(w.context.showResults);
    }
  }
}

// The sensor status keeps its usual place (0 to max(300 px, 0.13 of the width) across,
// 0.32 to 0.68 of the height down) where that holds its four cards; on a shorter screen it keeps
// its bottom and is raised, never above the camera-mode indicator under the menu bar.
TEST(ScreenLayout, TheSensorStatusKeepsItsPlaceWhereItHoldsItsCardsAndIsRaisedWhereNot) {
  const ScreenMetrics metrics;  // the program's base font and theme
  const ScreenShows shows;
  EXPECT_EQ(screenLayout(1000.0f, 1200.0f, metrics, shows).sensorStatus, (ScreenRect{0.0f, 384.0f, 300.0f, 432.0f}));
  EXPECT_EQ(screenLayout(3000.0f, 1200.0f, metrics, shows).sensorStatus.width, 390.0f);
  for (const ImVec2 screen : {ImVec2(1000.0f, 800.0f), ImVec2(1536.0f, 864.0f), ImVec2(1228.0f, 691.0f),
                              ImVec2(1024.0f, 576.0f), kSmallScreen}) {
    SCOPED_TRACE(sizeName(screen));
    const ScreenRect place = screenLayout(screen.x, screen.y, metrics, shows).sensorStatus;
    EXPECT_GT(place.height, 0.36f * screen.y);
    EXPECT_NEAR(place.bottom(), 0.68f * screen.y, 1.0f);
    EXPECT_GE(place.y, metrics.frameHeight() + metrics.fontSize + 2.0f * metrics.windowPaddingY);
  }
}

// The window on the commonest laptop screens: 8/10 of 1366 x 768, 1536 x 864 and 1920 x 1080.
const ImVec2 kLaptopScreens[] = {ImVec2(1092.0f, 614.0f), ImVec2(1228.0f, 691.0f), ImVec2(1536.0f, 864.0f)};

// The tab bar drawn this frame in the window that holds a tab of that label.
const ImGuiTabBar* barWithTab(const char* windowName, const std::string& label) {
  const ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  for (int i = 0; i < GImGui->TabBars.GetMapSize(); ++i) {
    const ImGuiTabBar* bar = GImGui->TabBars.TryGetMapData(i);
    if (bar == nullptr || bar->CurrFrameVisible != GImGui->FrameCount || !overlapsWindow(bar->BarRect, window)) continue;
    for (const ImGuiTabItem& tab : bar->Tabs) {
      if (label == bar->GetTabName(&tab)) return bar;
    }
  }
  return nullptr;
}

bool tabSelected(const ImGuiTabBar& bar, const std::string& label) {
  for (const ImGuiTabItem& tab : bar.Tabs) {
    if (label == bar.GetTabName(&tab)) return tab.ID == bar.SelectedTabId;
  }
  return false;
}

// Opens a tab as a person does: a click on its label where the label shows whole in the bar, or
// else on the bar's arrow towards it (each press moves to the next tab) until it does; then the
// bar's scrolling comes to rest.
::testing::AssertionResult openTab(WholeWindow& w, const char* windowName, const std::string& label) {
  for (int step = 0; step < 12; ++step) {
    const ImGuiTabBar* bar = barWithTab(windowName, label);
    if (bar == nullptr) return ::testing::AssertionFailure() << "no tab " << label << " in " << windowName;
    if (tabSelected(*bar, label)) {
      for (int frame = 0; frame < 120 && bar->ScrollingAnim != bar->ScrollingTarget; ++frame) w.frames(1);
      return ::testing::AssertionSuccess();
    }
    const ImRect barRect = bar->BarRect;
    std::optional<DrawnText> shown;
    for (const DrawnText& text : testing::drawnTexts(windowName)) {
      if (text.text == label && barRect.Contains(ImRect(text.min, text.max))) shown = text;
    }
    if (shown) {
      w.click(shown->centre());
      continue;
    }
    // The two arrows right of the tabs (the bar's rectangle ends where they start), each a little
    // narrower than the font is high.
    const float arrow = ImGui::GetFontSize() - 2.0f;
    float offset = 0.0f;
    for (const ImGuiTabItem& tab : bar->Tabs) {
      if (label == bar->GetTabName(&tab)) offset = tab.Offset;
    }
    const bool leftwards = offset < bar->ScrollingAnim;
    w.click(ImVec2(barRect.Max.x + 1.0f + (leftwards ? 0.5f : 1.5f) * arrow, barRect.GetCenter().y));
  }
  return ::testing::AssertionFailure() << "the tab " << label << " of " << windowName
                                       << " never showed its label whole to be clicked";
}

// The plots' tabs keep their labels whole at the laptop sizes (the bar scrolls instead of
// shortening them), the nested bars' too, and each tab opens from a click on its label.
TEST(ScreenLayout, ThePlotsTabsReadWholeAndEachOpensAtTheLaptopSizes) {
  const char* const tabs[] = {"State History", "Errors", "Sensor Data", "Control Gains", "Control Commands",
                              "Actuators", "Battery"};
  struct Nested {
    const char* parent;
    std::vector<std::string> tabs;
  };
  const Nested nested[] = {{"Sensor Data", {"IMU", "Gps", "Magnetometer", "Barometer"}},
                           {"Control Gains", {"Position", "Velocity", "Attitude", "Angular Rate"}}};
  for (const ImVec2 screen : kLaptopScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.session->setState(SessionRunState::Running);
    w.context.showPlots = true;
    w.frames(3);
    for (const char* tab : tabs) {
      SCOPED_TRACE(tab);
      EXPECT_TRUE(openTab(w, kPlots, tab));
      EXPECT_EQ(tabsNarrowerThanTheirLabels(kPlots), std::vector<std::string>{});
      EXPECT_TRUE(drawnWhole(testing::drawnTexts(kPlots), tab));
    }
    for (const Nested& bar : nested) {
      ASSERT_TRUE(openTab(w, kPlots, bar.parent));
      for (const std::string& tab : bar.tabs) {
        SCOPED_TRACE(tab);
        EXPECT_TRUE(openTab(w, kPlots, tab));
        EXPECT_EQ(tabsNarrowerThanTheirLabels(kPlots), std::vector<std::string>{});
      }
    }
  }
}

constexpr const char* kTooltip = "##Tooltip_00";

// The text of the tooltip shown now, if one is.
std::optional<std::string> tooltipText() {
  if (!shownWindow(kTooltip)) return std::nullopt;
  std::string all;
  for (const DrawnText& text : testing::drawnTexts(kTooltip)) all += text.text;
  return all;
}

// A value of a table cell shows whole, or, cut by its column, whole in a tooltip while the pointer
// rests on what shows of it.
::testing::AssertionResult wholeOrOnHover(WholeWindow& w, const std::string& window, const std::string& value) {
  const std::vector<DrawnText> texts = testing::drawnTextsWithin(window);
  if (drawnWhole(texts, value)) return ::testing::AssertionSuccess();
  const std::string start = value.substr(0, 6);
  std::optional<DrawnText> cut;
  for (const DrawnText& text : texts) {
    const std::size_t at = text.text.find(start);
    if (at != std::string::npos && !cut) {
      // The cut value's first letters, in a run of text that may hold the cells before it.
      DrawnText part = text;
      const float share = static_cast<float>(at) / static_cast<float>(std::max<std::size_t>(text.text.size(), 1));
      part.min.x = text.min.x + share * (text.max.x - text.min.x);
      cut = part;
    }
  }
  if (!cut) return ::testing::AssertionFailure() << "\"" << value << "\" is not drawn in " << window;
  ImGui::GetIO().MousePos = ImVec2(cut->min.x + 4.0f, cut->centre().y);
  w.frames(40);
  const std::optional<std::string> tip = tooltipText();
  ImGui::GetIO().MousePos = ImVec2(1.0f, 1.0f);
  w.frames(2);
  if (tip && *tip == value) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << value << "\" is cut in " << window << " and hovering it shows "
                                       << (tip ? "the tooltip \"" + *tip + "\"" : std::string("no tooltip"));
}

// The manager over a mission saved with a date and two runs of the loaded mission, the first one
// replayed, the second without a summary.
void showManagerOverRuns(WholeWindow& w, MissionMetadata& saved, RunMetadata& run) {
  ASSERT_TRUE(w.context.loadedMissionIndex.has_value());
  // A copy: the mission list grows below.
  const MissionMetadata loaded = w.context.missions[*w.context.loadedMissionIndex];
  saved = loaded;
  saved.mission_name = "Survey of the north field";
  saved.mission_id = "5cbcfe73-68a7-4e5b-aaca-4236f902c6d8";
  saved.dateTime = "2026-12-16_15-19-05";
  saved.description = "The north field flown at 10 m in three legs";
  w.context.missions.push_back(saved);
  run.mission_name = loaded.mission_name;
  run.mission_id = loaded.mission_id;
  run.version = kConfigVersion;
  run.dateTime = "2026-12-16_15-19-05";
  run.run_number = 117;
  run.summary = RunSummary{};
  run.summary->complete = true;
  run.summary->replay_available = true;
  run.summary->results_available = true;
  run.summary->runtime_us = 3'725'000'000;
  RunMetadata unsummed = run;
  unsummed.run_number = 118;
  unsummed.summary.reset();
  w.context.runs = {run, unsummed};
  w.context.replayRunIndex = 0;
  w.context.showManager = true;
  w.context.managerTab = kManagerTabMissions;
  w.frames(3);
}

// The manager's tables at the laptop sizes: every column header reads whole; short values (run
// numbers and their marks, versions, simulation times, states) read whole; long ones (names, ids,
// dates, descriptions) whole or, cut by their column, whole on hover. The Missions tab's action
// row reads whole there and on an 800 x 600 window.
TEST(ScreenLayout, TheManagersTablesShowHeadersAndValuesWholeAtTheLaptopSizes) {
  for (const ImVec2 screen : kLaptopScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    MissionMetadata saved;
    RunMetadata run;
    showManagerOverRuns(w, saved, run);
    const MissionMetadata& loaded = w.context.missions[*w.context.loadedMissionIndex];
    {
      SCOPED_TRACE("Missions");
      EXPECT_EQ(headersWiderThanTheirColumns(kManager), std::vector<std::string>{});
      const std::vector<DrawnText> missions = testing::drawnTextsWithin(kManager);
      for (const char* header : {"Mission Name", "Version", "ID", "Date/Time", "Description"}) {
        EXPECT_TRUE(drawnWhole(missions, header)) << header;
      }
      for (const char* value : {"[LOADED]", kConfigVersion}) EXPECT_TRUE(drawnWhole(missions, value)) << value;
      for (const std::string& value : {loaded.mission_name, loaded.mission_id, loaded.description, saved.mission_name,
                                       saved.mission_id, saved.dateTime, saved.description}) {
        EXPECT_TRUE(wholeOrOnHover(w, kManager, value));
      }
      expectRowInSight(kManager, kMissionsRow);
    }
    {
      SCOPED_TRACE("Run History");
      w.context.managerTab = kManagerTabRunHistory;
      w.frames(3);
      EXPECT_EQ(headersWiderThanTheirColumns(kManager), std::vector<std::string>{});
      const std::vector<DrawnText> runs = testing::drawnTextsWithin(kManager);
      for (const char* header : {"Run #", "Mission", "Version", "Date/Time", "Sim Time", "Status", "Available"}) {
        EXPECT_TRUE(drawnWhole(runs, header)) << header;
      }
      for (const char* value : {"117", "[REPLAY]", "118", kConfigVersion, "1h 2m 5s", "Valid", "Replay Results", "N/A",
                                "Unknown", "None"}) {
        EXPECT_TRUE(drawnWhole(runs, value)) << value;
      }
      for (const std::string& value : {run.mission_name, run.dateTime}) EXPECT_TRUE(wholeOrOnHover(w, kManager, value));
    }
  }
  SCOPED_TRACE(sizeName(kSmallScreen));
  WholeWindow w(kSmallScreen);
  MissionMetadata saved;
  RunMetadata run;
  showManagerOverRuns(w, saved, run);
  expectRowInSight(kManager, kMissionsRow);
}

// The telemetry window during a run at the laptop sizes: "Track Simulation Time" ends before the
// time slider's frame, the slider's label reads whole, and every line of the window and its
// columns reads whole (no line runs past its column's edge).
TEST(ScreenLayout, TheTelemetryWindowShowsItsLabelsAndLinesWholeAtTheLaptopSizes) {
  // The slider's frame, drawn in its own colour while the pointer is elsewhere.
  const ImU32 sliderFrame = ImGui::ColorConvertFloat4ToU32(ImVec4(0.18f, 0.2f, 0.24f, 1.0f));
  for (const ImVec2 screen : kLaptopScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    // Values as wide as a flight gives them, which the window takes from the session as it opens.
    session::TelemetrySnapshot& snapshot = w.session->getSnapshot();
    snapshot.truePosition = {-12.34f, 105.5f, 23.45f};
    snapshot.estimateAccelBias = {-0.0123f, 0.0456f, -0.0789f};
    snapshot.motorSpeeds = {812.25f, 799.5f, 805.75f, 810.0f};
    w.session->setState(SessionRunState::Running);
    w.session->currentTime = 9.9f;
    w.session->endTime = 9.9f;
    w.context.showStateHistory = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kHistory));
    const auto track = labelIn(kHistory, "Track Simulation Time");
    ASSERT_TRUE(track);
    const std::optional<float> frameLeft = leftmostIn(kHistory, sliderFrame);
    ASSERT_TRUE(frameLeft) << "no slider frame drawn";
    EXPECT_LE(track->max.x, *frameLeft) << "\"Track Simulation Time\" runs under the slider";
    EXPECT_TRUE(drawnWhole(testing::drawnTexts(kHistory), "Time [s]"));
    EXPECT_EQ(contentPastRightEdge(kHistory), std::vector<std::string>{});
    EXPECT_TRUE(drawnWhole(testing::drawnTextsWithin(kHistory), "Position ENU [m]: -12.34, 105.50, 23.45"));
  }
}

// The window in which the overview's waypoint table scrolls its rows, if drawn.
const ImGuiWindow* overviewWaypointTable() {
  const ImGuiWindow* table = nullptr;
  for (const ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (window->Active && name.rfind("Simulation Overview/TabBarArea", 0) == 0 &&
        name.find("Mission Live Status") != std::string::npos) {
      table = window;
    }
  }
  return table;
}

// The ids of the overview's waypoint table's rows that show whole, top down: their glyphs lie
// inside the table's visible area, below its header.
std::vector<DrawnText> wholeWaypointIds(const ImGuiWindow* table) {
  const ImRect clip = table->InnerClipRect;
  std::vector<DrawnText> ids;
  for (const DrawnText& text : testing::drawnTexts(table)) {
    const bool id = !text.text.empty() && text.text[0] >= '0' && text.text[0] <= '9' && text.min.x < clip.Min.x + 20.0f;
    if (id && text.min.y >= clip.Min.y - 0.5f && text.max.y <= clip.Max.y + 0.5f) ids.push_back(text);
  }
  return ids;
}

int wholeWaypointRows() {
  const ImGuiWindow* table = overviewWaypointTable();
  return table == nullptr ? -1 : static_cast<int>(wholeWaypointIds(table).size());
}

// From 1/2 to 1/1 of a 1920 x 1080 screen, at the screens' 16:9 and at the sizes the common
// laptop screens give, the overview's table shows some of the mission's waypoints, and a taller
// window never fewer than a shorter one, before a run and in a replay (at 1366 x 768 it showed one
// and a half, at 1092 x 614 three; at 960 x 540 its sideways scroll bar covered the only row). So
// too on windows shorter than the window's least size, which a window manager need not hold it to:
// there the table keeps room for its header and a row above its sideways scroll bar.
TEST(ScreenLayout, ATallerWindowNeverShowsFewerWaypointRowsInTheOverview) {
  std::vector<float> heights{450.0f, 480.0f, 510.0f, 614.0f, 691.0f, 768.0f, 864.0f};
  for (float h = 540.0f; h <= 1080.0f; h += 8.0f) heights.push_back(h);
  std::sort(heights.begin(), heights.end());
  std::vector<msg::Waypoint> waypoints(12);
  for (std::size_t i = 0; i < waypoints.size(); ++i) waypoints[i].position = {1.0 * static_cast<double>(i), 2.0, -4.0};
  for (const bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replay" : "before a run");
    int before = 0;
    std::string sizes;
    for (const float h : heights) {
      const ImVec2 screen(std::round(h * 16.0f / 9.0f), h);
      WholeWindow w(screen);
      if (replay) {
        w.useSession(true, SessionRunState::Paused);
        w.session->progress.waypoints.resize(waypoints.size());
        for (std::size_t i = 0; i < waypoints.size(); ++i) w.session->progress.waypoints[i].waypoint = waypoints[i];
      } else {
        w.session->getConfig().mission().waypoints = waypoints;
      }
      w.frames(3);
      const int rows = wholeWaypointRows();
      sizes += " " + sizeName(screen) + ": " + std::to_string(rows) + ";";
      EXPECT_GT(rows, 0) << "the table shows no row at " << sizeName(screen);
      EXPECT_GE(rows, before) << "rows by size:" << sizes;
      before = std::max(before, rows);
    }
    RecordProperty(replay ? "replay rows" : "rows", sizes);
  }
}

// The windows on the laptop screens and at 1152 x 720.
const ImVec2 kLaptopAnd1152Screens[] = {kLaptopScreens[0], ImVec2(1152.0f, 720.0f), kLaptopScreens[1],
                                        kLaptopScreens[2]};
// Those, 1280 x 720 and 1366 x 768, where the overview is as narrow as it gets, and a whole
// 1920 x 1080 screen.
const ImVec2 kWaypointTableScreens[] = {ImVec2(1092.0f, 614.0f), ImVec2(1152.0f, 720.0f), ImVec2(1228.0f, 691.0f),
                                        ImVec2(1280.0f, 720.0f), ImVec2(1366.0f, 768.0f), ImVec2(1536.0f, 864.0f),
                                        ImVec2(1920.0f, 1080.0f)};
// The window on 1280 x 720, 1366 x 768 and 1600 x 900 screens (8/10 of each), and on a 1280 x 720
// and a 1440 x 900 screen whole: the sizes at which the tables were seen cut.
const ImVec2 kTableScreens[] = {ImVec2(1024.0f, 576.0f), ImVec2(1092.0f, 614.0f), ImVec2(1280.0f, 720.0f),
                                ImVec2(1440.0f, 900.0f)};

// The window inside the named one in which the table of that id scrolls its rows, if drawn.
ImGuiWindow* tableView(const std::string& window, const std::string& id) {
  for (ImGuiWindow* view : GImGui->Windows) {
    const std::string name = view->Name;
    if (view->Active && name.rfind(window + "/", 0) == 0 && name.find("/" + id + "_") != std::string::npos) {
      return view;
    }
  }
  return nullptr;
}

// ImGui's record of the table that scrolls its rows in the window.
const ImGuiTable* tableOf(const ImGuiWindow* view) {
  for (int i = 0; i < GImGui->Tables.GetMapSize(); ++i) {
    const ImGuiTable* table = GImGui->Tables.TryGetMapData(i);
    if (table != nullptr && table->InnerWindow == view) return table;
  }
  return nullptr;
}

// The rows a table shows below its header, as drawn this frame in its view: the texts of its first
// column, top down.
struct ShownRows {
  std::vector<DrawnText> firstCells;
  std::vector<DrawnText> all;  // every text below the header row
};

// A table whose rows scroll below its header, as drawn this frame in its view: the given headers
// read whole in its header row at the top of the view, and with `wholeHeaderRow` nothing of that
// row is cut (a header out of sight to the right is not drawn at all); no row shows in part, cut
// through its letters at the header or at the foot of the view; and where the table has more rows
// than it shows, the last one shown ends where the view does.
ShownRows expectWholeRowsBelowTheHeader(const ImGuiWindow* view, const std::vector<std::string>& headers,
                                        bool wholeHeaderRow) {
  ShownRows shown;
  const ImGuiTable* table = tableOf(view);
  EXPECT_NE(table, nullptr);
  if (table == nullptr) return shown;
  const ImRect clip = view->InnerClipRect;
  const float headerEnd = clip.Min.y + table->LastFirstRowHeight;
  std::vector<DrawnText> header;
  for (DrawnText& text : testing::drawnTexts(view)) {
    if (text.max.y <= headerEnd + 0.5f) {
      header.push_back(text);
      continue;
    }
    EXPECT_FALSE(text.cutAcrossLetters) << "a row shows in part: \"" << text.text << "\" at " << text.min.y
                                        << " in a view from " << headerEnd << " to " << clip.Max.y;
    if (text.min.x < table->Columns[0].MaxX) shown.firstCells.push_back(text);
    shown.all.push_back(text);
  }
  for (const std::string& name : headers) {
    EXPECT_TRUE(drawnWhole(header, name)) << "the header \"" << name << "\" is not whole at the top of the table";
  }
  if (wholeHeaderRow) {
    for (const DrawnText& text : header) {
      EXPECT_TRUE(std::find(text.cut.begin(), text.cut.end(), true) == text.cut.end())
          << "the header row shows \"" << text.text << "\" cut";
    }
  }
  // One text a row: a row may hold more than one in its first cell (a run and its mark).
  std::sort(shown.firstCells.begin(), shown.firstCells.end(),
            [](const DrawnText& a, const DrawnText& b) { return a.min.y < b.min.y; });
  shown.firstCells.erase(std::unique(shown.firstCells.begin(), shown.firstCells.end(),
                                     [](const DrawnText& a, const DrawnText& b) {
                                       return std::fabs(a.centre().y - b.centre().y) < 5.0f;
                                     }),
                         shown.firstCells.end());
  if (view->ScrollMax.y > 0.0f && shown.firstCells.size() >= 2) {
    // Where each row begins: the header row's height (ImGui's record of the table's first row)
    // below the view's top, at the rows' pitch from there.
    const float pitch = shown.firstCells[1].min.y - shown.firstCells[0].min.y;
    const float lastRowEnd = headerEnd + pitch * static_cast<float>(shown.firstCells.size());
    EXPECT_NEAR(lastRowEnd, clip.Max.y, 0.5f)
        << "the last row shown, " << shown.firstCells.back().text << ", ends at " << lastRowEnd
        << " where the view ends at " << clip.Max.y << (view->ScrollbarX ? " above the sideways scroll bar" : "");
  }
  return shown;
}

// A wheel notch down over the table's rows, read as ImGui reads it; the table's view after it.
ImGuiWindow* wheelNotch(WholeWindow& w, const std::function<ImGuiWindow*()>& view) {
  ImGui::GetIO().MousePos = view()->InnerClipRect.GetCenter();
  w.frames(1);
  ImGui::GetIO().MouseWheel = -1.0f;
  w.frames(2);
  return view();
}

const std::vector<std::string> kWaypointHeaders{"ID", "Pos(x,y,z) [m]", "Yaw [deg]", "Status", "Elapsed [s]"};

// The live waypoint table in the window reads as a person needs it, before and after each of two
// wheel notches over its rows where it has more than it shows: its header row stays, with "ID",
// "Pos(x,y,z) [m]", "Yaw [deg]" and "Status" whole and "Elapsed [s]" whole or out of sight to the
// right (the table scrolls sideways to it), none in part; no row shows in part; each row shown
// reads its id and its status whole; and the last row shown ends where the view does.
void expectWaypointTableWhole(WholeWindow& w, const std::string& window,
                              const std::vector<msg::WaypointProgress>& records) {
  const auto view = [&] { return tableView(window, "Mission Live Status"); };
  ASSERT_NE(view(), nullptr) << "no waypoint table in " << window;
  for (int notch = 0; notch <= 2; ++notch) {
    SCOPED_TRACE("after " + std::to_string(notch) + " wheel notches");
    if (notch > 0) {
      if (view()->Scroll.y >= view()->ScrollMax.y) break;
      const float scrolled = view()->Scroll.y;
      const ImGuiWindow* after = wheelNotch(w, view);
      ASSERT_NE(after, nullptr) << "the table went after a wheel notch";
      ASSERT_GT(after->Scroll.y, scrolled) << "the notch scrolled nothing";
    }
    const std::vector<std::string> whole(kWaypointHeaders.begin(), kWaypointHeaders.end() - 1);
    const ShownRows rows = expectWholeRowsBelowTheHeader(view(), whole, true);
    EXPECT_GE(rows.firstCells.size(), 2u) << "the table shows fewer than two rows";
    for (const DrawnText& id : rows.firstCells) {
      const std::string number = id.text.substr(0, id.text.find(' '));
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        ADD_FAILURE() << "\"" << id.text << "\" stands where the ids do";
        continue;
      }
      const std::size_t row = std::stoul(number);
      ASSERT_LT(row, records.size());
      EXPECT_TRUE(id.showsWhole(number)) << "the id " << number << " is cut";
      const std::string status(msg::toString(records[row].status));
      bool shown = false;
      for (const DrawnText& text : rows.all) {
        shown = shown || (std::fabs(text.centre().y - id.centre().y) < 3.0f && text.showsWhole(status));
      }
      EXPECT_TRUE(shown) << "row " << row << " does not show \"" << status << "\" whole";
    }
  }
  ImGui::GetIO().MousePos = ImVec2(1.0f, 1.0f);
  w.frames(2);
}

// A far waypoint, north-east-down, and its place as the tables show it, east-north-up.
const Eigen::Vector3d kFarNed(-200.0, -200.0, -20.0);
constexpr const char* kFarPosition = "(-200.00, -200.00, 20.00)";

const msg::WaypointStatus kStatusCycle[] = {msg::WaypointStatus::Timeout, msg::WaypointStatus::Pending,
                                            msg::WaypointStatus::Skipped, msg::WaypointStatus::Reached,
                                            msg::WaypointStatus::Active};

// The mission's own waypoints first, then more of the same reach within 10 m of the start, to
// `count` in all; or with `far` the mission's waypoints with one at (-200, -200, 20) east-north-up
// second. The widest statuses lead.
void giveTheRunWaypoints(WholeWindow& w, const std::vector<msg::Waypoint>& mission, bool far,
                         std::size_t count = 12) {
  std::vector<msg::Waypoint> waypoints = mission;
  if (far) {
    msg::Waypoint farOff = mission[1];
    farOff.position = kFarNed;
    waypoints.insert(waypoints.begin() + 1, farOff);
  }
  for (std::size_t i = waypoints.size(); !far && i < count; ++i) {
    const double n = static_cast<double>(i);
    waypoints.push_back(mission.back());
    waypoints.back().position = {std::fmod(3.0 * n, 10.0), std::fmod(7.0 * n, 10.0), -4.0 - n};
  }
  std::vector<msg::WaypointProgress>& records = w.session->progress.waypoints;
  records.resize(waypoints.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].waypoint = waypoints[i];
    records[i].status = kStatusCycle[i % std::size(kStatusCycle)];
    records[i].delta_time = 12.5;
  }
  w.session->progress.activeIndex = far ? 2 : 4;
}


// During a run and in a replay, with more waypoints than the overview's table has rows for and
// with a far one: the table keeps its header row while a wheel notch and a second scroll its rows
// (it scrolled away), its "ID", "Pos(x,y,z) [m]", "Yaw [deg]" and "Status" headers read whole and
// "Elapsed [s]" whole or out of sight to the right ("Ela" at 1280 x 720), each id and status
// whole beside its scroll bars (the vertical bar took their room: "Statu", "reac", "timeou"; the
// far position took it: "pendi", "reache" at 1440 x 900), the far position whole or whole on
// hover, and the last row it shows ends where its view does, above its sideways scroll bar (which
// covered that row). The mission's own three waypoints come first.
TEST(ScreenLayout, TheOverviewsWaypointTableShowsWholeStatusesAndRowsBesideItsScrollBars) {
  std::vector<ImVec2> screens(std::begin(kWaypointTableScreens), std::end(kWaypointTableScreens));
  screens.insert(screens.end(), {kTableScreens[0], kTableScreens[3]});
  for (const ImVec2 screen : screens) {
    for (const bool replay : {false, true}) {
      for (const bool far : {false, true}) {
        SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", running") + (far ? ", far waypoint" : ""));
        WholeWindow w(screen);
        const std::vector<msg::Waypoint> mission = w.session->getConfig().mission().waypoints;
        ASSERT_EQ(mission.size(), 3u);
        if (replay) {
          w.useSession(true, SessionRunState::Paused);
        } else {
          w.session->setState(SessionRunState::Running);
        }
        giveTheRunWaypoints(w, mission, far);
        w.frames(3);
        const ImGuiWindow* table = overviewWaypointTable();
        ASSERT_NE(table, nullptr);
        if (far) {
          EXPECT_TRUE(wholeOrOnHover(w, kOverview, kFarPosition));
        } else {
          ASSERT_TRUE(table->ScrollbarY) << "the table holds all the waypoints";
        }
        expectWaypointTableWhole(w, kOverview, w.session->progress.waypoints);
        // Pictured as the issue met it: scrolled at 1092 x 614, and a far waypoint at 1440 x 900.
        if (!replay && screen.x == (far ? 1440.0f : 1092.0f)) {
          testing::ScreenPicture picture;
          if (far) {
            w.frames(2);
          } else {
            wheelNotch(w, [] { return tableView(kOverview, "Mission Live Status"); });
          }
          picture.save(far ? "tables-overview-far-waypoint-1440x900.png" : "tables-overview-scrolled-1092x614.png");
        }
      }
    }
  }
}

// After a waypoint timed out, the results' milestones each read whole on one line, at the laptop
// sizes and at 1152 x 720: one that does not fit the rest of the line starts the next one (at
// 1092 x 614 "Home Reached |" was broken letter by letter down a narrow column).
TEST(ScreenLayout, TheResultsMilestonesEachReadWholeOnALine) {
  const std::vector<msg::FlightMilestone> milestones{
      msg::FlightMilestone::SystemInitialized, msg::FlightMilestone::WaypointTimeout,
      msg::FlightMilestone::WaypointsCompleted, msg::FlightMilestone::HomeReached, msg::FlightMilestone::LandReached};
  for (const ImVec2 screen : kLaptopAnd1152Screens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.session->setState(SessionRunState::Stopped);
    w.session->progress.milestones = milestones;
    w.context.showResults = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kResults));
    const std::vector<DrawnText> texts = testing::drawnTextsWithin(kResults);
    float below = 0.0f;
    for (const msg::FlightMilestone milestone : milestones) {
      const std::string words = std::string(msg::toString(milestone)) + " |";
      const auto text = std::find_if(texts.begin(), texts.end(),
                                     [&](const DrawnText& t) { return t.showsWhole(words); });
      ASSERT_NE(text, texts.end()) << "\"" << words << "\" is not drawn whole on one line";
      EXPECT_GE(text->min.y, below - 0.5f) << "\"" << words << "\" stands above the milestone before it";
      below = text->min.y;
    }
    EXPECT_EQ(contentPastRightEdge(kResults), std::vector<std::string>{});
  }
}

// The window inside the manager in which the named table scrolls its rows.
ImGuiWindow* managerTable(const std::string& id) {
  for (ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (window->Active && name.rfind(kManager, 0) == 0 && name.find("/" + id + "_") != std::string::npos) {
      return window;
    }
  }
  return nullptr;
}

// The window of that id right inside a window of the manager (not one inside it).
const ImGuiWindow* managerPane(const std::string& id) {
  for (const ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    const std::size_t at = name.find("/" + id + "_");
    if (window->Active && name.rfind(kManager, 0) == 0 && at != std::string::npos &&
        name.find('/', at + 1) == std::string::npos) {
      return window;
    }
  }
  return nullptr;
}

constexpr const char* kLoadReplay = "\uF008 Load Replay";

// The selected run's details in the Run History read as a person needs them: the pane's title
// whole, "Load Replay" whole and in reach, and below the title at least the run's id and folder
// whole, none cut through its letters by the pane's foot (at 1024 x 576 in a replay the pane was a
// strip about 5 px high; at 1092 x 614 it held its title and one line).
void expectRunDetailsWhole(const RunMetadata& run) {
  const ImGuiWindow* pane = managerPane("Run Details");
  ASSERT_NE(pane, nullptr) << "no run details";
  const std::vector<DrawnText> texts = testing::drawnTextsWithin(pane->Name);
  const std::string paneSize = "the pane is " + std::to_string(static_cast<int>(pane->Size.y)) + " px high";
  const std::string title = "Selected Run Details";
  const std::string folder = run.path.string();
  for (const std::string& line : {title, "Run ID: " + run.run_id, "Folder: " + folder}) {
    const auto shown = std::find_if(texts.begin(), texts.end(), [&](const DrawnText& text) {
      return text.showsWhole(line) && !text.cutAcrossLetters;
    });
    EXPECT_NE(shown, texts.end()) << "\"" << line << "\" does not read whole; " << paneSize;
  }
  EXPECT_TRUE(buttonInSight(kManager, kLoadReplay, testing::drawnTextsWithin(kManager))) << paneSize;
}

// During a replay, whose bar the manager keeps clear of, and before a run, its tables at the
// laptop sizes, at 1152 x 720 and at the sizes they were seen cut keep their header row while a
// wheel notch and a second one scroll their rows (at 1092 x 614 the Run History's header went with
// the rows), and show whole rows only, the Run History at least three (at 1092 x 614 in a replay it
// held about two, and a notch stopped between them, cutting the names through their letters); the
// Run History shows the selected run's details below its rows all the while.
TEST(ScreenLayout, TheManagersTablesKeepTheirHeaderWhileTheRowsScroll) {
  const struct {
    std::uint8_t tab;
    const char* table;
    const char* header;
    std::size_t leastRows;
  } tables[] = {{kManagerTabRunHistory, "RunTable", "Run #", 3},
                {kManagerTabMissions, "MissionTable", "Mission Name", 1}};
  std::vector<ImVec2> screens(std::begin(kLaptopAnd1152Screens), std::end(kLaptopAnd1152Screens));
  screens.insert(screens.end(), {kTableScreens[0], kTableScreens[2], kTableScreens[3]});
  for (const ImVec2 screen : screens) {
    for (const bool replay : {true, false}) {
      SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", before a run"));
      WholeWindow w(screen);
      MissionMetadata saved;
      RunMetadata run;
      showManagerOverRuns(w, saved, run);
      // More runs and missions than the tables have rows for.
      for (std::uint64_t n = 0; n < 30; ++n) {
        run.run_number = 200 + n;
        w.context.runs.push_back(run);
        saved.mission_name = "Survey " + std::to_string(n);
        w.context.missions.push_back(saved);
      }
      // Each run with its id and its folder, as a recorded run has them.
      for (RunMetadata& recorded : w.context.runs) {
        const std::string number = std::to_string(recorded.run_number);
        recorded.run_id = "3f2ad288-65cd-4295-b7a1-cc425aed" + std::string(4 - number.size(), '0') + number;
        recorded.path = "runs/run_" + number + "_" + recorded.dateTime;
      }
      if (replay) {
        w.useSession(true, SessionRunState::Paused);
        w.context.showReplayBar = true;
      } else {
        w.context.replayRunIndex.reset();
      }
      for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        w.context.managerTab = t.tab;
        w.frames(3);
        ASSERT_EQ(shownWindow(kBar), replay);
        const auto view = [&] { return managerTable(t.table); };
        ASSERT_NE(view(), nullptr);
        const bool runs = t.tab == kManagerTabRunHistory;
        if (runs) {
          // The first run, the replayed one in a replay, selected as a person selects it.
          const std::vector<DrawnText> rows = testing::drawnTexts(view());
          const auto first =
              std::find_if(rows.begin(), rows.end(), [](const DrawnText& text) { return text.showsWhole("117"); });
          ASSERT_NE(first, rows.end());
          w.click(ImVec2(first->min.x + 4.0f, first->centre().y));
          ImGui::GetIO().MousePos = ImVec2(1.0f, 1.0f);
          w.frames(2);
          SCOPED_TRACE("run 117 selected");
          expectRunDetailsWhole(w.context.runs[0]);
        }
        EXPECT_GE(expectWholeRowsBelowTheHeader(view(), {t.header}, false).firstCells.size(), t.leastRows);
        const bool pictured = replay && (screen.x == 1092.0f || screen.x == 1024.0f) && runs;
        std::optional<testing::ScreenPicture> picture;
        for (int notch = 1; notch <= 2; ++notch) {
          if (pictured && notch == 2) picture.emplace();
          ImGuiWindow* table = view();
          ASSERT_NE(table, nullptr);
          const float scrolled = table->Scroll.y;
          table = wheelNotch(w, view);
          ASSERT_GT(table->Scroll.y, scrolled) << "notch " << notch << " scrolled nothing";
          const std::vector<DrawnText> texts = testing::drawnTexts(table);
          const auto header = std::find_if(texts.begin(), texts.end(),
                                           [&](const DrawnText& text) { return text.showsWhole(t.header); });
          const bool kept =
              header != texts.end() && table->InnerClipRect.Contains(ImRect(header->min, header->max));
          EXPECT_TRUE(kept) << "after notch " << notch << " the header \"" << t.header << "\" is out of sight";
          SCOPED_TRACE("after notch " + std::to_string(notch));
          EXPECT_GE(expectWholeRowsBelowTheHeader(table, {t.header}, false).firstCells.size(), t.leastRows);
          if (runs) expectRunDetailsWhole(w.context.runs[0]);
        }
        if (picture) picture->save("tables-run-history-replay-scrolled-" + fileSize(screen) + ".png");
        ImGui::GetIO().MousePos = ImVec2(1.0f, 1.0f);
      }
    }
  }
}

// The manager's Active Run tab over a run of twelve waypoints, one of them far, live and replayed,
// at the sizes the tables were seen cut: with the tab at its top, the run's details read whole
// (across and down: at 1024 x 576 the run's id and the mission's name ran past their pane and
// halfway out of its foot); the tab scrolled from its top to its foot a view at a time, every run
// button and scene option reads whole at some point ("Sto", "Rese", "Telemet", "Fast") and nothing
// in a pane is cut by the pane; and the waypoint table reads its header, ids and statuses whole
// while it scrolls ("pendir", "reache", "timeou" under its scroll bar at 1092 x 614).
TEST(ScreenLayout, TheManagersActiveRunShowsItsDetailsButtonsAndWaypointsWholeAtEverySize) {
  const std::vector<std::string> options{"Scene Options", "Drone Est.", "Cov. Ellips.", "Show Wind",
                                         "\uF279  Minimap"};
  for (const ImVec2 screen : kTableScreens) {
    for (const bool replay : {false, true}) {
      SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", running"));
      WholeWindow w(screen);
      MissionMetadata saved;
      RunMetadata run;
      showManagerOverRuns(w, saved, run);
      w.context.runs[0].run_id = "0b6f3c2e-8d7a-4f1e-9c55-2a7e4b1d9f03";
      const RunMetadata shownRun = w.context.runs[0];
      const std::vector<msg::Waypoint> mission = w.session->getConfig().mission().waypoints;
      std::vector<std::string> labels;
      std::vector<std::string> details{"Run ID: " + shownRun.run_id, "Mission ID: " + shownRun.mission_id,
                                       "Mission: " + shownRun.mission_name};
      if (replay) {
        w.useSession(true, SessionRunState::Paused);
        labels = {"\uF008  Replay Bar", "\uF00D  End Replay", "\uF201  Plots", "Results", "\uF080  Telemetry"};
        details.push_back("Date: " + shownRun.dateTime);
      } else {
        w.session->setState(SessionRunState::Running);
        w.context.replayRunIndex.reset();
        w.context.liveRunIndex = 0;
        labels = {"\uF28B  Pause", "\uF28D  Stop",    "\uF28D  Reset", "\uF1DE  Edit",   "\uF201  Plots",
                  "Results",       "\uF080  Telemetry", "\uF359  Slower", "\uF35A Faster", "Speed: 1.0x"};
      }
      labels.insert(labels.end(), options.begin(), options.end());
      giveTheRunWaypoints(w, mission, false);
      w.session->progress.waypoints[1].waypoint.position = kFarNed;
      w.context.managerTab = kManagerTabActiveRun;
      std::optional<testing::ScreenPicture> picture;
      if (screen.x == 1024.0f && !replay) picture.emplace();
      // The panes take the size of what they held in the frame before, and the tab its scroll bar:
      // a few frames to settle.
      w.frames(8);
      if (picture) picture->save("tables-manager-active-run-1024x576.png");
      const auto tab = [] { return testing::windowStartingWith(std::string(kManager) + "/ActiveRunContent_"); };
      ASSERT_NE(tab(), nullptr);
      ASSERT_TRUE(tab()->Active);

      const ImGuiWindow* pane = testing::windowStartingWith(std::string(tab()->Name) + "/Metadata_");
      ASSERT_NE(pane, nullptr);
      const std::vector<DrawnText> shownDetails = testing::drawnTexts(pane);
      for (const std::string& line : details) {
        EXPECT_TRUE(testing::showsWholeOverLines(shownDetails, line)) << "\"" << line << "\" does not read whole";
      }
      for (const DrawnText& text : shownDetails) {
        EXPECT_TRUE(std::find(text.cut.begin(), text.cut.end(), true) == text.cut.end())
            << "the details show \"" << text.text << "\" cut";
      }

      std::set<std::string> seen;
      for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE("the tab scrolled to " + std::to_string(tab()->Scroll.y));
        EXPECT_EQ(contentPastRightEdge(kManager), std::vector<std::string>{});
        const ImRect view = tab()->InnerClipRect;
        const std::string inside = std::string(tab()->Name) + "/";
        for (const ImGuiWindow* window : GImGui->Windows) {
          const std::string name = window->Name;
          const bool table = name.find("/Mission Live Status_") != std::string::npos;
          if (!window->Active || name.rfind(inside, 0) != 0 || table) continue;
          for (const DrawnText& text : testing::drawnTexts(window)) {
            // What the tab's own view cuts is scrolled out of sight, not cut.
            if (text.min.y < view.Min.y - 0.5f || text.max.y > view.Max.y + 0.5f) continue;
            const bool cut = std::find(text.cut.begin(), text.cut.end(), true) != text.cut.end();
            EXPECT_FALSE(cut) << "\"" << text.text << "\" is cut in " << name;
            if (!cut) seen.insert(text.text);
          }
        }
        if (tab()->Scroll.y >= tab()->ScrollMax.y) break;
        ImGui::SetScrollY(tab(), tab()->Scroll.y + view.GetHeight() - 2.0f * ImGui::GetFrameHeightWithSpacing());
        w.frames(2);
      }
      for (const std::string& label : labels) {
        EXPECT_TRUE(seen.count(label) == 1) << "\"" << label << "\" never read whole";
      }

      std::optional<testing::ScreenPicture> footPicture;
      if (screen.x == 1092.0f && !replay) footPicture.emplace();
      ImGui::SetScrollY(tab(), tab()->ScrollMax.y);
      w.frames(2);
      if (footPicture) footPicture->save("tables-manager-active-run-waypoints-1092x614.png");
      EXPECT_TRUE(wholeOrOnHover(w, kManager, kFarPosition));
      expectWaypointTableWhole(w, kManager, w.session->progress.waypoints);
    }
  }
}

// The editor's foot, with its three buttons, where they read whole: in sight, nothing of the foot
// past its edge, and its rows within its height.
void expectEditorFootWhole() {
  const std::vector<DrawnText> texts = testing::drawnTextsWithin(kEditor);
  for (const char* label : {"Save As New", "Overwrite", "Reset All"}) {
    EXPECT_TRUE(buttonInSight(kEditor, label, texts));
  }
  const ImGuiWindow* foot = nullptr;
  for (const ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (window->Active && name.rfind(kEditor, 0) == 0 && name.find("/Section&Options_") != std::string::npos) {
      foot = window;
    }
  }
  ASSERT_NE(foot, nullptr);
  EXPECT_EQ(contentPastRightEdge(foot->Name), std::vector<std::string>{});
  // Its rows fit it: it scrolled by a pixel it lacked, in a replay at 1024 x 576 and 1092 x 614.
  EXPECT_FALSE(foot->ScrollbarY) << "the foot, " << foot->Size.y << " px high, scrolls its rows of "
                                 << foot->ContentSize.y << " px";
}

// Every section's heading reads whole in the font the program draws it in, its big bold font
// (which a panel test's context draws in the base font, having no window to take it from): as
// drawn, each ends inside the window that draws it when measured in that font. At 1024 x 576 with
// the sensor status showing, "General Simulation Parameters" read "General Simulation Parameter".
void expectEditorHeadingsWhole(WholeWindow& w) {
  const ImFont* bigBold = testing::GuiFrame::programFaces().bigBoldFont;
  ASSERT_NE(bigBold, nullptr);
  const std::uint8_t shown = w.context.editorSection;
  for (std::uint8_t section = 0; section < kEditorSectionCount; ++section) {
    w.context.editorSection = section;
    // A section that scrolls has its scroll bar from its second frame on.
    w.frames(3);
    const std::string heading = EditorPanel::sectionHeading(section);
    std::optional<DrawnText> drawn;
    const ImGuiWindow* drawnIn = nullptr;
    for (const ImGuiWindow* window : GImGui->Windows) {
      if (!window->Active || std::string(window->Name).rfind(kEditor, 0) != 0) continue;
      for (const DrawnText& text : testing::drawnTexts(window)) {
        if (text.showsWhole(heading) && !text.cutAcrossLetters) {
          drawn = text;
          drawnIn = window;
        }
      }
    }
    if (!drawn) {
      ADD_FAILURE() << "the heading \"" << heading << "\" is not drawn whole";
      continue;
    }
    const float width = bigBold->CalcTextSizeA(bigBold->FontSize, FLT_MAX, 0.0f, heading.c_str()).x;
    EXPECT_LE(drawn->min.x + width, drawnIn->InnerClipRect.Max.x + 0.5f)
        << "the heading \"" << heading << "\" takes " << width << " px in the big bold font from " << drawn->min.x
        << ", where " << drawnIn->Name << " shows up to " << drawnIn->InnerClipRect.Max.x;
  }
  w.context.editorSection = shown;
  w.frames(3);
}

// The editor lies where the screen's layout places it now.
void expectEditorInItsPlace(const GUIContext& context) {
  const ScreenRect place = currentScreenLayout(context).place(ScreenWindow::Editor);
  const ImRect expected(place.x, place.y, place.right(), place.bottom());
  EXPECT_EQ(rectText(windowRect(kEditor)), rectText(expected)) << "the editor is not where the layout places it";
}

// The editor at the sizes the tables were seen cut, before a run and during one, and opened during
// a replay: it stands in its place (above the replay bar, shorter) with every section's heading
// whole (during a run and in a replay at 1024 x 576, where the sensor status narrows it, "General
// Simulation Parameters" lost its "s") and its foot's buttons whole (at 1024 x 576 during a run
// "Reset Al" ran past the foot); after End Replay it takes the live session's place, where it kept
// its short size and its foot stayed cut at 1092 x 614.
TEST(ScreenLayout, TheEditorsHeadingsAndFootReadWholeInAReplayAndAfterIt) {
  for (const ImVec2 screen : kTableScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.context.editorOpen = true;
    w.frames(3);
    {
      SCOPED_TRACE("before a run");
      expectEditorHeadingsWhole(w);
      expectEditorFootWhole();
    }
    w.session->setState(SessionRunState::Running);
    w.frames(3);
    {
      SCOPED_TRACE("during a run");
      expectEditorHeadingsWhole(w);
      std::optional<testing::ScreenPicture> picture;
      if (screen.x == 1024.0f) picture.emplace();
      w.frames(1);
      if (picture) picture->save("editor-general-during-a-run-1024x576.png");
      expectEditorFootWhole();
    }
    w.context.editorOpen = false;
    w.useSession(true, SessionRunState::Paused);
    w.frames(3);
    w.context.editorOpen = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(kBar));
    ASSERT_TRUE(shownWindow(kEditor));
    {
      SCOPED_TRACE("opened in a replay");
      expectEditorInItsPlace(w.context);
      expectEditorHeadingsWhole(w);
      expectEditorFootWhole();
    }
    const auto endReplay = labelIn(kOverview, "\uF00D  End Replay");
    ASSERT_TRUE(endReplay);
    const bool pictured = screen.x == 1092.0f;
    std::optional<testing::ScreenPicture> picture;
    if (pictured) picture.emplace();
    w.click(endReplay->centre());
    ASSERT_FALSE(w.session->isReplay()) << "End Replay did not end it";
    w.frames(2);
    ASSERT_TRUE(shownWindow(kEditor));
    if (picture) picture->save("tables-editor-after-end-replay-1092x614.png");
    SCOPED_TRACE("after End Replay");
    expectEditorInItsPlace(w.context);
    expectEditorHeadingsWhole(w);
    expectEditorFootWhole();
  }
}

// Mission Complete after a live run and in a replay, with more waypoints to review than it has
// rows for (twelve at 1092 x 614), at the sizes the tables were seen cut: the review keeps its
// header row while a wheel notch and a second one scroll its rows (it went with them), and shows
// whole rows only.
TEST(ScreenLayout, TheResultsReviewKeepsItsHeaderWhileItsWholeRowsScroll) {
  for (const ImVec2 screen : kTableScreens) {
    for (const bool replay : {false, true}) {
      SCOPED_TRACE(sizeName(screen) + (replay ? ", replay" : ", live run"));
      WholeWindow w(screen);
      const std::vector<msg::Waypoint> mission = w.session->getConfig().mission().waypoints;
      if (replay) {
        w.useSession(true, SessionRunState::Paused);
      } else {
        w.session->setState(SessionRunState::Stopped);
      }
      giveTheRunWaypoints(w, mission, false, screen.x == 1092.0f ? 12 : 24);
      w.context.showResults = true;
      // The review's height counts the sideways scroll bar it had in the frame before: a few frames
      // for the window to settle.
      w.frames(6);
      ASSERT_TRUE(shownWindow(kResults));
      const auto view = [] { return tableView(kResults, "Waypoint Review"); };
      ASSERT_NE(view(), nullptr);
      const std::vector<std::string> headers{"ID", "Pos(x,y,z)[m]"};
      expectWholeRowsBelowTheHeader(view(), headers, false);
      std::optional<testing::ScreenPicture> picture;
      if (screen.x == 1092.0f && !replay) picture.emplace();
      ASSERT_GT(view()->ScrollMax.y, 0.0f) << "the review holds every row";
      for (int notch = 1; notch <= 2 && view()->Scroll.y < view()->ScrollMax.y; ++notch) {
        const float scrolled = view()->Scroll.y;
        ASSERT_GT(wheelNotch(w, view)->Scroll.y, scrolled) << "notch " << notch << " scrolled nothing";
        SCOPED_TRACE("after notch " + std::to_string(notch));
        expectWholeRowsBelowTheHeader(view(), headers, false);
      }
      if (picture) picture->save("tables-results-review-scrolled-1092x614.png");
      ImGui::GetIO().MousePos = ImVec2(1.0f, 1.0f);
    }
  }
}

// The editor's section on the right, which scrolls.
ImGuiWindow* editorSection() {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (window->Active && std::string(window->Name).rfind(kEditor, 0) == 0 &&
        std::string(window->Name).find("/TabEdit_") != std::string::npos) {
      return window;
    }
  }
  return nullptr;
}

// Clicks the first text of the editor's section that reads `label`, scrolling the section down
// from its top until one shows; the section is scrolled back to its top after.
::testing::AssertionResult clickInSection(WholeWindow& w, const std::string& label) {
  ImGuiWindow* section = editorSection();
  if (section == nullptr) return ::testing::AssertionFailure() << "no section shows";
  ImGui::SetScrollY(section, 0.0f);
  w.frames(2);
  for (int step = 0; step < 60; ++step) {
    section = editorSection();
    for (const DrawnText& text : testing::drawnTextsWithin(section->Name)) {
      if (text.text != label) continue;
      if (text.min.y < section->InnerClipRect.Min.y || text.max.y > section->InnerClipRect.Max.y) break;
      w.click(text.centre());
      ImGui::SetScrollY(editorSection(), 0.0f);
      w.frames(2);
      return ::testing::AssertionSuccess();
    }
    if (section->Scroll.y >= section->ScrollMax.y) break;
    ImGui::SetScrollY(section, section->Scroll.y + 0.5f * section->InnerRect.GetHeight());
    w.frames(2);
  }
  return ::testing::AssertionFailure() << "\"" << label << "\" is not in the section";
}

// Every section of the editor at the laptop sizes, its headers and nodes opened and scrolled from
// top to bottom: every label reads whole beside or above its field, every line within the
// section's width, and the waypoint table's headers whole in their columns.
TEST(ScreenLayout, TheEditorsLabelsReadWholeAtTheLaptopSizes) {
  struct Section {
    std::uint8_t index;
    std::vector<std::string> opened;  // headers and nodes clicked open, in this order
  };
  const Section sections[] = {
      {0, {}},
      // The event rules' first rule, then the policy rules' first one, which comes above it.
      {1, {"Event Rules", "Rule 1", "Policy Rules", "Rule 1"}},
      {2, {"Waypoint Behaviour Config", "RTL Behaviour Configuration"}},
      {3, {}},
      {4, {}},
      {5, {"Mass Properties", "Geometry", "Motor / Propeller coefficients", "Aerodynamics", "Limits"}},
      {6,
       {"Motor Electrical Parameters", "Motor Thermal Parameters", "ESC Parameters", "Actuator Sensor Noise",
        "Actuator Performance Limits"}},
      {7, {}},
      {8, {}},
      {9, {}},
      {10, {"IMU Parameters", "GPS Parameters", "Magnetometer Parameters", "Barometer Parameters"}},
      {11,
       {"Initial Uncertainty (standard deviation)", "IMU - Process noise covariance",
        "GPS - Measurement noise covariance", "Magnetometer - Measurement noise covariance",
        "Barometer - Measurement noise covariance"}},
      {12, {"Add Wind Region", "Region 0"}},
  };
  const char* const list[] = {
      "General",          "Policy/Management",   "Behaviours", "Monitor/Diagnostics", "Waypoints",
      "Drone Parameters", "Actuator Parameters", "Battery",    "Control Gains",       "Service Rates",
      "Sensor",           "Estimator",           "Environment"};
  for (const ImVec2 screen : kLaptopScreens) {
    SCOPED_TRACE(sizeName(screen));
    WholeWindow w(screen);
    w.context.editorOpen = true;
    w.frames(3);
    // The section list's entries, buttons as wide as the list, read whole.
    const ImGuiWindow* entries = nullptr;
    for (const ImGuiWindow* window : GImGui->Windows) {
      if (window->Active && std::string(window->Name).rfind(kEditor, 0) == 0 &&
          std::string(window->Name).find("/Layout_") != std::string::npos) {
        entries = window;
      }
    }
    ASSERT_NE(entries, nullptr);
    for (const char* entry : list) {
      EXPECT_LE(ImGui::CalcTextSize(entry).x, entries->WorkRect.GetWidth()) << "the list's \"" << entry << "\"";
    }
    for (const Section& section : sections) {
      SCOPED_TRACE("section " + std::to_string(section.index));
      w.context.editorSection = section.index;
      w.frames(3);
      for (const std::string& label : section.opened) EXPECT_TRUE(clickInSection(w, label));
      ImGuiWindow* tab = editorSection();
      ASSERT_NE(tab, nullptr);
      for (int step = 0; step < 40; ++step) {
        EXPECT_EQ(contentPastRightEdge(kEditor), std::vector<std::string>{}) << "scrolled to " << tab->Scroll.y;
        EXPECT_EQ(headersWiderThanTheirColumns(kEditor), std::vector<std::string>{});
        if (tab->Scroll.y >= tab->ScrollMax.y) break;
        // A page on, less two lines: every line shows whole in one of the views.
        ImGui::SetScrollY(tab, tab->Scroll.y + tab->InnerRect.GetHeight() - 2.0f * ImGui::GetFrameHeightWithSpacing());
        w.frames(2);
        tab = editorSection();
      }
    }
  }
}

}  // namespace
}  // namespace aerovant::gui::screenlayouttest
