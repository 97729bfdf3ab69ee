/*
 * Checks what a GUIContext holds when built from a run list and a mission catalogue. One test
 * covers the defaults of its flags, pointers, callbacks and text buffers. Others cover how it
 * copies the catalogues, indexes missions by id and takes the current mission index. The last
 * checks that destroying it runs none of its stored callbacks. Each test builds the context
 * directly, with no window, session or ImGui frame.
 */
#include "gui/gui_context.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace aerovant::gui {
namespace {

// Sets only the id and name of a catalogue entry, leaving the rest at their defaults, which is all
// the id index and list equality need.
MissionMetadata mission(const std::string& id, const std::string& name) {
  MissionMetadata m;
  m.mission_id = id;
  m.mission_name = name;
  return m;
}

TEST(GuiContext, FreshContextDefaults) {
  const GUIContext context({}, MissionList{});
  EXPECT_EQ(context.sessionRequest, SessionRequest::None);
  EXPECT_EQ(context.managerTab, 3);
  // The flags go through a table of name, value and expected value, so a failing expectation names
  // its flag through the streamed message instead of a bare line.
  const struct {
    const char* name;
    bool value;
    bool expected;
  } flags[] = {
      {"showMinimap", context.showMinimap, true},
      {"showOverview", context.showOverview, true},
      {"showReplayBar", context.showReplayBar, true},
      {"displayEvents", context.displayEvents, true},
      {"showDroneAxes", context.showDroneAxes, true},
      {"showWorldAxes", context.showWorldAxes, true},
      {"showEstimate", context.showEstimate, true},
      {"showCovariance", context.showCovariance, true},
      {"showWind", context.showWind, true},
      {"confirmWaypointPending", context.confirmWaypointPending, true},
      {"exitRequested", context.exitRequested, false},
      {"animateCamera", context.animateCamera, false},
      {"editorOpen", context.editorOpen, false},
      {"cameraDragging", context.cameraDragging, false},
      {"waypointMode", context.waypointMode, false},
      {"confirmWaypointOpen", context.confirmWaypointOpen, false},
      {"showPlots", context.showPlots, false},
      {"showStateHistory", context.showStateHistory, false},
      {"showControls", context.showControls, false},
      {"showAbout", context.showAbout, false},
      {"showManager", context.showManager, false},
      {"startConfirmRequested", context.startConfirmRequested, false},
      {"saveAsRequested", context.saveAsRequested, false},
      {"overwriteRequested", context.overwriteRequested, false},
      {"showResults", context.showResults, false},
  };
  for (const auto& flag : flags) {
    EXPECT_EQ(flag.value, flag.expected) << flag.name;
  }
  EXPECT_EQ(context.editorSection, 0);
  EXPECT_EQ(context.window, nullptr);
  EXPECT_EQ(context.camera, nullptr);
  EXPECT_EQ(context.renderer, nullptr);
  EXPECT_EQ(context.textMeasurer, nullptr);
  EXPECT_EQ(context.session, nullptr);
  // A default-constructed std::function converts to false, so one OR across all the callbacks
  // fails if any of them was given a target.
  EXPECT_FALSE(context.saveConfiguration || context.loadReplay || context.loadMission || context.startSimulation ||
               context.pauseSimulation || context.resumeSimulation || context.stopSimulation ||
               context.resetSimulation || context.resetScene);
  EXPECT_TRUE(context.sessionListeners.empty());
  EXPECT_TRUE(context.notifications.empty());
  // All three text buffers start zero-filled; the description buffer is also pinned at 512
  // characters.
  for (char c : context.missionNameBuffer) EXPECT_EQ(c, '\0');
  for (char c : context.missionFilenameBuffer) EXPECT_EQ(c, '\0');
  for (char c : context.missionDescriptionBuffer) EXPECT_EQ(c, '\0');
  EXPECT_EQ(context.missionDescriptionBuffer.size(), 512u);
  EXPECT_EQ(context.cursorPoint, glm::vec3(0.0f));
  EXPECT_EQ(context.waypointYaw, 0.0);
  EXPECT_FALSE(context.replayRunIndex.has_value());
  EXPECT_FALSE(context.liveRunIndex.has_value());
  EXPECT_FALSE(context.loadedMissionIndex.has_value());
}

TEST(GuiContext, TakesTheCataloguesOfTheContext) {
  RunMetadata first;
  first.run_number = 3;
  RunMetadata second;
  second.run_number = 7;
  MissionList catalogue;
  // Id "a" sits at positions 0 and 2, so the id map gets two keys and "a" maps to 2, not 0.
  catalogue.missions = {mission("a", "default"), mission("b", "hover"), mission("a", "copy of default")};
  catalogue.currentIndex = 1;
  const GUIContext context({first, second}, catalogue);
  ASSERT_EQ(context.runs.size(), 2u);
  EXPECT_EQ(context.runs[1].run_number, 7u);
  EXPECT_EQ(context.missions, catalogue.missions);
  // The loaded mission index is taken from the catalogue's currentIndex, here 1, the "hover"
  // entry.
  EXPECT_EQ(context.loadedMissionIndex, std::optional<std::uint64_t>(1));
  // One entry per id; a later duplicate wins.
  ASSERT_EQ(context.missionIndexById.size(), 2u);
  EXPECT_EQ(context.missionIndexById.at("a"), 2u);
  EXPECT_EQ(context.missionIndexById.at("b"), 1u);
}

TEST(GuiContext, EmptyMissionListKeepsTheContextsIndex) {
  MissionList catalogue;
  // An index of 0 with no missions at all: the context keeps it as given rather than checking it
  // against the empty list.
  catalogue.currentIndex = 0;
  const GUIContext context({}, catalogue);
  EXPECT_TRUE(context.missions.empty());
  EXPECT_TRUE(context.missionIndexById.empty());
  EXPECT_EQ(context.loadedMissionIndex, std::optional<std::uint64_t>(0));
}

TEST(GuiContext, DestroyingCallsNoCallback) {
  int calls = 0;
  {
    GUIContext context({}, MissionList{});
    context.startSimulation = [&] { ++calls; };
    context.resetScene = [&](const msg::DroneParameters&) { ++calls; };
    context.sessionListeners.push_back([&](session::VisualizerSession*) { ++calls; });
  }
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace aerovant::gui
