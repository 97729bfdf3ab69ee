// Keys tapped faster than the frames come: the relay between GLFW's key callback and ImGui's
// backend as a table of events and the frames they reach ImGui in, then the real window's
// callbacks typing into a focused text field.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/key_event_relay.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using testing::FrameScript;

constexpr int kA = GLFW_KEY_A;
constexpr int kB = GLFW_KEY_B;
constexpr int kCtrl = GLFW_KEY_LEFT_CONTROL;
constexpr int kPress = GLFW_PRESS;
constexpr int kRelease = GLFW_RELEASE;
constexpr int kRepeat = GLFW_REPEAT;

// One key event given to the relay.
struct Given {
  int key = 0;
  int action = 0;
};

// What reached ImGui in one frame, written "A+" (pressed), "A-" (released) or "A~" (repeat), in
// order.
using Frames = std::vector<std::string>;

std::string keyName(int key) { return key == kCtrl ? "Ctrl" : std::string(1, static_cast<char>(key)); }

// Gives the events, all before the first frame reads the keys, then lets frames pass until none
// is held back; a frame reads what went on before its start.
Frames relayed(const std::vector<Given>& given) {
  std::string frame;
  KeyEventRelay relay([&](int key, int, int action, int) {
    frame += keyName(key) + (action == kPress ? "+" : action == kRelease ? "-" : "~") + " ";
  });
  for (const Given& g : given) relay.key(g.key, 0, g.action, 0);
  Frames frames;
  for (int i = 0; i < 20; ++i) {
    relay.nextFrame();
    frames.push_back(frame);
    frame.clear();
    if (relay.heldEvents() == 0) break;
  }
  return frames;
}

TEST(KeyEventRelay, EachKeyChangesOnceAFrameInTheOrderGiven) {
  const struct {
    const char* what;
    std::vector<Given> given;
    Frames frames;
  } cases[] = {
      {"a press alone goes on at once", {{kA, kPress}}, {"A+ "}},
      {"a tap: its release waits for the next frame", {{kA, kPress}, {kA, kRelease}}, {"A+ ", "A- "}},
      {"two taps: four frames", {{kA, kPress}, {kA, kRelease}, {kA, kPress}, {kA, kRelease}},
       {"A+ ", "A- ", "A+ ", "A- "}},
      {"taps of two keys: the second key does not wait for the first",
       {{kA, kPress}, {kA, kRelease}, {kB, kPress}, {kB, kRelease}},
       {"A+ B+ ", "A- B- "}},
      {"a chord: both keys down in the same frame", {{kCtrl, kPress}, {kA, kPress}, {kA, kRelease}, {kCtrl, kRelease}},
       {"Ctrl+ A+ ", "A- Ctrl- "}},
      {"a held key's repeats change nothing and go on", {{kA, kPress}, {kA, kRepeat}, {kA, kRepeat}}, {"A+ A~ A~ "}},
      {"a repeat behind a waiting press waits with it",
       {{kA, kPress}, {kA, kRelease}, {kA, kPress}, {kA, kRepeat}, {kB, kPress}},
       {"A+ B+ ", "A- ", "A+ A~ "}},
      {"a release of a key held from an earlier frame goes on at once", {{kA, kRelease}}, {"A- "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relayed(c.given), c.frames) << c.what;
  }
}

class OnScreenKeyTaps : public testing::VisualizerOnRootTest {};

// A text field of the test's own takes the keyboard; the keys and characters are given through the
// window's callbacks between two frames, as one event polling after a slow frame gives them.
TEST_F(OnScreenKeyTaps, EveryTapCountsOnceAndAHeldKeyRepeats) {
  DroneVisualizer visualizer(*context);
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  const GLFWkeyfun keyCallback = testing::windowCallback(handle, glfwSetKeyCallback);
  const GLFWcharfun charCallback = testing::windowCallback(handle, glfwSetCharCallback);
  const auto key = [&](int k, int action) { keyCallback(handle, k, glfwGetKeyScancode(k), action, 0); };
  const auto type = [&](const std::string& text) {
    for (const char c : text) charCallback(handle, static_cast<unsigned char>(c));
  };
  const auto tap = [&](int k) {
    key(k, kPress);
    key(k, kRelease);
  };

  // Events are given where GLFW gives them: after the frame has ended, before the next one begins
  // (ImGui drops at the frame's end the characters no field took).
  std::function<void()> afterFrame;
  ImGuiContextHook hook;
  hook.Type = ImGuiContextHookType_EndFramePost;
  hook.UserData = &afterFrame;
  hook.Callback = [](ImGuiContext*, ImGuiContextHook* self) {
    auto& give = *static_cast<std::function<void()>*>(self->UserData);
    if (give) std::exchange(give, nullptr)();
  };
  const ImGuiID hookId = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook);
  const auto giveAfterTheFrame = [&](std::function<void()> events) { afterFrame = std::move(events); };

  std::array<char, 64> field{};
  bool fieldActive = false;
  // Drawn by each step, in the frame script's panel, after every panel of the program.
  const auto drawField = [&] {
    ImGui::SetNextWindowPos(ImVec2(300.0f, 200.0f), ImGuiCond_Always);
    ImGui::Begin("Typing", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    if (!fieldActive) ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##field", field.data(), field.size());
    fieldActive = ImGui::IsItemActive();
    ImGui::End();
  };
  const auto text = [&] { return std::string(field.data()); };
  // Waits until the field holds the text, or fails after as many frames as the relay could take.
  int frames = 0;
  const auto settlesAt = [&](const std::string& expected, int frameLimit) -> FrameScript::Step {
    return [&, expected, frameLimit] {
      if (text() == expected) {
        frames = 0;
        return true;
      }
      if (++frames < frameLimit) return false;
      ADD_FAILURE() << "the field holds \"" << text() << "\" after " << frameLimit << " frames, not \"" << expected
                    << "\"";
      frames = 0;
      return true;
    };
  };
  std::size_t beforeHold = 0;
  FrameScript::Steps steps{
      {"the field takes the keyboard", [&] { return fieldActive; }},
      {"type and tap BackSpace in one frame",
       [&] {
         giveAfterTheFrame([&] {
           type("abcd");
           tap(GLFW_KEY_BACKSPACE);
         });
         return true;
       }},
      {"the tap took one", settlesAt("abc", 30)},
      {"type twenty and tap BackSpace ten times in one frame",
       [&] {
         giveAfterTheFrame([&] {
           type("defghijklmnopqrstuvw");
           for (int i = 0; i < 10; ++i) tap(GLFW_KEY_BACKSPACE);
         });
         return true;
       }},
      {"each of the ten taps took one", settlesAt("abcdefghijklm", 60)},
      {"hold BackSpace",
       [&] {
         beforeHold = text().size();
         giveAfterTheFrame([&] { key(GLFW_KEY_BACKSPACE, kPress); });
         return true;
       }},
      {"a held key repeats",
       [&] {
         giveAfterTheFrame([&] { key(GLFW_KEY_BACKSPACE, kRepeat); });
         return text().size() + 3 <= beforeHold;
       }},
      {"let go",
       [&] {
         giveAfterTheFrame([&] { key(GLFW_KEY_BACKSPACE, kRelease); });
         beforeHold = text().size();
         return true;
       }},
      {"nothing goes after the release",
       [&] {
         EXPECT_EQ(text().size(), beforeHold);
         return ++frames >= 20;
       }}};
  for (auto& [name, step] : steps) {
    step = [&drawField, step = std::move(step)] {
      drawField();
      return step();
    };
  }
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  ImGui::RemoveContextHook(ImGui::GetCurrentContext(), hookId);
  EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace aerovant::gui
