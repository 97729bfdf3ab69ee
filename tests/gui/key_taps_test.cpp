// Keys, characters and clicks given faster than the frames come: the relay between GLFW's callbacks
// and ImGui's backend as a table of events and the frames they reach ImGui in, and as a table of
// what ImGui's fields read after them; then the real window's callbacks typing into focused text
// fields, all of a slow frame's events between two frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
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
#include "gui/imgui_test_frame.hpp"
#include "gui/key_event_relay.hpp"
#include "gui/number_fields.hpp"
#include "gui/panels/manager/manager_panel.hpp"
#include "gui/relay_backend.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using testing::backendKey;
using testing::FrameScript;
using testing::mapBackendKeys;

constexpr int kA = GLFW_KEY_A;
constexpr int kB = GLFW_KEY_B;
constexpr int kZ = GLFW_KEY_Z;
constexpr int kCtrl = GLFW_KEY_LEFT_CONTROL;
constexpr int kShift = GLFW_KEY_LEFT_SHIFT;
constexpr int kTab = GLFW_KEY_TAB;
constexpr int kBackSpace = GLFW_KEY_BACKSPACE;
constexpr int kLeft = GLFW_KEY_LEFT;
constexpr int kPress = GLFW_PRESS;
constexpr int kRelease = GLFW_RELEASE;
constexpr int kRepeat = GLFW_REPEAT;

// One event given to the relay: a key's, a typed character's (key 0) or the left button's.
struct Given {
  int key = 0;
  int action = 0;
  char character = 0;
  bool mouse = false;
  // The field a click lands on, where the test draws fields; for the relay alone, the place a
  // button's change or a motion of the pointer comes at (x = 10 times it), or a notch's offset.
  int field = 0;
  bool motion = false;
  bool wheel = false;
};
Given typed(char c) { return {0, 0, c}; }
Given button(int action) { return {GLFW_MOUSE_BUTTON_LEFT, action, 0, true}; }
Given buttonAt(int action, int place) { return {GLFW_MOUSE_BUTTON_LEFT, action, 0, true, place}; }
Given movedTo(int place) { return {0, 0, 0, false, place, true}; }
Given notch(int offset) { return {0, 0, 0, false, offset, false, true}; }

// What reached ImGui in one frame, in order: "A+" (pressed), "A-" (released), "A~" (repeat),
// 'a' (a character), "M+" and "M-" (the left button) or "W1" and "W-1" (a notch of the wheel).
using Frames = std::vector<std::string>;

std::string keyName(int key) {
  switch (key) {
    case kCtrl:
      return "Ctrl";
    case kShift:
      return "Shift";
    case kTab:
      return "Tab";
    case kBackSpace:
      return "BS";
    case kLeft:
      return "Left";
    case GLFW_KEY_ESCAPE:
      return "Escape";
    default:
      return std::string(1, static_cast<char>(key));
  }
}

// Gives the events, all before the first frame reads the keys, then lets frames pass until none
// is held back; a frame reads what went on before its start. With `showPointer`, each frame ends
// with where it reads the pointer: "at N" where the relay places it, "now" where it is now (before
// any pointer event).
Frames relayed(const std::vector<Given>& given, KeyEventRelay::PressCheck canTakePress = {},
               bool showPointer = false) {
  std::string frame;
  KeyEventRelay relay(
      [&](int key, int, int action, int) {
        frame += keyName(key) + (action == kPress ? "+" : action == kRelease ? "-" : "~") + " ";
      },
      [&](unsigned int codepoint) { frame += "'" + std::string(1, static_cast<char>(codepoint)) + "' "; },
      [&](int, int action, double, double) { frame += action == kPress ? "M+ " : "M- "; }, std::move(canTakePress));
  for (const Given& g : given) {
    if (g.wheel) {
      relay.wheel(0.0, g.field);
    } else if (g.motion) {
      relay.pointerMoved(10.0 * g.field, 0.0);
    } else if (g.mouse) {
      relay.mouseButton(g.key, g.action, 10.0 * g.field, 0.0);
    } else if (g.character != 0) {
      relay.character(static_cast<unsigned char>(g.character));
    } else {
      relay.key(g.key, 0, g.action, 0);
    }
  }
  Frames frames;
  for (int i = 0; i < 20; ++i) {
    relay.nextFrame();
    for (const KeyEventRelay::Notch& notch : relay.frameWheel()) {
      frame += "W" + std::to_string(static_cast<int>(notch.y)) + " ";
    }
    if (showPointer) {
      const auto& place = relay.framePointer();
      frame += (place ? "at " + std::to_string(static_cast<int>(place->x / 10.0)) : std::string("now")) +
               (relay.frameButtonDown(GLFW_MOUSE_BUTTON_LEFT) ? " down" : "");
    }
    frames.push_back(frame);
    frame.clear();
    if (relay.heldEvents() == 0) break;
  }
  return frames;
}

TEST(KeyEventRelay, EachFrameTakesWhatImGuiReadsInTheOrderTyped) {
  const struct {
    const char* what;
    std::vector<Given> given;
    Frames frames;
  } cases[] = {
      {"a press alone goes on at once", {{kA, kPress}}, {"A+ "}},
      {"a tap: its release waits for the next frame", {{kA, kPress}, {kA, kRelease}}, {"A+ ", "A- "}},
      {"two taps: four frames", {{kA, kPress}, {kA, kRelease}, {kA, kPress}, {kA, kRelease}},
       {"A+ ", "A- ", "A+ ", "A- "}},
      {"letters typed quickly: the second key does not wait for the first's release",
       {{kA, kPress}, typed('a'), {kA, kRelease}, {kB, kPress}, typed('b'), {kB, kRelease}},
       {"A+ 'a' B+ 'b' ", "A- B- "}},
      {"a chord: both keys down in the same frame", {{kCtrl, kPress}, {kA, kPress}, {kA, kRelease}, {kCtrl, kRelease}},
       {"Ctrl+ A+ ", "A- Ctrl- "}},
      {"a held key's repeats change nothing and go on", {{kA, kPress}, {kA, kRepeat}, {kA, kRepeat}}, {"A+ A~ A~ "}},
      {"a repeat behind a waiting press waits with it, and a later key behind both",
       {{kA, kPress}, {kA, kRelease}, {kA, kPress}, {kA, kRepeat}, {kB, kPress}},
       {"A+ ", "A- ", "A+ A~ B+ "}},
      {"a release of a key held from an earlier frame goes on at once", {{kA, kRelease}}, {"A- "}},
      {"a correction comes after the letters typed before it and before those typed after it",
       {{kA, kPress}, typed('a'), {kA, kRelease}, {kBackSpace, kPress}, {kBackSpace, kRelease}, {kB, kPress},
        typed('b'), {kB, kRelease}},
       {"A+ 'a' BS+ ", "A- BS- B+ 'b' ", "B- "}},
      {"Shift held over two Tabs: both Tabs are read with Shift down",
       {{kShift, kPress}, {kTab, kPress}, {kTab, kRelease}, {kTab, kPress}, {kTab, kRelease}, {kShift, kRelease}},
       {"Shift+ Tab+ ", "Tab- ", "Tab+ ", "Tab- Shift- "}},
      {"Shift+Tab twice: the second Shift goes down with the second Tab",
       {{kShift, kPress}, {kTab, kPress}, {kTab, kRelease}, {kShift, kRelease}, {kShift, kPress}, {kTab, kPress},
        {kTab, kRelease}, {kShift, kRelease}},
       {"Shift+ Tab+ ", "Tab- Shift- ", "Shift+ Tab+ ", "Tab- Shift- "}},
      {"Ctrl held over two Zs: both are read with Ctrl down",
       {{kCtrl, kPress}, {kZ, kPress}, {kZ, kRelease}, {kZ, kPress}, {kZ, kRelease}, {kCtrl, kRelease}},
       {"Ctrl+ Z+ ", "Z- ", "Z+ ", "Z- Ctrl- "}},
      {"a modifier pressed while a letter is down waits for the next frame, or the letter is read with it",
       {{kA, kPress}, typed('a'), {kCtrl, kPress}, {kA, kRelease}, {kCtrl, kRelease}},
       {"A+ 'a' ", "Ctrl+ A- ", "Ctrl- "}},
      {"a click: the release waits for the next frame", {button(kPress), button(kRelease)}, {"M+ ", "M- "}},
      {"a click after typing goes in the frame after the letters, and letters typed after it after its release",
       {{kA, kPress}, typed('a'), {kA, kRelease}, button(kPress), button(kRelease), {kB, kPress}, typed('b'),
        {kB, kRelease}},
       {"A+ 'a' ", "A- M+ ", "M- ", "B+ 'b' ", "B- "}},
      {"Ctrl held over a click goes down with it",
       {{kCtrl, kPress}, button(kPress), button(kRelease), {kCtrl, kRelease}}, {"Ctrl+ M+ ", "M- Ctrl- "}},
      {"a letter typed right after Tab waits for the frame after the one the keyboard moves in",
       {{kTab, kPress}, {kTab, kRelease}, {kA, kPress}, typed('a'), {kA, kRelease}},
       {"Tab+ ", "Tab- ", "A+ 'a' ", "A- "}},
      {"so does a click right after Tab", {{kTab, kPress}, {kTab, kRelease}, button(kPress), button(kRelease)},
       {"Tab+ ", "Tab- ", "M+ ", "M- "}},
      {"a release passes the events held behind another key's press: BackSpace held over two letters",
       {{kBackSpace, kPress}, {kA, kPress}, typed('a'), {kA, kRelease}, {kA, kPress}, typed('a'), {kA, kRelease},
        {kBackSpace, kRelease}},
       {"BS+ ", "A+ 'a' BS- ", "A- ", "A+ 'a' ", "A- "}},
      {"Left held over a tap of Shift is released before Shift",
       {{kLeft, kPress}, {kShift, kPress}, {kShift, kRelease}, {kLeft, kRelease}},
       {"Left+ ", "Shift+ Left- ", "Shift- "}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relayed(c.given), c.frames) << c.what;
  }
}

// Each button's change and each notch of the wheel lands where it was given, whatever the pointer
// did after it, a frame reads the pointer where the last pointer event it took was given, and a drag
// is read moved with the button down; a press ImGui cannot take waits a few frames, then is dropped.
TEST(KeyEventRelay, ButtonsLandWhereGivenAndARefusedPressWaitsAFewFramesAtMost) {
  const struct {
    const char* what;
    std::vector<Given> given;
    Frames frames;
  } cases[] = {
      {"nothing given: the pointer now", {}, {"now"}},
      {"a click, then the pointer moved on: both changes at the click's place, then where it went",
       {movedTo(1), buttonAt(kPress, 1), buttonAt(kRelease, 1), movedTo(2)},
       {"M+ at 1 down", "M- at 1", "at 2"}},
      {"a press, a move and a release: the move is read with the button down",
       {movedTo(1), buttonAt(kPress, 1), movedTo(2), buttonAt(kRelease, 2)},
       {"M+ at 1 down", "at 2 down", "M- at 2"}},
      {"moves before a press: the press at its place", {movedTo(1), movedTo(2), buttonAt(kPress, 2)},
       {"M+ at 2 down"}},
      {"moves alone: the last of them", {movedTo(1), movedTo(2)}, {"at 2"}},
      {"a click behind typed letters at its place, the pointer after it waiting for it",
       {{kA, kPress}, typed('a'), {kA, kRelease}, movedTo(1), buttonAt(kPress, 1), buttonAt(kRelease, 1), movedTo(3),
        {kB, kPress}, typed('b'), {kB, kRelease}},
       {"A+ 'a' at 1", "A- M+ at 1 down", "M- at 1", "B+ 'b' at 3", "B- at 3"}},
      {"notches after a move, then a move away: the notches where they were given, the move after them",
       {movedTo(1), notch(-1), notch(-1), movedTo(2)},
       {"W-1 W-1 at 1", "at 2"}},
      {"a notch after a click, and a click after a notch: each in a frame of its own, in order",
       {movedTo(1), buttonAt(kPress, 1), buttonAt(kRelease, 1), notch(1), buttonAt(kPress, 1), buttonAt(kRelease, 1)},
       {"M+ at 1 down", "M- at 1", "W1 at 1", "M+ at 1 down", "M- at 1"}},
      {"a notch behind a held release waits with it, and the move after it",
       {movedTo(1), buttonAt(kPress, 1), movedTo(2), buttonAt(kRelease, 2), notch(1), movedTo(3)},
       {"M+ at 1 down", "at 2 down", "M- at 2", "W1 at 2", "at 3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(relayed(c.given, {}, true), c.frames) << c.what;
  }
  // Escape while ImGui could not take it.
  const auto refusesEscape = [](int key) { return key != GLFW_KEY_ESCAPE; };
  EXPECT_EQ(relayed({{GLFW_KEY_ESCAPE, kPress}, {GLFW_KEY_ESCAPE, kRelease}, {kA, kPress}, typed('a'), {kA, kRelease}},
                    refusesEscape),
            (Frames{"", "", "", "Escape- A+ 'a' ", "A- "}))
      << "a press refused for good is dropped after four frames, and what followed it goes on";
}

// Keys as a person gives them, in words: "Tab", "BS", "Left" are taps; a name with + or - only its
// press or release ("BS+", "Shift-"); "S-Tab" is Shift+Tab and "^a" Ctrl+A; "@1" a click on field 1;
// other words are typed letter by letter, capitals with Shift.
std::vector<Given> given(const std::string& words) {
  const auto keyOf = [](const std::string& name) {
    if (name == "Tab") return kTab;
    if (name == "BS") return kBackSpace;
    if (name == "Left") return kLeft;
    if (name == "Shift") return kShift;
    if (name == "Ctrl") return kCtrl;
    return std::toupper(static_cast<unsigned char>(name[0]));
  };
  std::vector<Given> events;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    const std::string word = words.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    const char last = word.back();
    if (word[0] == '@') {
      const int field = word[1] - '0';
      events.push_back({GLFW_MOUSE_BUTTON_LEFT, kPress, 0, true, field});
      events.push_back({GLFW_MOUSE_BUTTON_LEFT, kRelease, 0, true, field});
    } else if (word.size() > 1 && (last == '+' || last == '-')) {
      events.push_back({keyOf(word.substr(0, word.size() - 1)), last == '+' ? kPress : kRelease});
    } else if (word == "S-Tab" || word[0] == '^') {
      // Shift held over Tab, or Ctrl over a letter (GLFW gives no character with Ctrl).
      const int modifier = word[0] == '^' ? kCtrl : kShift;
      const int key = word[0] == '^' ? keyOf(word.substr(1)) : kTab;
      events.insert(events.end(), {{modifier, kPress}, {key, kPress}, {key, kRelease}, {modifier, kRelease}});
    } else if (word == "Tab" || word == "BS" || word == "Left") {
      events.insert(events.end(), {{keyOf(word), kPress}, {keyOf(word), kRelease}});
    } else {
      for (const char c : word) {
        const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
        if (capital) events.push_back({kShift, kPress});
        events.push_back({keyOf(std::string(1, c)), kPress});
        events.push_back(typed(c));
        events.push_back({keyOf(std::string(1, c)), kRelease});
        if (capital) events.push_back({kShift, kRelease});
      }
    }
  }
  return events;
}

// Three text fields or three number boxes in a row take the relay's events through ImGui, given
// between frames that come at a set rate: a field clicked first has the keyboard, then each poll
// of the window's events comes between two frames.
TEST(KeyEventRelay, WhatIsTypedReachesTheFieldImGuiGivesTheKeyboardAsTyped) {
  const struct {
    const char* what;
    float framesPerSecond;
    bool numbers;
    std::array<const char*, 3> before;
    int clicked;
    std::vector<const char*> polls;
    std::array<const char*, 3> after;
    int active;
  } cases[] = {
      {"Ctrl+A, 1 Tab 2 Tab 3 Tab into number boxes, one key a frame at full speed", 60.0f, true,
       {"7", "8", "9"}, 0, {"^a", "1", "Tab", "2", "Tab", "3", "Tab"}, {"1.000", "2.000", "3.000"}, 0},
      {"Ctrl+A, 3 Tab 4 Tab 5 Tab into number boxes, one key a frame at 4 frames a second", 4.0f, true,
       {"7", "8", "9"}, 0, {"^a", "3", "Tab", "4", "Tab", "5", "Tab"}, {"3.000", "4.000", "5.000"}, 0},
      {"Ctrl+A, 1 Tab 2 Tab 3 Tab into number boxes in one frame at 1 frame a second", 1.0f, true,
       {"7", "8", "9"}, 0, {"^a 1 Tab 2 Tab 3 Tab"}, {"1.000", "2.000", "3.000"}, 0},
      {"letters and digits after Tab, in one frame at 5 frames a second", 5.0f, false, {"", "", ""}, 0,
       {"ab1 Tab cd2 Tab ef3"}, {"ab1", "cd2", "ef3"}, 2},
      {"a letter right after Tab, a frame later at full speed", 60.0f, false, {"", "", ""}, 1,
       {"x Tab", "y"}, {"", "x", "y"}, 2},
      {"Shift+Tab twice and q in one frame at 2 frames a second", 2.0f, false, {"name", "", "t"}, 2,
       {"1 S-Tab S-Tab q"}, {"q", "", "t1"}, 0},
      {"a digit right after Shift+Tab, a frame later at full speed", 60.0f, false, {"", "", ""}, 1,
       {"S-Tab", "7"}, {"7", "", ""}, 0},
      {"a click right after Tab: what is typed goes to the field clicked", 3.0f, false, {"", "", ""}, 1,
       {"Tab @0 z"}, {"z", "", ""}, 0},
      {"BackSpace held while two letters are typed, at 3.7 frames a second", 3.7f, false, {"r1xyz", "", ""}, 0,
       {"BS+ aa BS-"}, {"r1xyaa", "", ""}, 0},
      {"BackSpace held while two letters are typed, at 1 frame a second", 1.0f, false, {"r1xyz", "", ""}, 0,
       {"BS+ aa BS-"}, {"r1xyaa", "", ""}, 0},
      {"Left held over a tap of Shift, then Z, at 3 frames a second", 3.0f, false, {"r3abc", "", ""}, 0,
       {"Left+ Shift+ Shift- Left- Z"}, {"r3abZc", "", ""}, 0},
      {"Left held over a tap of Shift, then Z, at 1 frame a second", 1.0f, false, {"r3abc", "", ""}, 0,
       {"Left+ Shift+ Shift- Left- Z"}, {"r3abZc", "", ""}, 0},
  };
  for (const auto& c : cases) {
    testing::ImGuiTestFrame imgui(ImVec2(800.0f, 600.0f), 1.0f / c.framesPerSecond);
    mapBackendKeys();
    ImGuiIO& io = ImGui::GetIO();
    std::array<std::array<char, 64>, 3> texts{};
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < 3; ++i) {
      std::strncpy(texts[i].data(), c.before[i], texts[i].size() - 1);
      values[i] = std::atof(c.before[i]);
    }
    std::array<ImVec2, 3> centres{};
    int active = -1;
    const auto draw = [&] {
      ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
      ImGui::Begin("Fields", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      active = -1;
      for (std::size_t i = 0; i < 3; ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetNextItemWidth(150.0f);
        if (c.numbers) {
          inputNumber("##box", values[i], "%.3f", ImGuiInputTextFlags_CharsScientific);
        } else {
          ImGui::InputText("##field", texts[i].data(), texts[i].size());
        }
        centres[i] = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2.0f,
                            (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2.0f);
        if (ImGui::IsItemActive()) active = static_cast<int>(i);
        ImGui::PopID();
        ImGui::SameLine();
      }
      ImGui::End();
    };
    KeyEventRelay relay([](int key, int, int action, int) { backendKey(key, action); },
                        [&](unsigned int codepoint) { io.AddInputCharacter(codepoint); },
                        [&](int b, int action, double x, double y) {
                          io.MouseDown[b] = action == kPress;
                          if (action == kPress) io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
                        });
    const auto poll = [&](const std::vector<Given>& events) {
      for (const Given& g : events) {
        if (g.mouse) {
          const ImVec2 at = centres[static_cast<std::size_t>(g.field)];
          relay.mouseButton(g.key, g.action, at.x, at.y);
        } else if (g.character != 0) {
          relay.character(static_cast<unsigned char>(g.character));
        } else {
          relay.key(g.key, 0, g.action, 0);
        }
      }
      relay.nextFrame();
      imgui.frame(draw);
    };
    imgui.frames(3, draw);
    poll(given("@" + std::to_string(c.clicked)));
    for (int i = 0; i < 3; ++i) poll({});
    ASSERT_EQ(active, c.clicked) << c.what;
    for (const char* words : c.polls) poll(given(words));
    for (int i = 0; i < 20 && relay.heldEvents() > 0; ++i) poll({});
    for (int i = 0; i < 3; ++i) poll({});
    std::array<std::string, 3> after;
    for (std::size_t i = 0; i < 3; ++i) {
      char shown[32];
      std::snprintf(shown, sizeof shown, "%.3f", values[i]);
      after[i] = c.numbers ? shown : texts[i].data();
    }
    EXPECT_EQ(after, (std::array<std::string, 3>{c.after[0], c.after[1], c.after[2]})) << c.what;
    EXPECT_EQ(active, c.active) << c.what;
  }
}

class OnScreenKeyTaps : public testing::VisualizerOnRootTest {};

// The manager's list of missions, which holds its search field.
const ImGuiWindow* missionList() {
  for (const ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (name.rfind(MissionRunManager::kWindowName, 0) == 0 && name.find("/MissionList_") != std::string::npos) {
      return window;
    }
  }
  return nullptr;
}

// A text drawn this frame in any window (its first), if any.
std::optional<testing::DrawnText> drawnAnywhere(const std::string& exact) {
  for (const ImGuiWindow* window : GImGui->Windows) {
    if (!window->Active) continue;
    for (const testing::DrawnText& text : testing::drawnTexts(window)) {
      if (text.text == exact) return text;
    }
  }
  return std::nullopt;
}

// The real window's key and character callbacks, given events as GLFW gives them for keys a person
// types: each letter's key goes down, its character is typed, the key comes up; capitals with Shift.
struct Keyboard {
  GLFWwindow* handle;
  GLFWkeyfun keyCallback = testing::windowCallback(handle, glfwSetKeyCallback);
  GLFWcharfun charCallback = testing::windowCallback(handle, glfwSetCharCallback);
  GLFWmousebuttonfun mouseCallback = testing::windowCallback(handle, glfwSetMouseButtonCallback);

  void key(int k, int action) const { keyCallback(handle, k, glfwGetKeyScancode(k), action, 0); }
  void tap(int k) const {
    key(k, kPress);
    key(k, kRelease);
  }
  void type(const std::string& text) const {
    for (const char c : text) {
      const bool capital = c >= 'A' && c <= 'Z';
      const int k = c == ' ' ? GLFW_KEY_SPACE : capital ? c : c - 'a' + 'A';
      if (capital) key(kShift, kPress);
      key(k, kPress);
      charCallback(handle, static_cast<unsigned char>(c));
      key(k, kRelease);
      if (capital) key(kShift, kRelease);
    }
  }
  // A left click with the pointer put on the point first.
  void click(ImVec2 at) const {
    testing::movePointer(handle, at.x, at.y);
    mouseCallback(handle, GLFW_MOUSE_BUTTON_LEFT, kPress, 0);
    mouseCallback(handle, GLFW_MOUSE_BUTTON_LEFT, kRelease, 0);
  }
  // Only the characters, as the test's first cases give them.
  void characters(const std::string& text) const {
    for (const char c : text) charCallback(handle, static_cast<unsigned char>(c));
  }
};

// Gives events where GLFW gives them: after a frame has ended, before the next one begins (ImGui
// drops at a frame's end the characters no field took).
class BetweenFrames {
 public:
  BetweenFrames() {
    hook_.Type = ImGuiContextHookType_EndFramePost;
    hook_.UserData = &next_;
    hook_.Callback = [](ImGuiContext*, ImGuiContextHook* self) {
      auto& give = *static_cast<std::function<void()>*>(self->UserData);
      if (give) std::exchange(give, nullptr)();
    };
    id_ = ImGui::AddContextHook(ImGui::GetCurrentContext(), &hook_);
  }
  ~BetweenFrames() { ImGui::RemoveContextHook(ImGui::GetCurrentContext(), id_); }
  BetweenFrames(const BetweenFrames&) = delete;
  BetweenFrames& operator=(const BetweenFrames&) = delete;

  void give(std::function<void()> events) { next_ = std::move(events); }

 private:
  std::function<void()> next_;
  ImGuiContextHook hook_;
  ImGuiID id_ = 0;
};

// Text fields of the test's own take the keyboard; every event of a step is given through the
// window's callbacks between two frames, as one event polling after a slow frame gives them.
TEST_F(OnScreenKeyTaps, TypedTextReachesTheFieldInTheOrderTypedAndEveryTapCountsOnce) {
  DroneVisualizer visualizer(*context);
  const Keyboard keyboard{visualizer.getWindow().getHandle()};

  BetweenFrames between;
  const auto giveAfterTheFrame = [&](std::function<void()> events) { between.give(std::move(events)); };

  // Three fields in a row of the test's window; `focus` is given the keyboard until it takes it.
  std::array<std::array<char, 64>, 3> fields{};
  std::array<ImVec2, 3> fieldCentres{};
  int active = -1;
  std::optional<int> focus = 0;
  // Drawn by each step, in the frame script's panel, after every panel of the program.
  const auto drawFields = [&] {
    ImGui::SetNextWindowPos(ImVec2(300.0f, 200.0f), ImGuiCond_Always);
    ImGui::Begin("Typing", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    active = -1;
    for (int i = 0; i < 3; ++i) {
      ImGui::PushID(i);
      ImGui::SetNextItemWidth(150.0f);
      if (focus == i) ImGui::SetKeyboardFocusHere();
      ImGui::InputText("##field", fields[i].data(), fields[i].size());
      fieldCentres[static_cast<std::size_t>(i)] =
          ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2.0f,
                 (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2.0f);
      if (ImGui::IsItemActive()) active = i;
      ImGui::PopID();
      ImGui::SameLine();
    }
    if (focus == active) focus.reset();
    ImGui::End();
  };
  const auto text = [&](int field) { return std::string(fields[static_cast<std::size_t>(field)].data()); };

  // A field emptied and given the keyboard: ImGui keeps the text of the active field, so it is
  // emptied while another field has the keyboard.
  const auto freshField = [&](int field) -> FrameScript::Steps {
    return {{"another field takes the keyboard",
             [&, field] {
               focus = field == 0 ? 1 : 0;
               return active == *focus || !focus;
             }},
            {"the field, emptied, takes the keyboard", [&, field] {
               if (active != field) {
                 fields[static_cast<std::size_t>(field)].fill('\0');
                 focus = field;
               }
               return active == field;
             }}};
  };
  // Waits until the field has held the text for some frames (the relay passes an event held back at
  // the latest in the frame after the one it could not go in), or fails after the frame limit.
  int frames = 0;
  int steady = 0;
  const auto settlesAt = [&](int field, const std::string& expected, int frameLimit) -> FrameScript::Step {
    return [&, field, expected, frameLimit] {
      steady = text(field) == expected ? steady + 1 : 0;
      ++frames;
      if (steady < 5 && frames < frameLimit) return false;
      EXPECT_EQ(text(field), expected) << "after " << frames << " frames";
      frames = 0;
      steady = 0;
      return true;
    };
  };
  const auto give = [&](std::function<void()> events) -> FrameScript::Step {
    return [&, events = std::move(events)] {
      giveAfterTheFrame(events);
      return true;
    };
  };

  FrameScript::Steps steps;
  const auto add = [&](FrameScript::Steps more) {
    for (auto& step : more) steps.push_back(std::move(step));
  };
  // The first field emptied with the keyboard, the other two emptied as well.
  const auto allFieldsFresh = [&] {
    FrameScript::Steps fresh = freshField(0);
    fresh.emplace_back("the other fields emptied", [&] {
      fields[1].fill('\0');
      fields[2].fill('\0');
      return true;
    });
    return fresh;
  };
  // Typed quickly, with a correction in the middle: what a slow frame used to apply out of order.
  const struct {
    const char* what;
    std::function<void()> events;
    const char* expected;
  } corrections[] = {
      {"abcxyz, three BackSpaces, def",
       [&] {
         keyboard.type("abcxyz");
         for (int i = 0; i < 3; ++i) keyboard.tap(kBackSpace);
         keyboard.type("def");
       },
       "abcdef"},
      {"abcxyz, BackSpace, Z",
       [&] {
         keyboard.type("abcxyz");
         keyboard.tap(kBackSpace);
         keyboard.type("Z");
       },
       "abcxyZ"},
      {"abcxyz, three BackSpaces, def, Left, Left, BackSpace, Q",
       [&] {
         keyboard.type("abcxyz");
         for (int i = 0; i < 3; ++i) keyboard.tap(kBackSpace);
         keyboard.type("def");
         keyboard.tap(GLFW_KEY_LEFT);
         keyboard.tap(GLFW_KEY_LEFT);
         keyboard.tap(kBackSpace);
         keyboard.type("Q");
       },
       "abcQef"},
      {"ab cd with the space bar, BackSpace, e",
       [&] {
         keyboard.type("ab cd");
         keyboard.tap(kBackSpace);
         keyboard.type("e");
       },
       "ab ce"},
  };
  for (const auto& c : corrections) {
    add(freshField(0));
    steps.emplace_back(std::string("type ") + c.what, give(c.events));
    steps.emplace_back(std::string("the field reads ") + c.expected, settlesAt(0, c.expected, 120));
  }

  // Ctrl held over two taps of Z undoes two letters, typed one a frame.
  add(freshField(1));
  for (const std::string typedSoFar : {"a", "ab", "abc"}) {
    steps.emplace_back("type " + typedSoFar, give([&, typedSoFar] { keyboard.type(typedSoFar.substr(typedSoFar.size() - 1)); }));
    steps.emplace_back("the field reads " + typedSoFar, settlesAt(1, typedSoFar, 20));
  }
  steps.emplace_back("Ctrl held over two Zs", give([&] {
                       keyboard.key(kCtrl, kPress);
                       keyboard.tap(kZ);
                       keyboard.tap(kZ);
                       keyboard.key(kCtrl, kRelease);
                     }));
  steps.emplace_back("two undone", settlesAt(1, "a", 30));

  // Shift held over two Tabs moves the keyboard back two fields.
  add(freshField(2));
  steps.emplace_back("Shift held over two Tabs", give([&] {
                       keyboard.key(kShift, kPress);
                       keyboard.tap(kTab);
                       keyboard.tap(kTab);
                       keyboard.key(kShift, kRelease);
                     }));
  steps.emplace_back("the first field has the keyboard", [&] {
    if (++frames < 20) return false;
    frames = 0;
    EXPECT_EQ(active, 0);
    return true;
  });

  // Taps of one key faster than the frames each count once; a held key repeats.
  add(freshField(0));
  steps.emplace_back("type and tap BackSpace in one frame", give([&] {
                       keyboard.characters("abcd");
                       keyboard.tap(kBackSpace);
                     }));
  steps.emplace_back("the tap took one", settlesAt(0, "abc", 30));
  steps.emplace_back("type twenty and tap BackSpace ten times in one frame", give([&] {
                       keyboard.characters("defghijklmnopqrstuvw");
                       for (int i = 0; i < 10; ++i) keyboard.tap(kBackSpace);
                     }));
  steps.emplace_back("each of the ten taps took one", settlesAt(0, "abcdefghijklm", 60));
  std::size_t beforeHold = 0;
  steps.emplace_back("hold BackSpace", [&] {
    beforeHold = text(0).size();
    giveAfterTheFrame([&] { keyboard.key(kBackSpace, kPress); });
    return true;
  });
  steps.emplace_back("a held key repeats", [&] {
    giveAfterTheFrame([&] { keyboard.key(kBackSpace, kRepeat); });
    return text(0).size() + 3 <= beforeHold;
  });
  steps.emplace_back("let go", [&] {
    giveAfterTheFrame([&] { keyboard.key(kBackSpace, kRelease); });
    beforeHold = text(0).size();
    return true;
  });
  steps.emplace_back("nothing goes after the release", [&] {
    EXPECT_EQ(text(0).size(), beforeHold);
    if (++frames < 20) return false;
    frames = 0;
    return true;
  });

  // Typed into one field (a capital holds the letters after it for a frame), a click on the next
  // and more typed there: each field keeps what was typed into it.
  add(freshField(0));
  steps.emplace_back("the second field emptied", [&] {
    fields[1].fill('\0');
    return true;
  });
  steps.emplace_back("type seedSeven, click the second field and type xy", give([&] {
                       keyboard.type("seedSeven");
                       keyboard.click(fieldCentres[1]);
                       keyboard.type("xy");
                     }));
  steps.emplace_back("the second field reads xy", settlesAt(1, "xy", 60));
  steps.emplace_back("the first field kept what was typed into it", [&] {
    EXPECT_EQ(text(0), "seedSeven");
    EXPECT_EQ(active, 1);
    return true;
  });

  // Typed into a field with Tab between, all in one frame: each Tab moves the keyboard on a field
  // and what follows it goes there.
  add(allFieldsFresh());
  steps.emplace_back("type 9, Ctrl+A, then 1 Tab 2 Tab 3 Tab", give([&] {
                       keyboard.type("9");
                       keyboard.key(kCtrl, kPress);
                       keyboard.tap(kA);
                       keyboard.key(kCtrl, kRelease);
                       for (const std::string digit : {"1", "2", "3"}) {
                         keyboard.type(digit);
                         keyboard.tap(kTab);
                       }
                     }));
  steps.emplace_back("the third field reads 3", settlesAt(2, "3", 60));
  steps.emplace_back("the first two read 1 and 2", [&] {
    EXPECT_EQ(text(0), "1");
    EXPECT_EQ(text(1), "2");
    return true;
  });

  // A click held back behind letters typed lands where it was given, though the pointer has moved
  // on before the frame takes it.
  add(allFieldsFresh());
  steps.emplace_back("type ab, click the second field, move on to the third and type xy", give([&] {
                       keyboard.type("ab");
                       keyboard.click(fieldCentres[1]);
                       testing::movePointer(keyboard.handle, fieldCentres[2].x, fieldCentres[2].y);
                       keyboard.type("xy");
                     }));
  steps.emplace_back("the second field reads xy", settlesAt(1, "xy", 60));
  steps.emplace_back("the third field is empty", [&] {
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(active, 1);
    return true;
  });

  // With the keyboard on the scene, W held, a field clicked and t typed in one frame: the t goes
  // into the field and does not toggle waypoint mode.
  bool waypointMode = false;
  steps.emplace_back("the scene takes the keyboard", [&] {
    focus.reset();
    fields[1].fill('\0');
    if (active == -1 && !ImGui::GetIO().WantCaptureKeyboard) {
      waypointMode = visualizer.getGUIContext().waypointMode;
      return true;
    }
    ImGui::ClearActiveID();
    ImGui::FocusWindow(nullptr);
    return false;
  });
  steps.emplace_back("W down, click the second field, type t", give([&] {
                       keyboard.key(GLFW_KEY_W, kPress);
                       keyboard.click(fieldCentres[1]);
                       keyboard.type("t");
                       keyboard.key(GLFW_KEY_W, kRelease);
                     }));
  steps.emplace_back("the second field reads t", settlesAt(1, "t", 60));
  steps.emplace_back("waypoint mode as it was", [&] {
    EXPECT_EQ(visualizer.getGUIContext().waypointMode, waypointMode);
    return true;
  });

  // The program's own panels. A click on the simulation panel's Wind Preview check box, then t in
  // the same frame: the box and waypoint mode both toggle.
  GUIContext& gui = visualizer.getGUIContext();
  std::optional<testing::DrawnText> windPreview;
  bool windShown = false;
  steps.emplace_back("the scene takes the keyboard", [&] {
    windPreview = drawnAnywhere("Wind Preview");
    if (windPreview && active == -1 && !ImGui::GetIO().WantCaptureKeyboard && GImGui->NavWindow == nullptr) {
      waypointMode = gui.waypointMode;
      windShown = gui.showWind;
      return true;
    }
    ImGui::FocusWindow(nullptr);
    return false;
  });
  steps.emplace_back("click Wind Preview and type t", give([&] {
                       keyboard.click(windPreview->centre());
                       keyboard.type("t");
                     }));
  steps.emplace_back("the box and waypoint mode toggle", [&] {
    const bool toggled = gui.showWind != windShown && gui.waypointMode != waypointMode;
    if (!toggled && ++frames < 60) return false;
    frames = 0;
    EXPECT_NE(gui.showWind, windShown) << "Wind Preview did not toggle";
    EXPECT_NE(gui.waypointMode, waypointMode) << "t after the click did not toggle waypoint mode";
    return true;
  });

  // In the manager, a click on the missions' list above its search field, then Tab and i in one
  // frame: Tab puts the keyboard in the search field, which takes the i, and no run starts.
  ImVec2 aboveSearch;
  ImGuiID searchId = 0;
  steps.emplace_back("the manager shows its missions", [&] {
    gui.showManager = true;
    gui.managerTab = kManagerTabMissions;
    const ImGuiWindow* list = missionList();
    if (list == nullptr || !list->Active || list->Hidden) return false;
    aboveSearch = ImVec2(list->Pos.x + list->Size.x / 2.0f, list->Pos.y + list->WindowPadding.y / 2.0f);
    searchId = ImHashStr("##MissionSearch", 0, list->ID);
    return testing::frontWindowAt(aboveSearch) == list->RootWindow;
  });
  steps.emplace_back("click above the search field", give([&] { keyboard.click(aboveSearch); }));
  steps.emplace_back("the click has put the focus on the list", [&] {
    const ImGuiWindow* list = missionList();
    return GImGui->NavWindow == list && ImGui::GetActiveID() == 0 && !ImGui::IsMouseDown(ImGuiMouseButton_Left);
  });
  steps.emplace_back("Tab and i in one frame", give([&] {
                       keyboard.tap(kTab);
                       keyboard.type("i");
                     }));
  steps.emplace_back("the search field takes the i", [&] {
    const bool typed = ImGui::GetActiveID() == searchId && std::string(GImGui->InputTextState.TextA.Data) == "i";
    if (!typed && ++frames < 60) return false;
    frames = 0;
    EXPECT_TRUE(typed) << "the search field has not taken the i";
    return true;
  });
  steps.emplace_back("no run has started", [&] {
    EXPECT_EQ(gui.session->getRunState(), session::SessionRunState::Idle);
    EXPECT_EQ(gui.sessionRequest, SessionRequest::None);
    EXPECT_FALSE(gui.startConfirmRequested);
    ImGui::ClearActiveID();
    gui.showManager = false;
    return true;
  });

  for (auto& [name, step] : steps) {
    step = [&drawFields, step = std::move(step)] {
      drawFields();
      return step();
    };
  }
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

// The program's menu bar on the real window: a menu opened with a click, the pointer slid onto
// another menu of the bar and Escape given in the same poll of events or in the next, at the
// window's pace and with frames of a quarter of a second. ImGui 1.86 reads the top menu's window as
// it takes Escape, and a menu switched to has none in the frame after the switch: Escape given then
// ended the program. Each Escape closes the menu open.
TEST_F(OnScreenKeyTaps, EscapeAsTheBarSwitchesMenusClosesTheMenuInTheSameOrTheNextFrame) {
  DroneVisualizer visualizer(*context);
  const Keyboard keyboard{visualizer.getWindow().getHandle()};
  GLFWwindow* handle = visualizer.getWindow().getHandle();
  BetweenFrames between;
  const auto label = [](const char* menu) {
    const auto text = testing::findText("##MainMenuBar", menu);
    EXPECT_TRUE(text.has_value()) << menu << " is not on the bar";
    return text ? text->centre() : ImVec2(0.0f, 0.0f);
  };
  const std::pair<const char*, const char*> slides[] = {
      {"Edit", "Simulation"}, {"File", "View"}, {"View", "Edit"}, {"Simulation", "Help"}, {"Help", "Simulation"}};

  FrameScript::Steps steps;
  int frames = 0;
  for (const bool slow : {false, true}) {
    for (const bool nextPoll : {false, true}) {
      for (const auto& [from, to] : slides) {
        const std::string what = std::string(from) + " to " + to + ", Escape in the " +
                                 (nextPoll ? "next poll" : "same poll") + (slow ? ", 4 frames a second" : "");
        FrameScript::Steps slide{
            {what + ": the pointer on " + from,
             [&, from = from] {
               const ImVec2 at = label(from);
               if (glfwGetWindowAttrib(handle, GLFW_FOCUSED) == GLFW_FALSE) glfwFocusWindow(handle);
               testing::movePointer(handle, at.x, at.y);
               return testing::pointerAt(at) && !testing::shown(testing::kOpenMenu);
             }},
            {what + ": click " + from, [&, from = from] {
               between.give([&, at = label(from)] { keyboard.click(at); });
               return true;
             }},
            {what + ": the menu opens", [] { return testing::shown(testing::kOpenMenu); }},
            {what + ": slide onto " + to, [&, to = to, nextPoll] {
               between.give([&, at = label(to), nextPoll] {
                 testing::movePointer(handle, at.x, at.y);
                 if (!nextPoll) keyboard.tap(GLFW_KEY_ESCAPE);
               });
               return true;
             }}};
        if (nextPoll) {
          slide.push_back({what + ": Escape", [&] {
                             between.give([&] { keyboard.tap(GLFW_KEY_ESCAPE); });
                             return true;
                           }});
        }
        slide.push_back({what + ": the menu closes", [&, what] {
                           const bool closed = !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
                           if (!closed && ++frames < 30) return false;
                           frames = 0;
                           EXPECT_TRUE(closed) << what << ": a menu stays open";
                           return true;
                         }});
        if (slow) {
          for (auto& [name, step] : slide) {
            step = [step = std::move(step)] {
              std::this_thread::sleep_for(std::chrono::milliseconds(250));
              return step();
            };
          }
        }
        testing::append(steps, std::move(slide));
      }
    }
  }
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace aerovant::gui
