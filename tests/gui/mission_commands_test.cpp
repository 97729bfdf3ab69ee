#include "gui/mission_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/e2e_support.hpp"
#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/mission_save.hpp"
#include "gui/panel_manager.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/panels/plots/plots_panel.hpp"
#include "gui/panels/sim/sim_panels.hpp"
#include "gui/plot/plot_internal.hpp"
#include "gui/visualizer_host.hpp"
#include "session/flown_run.hpp"
#include "session/live_session.hpp"
#include "session/replay_load_wait.hpp"
#include "session/replay_session.hpp"

// Named apart: the test files are compiled in batches.
namespace aerovant::gui::missioncommands {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOverview = "Simulation Overview";
constexpr const char* kManager = MissionRunManager::kWindowName;

// The window's panels without OpenGL over a working root: the real sessions on the real host
// (their editor panels in the panel manager), the simulation and plots panels, and the mission
// commands, wired as the visualizer wires them.
struct CommandWorld {
  testing::GuiFrame gui;
  testing::PlotLayerScope plotLayer;
  Context context;
  GUIContext guiContext{context.getRuns(), context.getMissions()};
  PanelManager panels;
  VisualizerHost host{panels, guiContext};
  std::unique_ptr<session::VisualizerSession> session;
  MissionCommands commands{context, guiContext, [this](const Config& configuration) {
                             return install([&] {
                               return std::make_unique<session::LiveSession>(context, host, &configuration);
                             });
                           }};

  explicit CommandWorld(const fs::path& root) : context(root) {
    panels.setGUIContext(&guiContext);
    guiContext.saveConfiguration = [this](std::string name, std::string description, std::string fileName,
                                          bool overwrite) {
      return saveMissionConfiguration(context, session->getConfig(),
                                      MissionSaveTarget{guiContext.missions, guiContext.loadedMissionIndex}, name,
                                      description, fileName, overwrite);
    };
    guiContext.loadMission = [this](const MissionMetadata& mission, std::uint64_t index) {
      return commands.loadMission(mission, index);
    };
    guiContext.endReplay = [this] { return commands.endReplay(); };
    install([&] { return std::make_unique<session::LiveSession>(context, host, &context.config); });
    panels.createPanel<PlotsPanel>();
    panels.createPanel<SimPanels>();
    frames(3);
  }
  ~CommandWorld() {
    guiContext.session = nullptr;
    session.reset();
  }

  // As the visualizer replaces its session: the old one goes before the new one is made.
  template <typename Make>
  session::VisualizerSession* install(Make make) {
    guiContext.session = nullptr;
    session.reset();
    session = make();
    announceSession(guiContext, session.get());
    return session.get();
  }

  // The recorded run, loaded as Run History's Load Replay has it loaded.
  void replayTheRun() {
    session::ReplayLoader loader;
    ASSERT_TRUE(loader.loadReplay(guiContext.runs.at(0), 0));
    ASSERT_EQ(testing::waitWhileLoading(loader), session::ReplayLoadStatus::Loaded);
    const std::unique_ptr<Config> configuration = loader.takeConfiguration();
    install([&] {
      return std::make_unique<session::ReplaySession>(context, loader.takeReplayData(), host, configuration.get());
    });
    guiContext.replayRunIndex = 0;
    frames(3);
  }

  void frames(int count = 1) { gui.imgui.frames(count, [this] { panels.drawAll(); }); }
  // The manager on its missions tab, as File > Mission Menu shows it.
  void showMissions() {
    guiContext.showManager = true;
    guiContext.managerTab = kManagerTabMissions;
    frames(3);
  }

  // The text drawn in a window or in one of its children, whole.
  static std::optional<testing::DrawnText> text(const std::string& window, const std::string& exact) {
    for (const testing::DrawnText& drawn : testing::drawnTextsWithin(window)) {
      if (drawn.text == exact) return drawn;
    }
    return std::nullopt;
  }
  static bool enabled(const std::string& window, const std::string& exact) {
    const auto drawn = text(window, exact);
    return drawn && drawn->alpha() > 0.9f;
  }
  // Clicks a text through ImGui's input; false when it is not drawn.
  bool click(const std::string& window, const std::string& exact) {
    const auto drawn = text(window, exact);
    if (!drawn) return false;
    testing::click(gui.imgui, drawn->centre(), [this] { panels.drawAll(); });
    frames(2);
    return true;
  }

  std::vector<fs::path> missionPaths() const {
    std::vector<fs::path> paths;
    for (const MissionMetadata& mission : guiContext.missions) paths.push_back(mission.path);
    return paths;
  }
};

// A working root of its own holding one short run the program recorded: the run is flown once for
// the test process and its root copied for each world.
struct RecordedRoot {
  RecordedRoot() {
    static const testing::FlownRun flown;
    fs::copy(flown.root.path(), root.path(), fs::copy_options::recursive);
  }
  testing::TempRoot root{"aerovant-recorded"};
};

// What becomes of the loaded mission's file during its replay.
enum class FileFate { Deleted, Broken };

// The loaded mission, m1 or m2, deleted or written over with text that does not parse during its
// replay.
void endReplayAfterTheFileWent(const std::string& loaded, FileFate fate) {
  const RecordedRoot recorded;
  CommandWorld w(recorded.root.path());
  const MissionMetadata startUp = w.context.config.getMissionMetadata();
  ASSERT_TRUE(w.guiContext.saveConfiguration("m1", "first", "m1", false));
  ASSERT_TRUE(w.guiContext.saveConfiguration("m2", "second", "m2", false));
  const fs::path m1 = w.context.missionsPath / "m1.json";
  const fs::path m2 = w.context.missionsPath / "m2.json";
  ASSERT_EQ(w.missionPaths(), (std::vector<fs::path>{startUp.path, m1, m2}));
  const fs::path gone = loaded == "m1" ? m1 : m2;
  const fs::path kept = loaded == "m1" ? m2 : m1;
  const std::string keptName = loaded == "m1" ? "m2" : "m1";

  // The mission to be deleted is loaded from the manager (m2, just saved, is loaded already).
  w.showMissions();
  ASSERT_TRUE(w.click(kManager, loaded));
  if (loaded == "m1") {
    ASSERT_TRUE(w.click(kManager, "Load Mission"));
  }
  ASSERT_EQ(w.session->getConfig().getMissionMetadata().path, gone);
  w.guiContext.showManager = false;

  w.replayTheRun();
  ASSERT_TRUE(w.session->isReplay());
  std::string expected;
  std::vector<fs::path> listedAfter{startUp.path, kept};
  if (fate == FileFate::Deleted) {
    ASSERT_TRUE(fs::remove(gone));
    expected = fmt::format(
        "The mission file {} no longer exists. It has been removed from the mission list. The replay has ended on "
        "the start-up configuration.",
        gone.string());
  } else {
    e2e::writeFile(gone, "{ \"metadata\": { \"mission_name\": ");
    const Result<void> refused = Config().loadFromFile(gone);
    ASSERT_FALSE(refused);
    ASSERT_NE(refused.error().back(), '.') << "the reason must end without a full stop for this case to show the fault";
    // The reason is a sentence of its own, ended before the next one begins.
    expected = fmt::format("The mission file {} could not be loaded: {}. The replay has ended on the start-up "
                           "configuration.",
                           gone.string(), refused.error());
    listedAfter = w.missionPaths();
  }
  ASSERT_TRUE(w.click(kOverview, "\uF00D  End Replay"));

  std::vector<std::string> told;
  for (const Notification& shown : w.guiContext.notifications) told.push_back(shown.text);
  EXPECT_EQ(told, std::vector<std::string>{expected});
  ASSERT_EQ(w.guiContext.session, w.session.get());
  ASSERT_FALSE(w.session->isReplay()) << "the replay goes on";
  EXPECT_EQ(w.session->getRunState(), session::SessionRunState::Idle);
  EXPECT_EQ(w.session->getConfig().getMissionMetadata().path, startUp.path);
  EXPECT_FALSE(w.guiContext.replayRunIndex.has_value());
  EXPECT_FALSE(w.guiContext.loadedMissionIndex.has_value());
  EXPECT_EQ(w.missionPaths(), listedAfter);
  EXPECT_TRUE(w.text(kOverview, "Uninitialized").has_value());
  EXPECT_TRUE(w.enabled(kOverview, "\uF144  Start"));
  EXPECT_FALSE(w.text(kOverview, "\uF00D  End Replay").has_value());

  // The way out of the stale state works again: the other mission loads.
  w.showMissions();
  ASSERT_TRUE(w.click(kManager, keptName));
  EXPECT_TRUE(w.enabled(kManager, "Load Mission"));
  ASSERT_TRUE(w.click(kManager, "Load Mission"));
  const auto keptIndex = static_cast<std::uint64_t>(
      std::find(listedAfter.begin(), listedAfter.end(), kept) - listedAfter.begin());
  EXPECT_EQ(w.guiContext.loadedMissionIndex, std::optional<std::uint64_t>(keptIndex));
  EXPECT_EQ(w.session->getConfig().getMissionMetadata().path, kept);
  EXPECT_TRUE(w.text(kManager, "Status: LOADED").has_value());
  EXPECT_EQ(w.guiContext.notifications.size(), 1u);
}

// Two missions saved as new, m1 then m2, one of them loaded and its run replayed; its file is
// deleted, or written over with text that does not parse, then End Replay is pressed in the Overview
// Panel. The replay ends whatever happened to the file: the notification names the file, says in
// sentences of their own what went wrong and what the session is now, the person is in a live
// session on the start-up configuration, and Load Mission loads the other mission. A deleted file
// used to be named after the mission after it in the list (m2 for m1) or as freed memory (for m2),
// the replay kept and every way out of it but quitting refused.
TEST(EndReplay, AMissionFileDeletedOrBrokenDuringTheReplayIsNamedAndTheReplayEndsAllTheSame) {
  for (const FileFate fate : {FileFate::Deleted, FileFate::Broken}) {
    for (const std::string loaded : {"m1", "m2"}) {
      SCOPED_TRACE((fate == FileFate::Deleted ? "deleted: " : "broken: ") + loaded);
      endReplayAfterTheFileWent(loaded, fate);
    }
  }
}

// A root whose default configuration cannot be written ("resources" is a file): the program runs on
// the built-in configuration held in memory, listed first as its own entry. Loaded again after
// another mission, it comes from memory and stays in the list, where it was taken for a mission
// whose file had been deleted and dropped from the lists for the rest of the session.
TEST(LoadMission, TheBuiltInConfigurationThatCouldNotBeWrittenLoadsFromMemory) {
  testing::TempRoot root("aerovant-builtin");
  e2e::writeFile(root / "resources", "not a folder");
  CommandWorld w(root.path());
  ASSERT_EQ(w.guiContext.missions.size(), 1u);
  const MissionMetadata builtIn = w.guiContext.missions[0];
  ASSERT_FALSE(builtIn.overwritable);
  ASSERT_FALSE(fs::exists(builtIn.path));
  const Config expected(builtIn);
  w.session->getConfig().battery().capacity = 1234.0;
  ASSERT_TRUE(w.guiContext.saveConfiguration("m1", "", "m1", false));
  ASSERT_EQ(w.guiContext.loadedMissionIndex, std::optional<std::uint64_t>(1));

  w.showMissions();
  ASSERT_TRUE(w.click(kManager, builtIn.mission_name));
  ASSERT_TRUE(w.enabled(kManager, "Load Mission"));
  ASSERT_TRUE(w.click(kManager, "Load Mission"));

  EXPECT_TRUE(w.guiContext.notifications.empty()) << w.guiContext.notifications.at(0).text;
  EXPECT_EQ(w.missionPaths(), (std::vector<fs::path>{builtIn.path, w.context.missionsPath / "m1.json"}));
  EXPECT_EQ(w.context.getMissions().missions.size(), 2u);
  EXPECT_EQ(w.guiContext.loadedMissionIndex, std::optional<std::uint64_t>(0));
  EXPECT_EQ(w.session->getConfig().getMissionMetadata().path, builtIn.path);
  EXPECT_EQ(w.session->getConfig().getMissionMetadata().mission_id, builtIn.mission_id);
  EXPECT_TRUE(w.session->getConfig().current == expected.current) << "not the built-in parameters";
  EXPECT_FALSE(w.session->getConfig().isModified());
  EXPECT_TRUE(w.text(kManager, "Status: LOADED").has_value());
  EXPECT_FALSE(fs::exists(builtIn.path));
}


// Save As New in the manager saves the shown configuration as a new mission, which becomes the
// loaded one: the selection moves to it and its details show, marked loaded. The selection stayed
// on the mission the copy was made from, "Not loaded".
TEST(SaveAsNew, TheSavedMissionIsSelectedAndItsDetailsShow) {
  testing::TempRoot root("aerovant-save-as");
  CommandWorld w(root.path());
  w.showMissions();
  ASSERT_TRUE(w.text(kManager, "Status: LOADED").has_value());
  ASSERT_TRUE(w.click(kManager, "Save As New"));
  ASSERT_TRUE(testing::shown(MissionRunManager::kSaveAsPopup));
  ASSERT_TRUE(w.click(MissionRunManager::kSaveAsPopup, "Save"));

  const fs::path saved = w.context.missionsPath / "config_copy.json";
  ASSERT_TRUE(fs::exists(saved));
  ASSERT_EQ(w.guiContext.loadedMissionIndex, std::optional<std::uint64_t>(1));
  EXPECT_TRUE(w.text(kManager, "File: " + saved.string()).has_value());
  EXPECT_TRUE(w.text(kManager, "Status: LOADED").has_value());
  EXPECT_FALSE(w.text(kManager, "Status: Not loaded").has_value());
}


// The time axis of the "X Over Time (ENU)" plot as it was last drawn.
plot::Range timeAxis() {
  const plot::PlotState* x = plot::findPlot("X Over Time (ENU)");
  return x != nullptr ? x->axis(plot::Axis::X1).limits : plot::Range{-1.0, -1.0};
}

// After End Replay the plots show the new live session as they show one at start: its empty
// history and the time axis of a plot that has no data yet. They kept the replay's time axis until
// a run started.
TEST(EndReplay, ThePlotsDropTheReplaysDataAndTimeAxis) {
  const RecordedRoot recorded;
  CommandWorld w(recorded.root.path());
  w.guiContext.showPlots = true;
  w.frames(3);
  const plot::Range atStart = timeAxis();
  w.replayTheRun();
  w.frames(3);
  const plot::Range replayed = timeAxis();
  ASSERT_GT(replayed.max, atStart.max + 0.2) << "the replay's axis reaches its end";

  ASSERT_TRUE(w.click(kOverview, "\uF00D  End Replay"));
  ASSERT_FALSE(w.session->isReplay());
  w.frames(3);
  const auto* plots = static_cast<const PlotsPanel*>(w.panels.getPanel(PanelId::PlotsResults));
  ASSERT_NE(plots, nullptr);
  EXPECT_EQ(plots->getHistory(), &w.session->getHistory());
  EXPECT_EQ(plots->getHistory()->time.size, 0u);
  const plot::Range after = timeAxis();
  EXPECT_DOUBLE_EQ(after.min, atStart.min) << "the replay's axis: " << replayed.min << ".." << replayed.max;
  EXPECT_DOUBLE_EQ(after.max, atStart.max) << "the replay's axis: " << replayed.min << ".." << replayed.max;
}

}  // namespace
}  // namespace aerovant::gui::missioncommands
