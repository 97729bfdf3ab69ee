#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/editor_test_support.hpp"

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
  EXPECT_FLOAT_EQ(window->Pos.x, 400.0f);
  EXPECT_FLOAT_EQ(window->Pos.y, 180.0f);
  EXPECT_FLOAT_EQ(window->Size.x, 800.0f);
  EXPECT_FLOAT_EQ(window->Size.y, 540.0f);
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

}  // namespace
}  // namespace aerovant::gui
