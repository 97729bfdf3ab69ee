/*
 * Checks how PanelManager builds, finds, shows, hides, replaces, removes and draws panels, both
 * plain panels built from a callback with addPanel and RecordingPanel subclasses built with
 * createPanel. RecordingPanel writes its draws and its destruction into a shared log, so a test
 * can read the order of draws and deaths from the log alone. Fixture links one manager to one
 * GUIContext. Its members are destroyed in reverse order, so the manager and its panels go before
 * the log they write into. The last two tests check that drawAll keeps working while a panel's
 * draw adds or removes panels.
 */
#include "gui/panel_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.hpp"
#include "gui/gui_context.hpp"

namespace aerovant::gui {
namespace {

// Records its draws and its end in a shared log.
class RecordingPanel : public Panel {
 public:
  // The log is borrowed, not owned: it must outlive the panel, because the destructor still writes
  // to it.
  RecordingPanel(GUIContext* context, PanelId id, std::vector<std::string>* log) : Panel(id, context), log_(log) {}
  // The "gone <name>" entry is how every test here sees when the manager destroyed a panel; name
  // is the id's text, as in IdTexts.
  ~RecordingPanel() override { log_->push_back("gone " + name); }
  void draw() override { log_->push_back("draw " + name); }

 private:
  std::vector<std::string>* log_;
};

struct Fixture {
  std::vector<std::string> log;  // outlives the panels, which write into it when they go
  GUIContext context{{}, MissionList{}};
  PanelManager manager;
  // Every panel the manager builds after this call gets this context, which is checked through the
  // Dynamic panel below.
  Fixture() { manager.setGUIContext(&context); }
};

// Each id's text becomes the name of every panel built with it, and that name is what the logs
// below contain.
TEST(Panels, IdTexts) {
  const struct {
    PanelId id;
    const char* text;
  } cases[] = {
      {PanelId::MainMenu, "Main Menu"},
      {PanelId::Utility, "Utility"},
      {PanelId::DroneEditor, "Drone Editor"},
      {PanelId::MouseEvents, "Mouse Events"},
      {PanelId::PlotsResults, "Plots & Results"},
      {PanelId::SimPanels, "Sim Panels"},
      {PanelId::Dynamic, "Dynamic"},
  };
  for (const auto& c : cases) EXPECT_EQ(toString(c.id), c.text);
}

TEST(Panels, UnknownIdNamesTheValue) {
  // Two values cast to PanelId; the message must carry the number, for example 7 gives "(Panel ID:
  // 7)".
  for (int value : {7, 200}) {
    try {
      // The constructor itself throws, so FAIL is reached only if construction succeeds.
      Panel panel(static_cast<PanelId>(value), nullptr);
      FAIL() << "a panel with id " << value << " was built";
    } catch (const exceptions::InitializationException& e) {
      EXPECT_EQ(std::string(e.what()), "Initialization error: Unimplemented panel id conversion to string (Panel ID: " +
                                           std::to_string(value) + ")");
    }
  }
  // Through the manager nothing is stored.
  Fixture f;
  // addPanel lets the exception through, and the lookup after it shows no panel was kept.
  EXPECT_THROW(f.manager.addPanel(static_cast<PanelId>(7), [] {}), exceptions::InitializationException);
  EXPECT_EQ(f.manager.getPanel(static_cast<PanelId>(7)), nullptr);
}

TEST(Panels, CallbackPanelsDrawOnlyThroughTheCallbackAndHiddenOnesNotAtAll) {
  Fixture f;
  int callbackDraws = 0;
  // addPanel returns the stored panel: its name comes from the id, its context from the manager,
  // and it starts visible.
  Panel* callbackPanel = f.manager.addPanel(PanelId::Dynamic, [&] { ++callbackDraws; });
  EXPECT_EQ(callbackPanel->name, "Dynamic");
  EXPECT_EQ(callbackPanel->context, &f.context);
  EXPECT_TRUE(callbackPanel->visible);
  f.manager.createPanel<RecordingPanel>(PanelId::SimPanels, &f.log);
  // One pass draws each visible panel once: the callback counts one, and the recording panel logs
  // one line.
  f.manager.drawAll();
  EXPECT_EQ(callbackDraws, 1);
  EXPECT_EQ(f.log, std::vector<std::string>{"draw Sim Panels"});

  f.manager.hidePanel(PanelId::Dynamic);
  f.manager.hidePanel(PanelId::SimPanels);
  // With both panels hidden, a second pass changes neither the count nor the log.
  f.manager.drawAll();
  EXPECT_EQ(callbackDraws, 1);
  EXPECT_EQ(f.log.size(), 1u);
}

TEST(Panels, VisibilitySwitchesAndMissingIds) {
  Fixture f;
  Panel* panel = f.manager.createPanel<RecordingPanel>(PanelId::Utility, &f.log);
  EXPECT_EQ(f.manager.getPanel(PanelId::Utility), panel);
  // togglePanel flips visible and returns the panel; showPanel and hidePanel set it outright and
  // also return it.
  EXPECT_EQ(f.manager.togglePanel(PanelId::Utility), panel);
  EXPECT_FALSE(panel->visible);
  f.manager.togglePanel(PanelId::Utility);
  EXPECT_TRUE(panel->visible);
  EXPECT_EQ(f.manager.hidePanel(PanelId::Utility), panel);
  EXPECT_FALSE(panel->visible);
  EXPECT_EQ(f.manager.showPanel(PanelId::Utility), panel);
  EXPECT_TRUE(panel->visible);

  // For ids never stored, every lookup returns nullptr and removePanel does nothing and throws
  // nothing.
  for (PanelId missing : {PanelId::MainMenu, PanelId::DroneEditor}) {
    EXPECT_EQ(f.manager.getPanel(missing), nullptr);
    EXPECT_EQ(f.manager.showPanel(missing), nullptr);
    EXPECT_EQ(f.manager.hidePanel(missing), nullptr);
    EXPECT_EQ(f.manager.togglePanel(missing), nullptr);
    f.manager.removePanel(missing);
  }
  EXPECT_EQ(f.manager.getPanel(PanelId::Utility), panel);
  // An empty log means the panel was neither drawn nor destroyed by any of the calls above.
  EXPECT_TRUE(f.log.empty());
}

TEST(Panels, StoringUnderATakenIdReplacesAndDestroysThePrevious) {
  Fixture f;
  f.manager.createPanel<RecordingPanel>(PanelId::DroneEditor, &f.log);
  // A local vector declared after f would be destroyed before the manager. Being static keeps it
  // alive past the fixture, and the clear resets it when the test is run again.
  static std::vector<std::string> secondLog;
  secondLog.clear();
  Panel* second = f.manager.createPanel<RecordingPanel>(PanelId::DroneEditor, &secondLog);
  // The replaced panel is destroyed at once and was never drawn.
  EXPECT_EQ(f.log, std::vector<std::string>{"gone Drone Editor"});
  EXPECT_EQ(f.manager.getPanel(PanelId::DroneEditor), second);
  f.manager.drawAll();
  EXPECT_EQ(secondLog, std::vector<std::string>{"draw Drone Editor"});
  // Outside a draw pass, removal destroys the panel at once.
  f.manager.removePanel(PanelId::DroneEditor);
  EXPECT_EQ(secondLog.back(), "gone Drone Editor");
  EXPECT_EQ(f.manager.getPanel(PanelId::DroneEditor), nullptr);
}

TEST(Panels, ManagerDestroysEveryPanelItHolds) {
  // Declared outside the scope, so it outlives the manager that destroys the panels.
  std::vector<std::string> log;
  {
    GUIContext context({}, MissionList{});
    PanelManager manager;
    manager.setGUIContext(&context);
    EXPECT_EQ(manager.getGUIContext(), &context);
    manager.createPanel<RecordingPanel>(PanelId::MainMenu, &log);
    manager.createPanel<RecordingPanel>(PanelId::Utility, &log);
  }
  // Sorted because the test does not fix the order in which the manager destroys its panels.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"gone Main Menu", "gone Utility"}));
}

// A panel's draw may change the set of panels: the pass goes on over the panels it started with,
// skips removed ones, draws added ones from the next pass on, and nothing is destroyed while drawn.
TEST(Panels, DrawingSurvivesPanelsThatAddAndRemovePanels) {
  struct Case {
    const char* name;
    std::function<void(PanelManager&, std::vector<std::string>&)> change;
    std::vector<std::string> expectedAfterTwoPasses;  // sorted draw lines of the second pass
  };
  // In the second pass, "removes all others" draws nothing that is logged, since Dynamic only runs
  // its callback. "replaces another" still logs "draw Utility", from the new panel.
  const Case cases[] = {
      {"removes itself",
       [](PanelManager& m, std::vector<std::string>&) { m.removePanel(PanelId::Dynamic); },
       {"draw Main Menu", "draw Utility"}},
      {"removes all others",
       [](PanelManager& m, std::vector<std::string>&) {
         m.removePanel(PanelId::MainMenu);
         m.removePanel(PanelId::Utility);
       },
       {}},
      {"adds two",
       [](PanelManager& m, std::vector<std::string>& log) {
         m.createPanel<RecordingPanel>(PanelId::SimPanels, &log);
         m.createPanel<RecordingPanel>(PanelId::PlotsResults, &log);
       },
       {"draw Main Menu", "draw Plots & Results", "draw Sim Panels", "draw Utility"}},
      {"replaces another",
       [](PanelManager& m, std::vector<std::string>& log) { m.createPanel<RecordingPanel>(PanelId::Utility, &log); },
       {"draw Main Menu", "draw Utility"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.manager.createPanel<RecordingPanel>(PanelId::MainMenu, &f.log);
    f.manager.createPanel<RecordingPanel>(PanelId::Utility, &f.log);
    int changes = 0;
    // The counter limits the change to the first pass; from then on the callback does nothing.
    f.manager.addPanel(PanelId::Dynamic, [&] {
      if (changes++ == 0) c.change(f.manager, f.log);
    });
    f.manager.drawAll();
    EXPECT_EQ(changes, 1);
    // Every panel drawn in the first pass was alive when drawn; removed ones went after the pass.
    for (std::size_t i = 0; i < f.log.size(); ++i) {
      // For each "gone X" entry, substr(5) strips "gone " to give X, and no later entry may be
      // "draw X". With a replaced Utility, this also keeps the new panel from drawing in the first
      // pass.
      if (f.log[i].rfind("gone ", 0) == 0) {
        for (std::size_t j = i + 1; j < f.log.size(); ++j) {
          EXPECT_NE(f.log[j], "draw " + f.log[i].substr(5)) << "drawn after it was destroyed";
        }
      }
    }
    f.log.clear();
    f.manager.drawAll();
    std::vector<std::string> draws;
    // Only draw lines are compared, and they are sorted because draw order is not part of the
    // rule.
    for (const auto& line : f.log) {
      if (line.rfind("draw ", 0) == 0) draws.push_back(line);
    }
    std::sort(draws.begin(), draws.end());
    EXPECT_EQ(draws, c.expectedAfterTwoPasses);
  }
}

// A panel that removes a panel not yet drawn in this pass: that one is not drawn and is destroyed
// only after the pass.
TEST(Panels, PanelRemovedDuringThePassIsNotDrawnAndLivesToItsEnd) {
  {
    Fixture f;
    f.manager.createPanel<RecordingPanel>(PanelId::MainMenu, &f.log);
    f.manager.createPanel<RecordingPanel>(PanelId::Utility, &f.log);
    // Dynamic removes both recording panels; either may already have drawn before it in this pass.
    f.manager.addPanel(PanelId::Dynamic, [&] {
      f.log.push_back("remover");
      f.manager.removePanel(PanelId::MainMenu);
      f.manager.removePanel(PanelId::Utility);
      f.log.push_back("removed");
    });
    f.manager.drawAll();
    const auto remover = std::find(f.log.begin(), f.log.end(), "remover");
    ASSERT_NE(remover, f.log.end());
    // Nothing went inside the callback, and nothing was drawn after it.
    EXPECT_EQ(*(remover + 1), "removed");
    // After the callback only destructions follow: no draw of a removed panel.
    for (auto it = remover + 2; it != f.log.end(); ++it) EXPECT_EQ(it->rfind("gone ", 0), 0u) << *it;
    EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(), [](const std::string& l) { return l.rfind("gone", 0) == 0; }),
              2);
  }
}

}  // namespace
}  // namespace aerovant::gui
