// The steps that click with the display's pointer in the window tests, tried on the real visualizer
// with a window of their own: a click ImGui saw is never given again, so a program that ignores it
// fails the test in a step that names it; a click that never reached ImGui is given again, counted.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using testing::FrameScript;
using testing::ScreenPointer;
using testing::append;
using testing::clickText;

constexpr const char* kWindow = "Clicks";

// A window of two buttons in front of the idle session's: "Taken" counts its clicks, "Ignored once"
// does nothing with its first.
struct ClickWindow {
  int taken = 0;
  int ignoredPresses = 0;
  int acted = 0;

  void draw() {
    ImGui::SetNextWindowPos(ImVec2(250.0f, 150.0f));
    ImGui::SetNextWindowSize(ImVec2(250.0f, 150.0f));
    ImGui::SetNextWindowFocus();
    ImGui::Begin(kWindow);
    if (ImGui::Button("Taken")) ++taken;
    if (ImGui::Button("Ignored once") && ++ignoredPresses > 1) ++acted;
    ImGui::End();
  }
};

class OnScreenPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root / "assets", fs::copy_options::recursive);
    context.emplace(root.path());
    visualizer.emplace(*context);
  }

  // The window takes the place of the mouse events panel, which the visualizer sets up as it starts.
  FrameScript::Steps smallWindowWithTheButtons() {
    return {{"a small window draws faster, with the buttons", [this] {
               glfwSetWindowSize(visualizer->getWindow().getHandle(), 800, 600);
               visualizer->getPanelManager().addPanel(PanelId::MouseEvents, [this] { clicks.draw(); });
               return true;
             }}};
  }

  testing::TempRoot root;
  std::optional<Context> context;
  std::optional<DroneVisualizer> visualizer;
  ClickWindow clicks;
};

TEST_F(OnScreenPointer, AClickThatNeverReachedImGuiIsGivenAgainAndCounted) {
  ScreenPointer pointer(*visualizer);
  FrameScript::Steps steps = smallWindowWithTheButtons();
  append(steps, clickText(pointer, kWindow, "Taken", [&] { return clicks.taken == 1; }));
  steps.push_back({"the next click is lost on its way", [&] {
                     EXPECT_EQ(pointer.repeatedClicks(), 0);
                     pointer.loseNextClick();
                     return true;
                   }});
  append(steps, clickText(pointer, kWindow, "Taken", [&] { return clicks.taken == 2; }));
  FrameScript script(*visualizer, std::move(steps));
  visualizer->run();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(clicks.taken, 2);
  EXPECT_EQ(pointer.repeatedClicks(), 1);
}

// A person whose click is ignored sees that nothing happened: so does the test, which fails naming
// the click instead of clicking until the program takes one.
TEST_F(OnScreenPointer, AClickImGuiSawAndTheProgramIgnoredFailsTheTestNamingIt) {
  ScreenPointer pointer(*visualizer);
  FrameScript::Steps steps = smallWindowWithTheButtons();
  append(steps, clickText(pointer, kWindow, "Ignored once", [&] { return clicks.acted == 1; }));
  FrameScript script(*visualizer, std::move(steps), std::chrono::seconds(15));
  EXPECT_NONFATAL_FAILURE(visualizer->run(),
                          "did not complete: the click on Ignored once, seen by ImGui, takes effect");
  EXPECT_FALSE(script.finished());
  EXPECT_EQ(clicks.ignoredPresses, 1);
  EXPECT_EQ(pointer.repeatedClicks(), 0);
}

}  // namespace
}  // namespace aerovant::gui
