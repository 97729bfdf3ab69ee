/*
 * Tests the compat helpers on an ImGui context built by ImGuiTestFrame, with no renderer. Each
 * test draws a "Host" window from a lambda over a few frames. It then reads back window state, or
 * the glyphs drawn, with the driver's helpers. Pointer and key input are written to ImGuiIO
 * between frames, so each frame sees what the one before left.
 */
#include <gtest/gtest.h>

#include "gui/imgui_compat.hpp"
#include "gui/imgui_driver.hpp"
#include "gui/imgui_test_frame.hpp"

namespace aerovant::gui {
namespace {

TEST(ImGuiCompat, PaddedChildKeepsTheWindowPadding) {
  testing::ImGuiTestFrame imgui;
  ImGui::GetStyle().WindowPadding = ImVec2(12.0f, 9.0f);
  const auto draw = [] {
    ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
    ImGui::Begin("Host");
    // A size of (-1, -1) takes the host's remaining space. The checks below expect the child's
    // content to start one WindowPadding (12, 9) inside its own origin.
    compat::BeginPaddedChild("Padded", ImVec2(-1.0f, -1.0f));
    ImGui::Text("inside");
    ImGui::EndChild();
    ImGui::End();
  };
  // Three frames, because ImGui places new windows only after a frame or two.
  imgui.frames(3, draw);
  const ImGuiWindow* child = testing::windowStartingWith("Host/Padded");
  ASSERT_NE(child, nullptr);
  EXPECT_FLOAT_EQ(child->DC.CursorStartPos.x - child->Pos.x, 12.0f);
  EXPECT_FLOAT_EQ(child->DC.CursorStartPos.y - child->Pos.y, 9.0f);
}

TEST(ImGuiCompat, TooltipAppearsOnlyAfterAShortHover) {
  // At 0.1 s a frame, the hover delay is counted in whole frames.
  testing::ImGuiTestFrame imgui(ImVec2(800.0f, 600.0f), 0.1f);
  const auto draw = [] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("Host");
    ImGui::Button("Start");
    compat::SetItemTooltip("Not while a request is pending");
    ImGui::End();
  };
  imgui.frames(2, draw);
  const auto start = testing::findText("Host", "Start");
  ASSERT_TRUE(start.has_value());
  ImGui::GetIO().MousePos = start->centre();
  int framesWithout = 0;
  // The loop stops once the tooltip shows, capped at 20 frames (2 s), so framesWithout counts only
  // the frames before it appeared.
  for (int frame = 0; frame < 20 && !testing::shown("##Tooltip_00"); ++frame) {
    imgui.frame(draw);
    if (!testing::shown("##Tooltip_00")) ++framesWithout;
  }
  EXPECT_TRUE(testing::shown("##Tooltip_00"));
  // A new tooltip sizes itself on its first frame and draws its whole text from the next.
  imgui.frame(draw);
  EXPECT_TRUE(testing::findText("##Tooltip_00", "Not while a request is pending").has_value());
  // 0.45 s at 0.1 s a frame: the first frames show nothing.
  EXPECT_GE(framesWithout, 4);
}

TEST(ImGuiCompat, TooltipOfATextAppearsAfterTheSameHoverAndLeavesWithThePointer) {
  testing::ImGuiTestFrame imgui(ImVec2(800.0f, 600.0f), 0.1f);
  const auto draw = [] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("Host");
    ImGui::TextUnformatted("info");
    compat::SetItemTooltip("Purely visual");
    ImGui::TextUnformatted("other");
    ImGui::End();
  };
  imgui.frames(2, draw);
  const auto info = testing::findText("Host", "info");
  const auto other = testing::findText("Host", "other");
  ASSERT_TRUE(info.has_value() && other.has_value());
  // Each round checks that the tooltip hides when the pointer moves away, and that the next hover
  // waits the full delay again.
  for (int round = 0; round < 2; ++round) {
    ImGui::GetIO().MousePos = info->centre();
    int framesWithout = 0;
    for (int frame = 0; frame < 20 && !testing::shown("##Tooltip_00"); ++frame) {
      imgui.frame(draw);
      if (!testing::shown("##Tooltip_00")) ++framesWithout;
    }
    EXPECT_TRUE(testing::shown("##Tooltip_00"));
    EXPECT_GE(framesWithout, 4);
    // Elsewhere it goes, and the next hover waits again.
    ImGui::GetIO().MousePos = other->centre();
    imgui.frames(2, draw);
    EXPECT_FALSE(testing::shown("##Tooltip_00"));
  }
}

TEST(ImGuiCompat, TextLinkAnswersItsClick) {
  testing::ImGuiTestFrame imgui;
  int clicks = 0;
  const auto draw = [&] {
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::Begin("Host");
    if (compat::TextLink("run_004")) ++clicks;
    ImGui::End();
  };
  imgui.frames(2, draw);
  const auto link = testing::findText("Host", "run_004");
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(clicks, 0);
  // click() takes three frames (rest, press, release), and the link must report exactly one click
  // over them.
  testing::click(imgui, link->centre(), draw);
  EXPECT_EQ(clicks, 1);
}

TEST(ImGuiCompat, EscapeThroughTheKeyMap) {
  testing::ImGuiTestFrame imgui;
  ImGuiIO& io = ImGui::GetIO();
  // Escape goes through the key map, to index 256 of KeysDown; while that key is up, the first
  // frame must not report Escape.
  io.KeyMap[ImGuiKey_Escape] = 256;
  bool pressed = false;
  imgui.frame([&] { pressed = compat::IsEscapePressed(); });
  EXPECT_FALSE(pressed);
  // Holding index 256 down makes the next frame report Escape as pressed.
  io.KeysDown[256] = true;
  imgui.frame([&] { pressed = compat::IsEscapePressed(); });
  EXPECT_TRUE(pressed);
}

}  // namespace
}  // namespace aerovant::gui
