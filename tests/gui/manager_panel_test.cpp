/*
 * Exercises the Mission & Run Manager window through real ImGui frames: its placement and tabs,
 * the mission table and its actions, the Save As and Overwrite dialogs, run history, the active
 * run view, and lists that change under a click. ManagerFixture supplies the context, panel,
 * session and workspace. Tests set context fields such as managerTab, sessionRequest and the
 * request flags. They replace the loadMission, loadReplay and saveConfiguration callbacks with
 * lambdas that record their arguments and return a success or failure Result, then run frames,
 * click or hover drawn text, and read text, colours, alpha, tooltips and the panel's selection.
 * Refusals are expected as entries in context.notifications, and a field set between frames shows
 * only after further frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/json_file.hpp"
#include "config/workspace_catalogue.hpp"
#include "gui/manager_test_support.hpp"
#include "gui/mission_save.hpp"
#include "gui/panels/manager/manager_rules.hpp"

namespace aerovant::gui {
namespace {

using managertest::exactText;
using managertest::kManager;
using managertest::ManagerFixture;
using managertest::textWith;
using managertest::wholeText;
using session::SessionRunState;

// Popup names come from the manager itself, so the searches follow whatever it opens.
constexpr const char* kSaveAs = MissionRunManager::kSaveAsPopup;
constexpr const char* kOverwrite = MissionRunManager::kOverwritePopup;

// Disabled widgets draw their text with reduced alpha; below 0.7 counts as faded, the same
// threshold the main menu tests use.
bool drawnFaded(const testing::DrawnText& text) { return text.alpha() < 0.7f; }

// Checks the first placement at (320, 68) with size 960 x 644, the title colour and the three tab
// labels, then that the close glyph clears showManager and the window leaves the shown list one
// frame later.
TEST(ManagerWindow, OpensWhereAskedWithItsThreeTabsAndItsCloseButtonHidesIt) {
  ManagerFixture f;
  const ImGuiWindow* window = ImGui::FindWindowByName(kManager);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Active);
  EXPECT_FLOAT_EQ(window->Pos.x, 320.0f);
  EXPECT_FLOAT_EQ(window->Pos.y, 68.0f);
  EXPECT_FLOAT_EQ(window->Size.x, 960.0f);
  EXPECT_FLOAT_EQ(window->Size.y, 644.0f);
  const auto title = exactText(kManager, "Mission & Run Manager");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(title->colour, ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.8f, 0.2f, 1.0f)));
  for (const char* tab : {"Missions", "Active Run", "Run History"}) {
    EXPECT_TRUE(exactText(kManager, tab).has_value()) << tab;
  }
  // The first tab is shown: its search field and table.
  EXPECT_TRUE(textWith(kManager, "Search missions...").has_value());

  f.clickText(kManager, "\uF00D");
  EXPECT_FALSE(f.context.showManager);
  f.frame();
  EXPECT_FALSE(testing::shown(kManager));

  // Its place is set only when it appears: a moved window stays where the user put it.
  f.context.showManager = true;
  // Two frames reopen the window before it is moved.
  f.frames(2);
  // The move is made inside a frame, after the manager has drawn in it.
  f.gui.imgui.frame([&] {
    f.draw();
    ImGui::SetWindowPos(kManager, ImVec2(100.0f, 50.0f));
  });
  // After two more frames x is still 100, so the window does not return to its first place while
  // it stays shown.
  f.frames(2);
  EXPECT_FLOAT_EQ(ImGui::FindWindowByName(kManager)->Pos.x, 100.0f);
}

// The Missions tab's action row and Run History's "Load Replay" show whole, without scrolling, on
// the default window's screen (1536 x 864) and at 1280 x 720: the details scroll above them.
TEST(ManagerWindow, ActionRowsShowWholeWithoutScrollingAtTheDefaultSizeAnd1280By720) {
  // A fresh fixture per screen: the window is hidden for two frames, the display is resized and
  // the window is shown again, so it is placed for the new screen when it reappears.
  for (const ImVec2 screen : {ImVec2(1536.0f, 864.0f), ImVec2(1280.0f, 720.0f)}) {
    SCOPED_TRACE(screen.x);
    ManagerFixture f;
    f.context.showManager = false;
    f.frames(2);
    ImGui::GetIO().DisplaySize = screen;
    f.context.showManager = true;
    f.frames(3);
    const ImGuiWindow* manager = ImGui::FindWindowByName(kManager);
    ASSERT_NE(manager, nullptr);
    const auto expectWhole = [&](const std::string& label) {
      const auto text = exactText(kManager, label);
      ASSERT_TRUE(text.has_value()) << "\"" << label << "\" is not drawn";
      EXPECT_TRUE(text->showsWhole(label)) << label << " is cut";
      // Being drawn is not enough: the label's rectangle must also lie inside the window's visible
      // clip area.
      EXPECT_TRUE(manager->InnerClipRect.Contains(ImRect(text->min, text->max))) << label << " lies outside";
    };
    for (const char* label : {"Load Mission", "Edit Mission", "Save As New", "Overwrite", "Reset All"}) {
      expectWhole(label);
    }
    f.showTab("Run History");
    f.frames(2);
    expectWhole("\uF008 Load Replay");
    // ImGui names a child window by its parent's name, a slash and the child's id, so this prefix
    // picks the manager and every child it opens; a scroll other than zero would mean the buttons
    // were reached only by scrolling.
    for (const ImGuiWindow* window : GImGui->Windows) {
      if (window->Active && std::string(window->Name).rfind(kManager, 0) == 0) {
        EXPECT_EQ(window->Scroll.y, 0.0f) << window->Name;
      }
    }
  }
}

// Each requested tab is shown and the request is then reset to kNoManagerTab, so the window stops
// forcing that tab on later frames.
TEST(ManagerWindow, ATabAskedForIsShownOnceAndThenLeftToTheUser) {
  ManagerFixture f;
  const struct {
    std::uint8_t tab;
    const char* shows;
  } cases[] = {
      {kManagerTabRunHistory, "Search runs..."},
      {kManagerTabActiveRun, "Waypoints"},
      {kManagerTabMissions, "Search missions..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shows);
    f.context.managerTab = c.tab;
    f.frames(3);
    EXPECT_TRUE(textWith(kManager, c.shows).has_value());
    EXPECT_EQ(f.context.managerTab, kNoManagerTab);
  }
  // The user switches tabs by clicking, and the menu's request switches back.
  f.showTab("Run History");
  EXPECT_TRUE(textWith(kManager, "Search runs...").has_value());
  f.showTab("Missions");
  EXPECT_TRUE(textWith(kManager, "Search missions...").has_value());
  // Two frames with no pending request keep the user's Missions tab.
  f.frames(2);
  EXPECT_FALSE(textWith(kManager, "Search runs...").has_value());
  // A new request overrides the user's choice.
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  EXPECT_TRUE(textWith(kManager, "Search runs...").has_value());
}

// The search filters by name and ignores case: "ALP" keeps alpha and Alpha 2, but drops "An alpine
// route", which is a description, and every name without those letters.
TEST(MissionTable, RowsListTheMissionsAndTheSearchKeepsMatchingNames) {
  ManagerFixture f;
  for (const char* text : {"Default", "alpha", "Alpha 2", "beta", "id-alpha-2", "An alpine route", "Nobody named it"}) {
    EXPECT_TRUE(exactText(kManager, text).has_value()) << text;
  }
  for (const char* header : {"Mission Name", "Version", "ID", "Date/Time", "Description"}) {
    EXPECT_TRUE(exactText(kManager, header).has_value()) << header;
  }
  const auto loadedMark = exactText(kManager, "[LOADED]");
  ASSERT_TRUE(loadedMark.has_value());
  EXPECT_EQ(loadedMark->colour, IM_COL32(0, 255, 0, 255));
  // The mark is on alpha's row: its centre lies within 1 px of the name's.
  EXPECT_NEAR(loadedMark->centre().y, exactText(kManager, "alpha")->centre().y, 1.0f);

  // Typed into the search field: names only, without case.
  const auto field = textWith(kManager, "Search missions...");
  ASSERT_TRUE(field.has_value());
  f.click(field->centre());
  f.type("ALP");
  // The typed letters reach the panel's own search buffer, which bufferText reads back as a
  // string.
  EXPECT_EQ(bufferText(f.panel->missionSearchBuffer), "ALP");
  EXPECT_TRUE(exactText(kManager, "alpha").has_value());
  EXPECT_TRUE(exactText(kManager, "Alpha 2").has_value());
  EXPECT_FALSE(exactText(kManager, "beta").has_value());
  EXPECT_FALSE(exactText(kManager, "An alpine route").has_value());
  EXPECT_FALSE(exactText(kManager, "Nobody named it").has_value());
  EXPECT_FALSE(exactText(kManager, "Default").has_value());
}

TEST(MissionTable, AClickSelectsAMissionAndItsDetailsFollow) {
  ManagerFixture f;
  // The loaded mission is selected at first.
  EXPECT_EQ(f.panel->selectedMissionIndex, 1u);
  const auto loaded = exactText(kManager, "Status: LOADED");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->colour, IM_COL32(0, 255, 0, 255));
  EXPECT_TRUE(exactText(kManager, "Mission Name: alpha").has_value());

  // Clicking a name sets the selection to that mission's index in the context's list: 3 for beta.
  f.clickText(kManager, "beta");
  EXPECT_EQ(f.panel->selectedMissionIndex, 3u);
  const std::vector<std::string> details = {"Mission Details", "File: /work/root/missions/beta.json",
                                            "Mission Name: beta", "ID: alp-0003", "Version: 0.2.2",
                                            "Date/Time: 2026-03-04_05-06-07", "Description: An alpine route"};
  for (const auto& line : details) {
    EXPECT_TRUE(exactText(kManager, line).has_value()) << line;
  }
  const auto notLoaded = exactText(kManager, "Status: Not loaded");
  ASSERT_TRUE(notLoaded.has_value());
  // A mission that is not loaded shows its status in grey; the details heading is drawn in yellow.
  EXPECT_EQ(notLoaded->colour, ImGui::ColorConvertFloat4ToU32(ImVec4(0.7f, 0.7f, 0.7f, 1.0f)));
  EXPECT_EQ(exactText(kManager, "Mission Details")->colour, IM_COL32(255, 255, 0, 255));

  // Nothing selected (or an index past the list): no details.
  f.panel->selectedMissionIndex = 17;
  f.frames(2);
  // An index of 17, past the end of the list, draws no details at all.
  EXPECT_FALSE(exactText(kManager, "Mission Details").has_value());
}

// A file path longer than the details are wide breaks onto the lines below and shows whole; it ran
// past the pane's edge, cut.
TEST(MissionTable, ALongFilePathWrapsInTheDetailsAndShowsWhole) {
  // Mission 1's path is made longer than the pane by 200 repeated characters, and the changed list
  // is given to the fixture.
  std::vector<MissionMetadata> missions = managertest::sampleMissions();
  const std::string file = "/work/root/missions/the_survey_of_the_north_field_at_dawn_with_a_name_long_enough_for_" +
                           std::string(200, 'x') + ".json";
  missions[1].path = file;
  ManagerFixture f(missions);
  const std::vector<testing::DrawnText> texts = managertest::textsUnder(kManager);
  const auto first = std::find_if(texts.begin(), texts.end(),
                                  [](const testing::DrawnText& t) { return t.text.rfind("File:", 0) == 0; });
  ASSERT_NE(first, texts.end());
  std::string whole;
  int lines = 0;
  // Joins every drawn line from the first one starting with "File:" up to the Mission Name line,
  // which is the next detail, and checks that no glyph in any of them is cut.
  for (auto line = first; line != texts.end() && line->text.rfind("Mission Name: ", 0) != 0; ++line, ++lines) {
    whole += line->text;
    EXPECT_TRUE(std::none_of(line->cut.begin(), line->cut.end(), [](bool cut) { return cut; })) << "cut: " << line->text;
  }
  // The line may break at the blank after "File:", which is then not drawn.
  if (whole.rfind("File: ", 0) != 0) whole.insert(5, " ");
  EXPECT_EQ(whole, "File: " + file);
  // At least two lines shows that the path wrapped rather than fitting on one.
  EXPECT_GE(lines, 2);
}

// Each case sets the session, a pending request, optional edits and the shown mission, then checks
// one button: it is faded exactly when a reason is given, and hovering it shows that reason or no
// tooltip.
TEST(MissionActions, ButtonsAreDisabledWithTheirReasonWhileHovered) {
  const struct {
    const char* name;
    std::size_t shown;
    bool replay;
    SessionRunState state;
    SessionRequest request;
    bool edited;
    const char* button;
    const char* reason;  // null: enabled
  } cases[] = {
      {"loaded, unchanged: load", 1, false, SessionRunState::Idle, SessionRequest::None, false, "Load Mission",
       "Currently loaded configuration"},
      {"loaded, unchanged: overwrite", 1, false, SessionRunState::Idle, SessionRequest::None, false, "Overwrite",
       "No changes detected"},
      {"loaded, unchanged: edit", 1, false, SessionRunState::Idle, SessionRequest::None, false, "Edit Mission",
       nullptr},
      {"loaded, edited: overwrite", 1, false, SessionRunState::Idle, SessionRequest::None, true, "Overwrite",
       nullptr},
      {"default, edited: overwrite", 0, false, SessionRunState::Idle, SessionRequest::None, true, "Overwrite",
       "This configuration cannot be overwritten"},
      {"another mission: load", 3, false, SessionRunState::Idle, SessionRequest::None, false, "Load Mission",
       nullptr},
      {"another mission: edit", 3, false, SessionRunState::Idle, SessionRequest::None, false, "Edit Mission",
       "Load this mission first to enable editing"},
      {"another mission: save as", 3, false, SessionRunState::Idle, SessionRequest::None, false, "Save As New",
       "Load this mission first to save changes"},
      {"running: edit", 1, false, SessionRunState::Running, SessionRequest::None, true, "Edit Mission",
       "A present run is active. Reset it to edit this configuration"},
      {"replay: save as", 1, true, SessionRunState::Paused, SessionRequest::None, false, "Save As New",
       "A present run is active. Reset it to save"},
      {"stopped, another mission: load", 3, false, SessionRunState::Stopped, SessionRequest::None, false,
       "Load Mission", "A present run is active. Reset it to load new configurations"},
      {"pending: overwrite", 1, false, SessionRunState::Idle, SessionRequest::Start, true, "Overwrite",
       "Waiting for another operation to finish..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerFixture f;
    f.useSession(c.replay, c.state);
    f.context.sessionRequest = c.request;
    if (c.edited) {
      // Raising the battery capacity and calling updateModified makes the configuration count as
      // edited, which Overwrite needs when nothing else blocks it.
      f.session->getConfig().battery().capacity += 1.0;
      f.session->getConfig().updateModified();
    }
    // The default mission is the loaded one in its case.
    if (c.shown == 0) f.context.loadedMissionIndex = 0;
    f.panel->selectedMissionIndex = c.shown;
    f.frames(2);
    const auto button = exactText(kManager, c.button);
    ASSERT_TRUE(button.has_value());
    EXPECT_EQ(drawnFaded(*button), c.reason != nullptr);
    // The reason shows at once.
    f.hover(kManager, c.button, 3);
    if (c.reason != nullptr) {
      EXPECT_EQ(f.tooltip(), std::string(c.reason));
    } else {
      EXPECT_FALSE(f.tooltip().has_value());
    }
  }
}

// With no edits there is no unsaved mark, yet Reset All still explains itself on hover; after an
// edit the mark appears in yellow and Reset All is drawn unfaded.
TEST(MissionActions, UnsavedChangesAreMarkedAndResetAllExplainsItself) {
  ManagerFixture f;
  EXPECT_FALSE(textWith(kManager, "Unsaved changes").has_value());
  f.hover(kManager, "Reset All", 3);
  EXPECT_EQ(f.tooltip(), std::string("Resets all section parameters to current loaded configuration."));

  f.session->getConfig().battery().capacity += 1.0;
  f.session->getConfig().updateModified();
  f.frames(2);
  const auto unsaved = exactText(kManager, "\uF071 Unsaved changes");
  ASSERT_TRUE(unsaved.has_value());
  EXPECT_EQ(unsaved->colour, IM_COL32(255, 255, 0, 255));
  EXPECT_FALSE(drawnFaded(*exactText(kManager, "Reset All")));
}

TEST(MissionActions, LoadMissionAsksForTheShownMissionAndReportsARefusal) {
  ManagerFixture f;
  std::vector<std::pair<MissionMetadata, std::uint64_t>> asked;
  // The lambda captures answer by reference, so it returns whatever answer holds when it is
  // called.
  Result<session::VisualizerSession*> answer = Result<session::VisualizerSession*>::failure("Invalid file stream");
  f.context.loadMission = [&](const MissionMetadata& m, std::uint64_t index) {
    asked.emplace_back(m, index);
    return answer;
  };
  f.clickText(kManager, "beta");
  f.clickText(kManager, "Load Mission");
  ASSERT_EQ(asked.size(), 1u);
  // The callback gets the shown mission's entry and its index in the list, not the loaded
  // mission's.
  EXPECT_EQ(asked[0].first, f.context.missions[3]);
  EXPECT_EQ(asked[0].second, 3u);
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text, "Invalid file stream");
  // A refusal becomes one notification carrying the callback's error text, starting at age zero.
  EXPECT_EQ(f.context.notifications[0].age, 0.0f);

  // Accepted: the manager goes on with the new session, and the selection stays.
  managertest::ManagerSession next(f.workspace.context, f.host, false);
  answer = Result<session::VisualizerSession*>(&next);
  f.context.loadMission = [&](const MissionMetadata& m, std::uint64_t index) {
    asked.emplace_back(m, index);
    // This load records the loaded index and points the context at the new session, as an accepted
    // load does, so the panel reads the status from next.
    f.context.loadedMissionIndex = index;
    f.context.session = &next;
    return answer;
  };
  f.clickText(kManager, "Load Mission");
  EXPECT_EQ(asked.size(), 2u);
  // A successful load adds no notification.
  EXPECT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.panel->selectedMissionIndex, 3u);
  EXPECT_TRUE(exactText(kManager, "Status: LOADED").has_value());
  // The context is pointed back at the fixture's session before next goes out of scope, so it
  // never holds the address of a destroyed session.
  f.context.session = f.session.get();
}

TEST(MissionActions, EditMissionTogglesTheEditor) {
  ManagerFixture f;
  f.clickText(kManager, "Edit Mission");
  EXPECT_TRUE(f.context.editorOpen);
  f.clickText(kManager, "Edit Mission");
  EXPECT_FALSE(f.context.editorOpen);
}

// The dialog opens filled from mission 1, which is loaded and selected at start: the name with "
// (Copy)" added, the file stem with "_copy" added (survey.json gives survey_copy), and the
// description unchanged.
TEST(SaveAsNew, TheDialogStartsFromTheMissionAndSavesWhatWasTyped) {
  std::vector<MissionMetadata> missions = managertest::sampleMissions();
  missions[1].mission_name = "Survey";
  missions[1].path = "/work/root/missions/survey.json";
  ManagerFixture f(missions);
  struct Saved {
    std::string name, description, file;
    bool overwrite;
  };
  std::vector<Saved> saved;
  f.context.saveConfiguration = [&](std::string name, std::string description, std::string file, bool overwrite) {
    saved.push_back({name, description, file, overwrite});
    return Result<std::size_t>::failure("Error writing to x: File already exists");
  };
  f.clickText(kManager, "Save As New");
  EXPECT_TRUE(f.context.saveAsRequested);
  EXPECT_EQ(bufferText(f.context.missionNameBuffer), "Survey (Copy)");
  EXPECT_EQ(bufferText(f.context.missionFilenameBuffer), "survey_copy");
  EXPECT_EQ(bufferText(f.context.missionDescriptionBuffer), "First survey");
  f.frames(2);
  ASSERT_TRUE(testing::shown(kSaveAs));
  for (const char* text : {"Create new mission based on current settings:", "Version 0.2.2", "Mission Name",
                           "Description", "Filename", "Save", "Cancel"}) {
    EXPECT_TRUE(exactText(kSaveAs, text).has_value()) << text;
  }

  // No blank gets into the file name.
  const auto label = exactText(kSaveAs, "Filename");
  ASSERT_TRUE(label.has_value());
  // Clicks 12 px left of the label, inside the input field that ImGui draws before its label; of
  // the typed " 2" the blank is dropped and only 2 is appended.
  f.click(ImVec2(label->min.x - 12.0f, label->centre().y));
  f.type(" 2");
  EXPECT_EQ(bufferText(f.context.missionFilenameBuffer), "survey_copy2");

  // A refused save is reported; the dialog closes and keeps what was typed.
  f.clickText(kSaveAs, "Save");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "Survey (Copy)");
  EXPECT_EQ(saved[0].description, "First survey");
  EXPECT_EQ(saved[0].file, "survey_copy2");
  // Save As New never asks to overwrite.
  EXPECT_FALSE(saved[0].overwrite);
  EXPECT_FALSE(f.context.saveAsRequested);
  // The refusal reads "Could not save mission <name>: " followed by the callback's error.
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text,
            "Could not save mission Survey (Copy): Error writing to x: File already exists");
  f.frames(2);
  EXPECT_FALSE(testing::shown(kSaveAs));
  // The typed file name survives the close, so reopening the dialog starts from it.
  EXPECT_EQ(bufferText(f.context.missionFilenameBuffer), "survey_copy2");

  // The editor raises the dialog by its flag alone; "Cancel" leaves without saving.
  f.context.saveAsRequested = true;
  // Three frames let the popup open from the flag alone.
  f.frames(3);
  ASSERT_TRUE(testing::shown(kSaveAs));
  f.clickText(kSaveAs, "Cancel");
  f.frames(2);
  EXPECT_FALSE(f.context.saveAsRequested);
  EXPECT_FALSE(testing::shown(kSaveAs));
  EXPECT_EQ(saved.size(), 1u);
}

// Overwrite passes the loaded mission's name, its description and its file stem (alpha.json gives
// alpha), with overwrite set.
TEST(ConfirmOverwrite, SavesOverTheLoadedMissionWithItsOwnNameAndFile) {
  ManagerFixture f;
  struct Saved {
    std::string name, description, file;
    bool overwrite;
  };
  std::vector<Saved> saved;
  f.context.saveConfiguration = [&](std::string name, std::string description, std::string file, bool overwrite) {
    saved.push_back({name, description, file, overwrite});
    return Result<std::size_t>(1);
  };
  f.session->getConfig().battery().capacity += 1.0;
  f.session->getConfig().updateModified();
  // Another mission selected: the loaded one is what is written over.
  f.panel->selectedMissionIndex = 1;
  f.frames(2);
  f.clickText(kManager, "Overwrite");
  // The button only raises overwriteRequested; the popup itself opens on a later frame.
  EXPECT_TRUE(f.context.overwriteRequested);
  f.frames(2);
  ASSERT_TRUE(testing::shown(kOverwrite));
  EXPECT_TRUE(textWith(kOverwrite, "Are you sure you want to overwrite the selected mission?").has_value());
  EXPECT_TRUE(exactText(kOverwrite, "This action cannot be undone.").has_value());

  // Cancel clears the flag without calling the save.
  f.clickText(kOverwrite, "Cancel");
  EXPECT_TRUE(saved.empty());
  EXPECT_FALSE(f.context.overwriteRequested);

  // Raised again by its flag, the popup is open after three frames.
  f.context.overwriteRequested = true;
  f.frames(3);
  f.clickText(kOverwrite, "Overwrite");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].name, "alpha");
  EXPECT_EQ(saved[0].description, "First survey");
  EXPECT_EQ(saved[0].file, "alpha");
  EXPECT_TRUE(saved[0].overwrite);
  EXPECT_FALSE(f.context.overwriteRequested);
  // A successful overwrite adds no notification.
  EXPECT_TRUE(f.context.notifications.empty());

  // A refusal is reported.
  f.context.saveConfiguration = [](std::string, std::string, std::string, bool) {
    return Result<std::size_t>::failure("Error writing to alpha.json: Permission denied");
  };
  // A failure is reported as "Could not overwrite mission: " followed by the callback's error.
  f.context.overwriteRequested = true;
  f.frames(3);
  f.clickText(kOverwrite, "Overwrite");
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text,
            "Could not overwrite mission: Error writing to alpha.json: Permission denied");
}

TEST(ConfirmOverwrite, WithoutALoadedMissionNothingIsWrittenAndTheUserIsTold) {
  // The fixture's second argument is the loaded mission index; nullopt leaves no mission loaded.
  ManagerFixture f(managertest::sampleMissions(), std::nullopt);
  int saves = 0;
  f.context.saveConfiguration = [&](std::string, std::string, std::string, bool) {
    ++saves;
    return Result<std::size_t>(0);
  };
  // The editor raises the confirmation for any modified configuration.
  f.context.overwriteRequested = true;
  f.frames(3);
  // Confirming with nothing loaded never calls the save, still clears the flag, and reports the
  // refusal with the usual prefix.
  f.clickText(kOverwrite, "Overwrite");
  EXPECT_EQ(saves, 0);
  EXPECT_FALSE(f.context.overwriteRequested);
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text.rfind("Could not overwrite mission: ", 0), 0u);
}

TEST(MissionActions, ResetAllReturnsToTheCommittedConfigurationAndTheDroneToItsStart) {
  // The fourth argument is the frame time that the timing check at the end depends on.
  ManagerFixture f(managertest::sampleMissions(), 1, std::nullopt, 0.25f);
  Config& config = f.session->getConfig();
  config.initialState().position = Eigen::Vector3d(4.0, 3.0, -7.0);
  // commit stores (4, 3, -7) as the committed start position; the edits after it make the
  // configuration modified.
  config.commit();
  config.initialState().position = Eigen::Vector3d(0.0, 0.0, 0.0);
  config.battery().capacity += 1.0;
  config.updateModified();
  f.session->getSnapshot().truePosition = {9.0f, 9.0f, 9.0f};
  f.frames(2);

  f.clickText(kManager, "Reset All");
  EXPECT_FALSE(config.isModified());
  EXPECT_EQ(config.initialState().position, Eigen::Vector3d(4.0, 3.0, -7.0));
  // Reset All also moves the drone's snapshot to the committed start, with x and y swapped and z
  // negated: (4, 3, -7) is shown as (3, 4, 7).
  EXPECT_EQ(f.session->getSnapshot().truePosition, (session::Vec3f{3.0f, 4.0f, 7.0f}));
  const auto applied = exactText(kManager, "Reset applied");
  ASSERT_TRUE(applied.has_value());
  // A green confirmation replaces the unsaved mark.
  EXPECT_EQ(applied->colour, ImGui::ColorConvertFloat4ToU32(ImVec4(0.2f, 0.8f, 0.2f, 1.0f)));
  EXPECT_FALSE(textWith(kManager, "Unsaved changes").has_value());
  // Two seconds at a quarter second a frame.
  f.frames(8);
  EXPECT_FALSE(exactText(kManager, "Reset applied").has_value());
}

// Run 1 is marked as the replayed run and run 3 as the live one, so each row's marks can be
// checked.
TEST(RunHistory, RowsShowEachRunAndItsSummary) {
  ManagerFixture f;
  f.context.managerTab = kManagerTabRunHistory;
  f.context.replayRunIndex = 1;
  f.context.liveRunIndex = 3;
  f.frames(3);
  for (const char* header : {"Run #", "Mission", "Version", "Date/Time", "Sim Time", "Status", "Available"}) {
    EXPECT_TRUE(textWith(kManager, header).has_value()) << header;
  }
  // Placeholders of a run without a summary are grey, and an invalid run's status is red.
  const ImU32 grey = ImGui::ColorConvertFloat4ToU32(ImVec4(0.7f, 0.7f, 0.7f, 1.0f));
  const ImU32 green = IM_COL32(0, 255, 0, 255);
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const struct {
    const char* text;
    ImU32 colour;
  } cells[] = {
      // Run 0: no summary.
      {"N/A", grey},
      {"Unknown", grey},
      {"None", grey},
      // Run 1: valid, both flags, 90 s.
      {"1m 30.0s", text},
      {"Replay Results", text},
      // Run 2: invalid, neither flag.
      {"59.9s", text},
      {"Invalid", ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.3f, 0.3f, 1.0f))},
      // Run 3.
      {"1h 2m 5s", text},
      {"Replay", text},
      {"[REPLAY]", green},
      {"[LIVE]", green},
  };
  // The expected cells show the time formats: tenths of a second below a minute, minutes and
  // tenths past one (90 s is "1m 30.0s"), and hours with whole seconds.
  for (const auto& cell : cells) {
    const auto drawn = wholeText(kManager, cell.text);
    ASSERT_TRUE(drawn.has_value()) << cell.text;
    EXPECT_EQ(drawn->colour, cell.colour) << cell.text;
  }
  // Neither flag: "None" in the normal colour (run 2), beside the grey one of run 0.
  int nones = 0;
  for (const auto& drawn : managertest::textsUnder(kManager)) {
    if (drawn.text == "None") {
      ++nones;
      EXPECT_TRUE(drawn.colour == grey || drawn.colour == text);
    }
  }
  // Exactly two None cells: one for the run without a summary and one for the run without flags.
  EXPECT_EQ(nones, 2);
  // Each mark sits on its run's row, within 1 px of that row's time.
  EXPECT_NEAR(exactText(kManager, "[REPLAY]")->centre().y, wholeText(kManager, "1m 30.0s")->centre().y, 1.0f);
  EXPECT_NEAR(exactText(kManager, "[LIVE]")->centre().y, wholeText(kManager, "1h 2m 5s")->centre().y, 1.0f);
}

// The runs search matches the mission name and ignores case: "BET" keeps only beta's run.
TEST(RunHistory, SearchKeepsRunsOfMatchingMissionNames) {
  ManagerFixture f;
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  const auto field = textWith(kManager, "Search runs...");
  ASSERT_TRUE(field.has_value());
  f.click(field->centre());
  f.type("BET");
  // Only run 1 (of beta) is left.
  EXPECT_TRUE(exactText(kManager, "1m 30.0s").has_value());
  for (const char* gone : {"N/A", "59.9s", "1h 2m 5s"}) {
    EXPECT_FALSE(exactText(kManager, gone).has_value()) << gone;
  }
}

TEST(RunHistory, DetailsOfTheSelectedRun) {
  ManagerFixture f;
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  // The newest run is selected at first.
  EXPECT_EQ(f.panel->selectedRunIndex, 3u);
  EXPECT_TRUE(exactText(kManager, "Run ID: run-id-3").has_value());
  EXPECT_EQ(exactText(kManager, "Selected Run Details")->colour, IM_COL32(255, 255, 0, 255));

  // "1" is the run number cell of run 1; clicking it selects that run.
  f.clickText(kManager, "1");
  EXPECT_EQ(f.panel->selectedRunIndex, 1u);
  for (const char* line :
       {"Run ID: run-id-1", "Folder: /work/root/runs/run_001_2026-03-05_10-00-00", "Mission ID: alp-0003",
        "Run Valid: Yes", "Replay Available: Yes", "Results Available: Yes", "Ended with: user_terminated",
        "Simulation Time: 1m 30.0s", "Modified", "\uF008 Load Replay"}) {
    EXPECT_TRUE(exactText(kManager, line).has_value()) << line;
  }
  // The modified mark explains itself after the usual hover delay.
  f.hover(kManager, "\uF05A", 2);
  // Two frames of hover do not show this tooltip; after 40 more it appears, unlike a disabled
  // button's reason, which shows at once.
  EXPECT_FALSE(f.tooltip().has_value());
  f.frames(40);
  EXPECT_EQ(f.tooltip(),
            std::string("This run contains contains changes that may not be present in the source mission."));

  // A run without a summary: no flags and no replay button.
  f.clickText(kManager, "0");
  EXPECT_TRUE(exactText(kManager, "No result summary available").has_value());
  EXPECT_FALSE(textWith(kManager, "Load Replay").has_value());
  EXPECT_FALSE(textWith(kManager, "Run Valid").has_value());
}

TEST(RunHistory, AnEmptyRunListShowsTheHeaderAndNoDetails) {
  // The third argument gives the run list; an empty one leaves nothing to select.
  ManagerFixture f(managertest::sampleMissions(), 1, std::vector<RunMetadata>{});
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  EXPECT_FALSE(f.panel->selectedRunIndex.has_value());
  EXPECT_TRUE(exactText(kManager, "Run #").has_value());
  EXPECT_FALSE(exactText(kManager, "Selected Run Details").has_value());
}

// A refused replay is reported with the run number in front of the callback's error.
TEST(RunHistory, LoadReplayAsksForTheSelectedRunOrSaysWhyNot) {
  ManagerFixture f;
  std::vector<std::pair<RunMetadata, std::uint64_t>> asked;
  f.context.loadReplay = [&](const RunMetadata& run, std::uint64_t index) {
    asked.emplace_back(run, index);
    return Result<void>::failure("Results summary could not be found.");
  };
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  f.clickText(kManager, "1");
  f.clickText(kManager, "\uF008 Load Replay");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, f.context.runs[1]);
  EXPECT_EQ(asked[0].second, 1u);
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text,
            "An error has occurred while loading run number 1: Results summary could not be found.");

  // Each case blocks the button: it is faded, hovering it shows the reason, and clicking it adds
  // no call.
  const struct {
    const char* name;
    bool replay;
    SessionRunState state;
    std::optional<std::uint64_t> replayed;
    SessionRequest request;
    const char* reason;
  } cases[] = {
      {"live run", false, SessionRunState::Running, std::nullopt, SessionRequest::None,
       "A live run is active. Reset it to proceed."},
      {"this run replayed", true, SessionRunState::Paused, 1, SessionRequest::None, "Currently loaded run"},
      {"request pending", false, SessionRunState::Idle, std::nullopt, SessionRequest::Reset,
       "Waiting for another operation to finish..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.useSession(c.replay, c.state);
    f.context.replayRunIndex = c.replayed;
    f.context.sessionRequest = c.request;
    // The mouse is moved to the corner so the previous case's hover does not carry into these
    // frames.
    ImGui::GetIO().MousePos = ImVec2(0.0f, 0.0f);
    f.frames(2);
    const auto button = exactText(kManager, "\uF008 Load Replay");
    ASSERT_TRUE(button.has_value());
    EXPECT_TRUE(drawnFaded(*button));
    f.hover(kManager, "\uF008 Load Replay", 40);
    EXPECT_EQ(f.tooltip(), std::string(c.reason));
    f.click(button->centre());
    // Still one call: the blocked click never reached loadReplay.
    EXPECT_EQ(asked.size(), 1u);
  }
}

// Clicking run 1's mission id switches to the Missions tab with that mission selected: index 3,
// beta.
TEST(RunHistory, TheMissionLinkShowsThatMissionInTheMissionsTab) {
  ManagerFixture f;
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  f.clickText(kManager, "1");
  // Runs of the mission selected in "Missions" are tinted; here alpha's (runs 0 and 3).
  f.clickText(kManager, "Mission ID: alp-0003");
  f.frames(3);
  EXPECT_EQ(f.panel->selectedMissionIndex, 3u);
  EXPECT_TRUE(textWith(kManager, "Search missions...").has_value());
  EXPECT_TRUE(exactText(kManager, "Mission Name: beta").has_value());

  // A run of a mission the GUI did not know at start shows its id as plain text.
  f.context.missionIndexById.erase("alp-0003");
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  // Without an index entry the id is drawn as plain text, so the click leaves Run History shown.
  f.clickText(kManager, "Mission ID: alp-0003");
  f.frames(2);
  EXPECT_TRUE(textWith(kManager, "Search runs...").has_value());
}

// Each active-run part that the simulation panel draws is replaced by a recorder, and the session
// offers texture ids 7 and 9 as camera views.
TEST(ActiveRun, ShowsTheSessionsCameraViewsAndTheSimulationPanelsParts) {
  ManagerFixture f;
  std::vector<std::string> drawn;
  f.panel->activeRunParts.statusLine = [&](bool details) { drawn.push_back(details ? "status+details" : "status"); };
  f.panel->activeRunParts.liveRunActions = [&] { drawn.push_back("live actions"); };
  f.panel->activeRunParts.replayRunActions = [&] { drawn.push_back("replay actions"); };
  f.panel->activeRunParts.sceneOptions = [&] { drawn.push_back("scene options"); };
  f.panel->activeRunParts.liveWaypoints = [&] { drawn.push_back("waypoints"); };
  f.session->views = {7, 9};
  f.context.managerTab = kManagerTabActiveRun;
  f.frames(3);
  // Three frames settle the tab; the record is then cleared so that exactly one frame's calls are
  // compared, in drawing order.
  drawn.clear();
  f.frame();
  EXPECT_EQ(drawn, (std::vector<std::string>{"status+details", "live actions", "scene options", "waypoints"}));
  EXPECT_EQ(exactText(kManager, "Waypoints")->colour, IM_COL32(255, 255, 0, 255));

  // Each view as a 200 x 200 image, flipped upside down.
  std::vector<std::uintptr_t> textures;
  for (ImGuiWindow* window : GImGui->Windows) {
    // Only the state history child windows are searched, and draw commands on the font texture are
    // skipped, so each command left is a view image.
    if (!window->Active || std::string(window->Name).find("/StateHistory_") == std::string::npos) continue;
    for (const ImDrawCmd& cmd : window->DrawList->CmdBuffer) {
      if (cmd.ElemCount == 0 || cmd.TextureId == ImGui::GetIO().Fonts->TexID) continue;
      textures.push_back(reinterpret_cast<std::uintptr_t>(cmd.TextureId));
      // A quad's indices run a, b, c, a, c, d from its top-left corner a.
      const ImDrawIdx* index = &window->DrawList->IdxBuffer[static_cast<int>(cmd.IdxOffset)];
      const ImDrawVert& first = window->DrawList->VtxBuffer[static_cast<int>(cmd.VtxOffset + index[0])];
      const ImDrawVert& third = window->DrawList->VtxBuffer[static_cast<int>(cmd.VtxOffset + index[2])];
      // From the first to the third vertex the quad spans 200 px each way; v is 1 at the top and 0
      // at the bottom, so the image is drawn upside down.
      EXPECT_FLOAT_EQ(third.pos.x - first.pos.x, 200.0f);
      EXPECT_FLOAT_EQ(third.pos.y - first.pos.y, 200.0f);
      EXPECT_EQ(first.uv.y, 1.0f);
      EXPECT_EQ(third.uv.y, 0.0f);
    }
  }
  // The first fills the child's height; the second lies below it, reached by scrolling.
  EXPECT_EQ(textures, (std::vector<std::uintptr_t>{7}));
  const ImGuiWindow* views = testing::windowStartingWith(std::string(kManager) + "/ActiveRunContent");
  ASSERT_NE(views, nullptr);
  bool laidOut = false;
  for (ImGuiWindow* window : GImGui->Windows) {
    if (window->Active && std::string(window->Name).find("/StateHistory_") != std::string::npos) {
      // Content at least two images tall shows that the second view is laid out below the first,
      // out of sight; the last matching window decides the result.
      laidOut = window->ContentSize.y >= 2.0f * 200.0f;
    }
  }
  EXPECT_TRUE(laidOut);

  // "End Results Summary" only for a stopped run.
  EXPECT_FALSE(exactText(kManager, "End Results Summary").has_value());
  // A stopped live run adds the button, and clicking it sets showResults.
  f.useSession(false, SessionRunState::Stopped);
  f.frames(2);
  f.clickText(kManager, "End Results Summary");
  EXPECT_TRUE(f.context.showResults);

  // A replay draws the replay actions in place of the live ones.
  f.useSession(true, SessionRunState::Paused);
  f.frames(2);
  drawn.clear();
  f.frame();
  EXPECT_EQ(drawn, (std::vector<std::string>{"status+details", "replay actions", "scene options", "waypoints"}));
}

// The lists the manager shows were read at start; their files may be gone by the time of the click.
// A mission whose file went: the load command (as the visualizer's does) takes it out of the list
// and the session stays. The selection goes with it, and a selection on a later mission follows
// that mission to its new index.
TEST(ManagerFaults, AMissionWhoseFileWentLeavesTheListAndTheSelection) {
  // The load callback acts as a vanished file would: it drops the mission from the list, moves the
  // loaded index down when it lay after the removed one, and fails.
  ManagerFixture f;
  std::vector<std::string> files;
  f.context.loadMission = [&](const MissionMetadata& mission, std::uint64_t index) {
    files.push_back(utf8(mission.path));
    f.context.missions.erase(f.context.missions.begin() + static_cast<std::ptrdiff_t>(index));
    // An empty optional compares less than any value, so a missing loaded index is left alone.
    if (f.context.loadedMissionIndex > index) --*f.context.loadedMissionIndex;
    return Result<session::VisualizerSession*>::failure("The mission file " + utf8(mission.path) +
                                                        " no longer exists. It has been removed from the mission list.");
  };
  f.clickText(kManager, "Alpha 2");
  EXPECT_TRUE(exactText(kManager, "File: /work/root/missions/alpha_2.json").has_value());
  f.clickText(kManager, "Load Mission");
  ASSERT_EQ(files, std::vector<std::string>{"/work/root/missions/alpha_2.json"});
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text,
            "The mission file /work/root/missions/alpha_2.json no longer exists. It has been removed from the "
            "mission list.");
  // The refusal leaves the current session in place.
  EXPECT_EQ(f.context.session, f.session.get());
  f.frames(2);
  // Two frames later the panel has dropped the removed mission's selection and its details.
  EXPECT_FALSE(f.panel->selectedMissionIndex.has_value());
  EXPECT_FALSE(exactText(kManager, "Mission Details").has_value());
  EXPECT_FALSE(exactText(kManager, "Alpha 2").has_value());

  // beta selected, now at index 2; the default entry goes from under it.
  f.clickText(kManager, "beta");
  ASSERT_EQ(f.panel->selectedMissionIndex, std::optional<std::uint64_t>(2));
  f.context.missions.erase(f.context.missions.begin());
  f.frames(2);
  // Removing index 0 below beta moves the selection from 2 to 1, and the details still show beta.
  EXPECT_EQ(f.panel->selectedMissionIndex, std::optional<std::uint64_t>(1));
  EXPECT_TRUE(exactText(kManager, "File: /work/root/missions/beta.json").has_value());
}

// A run whose folder went: the load command (as the visualizer's does) takes it out of the list.
// The selection goes with it, and a selection on a later run follows that run to its new index.
TEST(ManagerFaults, ARunWhoseFolderWentLeavesTheListAndTheSelection) {
  auto runs = managertest::sampleRuns(managertest::sampleMissions());
  ManagerFixture f(managertest::sampleMissions(), 1, runs);
  std::vector<std::string> folders;
  // The replay callback drops the run at the clicked index and fails, as a vanished folder would.
  f.context.loadReplay = [&](const RunMetadata& run, std::uint64_t index) {
    folders.push_back(utf8(run.path));
    f.context.runs.erase(f.context.runs.begin() + static_cast<std::ptrdiff_t>(index));
    return Result<void>::failure("The run folder " + utf8(run.path) + " no longer exists.");
  };
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  f.clickText(kManager, "1");
  EXPECT_TRUE(exactText(kManager, "Folder: /work/root/runs/run_001_2026-03-05_10-00-00").has_value());
  f.clickText(kManager, "\uF008 Load Replay");
  ASSERT_EQ(folders.size(), 1u);
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text,
            "An error has occurred while loading run number 1: The run folder "
            "/work/root/runs/run_001_2026-03-05_10-00-00 no longer exists.");
  f.frames(2);
  // Two frames later the removed run's selection and its details are gone.
  EXPECT_FALSE(f.panel->selectedRunIndex.has_value());
  EXPECT_FALSE(textWith(kManager, "Selected Run Details").has_value());

  // Run 3 selected, now at index 2; run 0 goes from under it.
  f.clickText(kManager, "3");
  ASSERT_EQ(f.panel->selectedRunIndex, std::optional<std::uint64_t>(2));
  f.context.runs.erase(f.context.runs.begin());
  f.frames(2);
  // Run 3, at index 2 after the first removal, follows to index 1 when run 0 is removed, and its
  // details still name run-id-3.
  EXPECT_EQ(f.panel->selectedRunIndex, std::optional<std::uint64_t>(1));
  EXPECT_TRUE(exactText(kManager, "Run ID: run-id-3").has_value());
}

// A save refreshes the GUI's mission list, and a load may too; the click's mission is kept as it was.
TEST(ManagerFaults, ListsReplacedByACommandLeaveNothingDangling) {
  // Each callback replaces a whole list while the panel is handling a click; the names they record
  // show that each one received the entry as it stood at the click.
  ManagerFixture f;
  std::vector<std::string> names;
  f.context.loadMission = [&](const MissionMetadata& mission, std::uint64_t) {
    f.context.missions = managertest::sampleMissions();
    f.context.missions.push_back(managertest::mission("new", "id-new", "new.json", ""));
    names.push_back(mission.mission_name);
    return Result<session::VisualizerSession*>::failure("refused");
  };
  f.context.loadReplay = [&](const RunMetadata& run, std::uint64_t) {
    f.context.runs = managertest::sampleRuns(f.context.missions);
    names.push_back(run.run_id);
    return Result<void>::failure("refused");
  };
  f.context.saveConfiguration = [&](std::string name, std::string, std::string, bool) {
    f.context.missions = managertest::sampleMissions();
    names.push_back(name);
    return Result<std::size_t>(1);
  };
  f.clickText(kManager, "beta");
  // This load of beta is refused, so alpha stays loaded and is what Overwrite writes.
  f.clickText(kManager, "Load Mission");
  f.session->getConfig().battery().capacity += 1.0;
  f.session->getConfig().updateModified();
  f.clickText(kManager, "alpha");
  f.clickText(kManager, "Overwrite");
  f.frames(2);
  f.clickText(kOverwrite, "Overwrite");
  f.context.managerTab = kManagerTabRunHistory;
  f.enlarge();
  f.clickText(kManager, "\uF008 Load Replay");
  EXPECT_EQ(names, (std::vector<std::string>{"beta", "alpha", "run-id-3"}));
  // Two notifications, from the refused load and the refused replay; the successful overwrite adds
  // none.
  EXPECT_EQ(f.context.notifications.size(), 2u);
}


// A file name that does not fit the dialog's 128-byte field is refused with the limit named, never
// written cut short under another name; one that fits is written whole. Saved by the program's own
// save into the workspace's missions folder.
TEST(SaveAsNew, AFileNameLongerThanItsFieldIsRefusedNotCut) {
  // The stem plus the five bytes of "_copy" gives the name the dialog proposes: 121 makes 126 and
  // is written, 122 makes 127 and is refused, as are the longer stems.
  struct Case {
    std::size_t stemBytes;  // the loaded mission's file stem; the dialog adds "_copy"
    bool written;
  };
  for (const Case c : {Case{121, true}, Case{122, false}, Case{125, false}, Case{200, false}}) {
    SCOPED_TRACE(c.stemBytes);
    const std::string stem(c.stemBytes, 'm');
    std::vector<MissionMetadata> missions = managertest::sampleMissions();
    missions[1].path = "/work/root/missions/" + stem + ".json";
    ManagerFixture f(missions);
    // A copy of the workspace configuration is what the program's own save writes into the
    // missions folder.
    Config config = f.workspace.context.config;
    f.context.saveConfiguration = [&](std::string name, std::string description, std::string file, bool overwrite) {
      // The real save function runs, so the file system shows whether anything was written.
      return saveMissionConfiguration(f.workspace.context, config, {f.context.missions, f.context.loadedMissionIndex},
                                      name, description, file, overwrite);
    };
    f.clickText(kManager, "Save As New");
    f.frames(2);
    ASSERT_TRUE(testing::shown(kSaveAs));
    f.clickText(kSaveAs, "Save");
    // The full name, the stem followed by "_copy.json", exists exactly when the case expects a
    // write.
    const std::filesystem::path whole = f.workspace.context.missionsPath / (stem + "_copy.json");
    EXPECT_EQ(std::filesystem::exists(whole), c.written);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(f.workspace.context.missionsPath)) {
      // Any file whose name begins with 100 'm' characters would come from this stem, whether cut
      // or whole; there must be one when the save succeeds and none when it is refused.
      files += entry.path().filename().string().rfind(std::string(100, 'm'), 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, c.written ? 1u : 0u) << "no file under a cut name";
    if (c.written) {
      EXPECT_TRUE(f.context.notifications.empty());
    } else {
      ASSERT_EQ(f.context.notifications.size(), 1u);
      // The refusal names the proposed mission and the byte limit.
      EXPECT_EQ(f.context.notifications[0].text,
                "Could not save mission alpha (Copy): the file name is longer than its field holds (at most 126 "
                "bytes)");
    }
  }
}

}  // namespace
}  // namespace aerovant::gui
