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
    ImGuiWindow* popup = testing::windowStartingWith("##Popup_");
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

}  // namespace
}  // namespace aerovant::gui
