/*
 * Drives the main menu bar through real ImGui frames and checks both what it draws and what its
 * entries do. MenuFixture owns the frame harness, a GUIContext and a MainMenuPanel. The context's
 * simulation callbacks only record their names in commands. The panel reads the optional
 * SessionView through a lambda, so a test can set session or context fields after construction and
 * the next rendered frame sees them. Tests click drawn text, first a menu's name in the bar window
 * and then an entry in the open popup, and then read context flags, recorded commands, drawn
 * labels and their alpha. A fresh fixture per case keeps one case's open menu or flags from
 * reaching the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log_capture.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/panels/main_menu/main_menu_panel.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;
using testing::drawnTexts;
using testing::textsOf;

// Window name under which the bar's text is searched; helpers such as textsOf and findText look
// text up by window name.
constexpr const char* kBar = "##MainMenuBar";
using testing::kOpenMenu;

// The main menu on the program's fonts, with a session as the test describes it.
struct MenuFixture {
  // Declared first, so the harness is built before the context and panel and before the
  // constructor's first frame, and is torn down after them.
  testing::GuiFrame gui;
  GUIContext context{{}, MissionList{}};
  std::optional<SessionView> session;
  // The lambda captures this and returns session by value on every call, so assigning session
  // later changes what the next render shows without rebuilding the panel.
  MainMenuPanel panel{&context, [this] { return session; }};
  std::vector<std::string> commands;

  // Each simulation callback records a name instead of acting, so a test can tell which command an
  // entry issued, or that none was; the closing frame draws the bar so its labels can be found
  // before any click.
  MenuFixture() {
    context.startSimulation = [this] { commands.push_back("start"); };
    context.pauseSimulation = [this] { commands.push_back("pause"); };
    context.resumeSimulation = [this] { commands.push_back("resume"); };
    context.resetSimulation = [this] { commands.push_back("reset"); };
    context.stopSimulation = [this] { commands.push_back("stop"); };
    frame();
  }

  void frame() {
    gui.imgui.frame([this] { panel.render(); });
  }

  void clickText(const char* window, const std::string& words) {
    const auto text = testing::findText(window, words);
    // ASSERT_TRUE inside a void helper returns only from this helper, so the calling test goes on
    // and its later checks report their own failures.
    ASSERT_TRUE(text.has_value()) << "no \"" << words << "\" in " << window;
    // The click is given the panel's render so the press and release land in frames that draw this
    // menu.
    testing::click(gui.imgui, text->centre(), [this] { panel.render(); });
  }

  void openMenu(const char* menu) { clickText(kBar, menu); }

  // Opens the menu and chooses the entry.
  void choose(const char* menu, const std::string& entry) {
    openMenu(menu);
    // The entry is searched in the popup window, which exists only once the menu click has opened
    // it.
    clickText(kOpenMenu, entry);
  }
};

// The bar lists its menus left to right and spans the top edge from the origin; 1600 is the width
// expected for the harness's display.
TEST(MainMenu, BarHoldsFiveMenusInOrderAlongTheTop) {
  MenuFixture f;
  EXPECT_EQ(textsOf(kBar), (std::vector<std::string>{"File", "View", "Edit", "Simulation", "Help"}));
  const ImGuiWindow* bar = ImGui::FindWindowByName(kBar);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Pos.x, 0.0f);
  EXPECT_EQ(bar->Pos.y, 0.0f);
  EXPECT_EQ(bar->Size.x, 1600.0f);
}

// Labels are compared exactly as drawn and in drawing order, icon glyph and its two spaces
// included.
TEST(MainMenu, MenusListTheirEntries) {
  const struct {
    const char* menu;
    std::vector<std::string> entries;
  } cases[] = {
      {"File", {"Mission Menu", "Active Session Menu", "Runs Menu", "Exit"}},
      {"View", {"Animate Camera", "World axes", "Drone axes (NED)", "\uF279  Minimap", "\uF201  Plots"}},
      {"Edit", {"\uF1DE  Simulation parameters"}},
      {"Help", {"\uF05A  About", "\u2699  Controls"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    MenuFixture f;
    f.openMenu(c.menu);
    EXPECT_TRUE(testing::shown(kOpenMenu));
    EXPECT_EQ(textsOf(kOpenMenu), c.entries);
  }
}

// Each predicate checks the flag its entry sets and, where it names another flag, that the other
// one kept its starting value; the axes and minimap cases expect their flag cleared, so one choice
// flips a flag that starts set.
TEST(MainMenu, EntriesSetTheirFlags) {
  const struct {
    const char* menu;
    const char* entry;
    std::function<bool(const GUIContext&)> done;
  } cases[] = {
      {"File", "Mission Menu", [](const GUIContext& c) { return c.showManager && c.managerTab == 0; }},
      {"File", "Active Session Menu", [](const GUIContext& c) { return c.showManager && c.managerTab == 1; }},
      {"File", "Runs Menu", [](const GUIContext& c) { return c.showManager && c.managerTab == 2; }},
      {"File", "Exit", [](const GUIContext& c) { return c.exitRequested && !c.showManager; }},
      {"View", "Animate Camera", [](const GUIContext& c) { return c.animateCamera; }},
      {"View", "World axes", [](const GUIContext& c) { return !c.showWorldAxes && c.showDroneAxes; }},
      {"View", "Drone axes (NED)", [](const GUIContext& c) { return !c.showDroneAxes && c.showWorldAxes; }},
      {"View", "Minimap", [](const GUIContext& c) { return !c.showMinimap; }},
      {"View", "Plots", [](const GUIContext& c) { return c.showPlots; }},
      {"Edit", "Simulation parameters", [](const GUIContext& c) { return c.editorOpen; }},
      {"Help", "About", [](const GUIContext& c) { return c.showAbout && !c.showControls; }},
      {"Help", "Controls", [](const GUIContext& c) { return c.showControls && !c.showAbout; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    MenuFixture f;
    // Entries are named by their words alone, e.g. "Minimap", so the lookup has to find a label
    // that carries them after its icon.
    f.choose(c.menu, c.entry);
    EXPECT_TRUE(c.done(f.context));
    // No entry of these four menus reaches a simulation command.
    EXPECT_TRUE(f.commands.empty());
    // The menu closed with the choice.
    f.frame();
    EXPECT_FALSE(testing::shown(kOpenMenu));
  }
}

TEST(MainMenu, ChoosingAFlagEntryAgainFlipsItBack) {
  MenuFixture f;
  f.choose("View", "Plots");
  EXPECT_TRUE(f.context.showPlots);
  f.choose("View", "Plots");
  EXPECT_FALSE(f.context.showPlots);
}

// The entry writes the tab index even when the manager is already open on another tab, so a
// repeated request still takes effect.
TEST(MainMenu, RunsMenuSelectsTheRunHistoryTabAgain) {
  MenuFixture f;
  f.context.showManager = true;
  f.context.managerTab = 3;  // the manager already shows another tab
  f.choose("File", "Runs Menu");
  EXPECT_EQ(f.context.managerTab, 2);
}

// A SessionView's first flag marks a replay and its third marks unsaved changes, as the case names
// and the start test use them; without a session the menu has no entries, and a stopped run has
// none either.
TEST(MainMenu, SimulationEntriesPerRunStateAndTheirDisabledState) {
  const struct {
    const char* name;
    std::optional<SessionView> session;
    SessionRequest pending;
    std::vector<std::string> entries;
    bool enabled;
  } cases[] = {
      {"no session", std::nullopt, SessionRequest::None, {}, true},
      {"idle",
       SessionView{false, SessionRunState::Idle, false},
       SessionRequest::None,
       {"\uF144  Start Simulation"},
       true},
      {"running",
       SessionView{false, SessionRunState::Running, false},
       SessionRequest::None,
       {"\uF28B  Pause Mission", "\uF28D  Reset Simulation"},
       true},
      {"paused",
       SessionView{false, SessionRunState::Paused, false},
       SessionRequest::None,
       {"\uF144  Resume Mission", "\uF28D  Reset Simulation"},
       true},
      {"stopped", SessionView{false, SessionRunState::Stopped, false}, SessionRequest::None, {}, true},
      {"replay playing",
       SessionView{true, SessionRunState::Running, false},
       SessionRequest::None,
       {"\uF28B  Pause Mission", "\uF28D  Reset Simulation"},
       false},
      {"replay paused",
       SessionView{true, SessionRunState::Paused, false},
       SessionRequest::None,
       {"\uF144  Resume Mission", "\uF28D  Reset Simulation"},
       false},
      {"pause pending",
       SessionView{false, SessionRunState::Running, false},
       SessionRequest::Pause,
       {"\uF28B  Pause Mission", "\uF28D  Reset Simulation"},
       false},
      {"start pending",
       SessionView{false, SessionRunState::Idle, false},
       SessionRequest::Start,
       {"\uF144  Start Simulation"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuFixture f;
    f.session = c.session;
    // A pending request disables every entry, even in a live run that would otherwise be enabled.
    f.context.sessionRequest = c.pending;
    f.openMenu("Simulation");
    EXPECT_TRUE(testing::shown(kOpenMenu));
    const auto texts = drawnTexts(kOpenMenu);
    std::vector<std::string> labels;
    for (const auto& text : texts) {
      labels.push_back(text.text);
      // Disabled entries are drawn faded; enabled ones at full strength.
      if (c.enabled) {
        EXPECT_EQ(text.alpha(), 1.0f) << text.text;
      } else {
        // 0.7 is the alpha threshold these tests use for faded text.
        EXPECT_LT(text.alpha(), 0.7f) << text.text;
      }
    }
    EXPECT_EQ(labels, c.entries);
    // Choosing an entry acts only when enabled.
    if (!c.entries.empty()) {
      f.clickText(kOpenMenu, c.entries.front().substr(5));
      // An enabled entry issues a command; a disabled one is drawn and clicked but records
      // nothing.
      EXPECT_EQ(f.commands.empty(), !c.enabled);
    }
  }
}

TEST(MainMenu, SimulationEntriesCallTheirCommands) {
  const struct {
    SessionRunState state;
    const char* entry;
    const char* command;
  } cases[] = {
      {SessionRunState::Running, "Pause Mission", "pause"},
      {SessionRunState::Running, "Reset Simulation", "reset"},
      {SessionRunState::Paused, "Resume Mission", "resume"},
      {SessionRunState::Paused, "Reset Simulation", "reset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    MenuFixture f;
    // Unsaved changes are marked here, yet pause, resume and reset still act at once; only Start
    // consults that flag.
    f.session = SessionView{false, c.state, true};
    f.choose("Simulation", c.entry);
    EXPECT_EQ(f.commands, std::vector<std::string>{c.command});
    // The menu does not wait for the session: no request is recorded here.
    EXPECT_EQ(f.context.sessionRequest, SessionRequest::None);
  }
}

// With unsaved changes, Start only raises the confirmation flag and logs at debug level; without
// them it calls start and logs at info level. Each capture begins after the fixture's first frame,
// and messages are matched as level|message.
TEST(MainMenu, StartAsksForConfirmationWhenTheConfigurationHasUnsavedChanges) {
  {
    MenuFixture f;
    f.session = SessionView{false, SessionRunState::Idle, true};
    testing::LogCapture log;
    f.choose("Simulation", "Start Simulation");
    EXPECT_TRUE(f.commands.empty());
    EXPECT_TRUE(f.context.startConfirmRequested);
    EXPECT_TRUE(log.has("debug|[Main Menu] Displaying dirty confirmation to start mission."));
  }
  {
    MenuFixture f;
    f.session = SessionView{false, SessionRunState::Idle, false};
    testing::LogCapture log;
    f.choose("Simulation", "Start Simulation");
    EXPECT_EQ(f.commands, std::vector<std::string>{"start"});
    EXPECT_FALSE(f.context.startConfirmRequested);
    EXPECT_TRUE(log.has("info|[Main Menu] Start button pressed, starting simulation"));
  }
}

TEST(MainMenu, WithoutASessionTheSimulationMenuOpensEmpty) {
  MenuFixture f;
  MainMenuPanel real(&f.context);  // reads the GUI context, which holds no session
  // This panel has no session lambda, and the fixture's helpers render f.panel, so its frames are
  // rendered here directly.
  f.gui.imgui.frame([&] { real.render(); });
  const auto simulation = testing::findText(kBar, "Simulation");
  ASSERT_TRUE(simulation.has_value());
  // Clicked through the same harness with this panel's render, so the popup it opens is the one
  // read next.
  testing::click(f.gui.imgui, simulation->centre(), [&] { real.render(); });
  EXPECT_TRUE(testing::shown(kOpenMenu));
  EXPECT_TRUE(textsOf(kOpenMenu).empty());
}

}  // namespace
}  // namespace aerovant::gui
