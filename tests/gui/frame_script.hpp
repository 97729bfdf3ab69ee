#pragma once

// Steps run inside the real visualizer's frame loop, and the pointer of the X display worked as a
// person works it, for tests of the window on Xvfb.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "gui/drone_visualizer.hpp"

extern char** environ;

namespace aerovant::testing {

// Steps run inside the real frame loop, one after the other: each is tried once per frame (in a
// panel's draw, after every other panel has drawn) until it answers true. A step that takes too
// long fails the test and ends the loop.
class FrameScript {
 public:
  using Step = std::function<bool()>;
  using Steps = std::vector<std::pair<std::string, Step>>;

  FrameScript(gui::DroneVisualizer& visualizer, Steps steps) : visualizer_(&visualizer), steps_(std::move(steps)) {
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
    } else if (Clock::now() - *started_ > std::chrono::seconds(60)) {
      ADD_FAILURE() << "step " << next_ << " did not complete: " << steps_[next_].first;
      visualizer_->getGUIContext().exitRequested = true;
    }
  }

  gui::DroneVisualizer* visualizer_;
  Steps steps_;
  std::size_t next_ = 0;
  std::optional<Clock::time_point> started_;
};

// Appends steps to a script.
inline void append(FrameScript::Steps& to, FrameScript::Steps more) {
  for (auto& step : more) to.push_back(std::move(step));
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
// buttons pressed through XTest, so that GLFW and ImGui's backend see them as a person's.
class ScreenPointer {
 public:
  explicit ScreenPointer(gui::DroneVisualizer& visualizer) : visualizer_(&visualizer) {}

  // The window also takes the input focus: ImGui's backend reads the pointer of a focused window
  // even when GLFW has not seen it enter.
  void moveTo(float x, float y) const {
    GLFWwindow* handle = visualizer_->getWindow().getHandle();
    if (glfwGetWindowAttrib(handle, GLFW_FOCUSED) == GLFW_FALSE) glfwFocusWindow(handle);
    glfwSetCursorPos(handle, x, y);
  }
  // X buttons: 1 left, 2 middle, 3 right.
  bool press(int button) const { return xdotool({"mousedown", std::to_string(button)}); }
  bool release(int button) const { return xdotool({"mouseup", std::to_string(button)}); }
  bool click(int button) const { return xdotool({"click", std::to_string(button)}); }

 private:
  gui::DroneVisualizer* visualizer_;
};

// Steps that click the left button once `ready` holds (it puts the pointer in place, or says it is
// there) and wait until ImGui has seen the whole click. The display hands a click to the window a
// frame or more after it was sent, and the 1.86 backend places it where the pointer is when it
// arrives: a pointer moved on before that puts the click somewhere else. With a condition, the
// steps end once it holds; while a seen click has not made it hold, the click is given again every
// 30 frames, as a person clicks again when a click did nothing.
inline FrameScript::Steps clickSeen(const ScreenPointer& pointer, const std::string& what, std::function<bool()> ready,
                                    std::function<bool()> done = {}) {
  struct Click {
    bool seen = false;
    int framesSinceSeen = 0;
  };
  auto click = std::make_shared<Click>();
  auto send = [=, &pointer] {
    EXPECT_TRUE(pointer.click(1));
    click->seen = false;
  };
  // True in the frame ImGui takes the release of a click sent since the last send.
  auto releaseSeen = [=] {
    if (click->seen || !ImGui::IsMouseReleased(ImGuiMouseButton_Left)) return false;
    click->seen = true;
    click->framesSinceSeen = 0;
    return true;
  };
  FrameScript::Steps steps{
      {"click " + what,
       [=] {
         if (!ready()) return false;
         send();
         return true;
       }},
      {"the click on " + what + " is seen", releaseSeen},
  };
  if (done) {
    steps.push_back({"after a click on " + what, [=] {
                       if (done()) return true;
                       if (!click->seen) {
                         releaseSeen();
                       } else if (++click->framesSinceSeen >= 30 && ready()) {
                         send();
                       }
                       return false;
                     }});
  }
  return steps;
}

}  // namespace aerovant::testing
