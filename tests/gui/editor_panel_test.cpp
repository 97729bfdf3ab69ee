#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "core/units.hpp"
#include "gui/editor_test_support.hpp"
#include "gui/panels/editor/editor_rules.hpp"

namespace aerovant::gui {
namespace {

using editortest::EditorFixture;
using session::SessionRunState;

ImGuiWindow* childNamed(const std::string& id) {
  for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
    const std::string name = window->Name;
    if (window->Active && name.rfind("Config_Editor/", 0) == 0 && name.find("/" + id + "_") != std::string::npos) {
      return window;
    }
  }
  return nullptr;
}

TEST(EditorWindow, ShownOnlyWhileOpenWithItsChildrenAtItsPlace) {
  EditorFixture f;
  f.useLiveSession();
  // Out-of-range rates are brought into range by the rates section, but only while it is drawn.
  f.config().rate().dynamics = 5000;
  f.guiContext.editorSection = 9;
  f.guiContext.editorOpen = false;
  f.frames();
  EXPECT_FALSE(testing::shown("Config_Editor"));
  EXPECT_EQ(f.config().rate().dynamics, 5000u);

  f.guiContext.editorOpen = true;
  f.frames();
  ASSERT_TRUE(testing::shown("Config_Editor"));
  const ImGuiWindow* window = ImGui::FindWindowByName("Config_Editor");
  EXPECT_FLOAT_EQ(window->Pos.x, 320.0f);
  EXPECT_FLOAT_EQ(window->Pos.y, 68.0f);
  EXPECT_FLOAT_EQ(window->Size.x, 900.0f);
  EXPECT_FLOAT_EQ(window->Size.y, 592.0f);
  for (const char* child : {"EditorContainer", "Layout", "EdidorTabAndGeneralOptions", "TabEdit", "Section&Options"}) {
    EXPECT_NE(childNamed(child), nullptr) << child;
  }
  EXPECT_TRUE(f.editorText("Service Rates [Hz]").has_value());
  EXPECT_EQ(f.config().rate().dynamics, 1000u);
  EXPECT_FALSE(f.config().isModified()) << "bringing a rate into range is no edit";

  // The close button clears the flag; the window goes.
  ASSERT_TRUE(f.clickText("\uF00D"));
  EXPECT_FALSE(f.guiContext.editorOpen);
  f.frames();
  EXPECT_FALSE(testing::shown("Config_Editor"));
}

TEST(EditorWindow, SectionListSelectsTheSectionAndSurvivesASessionChange) {
  EditorFixture f;
  f.useLiveSession();
  f.frames();
  EXPECT_TRUE(f.editorText("General Simulation Parameters").has_value());
  struct Case {
    const char* label;
    const char* heading;
    std::uint8_t index;
  };
  const Case cases[] = {{"Environment", "Wind Environment", 12},
                        {"Policy/Management", "Mission Policy and Management", 1},
                        {"Control Gains", "PID Tuning", 8},
                        {"Sensor", "Sensor tuning", 10}};
  for (const Case& c : cases) {
    // The list is longer than this window: scrolled to its start or end, the entry is in view.
    ImGuiWindow* list = childNamed("Layout");
    ASSERT_NE(list, nullptr);
    ImGui::SetScrollY(list, c.index < 6 ? 0.0f : 10000.0f);
    f.frames(2);
    ASSERT_TRUE(f.clickText(c.label)) << c.label;
    f.frames(1);
    EXPECT_EQ(f.guiContext.editorSection, c.index) << c.label;
    EXPECT_TRUE(f.editorText(c.heading).has_value()) << c.heading;
  }
  ASSERT_TRUE(f.clickText("Environment"));
  // A new session brings a new editor, which opens on the same section.
  f.useLiveSession();
  f.frames();
  EXPECT_TRUE(f.editorText("Wind Environment").has_value());
  ASSERT_NE(f.panels.getPanel(PanelId::DroneEditor), nullptr);

  f.guiContext.editorSection = 13;
  f.frames();
  EXPECT_TRUE(testing::shown("Config_Editor"));
  for (std::size_t i = 0; i < kEditorSectionCount; ++i) {
    EXPECT_FALSE(f.editorText(EditorPanel::sectionHeading(i)).has_value()) << i;
  }
}

TEST(EditorWindow, SessionsRegisterAndRemoveTheirEditor) {
  EditorFixture f;
  f.useLiveSession();
  EXPECT_NE(f.panels.getPanel(PanelId::DroneEditor), nullptr);
  f.session.reset();
  f.guiContext.session = nullptr;
  EXPECT_EQ(f.panels.getPanel(PanelId::DroneEditor), nullptr);
  f.frames();
  EXPECT_FALSE(testing::shown("Config_Editor"));
}

// Dragged by its corner past the bottom right of the program's window, the editor stops at the
// window's edges, its foot in sight; it grew on beyond them, its save buttons hidden until it was
// opened again. Moved, it again reaches no further than the edges.
TEST(EditorWindow, ItCannotBeDraggedLargerThanTheProgramsWindow) {
  EditorFixture f;
  f.useLiveSession();
  f.frames();
  const ImGuiWindow* editor = ImGui::FindWindowByName("Config_Editor");
  ASSERT_NE(editor, nullptr);
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  const auto dragCorner = [&](ImVec2 to) {
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 from(editor->Pos.x + editor->Size.x - 4.0f, editor->Pos.y + editor->Size.y - 4.0f);
    io.MousePos = from;
    f.frames(1);
    io.MouseDown[0] = true;
    f.frames(1);
    for (int step = 1; step <= 10; ++step) {
      io.MousePos = ImVec2(from.x + (to.x - from.x) * static_cast<float>(step) / 10.0f,
                           from.y + (to.y - from.y) * static_cast<float>(step) / 10.0f);
      f.frames(1);
    }
    io.MouseDown[0] = false;
    f.frames(2);
  };
  const float heightBefore = editor->Size.y;
  dragCorner(ImVec2(screen.x + 400.0f, screen.y + 500.0f));
  EXPECT_GT(editor->Size.y, heightBefore + 100.0f) << "the drag resized it";
  EXPECT_FLOAT_EQ(editor->Pos.y + editor->Size.y, screen.y);
  EXPECT_FLOAT_EQ(editor->Pos.x + editor->Size.x, screen.x);
  EXPECT_TRUE(testing::inSight("Config_Editor", "Save As New"));

  // Moved up and left, then dragged again: it grows to the edges and no further.
  f.placeEditor(ImVec2(100.0f, 20.0f), ImVec2(600.0f, 400.0f));
  dragCorner(ImVec2(screen.x + 50.0f, screen.y + 900.0f));
  EXPECT_FLOAT_EQ(editor->Pos.y + editor->Size.y, screen.y);
  EXPECT_FLOAT_EQ(editor->Pos.x + editor->Size.x, screen.x);
  EXPECT_TRUE(testing::inSight("Config_Editor", "Save As New"));
}

TEST(EditorLocks, SectionsAreDisabledDuringARunAReplayOrAPendingRequest) {
  struct Case {
    const char* name;
    bool replay;
    SessionRunState state;
    SessionRequest request;
    bool generalEditable;
    bool othersEditable;
  };
  const Case cases[] = {
      {"idle", false, SessionRunState::Idle, SessionRequest::None, true, true},
      {"request pending", false, SessionRunState::Idle, SessionRequest::Start, true, false},
      {"running", false, SessionRunState::Running, SessionRequest::None, false, false},
      {"paused", false, SessionRunState::Paused, SessionRequest::None, false, false},
      {"stopped", false, SessionRunState::Stopped, SessionRequest::None, false, false},
      {"replay", true, SessionRunState::Idle, SessionRequest::None, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.useStateSession(c.replay, c.state);
    f.guiContext.sessionRequest = c.request;
    const bool realState = f.config().general().use_real_state;
    f.frames();
    ASSERT_TRUE(f.clickText("Use Real State"));
    EXPECT_EQ(f.config().general().use_real_state != realState, c.generalEditable);

    f.guiContext.editorSection = 1;
    f.frames();
    const bool gpsRequired = f.config().flightManager().gps_required;
    ASSERT_TRUE(f.clickText("Gps Required for initialization"));
    EXPECT_EQ(f.config().flightManager().gps_required != gpsRequired, c.othersEditable);

    // Disabled widgets are drawn faded.
    const auto label = f.editorText("Gps Required for initialization");
    ASSERT_TRUE(label.has_value());
    EXPECT_EQ(label->alpha() > 0.9f, c.othersEditable) << label->alpha();
    EXPECT_EQ(f.config().isModified(), c.generalEditable || c.othersEditable);
  }
}

TEST(EditorFoot, ButtonsFollowTheModifiedFlagAndTheLoadedMission) {
  EditorFixture f;
  f.useLiveSession();
  f.frames();
  ASSERT_TRUE(f.guiContext.loadedMissionIndex.has_value());
  // Unchanged: nothing to overwrite or reset.
  ASSERT_TRUE(f.clickText("Overwrite"));
  ASSERT_TRUE(f.clickText("Reset All"));
  EXPECT_FALSE(f.guiContext.overwriteRequested);
  EXPECT_FALSE(f.editorShows("Unsaved changes"));

  ASSERT_TRUE(f.clickText("Use Real State"));
  f.frames(1);
  ASSERT_TRUE(f.config().isModified());
  const auto warning = f.editorText("\uF071 Unsaved changes");
  ASSERT_TRUE(warning.has_value());
  EXPECT_EQ(warning->colour, IM_COL32(255, 255, 0, 255));

  // A mission file of the list may be overwritten.
  f.guiContext.missions[*f.guiContext.loadedMissionIndex].overwritable = true;
  f.frames(1);
  ASSERT_TRUE(f.clickText("Overwrite"));
  EXPECT_TRUE(f.guiContext.overwriteRequested);
  f.guiContext.overwriteRequested = false;

  // The built-in default and a configuration from no mission are never offered for overwriting.
  for (const bool withMission : {true, false}) {
    SCOPED_TRACE(withMission ? "not overwritable" : "no mission");
    if (withMission) {
      f.guiContext.missions[*f.guiContext.loadedMissionIndex].overwritable = false;
    } else {
      f.guiContext.loadedMissionIndex.reset();
    }
    f.frames();
    ASSERT_TRUE(f.clickText("Overwrite"));
    EXPECT_FALSE(f.guiContext.overwriteRequested);
    EXPECT_EQ(f.hoverTooltip("Overwrite"), "This configuration cannot be overwritten");
  }
}

TEST(EditorFoot, SaveAsNewFillsTheDialogFromTheLoadedMissionOrKeepsItWithoutOne) {
  EditorFixture f;
  f.useLiveSession();
  ASSERT_TRUE(f.guiContext.loadedMissionIndex.has_value());
  MissionMetadata& mission = f.guiContext.missions[*f.guiContext.loadedMissionIndex];
  mission.mission_name = "N";
  mission.path = f.root.path() / "missions" / "N2.json";
  mission.description = "a description";
  f.frames();
  ASSERT_TRUE(f.clickText("Save As New"));
  EXPECT_TRUE(f.guiContext.saveAsRequested);
  EXPECT_EQ(std::string(f.guiContext.missionNameBuffer.data()), "N (Copy)");
  EXPECT_EQ(std::string(f.guiContext.missionFilenameBuffer.data()), "N2 (Copy)");
  EXPECT_EQ(std::string(f.guiContext.missionDescriptionBuffer.data()), "a description");

  mission.mission_name = std::string(200, 'm');
  ASSERT_TRUE(f.clickText("Save As New"));
  EXPECT_EQ(std::string(f.guiContext.missionNameBuffer.data()), std::string(127, 'm'));

  // Without a loaded mission the dialog is still raised, with what it held.
  f.guiContext.saveAsRequested = false;
  f.guiContext.loadedMissionIndex.reset();
  f.frames();
  ASSERT_TRUE(f.clickText("Save As New"));
  EXPECT_TRUE(f.guiContext.saveAsRequested);
  EXPECT_EQ(std::string(f.guiContext.missionNameBuffer.data()), std::string(127, 'm'));
}

TEST(EditorFoot, ReplayOrRunDisablesSavingWithTheReason) {
  for (const bool replay : {true, false}) {
    SCOPED_TRACE(replay ? "replay" : "running");
    EditorFixture f;
    f.useStateSession(replay, replay ? SessionRunState::Idle : SessionRunState::Running);
    f.config().drone().mass += 1.0;
    f.config().updateModified();
    f.frames();
    for (const char* button : {"Save As New", "Overwrite", "Reset All"}) ASSERT_TRUE(f.clickText(button)) << button;
    EXPECT_FALSE(f.guiContext.saveAsRequested);
    EXPECT_FALSE(f.guiContext.overwriteRequested);
    EXPECT_TRUE(f.config().isModified());
    EXPECT_EQ(f.hoverTooltip("Save As New"), "A present run is active. Reset it to save");
    EXPECT_EQ(f.hoverTooltip("Reset All"), "Resets all section parameters to current loaded configuration.");
  }
}

TEST(EditorFoot, ResetAllRestoresTheLoadedConfigurationAndMovesTheDrone) {
  EditorFixture f;
  f.useLiveSession();
  const ConfigParameters loaded = f.config().current;
  f.config().drone().mass = 3.0;
  f.config().initialState().position = Eigen::Vector3d(9.0, 9.0, -1.0);
  f.config().updateModified();
  f.session->getSnapshot().truePosition = {9.0f, 9.0f, 1.0f};
  f.frames();
  ASSERT_TRUE(f.clickText("Reset All"));
  EXPECT_FALSE(f.config().isModified());
  EXPECT_TRUE(f.config().current == loaded);
  const Eigen::Vector3d start = loaded.initialState.position;
  const session::Vec3f expected = {static_cast<float>(start.y()), static_cast<float>(start.x()),
                                   static_cast<float>(-start.z())};
  EXPECT_EQ(f.session->getSnapshot().truePosition, expected);
  // "Reset applied" for two seconds of frame time (frames of 1/60 s).
  f.frames(100);
  EXPECT_TRUE(f.editorText("Reset applied").has_value());
  f.frames(25);
  EXPECT_FALSE(f.editorText("Reset applied").has_value());
}

TEST(EditorTyping, TypedValuesAreLimitedWhenTheFieldReportsAnEdit) {
  struct Case {
    std::uint8_t section;
    const char* label;
    const char* typed;
    float fromLabel;
    std::function<double(Config&)> stored;
    double expected;
  };
  const Case cases[] = {
      {0, "Seed", "5000", 30.0f, [](Config& c) { return static_cast<double>(c.general().sensor_seed); }, 1000.0},
      {0, "Seed", "7", 30.0f, [](Config& c) { return static_cast<double>(c.general().sensor_seed); }, 7.0},
      {3, "Gps downtime tolerance [s]", "0.001", 30.0f,
       [](Config& c) { return static_cast<double>(c.monitor().max_gps_tolerance); }, 100000.0},
      {3, "Magnetometer downtime tolerance [s]", "1.001", 30.0f,
       [](Config& c) { return static_cast<double>(c.monitor().max_mag_tolerance); }, 1001000.0},
      {3, "Imu downtime tolerance [s]", "300", 30.0f,
       [](Config& c) { return static_cast<double>(c.monitor().max_imu_tolerance); }, 120000000.0},
      {3, "Battery Failsafe threshold [%SOC]", "150", 30.0f,
       [](Config& c) { return c.monitor().battery_failsafe_soc; }, 100.0},
      {7, "Capacity [mAh]", "1", 30.0f, [](Config& c) { return c.battery().capacity; }, 50.0},
      {9, "Flight Manager", "150", 80.0f, [](Config& c) { return static_cast<double>(c.rate().flight_manager); },
       100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " <- " + c.typed);
    EditorFixture f;
    f.useLiveSession();
    f.guiContext.editorSection = c.section;
    f.frames();
    ASSERT_TRUE(f.typeInto(c.label, c.typed, c.fromLabel));
    EXPECT_EQ(c.stored(f.config()), c.expected);
    EXPECT_TRUE(f.config().isModified());
  }
}

// Fields whose stored value is a transform of what is typed, typed as a person types: ImGui applies
// the typed text again in every frame while a field is active, so what is stored must depend on
// the text alone, not on how long the field stayed active or how the edit ended.
using NextBox = EditorFixture::NextBox;
using EndEdit = EditorFixture::EndEdit;

// One region of the given type, its node open in the "Wind Environment" section.
void openWindRegion(EditorFixture& f, msg::WindFieldType type) {
  WindRegion region = editor::newWindRegion();
  region.type = type;
  f.config().windRegions() = {region};
  f.config().updateModified();
  f.guiContext.editorSection = 12;
  f.frames();
  ASSERT_TRUE(f.clickText("Region 0"));
}

// How the edit is made: few or many frames with the field active, ended by Enter or by a click
// elsewhere.
struct Typing {
  int idleFrames;
  EndEdit end;
};
const Typing kTypings[] = {{1, EndEdit::Enter}, {45, EndEdit::ClickAway}, {45, EndEdit::Enter}};

constexpr const char* kDirection = "Direction (XYZ Enu)";

// A click on an empty part of the screen, as a person moving on to something else.
void clickAway(EditorFixture& f) {
  testing::click(f.gui.imgui, ImVec2(1590.0f, 890.0f), f.drawer());
  f.frames(2);
}

TEST(EditorTyping, GustDirectionIsNormalisedFromTheWholeTypedTriple) {
  struct Case {
    const char* name;
    std::vector<std::string> typedEnu;  // east, north, up; empty leaves the box alone
    NextBox next;
    Eigen::Vector3d storedNed;
    std::vector<std::string> shownAfter;  // texts the field shows once the person has moved on
  };
  const Eigen::Vector3d defaultNed = editor::newWindRegion().gusty_direction;
  const Case cases[] = {
      {"(3, 0, 4), Tab between boxes", {"3", "0", "4"}, NextBox::Tab, {0.0, 0.6, -0.8}, {"0.60", "0.80"}},
      {"(3, 0, 4), a click into each box", {"3", "0", "4"}, NextBox::Click, {0.0, 0.6, -0.8}, {"0.60", "0.80"}},
      {"(3, 0, 4), Enter after each box", {"3", "0", "4"}, NextBox::Enter, {0.0, 0.6, -0.8}, {"0.60", "0.80"}},
      {"3 into east alone", {"3", "", ""}, NextBox::Click, Eigen::Vector3d(defaultNed.x(), 3.0, 0.0).normalized(),
       {"0.96", "0.29"}},
  };
  for (const Case& c : cases) {
    EditorFixture f;
    f.useLiveSession();
    openWindRegion(f, msg::WindFieldType::Gusty);
    const ConfigParameters before = f.config().current;
    for (const Typing& typing : kTypings) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << typing.idleFrames << " frames active, ended by "
                                        << (typing.end == EndEdit::Enter ? "Enter" : "a click elsewhere"));
      f.config().current = before;
      ASSERT_TRUE(f.typeIntoBoxes(kDirection, c.typedEnu, c.next, typing.idleFrames, typing.end));
      const Eigen::Vector3d stored = f.config().windRegions().at(0).gusty_direction;
      EXPECT_NEAR(stored.x(), c.storedNed.x(), 1e-7);
      EXPECT_NEAR(stored.y(), c.storedNed.y(), 1e-7);
      EXPECT_NEAR(stored.z(), c.storedNed.z(), 1e-7);
      EXPECT_NEAR(stored.norm(), 1.0, 1e-12);
      EXPECT_TRUE(f.config().isModified());
      clickAway(f);
      for (const std::string& text : c.shownAfter) EXPECT_TRUE(f.editorText(text).has_value()) << text;
    }
  }
}

// The direction a person types into the three boxes is the one stored, whether they go from box
// to box with Tab, a click or Enter, and whatever the field held before: Enter used to normalise
// the partial triple after each box, so (0, -3, 4) typed over (0.6, 0, 0.8) stored (0, -0.23, 0.97).
TEST(EditorTyping, GustDirectionTypedIsStoredWhicheverWayThePersonMovesBetweenTheBoxes) {
  struct Start {
    const char* name;
    Eigen::Vector3d ned;
  };
  const Start starts[] = {{"east-up (0.6, 0, 0.8)", {0.0, 0.6, -0.8}},
                          {"the new region's (1, 0.5, 0)", editor::newWindRegion().gusty_direction},
                          {"straight down", {0.0, 0.0, 1.0}}};
  struct Way {
    const char* name;
    NextBox next;
  };
  const Way ways[] = {{"Tab", NextBox::Tab}, {"a click", NextBox::Click}, {"Enter", NextBox::Enter}};
  // (0, -3, 4) east-north-up: north -0.6, east 0, down -0.8.
  const Eigen::Vector3d expectedNed(-0.6, 0.0, -0.8);
  EditorFixture f;
  f.useLiveSession();
  openWindRegion(f, msg::WindFieldType::Gusty);
  for (const Start& start : starts) {
    for (const Way& way : ways) {
      for (const Typing& typing : kTypings) {
        SCOPED_TRACE(::testing::Message() << "from " << start.name << ", boxes left by " << way.name << ", ended by "
                                          << (typing.end == EndEdit::Enter ? "Enter" : "a click elsewhere"));
        f.config().windRegions().at(0).gusty_direction = start.ned;
        f.frames();
        ASSERT_TRUE(f.typeIntoBoxes(kDirection, {"0", "-3", "4"}, way.next, typing.idleFrames, typing.end));
        const Eigen::Vector3d stored = f.config().windRegions().at(0).gusty_direction;
        EXPECT_NEAR((stored - expectedNed).norm(), 0.0, 1e-7) << stored.transpose();
        clickAway(f);
        EXPECT_TRUE(f.editorText("-0.60").has_value());
        EXPECT_TRUE(f.editorText("0.80").has_value());
        const Eigen::Vector3d after = f.config().windRegions().at(0).gusty_direction;
        EXPECT_EQ(after, stored) << "moving on changes nothing";
      }
    }
  }
}

// A direction typed as (0, 0, 0) has none: it is refused and the direction the field had before
// the typing is kept, although the boxes typed on the way stored another (0, 0, 0.8 after the
// first); a red line under the field says so from the moment the zeros stand until 2 s after the
// person has moved on. It used to become north, silently.
TEST(EditorTyping, AGustDirectionTypedAsZeroIsRefusedAndTheOneItHadKept) {
  const Eigen::Vector3d start(0.0, 0.6, -0.8);  // shown east 0.6, north 0, up 0.8
  struct Way {
    const char* name;
    NextBox next;
  };
  const Way ways[] = {{"Tab", NextBox::Tab}, {"a click", NextBox::Click}, {"Enter", NextBox::Enter}};
  EditorFixture f;
  f.useLiveSession();
  openWindRegion(f, msg::WindFieldType::Gusty);
  for (const Way& way : ways) {
    for (const Typing& typing : kTypings) {
      SCOPED_TRACE(::testing::Message() << "boxes left by " << way.name << ", " << typing.idleFrames
                                        << " frames active, ended by "
                                        << (typing.end == EndEdit::Enter ? "Enter" : "a click elsewhere"));
      f.config().windRegions().at(0).gusty_direction = start;
      editorProgramState().gustDirectionRefusalTimer = 0.0f;  // the refusal of the case before is over
      f.frames();
      ASSERT_FALSE(f.editorText(editor::kNoDirectionRefusal).has_value());
      ASSERT_TRUE(f.typeIntoBoxes(kDirection, {"0", "0", "0"}, way.next, typing.idleFrames, typing.end));
      EXPECT_EQ(f.config().windRegions().at(0).gusty_direction, start);
      EXPECT_TRUE(f.editorText(editor::kNoDirectionRefusal).has_value());
      clickAway(f);
      EXPECT_TRUE(f.editorText("0.60").has_value());
      EXPECT_TRUE(f.editorText("0.80").has_value());
      EXPECT_EQ(f.config().windRegions().at(0).gusty_direction, start) << "moving on changes nothing";
    }
  }
  // The last refusal, 2 s of frames at 60 a second.
  f.frames(100);
  EXPECT_TRUE(f.editorText(editor::kNoDirectionRefusal).has_value()) << "still in sight after 1.7 s";
  f.frames(30);
  EXPECT_FALSE(f.editorText(editor::kNoDirectionRefusal).has_value()) << "gone after 2.2 s";

  // Zeros on the way to a direction: said while they stand, then the direction typed is stored.
  f.config().windRegions().at(0).gusty_direction = start;
  f.frames();
  const std::vector<ImVec2> boxes = f.fieldBoxes(kDirection, 3);
  ASSERT_EQ(boxes.size(), 3u);
  testing::click(f.gui.imgui, boxes[0], f.drawer());
  f.typeCharacters("0");
  f.pressKey(ImGuiKey_Tab);
  f.typeCharacters("0");
  f.pressKey(ImGuiKey_Tab);
  f.typeCharacters("0");
  EXPECT_TRUE(f.editorText(editor::kNoDirectionRefusal).has_value()) << "while the zeros stand";
  EXPECT_EQ(f.config().windRegions().at(0).gusty_direction, start);
  f.typeCharacters("5");
  EXPECT_FALSE(f.editorText(editor::kNoDirectionRefusal).has_value()) << "once a direction is typed";
  f.pressKey(ImGuiKey_Enter);
  clickAway(f);
  EXPECT_NEAR((f.config().windRegions().at(0).gusty_direction - Eigen::Vector3d(0.0, 0.0, -1.0)).norm(), 0.0, 1e-12);
  EXPECT_FALSE(f.editorText(editor::kNoDirectionRefusal).has_value());
}

// Every other field that stores a transform of what is typed (frames, degrees, microseconds,
// percent, clamping that couples to other values): the same text stores the same value however
// long the field stayed active and however the edit ended.
TEST(EditorTyping, TransformedFieldsStoreTheSameWhateverTheFramesTheyStayActive) {
  struct Case {
    const char* label;
    std::uint8_t section;
    std::vector<const char*> headers;  // clicked open first
    std::vector<std::string> typed;
    std::function<void(Config&)> prepare;
    std::function<void(Config&)> check;
  };
  const auto none = [](Config&) {};
  const Case cases[] = {
      {"Position (XYZ Enu) [m]", 12, {}, {"-30", "250", "-5"}, none,
       [](Config& c) { EXPECT_EQ(c.windRegions().at(0).position, Eigen::Vector3d(200.0, -30.0, 0.0)); }},
      {"Size (XYZ Enu) [m]", 12, {}, {"0", "20", "5"}, none,
       [](Config& c) { EXPECT_EQ(c.windRegions().at(0).size, Eigen::Vector3d(20.0, 0.1, 5.0)); }},
      {"Constant Wind (XYZ Enu) [m/s]", 12, {}, {"-1", "7", "-3"}, none,
       [](Config& c) { EXPECT_EQ(c.windRegions().at(0).constant_wind, Eigen::Vector3d(7.0, 0.0, 3.0)); }},
      {"Earth Magnetic Field (ENU) [µT]", 10, {"Magnetometer Parameters"}, {"20", "-5", "-45"}, none,
       [](Config& c) { EXPECT_EQ(c.magnetometer().earth_magnetic_field, Eigen::Vector3d(-5.0, 20.0, 45.0)); }},
      {"Initial Position Estimate (XYZ Enu) [m]", 11, {}, {"300", "-300", "10"}, none,
       [](Config& c) { EXPECT_EQ(c.estimator().initial_position_estimate, Eigen::Vector3d(-200.0, 200.0, -10.0)); }},
      {"Angle [deg]", 11, {"Initial Uncertainty (standard deviation)"}, {"10", "200", "-5"}, none,
       [](Config& c) {
         const auto& u = c.estimator().initial_uncertainty;
         EXPECT_EQ(u[6], 10.0 * kDegToRad);
         EXPECT_EQ(u[7], std::numbers::pi);
         EXPECT_EQ(u[8], 0.0);
       }},
      {"Initial Position (XYZ Enu) [m]", 5, {}, {"3", "4", "7"},
       [](Config& c) {
         c.mission().rtl_behaviour.home_position.reset();
         c.drone().body_dimensions.z() = 0.1;
       },
       [](Config& c) { EXPECT_EQ(c.initialState().position, Eigen::Vector3d(4.0, 3.0, -0.05)); }},
      {"Inertia (Ixx, Iyy, Izz) [kg*m^2]", 5, {"Mass Properties"}, {"0", "0.02", "50"}, none,
       [](Config& c) { EXPECT_EQ(c.drone().inertia.diagonal(), Eigen::Vector3d(0.0001, 0.02, 10.0)); }},
      {"Gps downtime tolerance [s]", 3, {}, {"0.0001"}, none,
       [](Config& c) { EXPECT_EQ(c.monitor().max_gps_tolerance, 100000); }},
      {"Actuators downtime tolerance [s]", 3, {}, {"300"}, none,
       [](Config& c) { EXPECT_EQ(c.monitor().max_actuator_tolerance, 120000000); }},
      {"Clearance tolerance margin [%]", 2, {"Waypoint Behaviour Config"}, {"150"}, none,
       [](Config& c) { EXPECT_EQ(c.mission().waypoint_behaviour.clearance_margin, 1.5); }},
      {"Home Position (XYZ Enu) [m]", 2, {"RTL Behaviour Configuration"}, {"5", "-7", "3"},
       [](Config& c) { c.mission().rtl_behaviour.home_position = editor::homeSwitchedOn(); },
       [](Config& c) {
         EXPECT_EQ(*c.mission().rtl_behaviour.home_position, Eigen::Vector3d(-7.0, 5.0, editor::homeSwitchedOn().z()));
       }},
      {"Yaw tolerance [deg]", 2, {"RTL Behaviour Configuration"}, {"-1"},
       [](Config& c) { c.mission().rtl_behaviour.home_position = editor::homeSwitchedOn(); },
       [](Config& c) { EXPECT_EQ(c.mission().rtl_behaviour.acceptance_yaw, -0.01 * kDegToRad); }},
  };
  for (const Case& c : cases) {
    EditorFixture f;
    f.useLiveSession();
    c.prepare(f.config());
    if (c.section == 12) {
      openWindRegion(f, msg::WindFieldType::Constant);
    } else {
      f.guiContext.editorSection = c.section;
      f.frames();
    }
    for (const char* header : c.headers) ASSERT_TRUE(f.clickText(header)) << header;
    const ConfigParameters before = f.config().current;
    for (const Typing& typing : kTypings) {
      SCOPED_TRACE(::testing::Message() << c.label << ", " << typing.idleFrames << " frames active, ended by "
                                        << (typing.end == EndEdit::Enter ? "Enter" : "a click elsewhere"));
      f.config().current = before;
      ASSERT_TRUE(f.typeIntoBoxes(c.label, c.typed, NextBox::Click, typing.idleFrames, typing.end));
      c.check(f.config());
    }
  }
}


// A field compares what is typed with what it stores, not with what it shows: typing 0 where a
// stored -0.004 shows as 0.00 stores 0, in fields of one box and of three; the boxes not typed
// into keep their values to the last digit.
TEST(EditorTyping, TypingWhatAFieldShowsStoresItOverTheHiddenDigits) {
  struct Case {
    const char* label;
    std::uint8_t section;
    std::vector<std::string> typed;  // per box; empty leaves the box alone
    std::function<void(EditorFixture&)> prepare;
    std::function<void(EditorFixture&)> check;
  };
  const Case cases[] = {
      {"Base Speed", 12, {"0"},
       [](EditorFixture& f) {
         f.config().windRegions().at(0).type = msg::WindFieldType::Gradient;
         f.config().windRegions().at(0).gradient_base_speed = -0.004;
       },
       [](EditorFixture& f) { EXPECT_EQ(f.config().windRegions().at(0).gradient_base_speed, 0.0); }},
      {"Position (XYZ Enu) [m]", 12, {"0", "", ""},
       [](EditorFixture& f) { f.config().windRegions().at(0).position = Eigen::Vector3d(3.25, -0.004, -0.001); },
       [](EditorFixture& f) {
         EXPECT_EQ(f.config().windRegions().at(0).position, Eigen::Vector3d(3.25, 0.0, -0.001));
       }},
      {"Position (XYZ Enu) [m]", 4, {"", "0", ""},
       [](EditorFixture&) { gui::editorProgramState().newWaypoint.positionEnu = {1.5, -0.0004, 0.0002}; },
       [](EditorFixture&) {
         const std::array<double, 3> expected{1.5, 0.0, 0.0002};
         EXPECT_EQ(gui::editorProgramState().newWaypoint.positionEnu, expected);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EditorFixture f;
    f.useLiveSession();
    if (c.section == 12) {
      openWindRegion(f, msg::WindFieldType::Constant);
    } else {
      f.guiContext.editorSection = c.section;
    }
    c.prepare(f);
    f.frames();
    ASSERT_TRUE(f.typeIntoBoxes(c.label, c.typed, NextBox::Click, 1, EndEdit::Enter));
    c.check(f);
  }
}

// Values that round to zero are shown as 0.00, never -0.00, in the editor's fields and tables:
// heights negated from a zero depth, a direction's residue, angles a hair below zero.
TEST(EditorNumbers, ValuesThatRoundToZeroShowNoMinusSign) {
  struct Case {
    const char* name;
    std::uint8_t section;
    std::vector<const char*> clicks;  // headers and nodes opened first
    std::function<void(Config&)> prepare;
  };
  const Case cases[] = {
      {"wind regions at ground level", 12, {"Region 0", "Region 1"},
       [](Config& c) {
         WindRegion gusty = editor::newWindRegion();
         gusty.type = msg::WindFieldType::Gusty;
         gusty.gusty_direction = Eigen::Vector3d(0.9999999999998251, 5.9e-07, 2.3e-09);
         c.windRegions() = {editor::newWindRegion(), gusty};
       }},
      {"an estimate on the ground", 11, {},
       [](Config& c) { c.estimator().initial_position_estimate = Eigen::Vector3d(0.0, 0.0, 1e-9); }},
      {"a waypoint a hair below the ground, turned a hair left", 4, {},
       [](Config& c) {
         msg::Waypoint waypoint;
         waypoint.position = Eigen::Vector3d(-0.001, -0.002, 0.001);
         waypoint.yaw = -0.00001;
         waypoint.acceptance_radius = 0.2;
         waypoint.acceptance_yaw = -0.00001;
         c.mission().waypoints = {waypoint};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.useLiveSession();
    c.prepare(f.config());
    f.guiContext.editorSection = c.section;
    f.frames();
    for (const char* click : c.clicks) ASSERT_TRUE(f.clickText(click)) << click;
    bool zeroShown = false;
    for (const testing::DrawnText& text : EditorFixture::editorTexts()) {
      EXPECT_FALSE(testing::showsNegativeZero(text.text)) << text.text;
      zeroShown |= text.text.find("0.00") != std::string::npos;
    }
    EXPECT_TRUE(zeroShown);
  }
}

}  // namespace
}  // namespace aerovant::gui
