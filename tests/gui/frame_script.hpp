#pragma once

// Steps run inside the real visualizer's frame loop, and the pointer of the X display worked as a
// person works it, for tests of the window on Xvfb.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/imgui_driver.hpp"

extern char** environ;

namespace aerovant::testing {

// A test of the visualizer on the display: a working root of its own with the build's fonts, and
// its Context. Skipped where there is no display.
class VisualizerOnRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    namespace fs = std::filesystem;
    fs::create_directories(root / "assets");
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts", root / "assets" / "fonts",
             fs::copy_options::recursive);
    context.emplace(root.path());
  }

  TempRoot root;
  std::optional<Context> context;
};

// Steps run inside the real frame loop, one after the other: each is tried once per frame (in a
// panel's draw, after every other panel has drawn) until it answers true. A step that takes longer
// than its limit fails the test and ends the loop.
class FrameScript {
 public:
  using Step = std::function<bool()>;
  using Steps = std::vector<std::pair<std::string, Step>>;

  FrameScript(gui::DroneVisualizer& visualizer, Steps steps, std::chrono::seconds stepLimit = std::chrono::seconds(60))
      : visualizer_(&visualizer), steps_(std::move(steps)), stepLimit_(stepLimit) {
    visualizer.getPanelManager().addPanel(gui::PanelId::Dynamic, [this] { frame(); });
  }

  bool finished() const { return next_ == steps_.size(); }

 private:
  using Clock = std::chrono::steady_clock;

  void frame() {
    if (finished()) {
      visualizer_->getGUIContext().exitRequested = true;
      return;
    }
    if (!started_) started_ = Clock::now();
    if (steps_[next_].second()) {
      ++next_;
      started_.reset();
    } else if (Clock::now() - *started_ > stepLimit_) {
      ADD_FAILURE() << "step " << next_ << " did not complete: " << steps_[next_].first;
      visualizer_->getGUIContext().exitRequested = true;
    }
  }

  gui::DroneVisualizer* visualizer_;
  Steps steps_;
  std::chrono::seconds stepLimit_;
  std::size_t next_ = 0;
  std::optional<Clock::time_point> started_;
};

// A step that lets the given number of frames pass, then runs the check: the key table acts on a
// key once the frame that read it has been drawn.
inline FrameScript::Step afterFrames(int frames, std::function<void()> check) {
  auto seen = std::make_shared<int>(0);
  return [=] {
    if (++*seen < frames) return false;
    check();
    return true;
  };
}

// Appends steps to a script.
inline void append(FrameScript::Steps& to, FrameScript::Steps more) {
  for (auto& step : more) to.push_back(std::move(step));
}

// The callback of one kind GLFW holds for a window (the visualizer's own, or the relay to ImGui's
// backend), as GLFW calls it from the event polling: taken out and put straight back.
template <typename Callback>
Callback windowCallback(GLFWwindow* handle, Callback (*set)(GLFWwindow*, Callback)) {
  const Callback callback = set(handle, nullptr);
  set(handle, callback);
  return callback;
}

// Puts the display's pointer on a point of the window as a person's hand would: GLFW tells the window
// of a motion it did not make, never of its own warp, so the window's motion callback is given the
// place as GLFW gives it. GLFW knows its warp's motion by the last place it warped to: asking where
// the pointer is waits for the display to have done the warp, so that its motion is queued before the
// next warp (on a busy machine it came after it, and GLFW told it as a motion back to the old place).
inline void movePointer(GLFWwindow* handle, double x, double y) {
  glfwSetCursorPos(handle, x, y);
  double atX = 0.0;
  double atY = 0.0;
  glfwGetCursorPos(handle, &atX, &atY);
  if (const GLFWcursorposfun moved = windowCallback(handle, glfwSetCursorPosCallback)) moved(handle, x, y);
}

// Runs xdotool to its end (XTest input, as from a real mouse); true when it succeeded.
inline bool xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The display's pointer over the visualizer's window: moved in the window's own coordinates, its
// buttons pressed through XTest, so that GLFW and ImGui's backend see them as a person's. It
// counts the clicks it had to give again because the one before never reached ImGui.
class ScreenPointer {
 public:
  explicit ScreenPointer(gui::DroneVisualizer& visualizer) : visualizer_(&visualizer) {}

  // The window also takes the input focus: ImGui's backend reads the pointer of a focused window
  // even when GLFW has not seen it enter.
  void moveTo(float x, float y) const {
    GLFWwindow* handle = visualizer_->getWindow().getHandle();
    if (glfwGetWindowAttrib(handle, GLFW_FOCUSED) == GLFW_FALSE) glfwFocusWindow(handle);
    movePointer(handle, x, y);
  }
  // X buttons: 1 left, 2 middle, 3 right.
  bool press(int button) const { return xdotool({"mousedown", std::to_string(button)}); }
  bool release(int button) const { return xdotool({"mouseup", std::to_string(button)}); }
  bool click(int button) const {
    if (loseNextClick_) {
      loseNextClick_ = false;
      return true;
    }
    return xdotool({"click", std::to_string(button)});
  }

  // A click given again: said in the test's output and counted.
  void repeated(const std::string& what) const {
    ++repeatedClicks_;
    std::cout << "[clicks] the click on " << what << " never reached ImGui; given again\n";
  }
  int repeatedClicks() const { return repeatedClicks_; }

  // The next click goes nowhere, as one the display never handed to the window (for the tests of
  // these steps).
  void loseNextClick() const { loseNextClick_ = true; }

 private:
  gui::DroneVisualizer* visualizer_;
  mutable int repeatedClicks_ = 0;
  mutable bool loseNextClick_ = false;
};

// Steps that click the left button once `ready` holds (it puts the pointer in place, or says it is
// there) and wait until ImGui has seen the whole click where the pointer rested. The display hands
// a click to the window a frame or more after it was sent, and the 1.86 backend places it where the
// pointer is when it arrives: a pointer moved on before that puts the click somewhere else, so it
// stays until the release is seen. A click ImGui has not seen pressed after 60 frames and two
// seconds never reached it: it is given again, and counted, once `ready` holds. A click ImGui saw
// is never given again: with a condition, the steps end once it holds, and a program that ignored
// the click fails the test in the step named after it.
inline FrameScript::Steps clickSeen(const ScreenPointer& pointer, const std::string& what, std::function<bool()> ready,
                                    std::function<bool()> done = {}) {
  using Clock = std::chrono::steady_clock;
  struct Click {
    ImVec2 at;
    bool pressed = false;
    int frames = 0;
    Clock::time_point sent;
  };
  auto click = std::make_shared<Click>();
  auto send = [=, &pointer] {
    EXPECT_TRUE(pointer.click(1));
    *click = Click{ImGui::GetIO().MousePos, false, 0, Clock::now()};
  };
  FrameScript::Steps steps{
      {"click " + what,
       [=] {
         if (!ready()) return false;
         send();
         return true;
       }},
      {"the click on " + what + " reaches ImGui",
       [=, &pointer] {
         if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
           click->pressed = true;
           const ImVec2 pressedAt = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
           EXPECT_TRUE(std::fabs(pressedAt.x - click->at.x) < 1.0f && std::fabs(pressedAt.y - click->at.y) < 1.0f)
               << "the click on " << what << " was pressed at (" << pressedAt.x << ", " << pressedAt.y
               << "), the pointer rested at (" << click->at.x << ", " << click->at.y << ")";
         }
         if (click->pressed) return ImGui::IsMouseReleased(ImGuiMouseButton_Left);
         if (++click->frames < 60 || Clock::now() - click->sent < std::chrono::seconds(2) || !ready()) return false;
         pointer.repeated(what);
         send();
         return false;
       }},
  };
  if (done) steps.push_back({"the click on " + what + ", seen by ImGui, takes effect", std::move(done)});
  return steps;
}

// Whether ImGui's pointer rests at the point (the backend reads the display's pointer each frame).
inline bool pointerAt(ImVec2 p) {
  const ImVec2 at = ImGui::GetIO().MousePos;
  return std::fabs(at.x - p.x) < 1.0f && std::fabs(at.y - p.y) < 1.0f;
}

// Steps that point at the text `find` gives (named `words`) and click it once ImGui sees the
// pointer there (see clickSeen for the condition).
inline FrameScript::Steps clickFound(const ScreenPointer& pointer, const std::string& words,
                                     std::function<std::optional<DrawnText>()> find, std::function<bool()> done = {}) {
  auto at = std::make_shared<ImVec2>();
  auto point = [=, &pointer] {
    const auto text = find();
    if (!text) return false;
    *at = text->centre();
    pointer.moveTo(at->x, at->y);
    return true;
  };
  FrameScript::Steps steps{{"point at " + words, point}};
  // Given again only where the words are still drawn.
  append(steps, clickSeen(pointer, words, [=] { return point() && pointerAt(*at); }, std::move(done)));
  return steps;
}

// The same for the first text of a window holding the words.
inline FrameScript::Steps clickText(const ScreenPointer& pointer, const char* window, const std::string& words,
                                    std::function<bool()> done = {}) {
  return clickFound(pointer, words, [=] { return findText(window, words); }, std::move(done));
}

}  // namespace aerovant::testing
