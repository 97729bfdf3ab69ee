#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/gui_context.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/imgui_test_frame.hpp"
#include "gui/panels/mouse_event_panel.hpp"
#include "session/live_session.hpp"
#include "session/session_test_support.hpp"

namespace aerovant::gui {
namespace {

using testing::ImGuiTestFrame;

// An idle live session on a fresh working root, shown by the panel in an ImGui frame without GL.
class MouseEventPanelTest : public ::testing::Test {
 protected:
  MouseEventPanelTest() { gui.session = &session; }

  void draw() { panel.render(); }
  void frames(int count) {
    imgui.frames(count, [this] { draw(); });
  }
  // Clicks the button of the open pop-up whose label is `label`.
  void clickPopupButton(const std::string& label) {
    ImGuiWindow* popup = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (window->Active && std::string(window->Name).rfind("##Popup_", 0) == 0) popup = window;
    }
    ASSERT_NE(popup, nullptr) << "no pop-up open";
    const auto text = testing::findText(popup->Name, label);
    ASSERT_TRUE(text.has_value()) << label;
    testing::click(imgui, text->centre(), [this] { draw(); });
  }
  const std::vector<msg::Waypoint>& waypoints() { return session.getConfig().mission().waypoints; }

  sessiontest::Workspace workspace;
  sessiontest::FakeHost host;
  session::LiveSession session{workspace.context, host, &workspace.context.config};
  GUIContext gui{{}, MissionList{}};
  MouseEventPanel panel{&gui};
  ImGuiTestFrame imgui;
};

TEST_F(MouseEventPanelTest, ConfirmAddsTheClickedPointAsAWaypointUntilTheMissionIsFull) {
  const std::size_t before = waypoints().size();
  gui.cursorPoint = {1.0f, 2.0f, 3.0f};
  gui.waypointYaw = 90.0;
  gui.confirmWaypointOpen = true;
  gui.confirmWaypointPending = true;
  frames(2);
  EXPECT_FALSE(gui.confirmWaypointPending);
  EXPECT_TRUE(gui.confirmWaypointOpen);

  clickPopupButton("Confirm");
  ASSERT_EQ(waypoints().size(), before + 1);
  const msg::Waypoint& placed = waypoints().back();
  EXPECT_EQ(placed.position.x(), 2.0);  // north
  EXPECT_EQ(placed.position.y(), 1.0);  // east
  EXPECT_EQ(placed.position.z(), -3.0);
  EXPECT_DOUBLE_EQ(placed.yaw, M_PI / 2.0);
  EXPECT_EQ(placed.acceptance_radius, 0.2);
  EXPECT_EQ(placed.hold_time, std::optional<double>(1.0));
  EXPECT_TRUE(session.getConfig().isModified());
  EXPECT_EQ(gui.waypointYaw, 0.0);
  // Closed: the next draw frees the cursor again.
  frames(1);
  EXPECT_FALSE(gui.confirmWaypointOpen);

  // A full mission takes no more: the dialog stays open with the reason.
  session.getConfig().mission().waypoints.resize(kMaxPlacedWaypoints);
  gui.confirmWaypointOpen = true;
  gui.confirmWaypointPending = true;
  frames(2);
  clickPopupButton("Confirm");
  EXPECT_EQ(waypoints().size(), kMaxPlacedWaypoints);
  ASSERT_EQ(gui.notifications.size(), 1u);
  EXPECT_EQ(gui.notifications[0].text, "Cannot load waypoint: reached capacity (1000)");
  frames(1);
  EXPECT_TRUE(gui.confirmWaypointOpen);
}

TEST_F(MouseEventPanelTest, RightClickedWaypointOfAnIdleSessionCanBeDeleted) {
  auto& list = session.getConfig().mission().waypoints;
  list.resize(3);
  list[0].position = {1.0, 0.0, 0.0};
  list[1].position = {2.0, 0.0, 0.0};
  list[2].position = {3.0, 0.0, 0.0};
  session.getConfig().commit();
  session.pickedWaypointIndex = 1;
  session.waypointHovered = true;
  session.waypointRightClicked = true;
  frames(2);
  EXPECT_TRUE(session.waypointPopupOpen);

  session.waypointRightClicked = false;
  clickPopupButton("Delete");
  ASSERT_EQ(waypoints().size(), 2u);
  EXPECT_EQ(waypoints()[0].position.x(), 1.0);
  EXPECT_EQ(waypoints()[1].position.x(), 3.0);
  EXPECT_TRUE(session.getConfig().isModified());
  EXPECT_FALSE(session.waypointPopupOpen);
}


// A mission file keeps only the first of two waypoints in a row at one position (within the
// reader's relative 1e-6), so the scene neither adds such a waypoint nor deletes the one between
// two such waypoints: each refusal says why, and the list stays as it was.
TEST_F(MouseEventPanelTest, WaypointsTheMissionReaderWouldDropAreNeitherAddedNorLeftBehind) {
  auto& list = session.getConfig().mission().waypoints;
  list.resize(3);
  list[0].position = {2.0, 1.0, -3.0};
  list[1].position = {5.0, 5.0, -10.0};
  list[2].position = {2.0, 1.0, -3.0};
  session.getConfig().commit();
  const std::vector<msg::Waypoint> before = list;

  // East 1, north 2, up 3 and a micrometre above it: the last waypoint's place.
  for (const glm::vec3 point : {glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(1.0f, 2.0f, 3.000001f)}) {
    gui.notifications.clear();
    gui.cursorPoint = point;
    gui.confirmWaypointOpen = true;
    gui.confirmWaypointPending = true;
    frames(2);
    clickPopupButton("Confirm");
    EXPECT_EQ(waypoints(), before);
    ASSERT_EQ(gui.notifications.size(), 1u);
    EXPECT_EQ(gui.notifications[0].text,
              "Cannot load waypoint: it lies at the position of waypoint 2 before it (1.00, 2.00, 3.00), and a "
              "mission keeps only the first of two waypoints in a row at one position.");
    frames(1);
    EXPECT_TRUE(gui.confirmWaypointOpen) << "the dialog stays for another point";
  }
  // A centimetre above it is another place.
  gui.cursorPoint = {1.0f, 2.0f, 3.01f};
  frames(1);
  clickPopupButton("Confirm");
  ASSERT_EQ(waypoints().size(), 4u);
  list.pop_back();
  session.getConfig().commit();

  // Deleting the middle one would leave the other two in a row.
  session.pickedWaypointIndex = 1;
  session.waypointHovered = true;
  session.waypointRightClicked = true;
  gui.notifications.clear();
  frames(2);
  session.waypointRightClicked = false;
  clickPopupButton("Delete");
  EXPECT_EQ(waypoints(), before);
  EXPECT_FALSE(session.getConfig().isModified());
  ASSERT_EQ(gui.notifications.size(), 1u);
  EXPECT_EQ(gui.notifications[0].text,
            "Cannot remove waypoint 1: waypoints 0 and 2 would follow each other at one position (1.00, 2.00, "
            "3.00), and a mission keeps only the first of two waypoints in a row at one position.");
  EXPECT_FALSE(session.waypointPopupOpen);

  // The last one may go.
  session.pickedWaypointIndex = 2;
  session.waypointRightClicked = true;
  frames(2);
  session.waypointRightClicked = false;
  clickPopupButton("Delete");
  EXPECT_EQ(waypoints().size(), 2u);
}

// Numbers that round to zero are printed as 0.00, never -0.00: in the cursor's tooltip, the
// "Confirm Waypoint" dialog, a hovered waypoint's tooltip and the drone's.
TEST_F(MouseEventPanelTest, NumbersThatRoundToZeroShowNoMinusSign) {
  const auto texts = [](const char* windowPrefix) {
    std::string all;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (window->Active && std::string(window->Name).rfind(windowPrefix, 0) == 0) {
        for (const testing::DrawnText& text : testing::drawnTexts(window)) all += text.text + " | ";
      }
    }
    return all;
  };
  ImGui::GetIO().MousePos = ImVec2(800.0f, 500.0f);
  gui.waypointMode = true;
  // A cursor on the floor (where the clamp leaves a negative zero), a hair off the axes.
  gui.cursorPoint = {0.001f, -0.004f, -0.0f};
  frames(2);
  const std::string cursor = texts("##Tooltip");
  EXPECT_NE(cursor.find("0.00, 0.00, 0.00"), std::string::npos) << cursor;
  EXPECT_FALSE(testing::showsNegativeZero(cursor)) << cursor;

  gui.confirmWaypointOpen = true;
  gui.confirmWaypointPending = true;
  gui.waypointYaw = -0.0001;
  frames(2);
  const std::string dialog = texts("##Popup");
  EXPECT_NE(dialog.find("0.000"), std::string::npos) << dialog;
  EXPECT_FALSE(testing::showsNegativeZero(dialog)) << dialog;
  // A click outside closes the dialog.
  testing::click(imgui, ImVec2(5.0f, 890.0f), [this] { draw(); });
  gui.waypointMode = false;
  ImGui::GetIO().MousePos = ImVec2(800.0f, 400.0f);

  auto& list = session.getConfig().mission().waypoints;
  list.resize(1);
  list[0].position = {0.001, -0.002, 0.003};
  list[0].yaw = -0.00001;
  session.pickedWaypointIndex = 0;
  session.waypointHovered = true;
  frames(2);
  const std::string waypoint = texts("##Tooltip");
  EXPECT_NE(waypoint.find("Pos [m]: 0.00, 0.00, 0.00 | Yaw [deg]: 0.00"), std::string::npos) << waypoint;
  EXPECT_FALSE(testing::showsNegativeZero(waypoint)) << waypoint;

  session.waypointHovered = false;
  session.getSnapshot().truePosition = {0.001f, -0.0f, -0.001f};
  session.droneHovered = true;
  frames(2);
  const std::string drone = texts("##Tooltip");
  EXPECT_NE(drone.find("Position [m]: 0.00, 0.00, 0.00"), std::string::npos) << drone;
  EXPECT_FALSE(testing::showsNegativeZero(drone)) << drone;
}

}  // namespace
}  // namespace aerovant::gui
