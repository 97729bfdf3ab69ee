// Buttons and menu entries that show a window: the rule of a press as tables, then the program's
// panels over a real live or replay session at the default window's size (1536 x 864), pressed
// through ImGui's input while the window they show lies open behind another.

#include "gui/window_button.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/panel_test_support.hpp"
#include "gui/program_panels_test_support.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/window_names.hpp"
#include "session/live_session.hpp"
#include "session/replay_session.hpp"

namespace aerovant::gui {
namespace {

TEST(WindowButton, APressOpensBringsForwardOrClosesByWhatThePersonSees) {
  const struct {
    WindowEntry entry;
    bool open;
    bool covered;
    WindowPress press;
  } cases[] = {
      {WindowEntry::Toggles, false, false, WindowPress::Open},
      {WindowEntry::Toggles, true, true, WindowPress::BringToFront},
      {WindowEntry::Toggles, true, false, WindowPress::Close},
      {WindowEntry::Shows, false, false, WindowPress::Open},
      {WindowEntry::Shows, true, true, WindowPress::BringToFront},
      {WindowEntry::Shows, true, false, WindowPress::Nothing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowPress(c.entry, c.open, c.covered), c.press)
        << "entry " << static_cast<int>(c.entry) << ", open " << c.open << ", covered " << c.covered;
  }
}

TEST(WindowButton, WindowsCoverEachOtherOnlyWhereTheyShareArea) {
  const ScreenArea window{100.0f, 100.0f, 300.0f, 200.0f};
  const struct {
    const char* what;
    ScreenArea other;
    bool covers;
  } cases[] = {
      {"over its middle", {150.0f, 120.0f, 250.0f, 180.0f}, true},
      {"over one corner", {290.0f, 190.0f, 400.0f, 300.0f}, true},
      {"over all of it", {0.0f, 0.0f, 500.0f, 500.0f}, true},
      {"beside it, edges touching", {300.0f, 100.0f, 400.0f, 200.0f}, false},
      {"below it, edges touching", {100.0f, 200.0f, 300.0f, 260.0f}, false},
      {"corner to corner", {300.0f, 200.0f, 350.0f, 250.0f}, false},
      {"far off", {600.0f, 600.0f, 700.0f, 700.0f}, false},
      {"of no size, inside it", {150.0f, 150.0f, 150.0f, 150.0f}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(overlap(window, c.other), c.covers) << c.what;
    EXPECT_EQ(overlap(c.other, window), c.covers) << c.what << ", the other way";
  }
}

constexpr const char* kOverview = "Simulation Overview";
constexpr const char* kMenuBar = "##MainMenuBar";
using testing::kOpenMenu;

// The program's panels over a real idle live session or a real replay of a recorded run, on a
// window of the default size.
class ProgramWindows : public editortest::ProgramPanels {
 public:
  explicit ProgramWindows(bool replay) : ProgramPanels("aerovant-window-buttons", ImVec2(1536.0f, 864.0f)) {
    if (replay) {
      auto data = std::make_unique<session::ReplayData>(30'000'000, 301, true, 10.0f);
      session = std::make_unique<session::ReplaySession>(workspace, std::move(data), host, &workspace.config);
    } else {
      session = std::make_unique<session::LiveSession>(workspace, host, &workspace.config);
    }
    context.session = session.get();
    createProgramPanels();
    context.resetSimulation = [] {};
    frames(3);
  }
  ~ProgramWindows() {
    context.session = nullptr;
    session.reset();
  }

  using ProgramPanels::click;
  // Clicks the label of a button or menu entry drawn in the window or a window inside it, where
  // nothing lies over it, and lets the windows settle.
  void click(const std::string& window, const std::string& label) {
    ASSERT_TRUE(testing::inSight(window, label));
    std::optional<testing::DrawnText> text;
    for (testing::DrawnText& drawn : testing::drawnTextsWithin(window)) {
      if (drawn.text == label) text = std::move(drawn);
    }
    click(text->centre());
  }

  std::unique_ptr<session::VisualizerSession> session;
};

bool shownWindow(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr && window->Active && !window->Hidden;
}

// The middle of the area two shown windows share, if they share some.
std::optional<ImVec2> sharedMiddle(const char* a, const char* b) {
  const ImGuiWindow* first = ImGui::FindWindowByName(a);
  const ImGuiWindow* second = ImGui::FindWindowByName(b);
  if (first == nullptr || second == nullptr) return std::nullopt;
  const ImRect shared(ImMax(first->Rect().Min, second->Rect().Min), ImMin(first->Rect().Max, second->Rect().Max));
  if (shared.GetWidth() <= 0.0f || shared.GetHeight() <= 0.0f) return std::nullopt;
  return shared.GetCenter();
}

// The window a person sees in front where the two share their area.
std::string frontOf(const char* a, const char* b) {
  const std::optional<ImVec2> middle = sharedMiddle(a, b);
  if (!middle) return "(they share no area)";
  const ImGuiWindow* front = testing::frontWindowAt(*middle);
  return front != nullptr ? front->Name : "(none)";
}

struct Click {
  const char* window;
  std::string label;
};

// A press of a button, or of a menu's entry: the clicks that give it.
using Press = std::vector<Click>;

// A window a press shows, and the window lying over the place where it shows.
struct Shown {
  const char* what;
  bool replay;
  bool GUIContext::*shows;
  const char* window;
  bool GUIContext::*over;
  const char* overWindow;
  Press press;
};

// Each press shows a window that lies open behind another, the window the test opened after it:
// the first press brings it to the front, the second closes it (an entry that only shows keeps
// it open and in front).
TEST(WindowButtonOnPanels, APressOnAWindowOpenBehindAnotherBringsItForward) {
  const struct : Shown {
    WindowEntry entry;
  } cases[] = {
      {"the Overview's Results, the results behind the manager", true, &GUIContext::showResults, windows::kResults,
       &GUIContext::showManager, MissionRunManager::kWindowName, {{kOverview, "Results"}}, WindowEntry::Toggles},
      {"the results' Plots, the plots behind the results", true, &GUIContext::showPlots, windows::kPlots,
       &GUIContext::showResults, windows::kResults, {{windows::kResults, "\uF201  Plots"}}, WindowEntry::Toggles},
      {"the results' Telemetry, the telemetry behind the results", true, &GUIContext::showStateHistory,
       windows::kStateHistory, &GUIContext::showResults, windows::kResults, {{windows::kResults, "\uF080  Telemetry"}},
       WindowEntry::Toggles},
      {"the Overview's Plots, the plots behind the manager", false, &GUIContext::showPlots, windows::kPlots,
       &GUIContext::showManager, MissionRunManager::kWindowName, {{kOverview, "\uF201  Plots"}}, WindowEntry::Toggles},
      {"the Overview's Telemetry, the telemetry behind the results", true, &GUIContext::showStateHistory,
       windows::kStateHistory, &GUIContext::showResults, windows::kResults, {{kOverview, "\uF080  Telemetry"}},
       WindowEntry::Toggles},
      {"the Overview's Edit, the editor behind the manager", false, &GUIContext::editorOpen, windows::kEditor,
       &GUIContext::showManager, MissionRunManager::kWindowName, {{kOverview, "\uF1DE  Edit"}}, WindowEntry::Toggles},
      {"View > Plots, the plots behind the manager", false, &GUIContext::showPlots, windows::kPlots,
       &GUIContext::showManager, MissionRunManager::kWindowName, {{kMenuBar, "View"}, {kOpenMenu, "\uF201  Plots"}},
       WindowEntry::Toggles},
      {"File > Runs Menu, the manager behind the results", true, &GUIContext::showManager,
       MissionRunManager::kWindowName, &GUIContext::showResults, windows::kResults,
       {{kMenuBar, "File"}, {kOpenMenu, "Runs Menu"}}, WindowEntry::Shows},
      {"File > Mission Menu, the manager behind the plots", false, &GUIContext::showManager,
       MissionRunManager::kWindowName, &GUIContext::showPlots, windows::kPlots,
       {{kMenuBar, "File"}, {kOpenMenu, "Mission Menu"}}, WindowEntry::Shows},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramWindows w(c.replay);
    w.context.*c.shows = true;
    w.frames(3);
    w.context.*c.over = true;
    w.frames(3);
    ASSERT_TRUE(shownWindow(c.window) && shownWindow(c.overWindow));
    ASSERT_EQ(frontOf(c.window, c.overWindow), c.overWindow) << "the window opened after it is in front";

    for (const Click& click : c.press) w.click(click.window, click.label);
    EXPECT_TRUE(w.context.*c.shows) << "the first press left the window open";
    EXPECT_TRUE(shownWindow(c.window));
    EXPECT_EQ(frontOf(c.window, c.overWindow), c.window) << "the first press brought it to the front";

    for (const Click& click : c.press) w.click(click.window, click.label);
    if (c.entry == WindowEntry::Toggles) {
      EXPECT_FALSE(w.context.*c.shows) << "the second press, on the window in front, closed it";
      EXPECT_FALSE(shownWindow(c.window));
    } else {
      EXPECT_TRUE(w.context.*c.shows) << "an entry that shows a window never closes it";
      EXPECT_EQ(frontOf(c.window, c.overWindow), c.window);
    }
  }
}

// Each press shows a window the person closed before another window came to the front where the
// shown window opens: it opens in front, as a window it brings forward comes, with the keyboard.
// File's entries used to open the manager behind the window in front, only its title showing.
TEST(WindowButtonOnPanels, APressOnAClosedWindowOpensItInFront) {
  const struct : Shown {
    bool shownBefore = true;
  } cases[] = {
      {"File > Runs Menu, the telemetry in front", true, &GUIContext::showManager, MissionRunManager::kWindowName,
       &GUIContext::showStateHistory, windows::kStateHistory, {{kMenuBar, "File"}, {kOpenMenu, "Runs Menu"}}},
      {"File > Mission Menu, the plots in front", false, &GUIContext::showManager, MissionRunManager::kWindowName,
       &GUIContext::showPlots, windows::kPlots, {{kMenuBar, "File"}, {kOpenMenu, "Mission Menu"}}},
      {"File > Mission Menu, the About window in front", false, &GUIContext::showManager,
       MissionRunManager::kWindowName, &GUIContext::showAbout, windows::kAbout,
       {{kMenuBar, "File"}, {kOpenMenu, "Mission Menu"}}},
      {"View > Plots, the manager in front", false, &GUIContext::showPlots, windows::kPlots, &GUIContext::showManager,
       MissionRunManager::kWindowName, {{kMenuBar, "View"}, {kOpenMenu, "\uF201  Plots"}}},
      {"the Overview's Results, the manager in front", true, &GUIContext::showResults, windows::kResults,
       &GUIContext::showManager, MissionRunManager::kWindowName, {{kOverview, "Results"}}},
      {"the results' Telemetry, the plots in front", true, &GUIContext::showStateHistory, windows::kStateHistory,
       &GUIContext::showPlots, windows::kPlots, {{windows::kResults, "\uF080  Telemetry"}}},
      {"File > Runs Menu, the manager never shown before, the plots in front", false, &GUIContext::showManager,
       MissionRunManager::kWindowName, &GUIContext::showPlots, windows::kPlots,
       {{kMenuBar, "File"}, {kOpenMenu, "Runs Menu"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramWindows w(c.replay);
    if (c.replay) w.context.showResults = true;
    if (c.shownBefore) {
      w.context.*c.shows = true;
      w.frames(3);
      ASSERT_TRUE(shownWindow(c.window));
      w.context.*c.shows = false;
      w.frames(3);
    }
    w.context.*c.over = true;
    w.frames(3);
    ASSERT_FALSE(shownWindow(c.window));
    ASSERT_TRUE(shownWindow(c.overWindow));

    for (const Click& click : c.press) w.click(click.window, click.label);
    EXPECT_TRUE(w.context.*c.shows) << "the press opened the window";
    ASSERT_TRUE(shownWindow(c.window));
    EXPECT_EQ(frontOf(c.window, c.overWindow), c.window) << "it opened in front";
    const ImGuiWindow* focused = ImGui::GetCurrentContext()->NavWindow;
    EXPECT_STREQ(focused != nullptr ? focused->RootWindow->Name : "(none)", c.window) << "it has the keyboard";
  }
}

// The results moved by the person over the Overview's edge, in front of it: a press on the
// Overview's Results brings the Overview forward as it begins, yet it closes the results, which
// the person saw in front.
TEST(WindowButtonOnPanels, AWindowInFrontWhenThePressBeganClosesAtTheFirstPress) {
  ProgramWindows w(true);
  w.context.showResults = true;
  w.frames(3);
  const ImGuiWindow* overview = ImGui::FindWindowByName(kOverview);
  const ImGuiWindow* results = ImGui::FindWindowByName(windows::kResults);
  ASSERT_TRUE(overview != nullptr && results != nullptr);
  ImGui::SetWindowPos(windows::kResults, ImVec2(overview->Pos.x + 40.0f - results->Size.x, overview->Pos.y + 10.0f));
  w.frames(2);
  ASSERT_EQ(frontOf(windows::kResults, kOverview), windows::kResults);

  w.click(kOverview, "Results");
  EXPECT_FALSE(w.context.showResults);
  EXPECT_FALSE(shownWindow(windows::kResults));
}

}  // namespace
}  // namespace aerovant::gui
