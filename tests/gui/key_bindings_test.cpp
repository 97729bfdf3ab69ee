// One key does one thing, whatever the frame rate: keys, characters, clicks and the pointer's
// motions go through the relay to ImGui and the key table's keys act as the window judges them,
// given as fast as frames at 60, 5 and 1 a second take them, against the same events given with a
// pause between them. A click followed at once by a move of the pointer, and a drag; arrows in a
// menu opened with a click. Menus of a bar opened, slid between and closed with Escape at those
// rates: ImGui 1.86 reads the top menu's window as it takes Escape, and a menu switched to at the
// same level has none in the frame after the switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/imgui_driver.hpp"
#include "gui/imgui_keys.hpp"
#include "gui/imgui_pointer.hpp"
#include "gui/imgui_test_frame.hpp"
#include "gui/key_event_relay.hpp"
#include "gui/number_fields.hpp"
#include "gui/relay_backend.hpp"

namespace aerovant::gui {
namespace {

using testing::backendKey;
using testing::mapBackendKeys;

// What the bench shows after a script: its fields, its check box, the key table's actions in the
// order they acted, the item with the keyboard and whether a menu is open.
// Members start as the bench does.
struct Outcome {
  std::string mass = "1.000";
  std::string ixx = "0.010";
  std::string minRefTime = "0.500";
  std::string search = "";
  bool windPreview = false;
  int resets = 0;
  std::string acted = "";
  std::string active = "";
  bool menuOpen = false;
  // The menu open on the bar, and the one ImGui's navigation cursor shows on.
  std::string menu = "";
  std::string barCursor = "";
  // The last menu entry chosen, and how far the list is scrolled in percent of its scroll.
  std::string chosen = "";
  int scrolledPercent = 0;
  // Whether the modal is open, and the item of the windows ImGui's navigation cursor shows on.
  bool modalOpen = false;
  std::string cursorOn = "";
  // The list's scroll in percent as drawn frame after frame (each change once), and the notches of
  // the wheel the scene's camera zoomed for.
  std::string scrollPath = "0";
  int zooms = 0;
  // How far a window dragged by its background went, in pixels to the right.
  int windowMovedPx = 0;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{Mass " << o.mass << ", Ixx " << o.ixx << ", Min Ref Time " << o.minRefTime << ", search \""
             << o.search << "\", Wind Preview " << o.windPreview << ", resets " << o.resets << ", acted \""
             << o.acted << "\", keyboard on \"" << o.active << "\", menu " << (o.menuOpen ? "open" : "closed") << " \""
             << o.menu << "\", the bar's cursor on \"" << o.barCursor << "\", chosen \"" << o.chosen
             << "\", list scrolled " << o.scrolledPercent << " %, modal " << (o.modalOpen ? "open" : "closed")
             << ", the windows' cursor on \"" << o.cursorOn << "\", list drawn scrolled " << o.scrollPath
             << ", zooms " << o.zooms << ", window moved " << o.windowMovedPx << " px}";
}

// One step of a person's input, at its time: words as `words` reads them.
struct Timed {
  int atMs = 0;
  const char* words = "";
};

// The key table's keys and the names the outcome gives their actions.
const std::map<int, const char*> kBindings = {
    {GLFW_KEY_RIGHT, "Right"}, {GLFW_KEY_LEFT, "Left"}, {GLFW_KEY_1, "1"}, {GLFW_KEY_2, "2"},
    {GLFW_KEY_3, "3"},         {GLFW_KEY_TAB, "Tab"},   {GLFW_KEY_T, "T"}, {GLFW_KEY_I, "I"},
    {GLFW_KEY_P, "P"},         {GLFW_KEY_R, "R"}};

// An editor's fields, a check box and two buttons (the second opens a modal, as the program's Save
// As New does), a manager's search field below a blank strip, a list with a scroll bar and a bar of
// five menus, on an ImGui context fed by the relay as the window feeds it: the relay's keys,
// characters go to the backend's callbacks, its buttons, notches and pointer are taken before each new
// frame (the backend having read the pointer where it is now), the notches ImGui leaves zoom the
// scene, and the key presses a frame read act after its widgets as the window judges them. A person's
// step moves the pointer at once, and its events reach the relay when the window next polls them.
class KeyBench {
 public:
  explicit KeyBench(float framesPerSecond)
      : imgui_(ImVec2(1280.0f, 720.0f), 1.0f / framesPerSecond),
        relay_([](int key, int, int action, int) { backendKey(key, action); },
               [](unsigned int codepoint) { ImGui::GetIO().AddInputCharacter(codepoint); }, {},
               [](int key) { return imguiCanTakePress(key); }) {
    mapBackendKeys();
    // As the window sets it up: keyboard navigation, which takes the keys only while its cursor shows.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavNoCaptureKeyboard;
    for (int i = 0; i < 3; ++i) frame();
  }

  // A person's step: the pointer goes where it takes it at once; its events wait for the next poll.
  void make(const std::string& words) {
    std::size_t at = 0;
    while (at < words.size()) {
      const std::size_t end = std::min(words.find(' ', at), words.size());
      const std::string word = words.substr(at, end - at);
      at = end + 1;
      if (!word.empty()) makeWord(word);
    }
  }

  // The window's poll of its events: the steps made since the last go to the relay.
  void poll() {
    for (const auto& event : unpolled_) event();
    unpolled_.clear();
  }

  // Whether the items a step points at are drawn: a person points at what is shown.
  bool canMake(const std::string& words) const {
    std::size_t at = 0;
    while (at < words.size()) {
      const std::size_t end = std::min(words.find(' ', at), words.size());
      const std::string word = words.substr(at, end - at);
      at = end + 1;
      if (!word.empty() && (word[0] == '@' || word[0] == '>') && !drawn(itemName(word))) return false;
    }
    return true;
  }

  // A step made and polled at once.
  void give(const std::string& words) {
    make(words);
    poll();
  }

  void frame() {
    relay_.nextFrame();
    ImGui::GetIO().MousePos = pointer_;
    takeRelayedPointer(relay_, ImGui::GetIO());
    imgui_.frame([this] {
      judge_.frameBegun();
      zoomWhereImGuiLeavesTheWheel(relay_, [this](double) { ++outcome_.zooms; });
      draw();
      judge_.actOn(relay_.framePresses(), [this](int key) {
        const auto binding = kBindings.find(key);
        if (binding == kBindings.end()) return;
        if (!outcome_.acted.empty()) outcome_.acted += ' ';
        outcome_.acted += binding->second;
      });
    });
  }

  bool idle() const { return relay_.heldEvents() == 0 && unpolled_.empty(); }

  Outcome outcome() const { return outcome_; }

 private:
  void makeWord(const std::string& word) {
    const auto later = [this](std::function<void()> event) { unpolled_.push_back(std::move(event)); };
    const auto key = [this, later](int key, int action) {
      later([this, key, action] { relay_.key(key, 0, action, 0); });
    };
    const auto tap = [key](int k) {
      key(k, GLFW_PRESS);
      key(k, GLFW_RELEASE);
    };
    const auto button = [this, later](int action) {
      later([this, action, at = pointer_] {
        relay_.mouseButton(GLFW_MOUSE_BUTTON_LEFT, action, static_cast<double>(at.x), static_cast<double>(at.y));
      });
    };
    static const std::map<std::string, int> kNamed = {
        {"Tab", GLFW_KEY_TAB},        {"Enter", GLFW_KEY_ENTER}, {"Escape", GLFW_KEY_ESCAPE},
        {"Right", GLFW_KEY_RIGHT},    {"Left", GLFW_KEY_LEFT},   {"BS", GLFW_KEY_BACKSPACE},
        {"Down", GLFW_KEY_DOWN}};
    if (word == "Press" || word == "Release") {
      // The left button alone, at the pointer's place, as the window gives it.
      button(word == "Press" ? GLFW_PRESS : GLFW_RELEASE);
    } else if (word == "Wheel-" || word == "Wheel+") {
      // A notch of the wheel: towards the person scrolls down.
      later([this, offset = word == "Wheel-" ? -1.0 : 1.0] { relay_.wheel(0.0, offset); });
    } else if (word[0] == '@' || word[0] == '>') {
      // A click on an item, or the pointer slid onto it.
      pointer_ = place(itemName(word));
      later([this, at = pointer_] { relay_.pointerMoved(static_cast<double>(at.x), static_cast<double>(at.y)); });
      if (word[0] == '>') return;
      button(GLFW_PRESS);
      button(GLFW_RELEASE);
    } else if (const auto named = kNamed.find(word); named != kNamed.end()) {
      tap(named->second);
    } else if (word[0] == '^') {
      // Ctrl held over a letter: GLFW gives no character with Ctrl.
      key(GLFW_KEY_LEFT_CONTROL, GLFW_PRESS);
      tap(std::toupper(static_cast<unsigned char>(word[1])));
      key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE);
    } else {
      for (const char c : word) {
        const int k = std::toupper(static_cast<unsigned char>(c));
        key(k, GLFW_PRESS);
        later([this, c] { relay_.character(static_cast<unsigned char>(c)); });
        key(k, GLFW_RELEASE);
      }
    }
  }

  // The item a word points at: '_' stands for a space of its name.
  static std::string itemName(const std::string& word) {
    std::string name = word.substr(1);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
  }

  bool drawn(const std::string& name) const {
    return items_.count(name) != 0 || testing::findText("##MainMenuBar", name).has_value();
  }

  // The centre of an item drawn in the last frame, or of a menu's name on the bar.
  ImVec2 place(const std::string& name) const {
    if (const auto item = items_.find(name); item != items_.end()) return item->second;
    const auto text = testing::findText("##MainMenuBar", name);
    EXPECT_TRUE(text.has_value()) << "no " << name << " on the bench";
    return text ? text->centre() : ImVec2(0.0f, 0.0f);
  }

  void remember(const char* name) {
    // A window is laid out unseen in the frame it appears.
    if (!ImGui::GetCurrentWindow()->Hidden) {
      items_[name] = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2.0f,
                            (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2.0f);
    }
    if (ImGui::IsItemActive()) outcome_.active = name;
    if (ImGui::IsItemFocused() && !GImGui->NavDisableHighlight) outcome_.cursorOn = name;
  }

  void draw() {
    // The places of what this frame draws; a place over no window: the scene.
    items_.clear();
    items_["the scene"] = ImVec2(700.0f, 600.0f);
    outcome_.active.clear();
    outcome_.menu.clear();
    outcome_.barCursor.clear();
    outcome_.cursorOn.clear();
    if (ImGui::BeginMainMenuBar()) {
      for (const char* menu : {"File", "View", "Edit", "Simulation", "Help"}) {
        const bool open = ImGui::BeginMenu(menu);
        if (ImGui::IsItemFocused() && !GImGui->NavDisableHighlight) outcome_.barCursor = menu;
        if (!open) continue;
        outcome_.menu = menu;
        for (const char* entry : {"First entry", "Second entry"}) {
          if (ImGui::MenuItem(entry)) outcome_.chosen = std::string(menu) + " > " + entry;
          remember(entry);
        }
        ImGui::EndMenu();
      }
      ImGui::EndMainMenuBar();
    }
    outcome_.menuOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);

    constexpr ImGuiWindowFlags kFixed = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    ImGui::SetNextWindowPos(ImVec2(20.0f, 60.0f));
    ImGui::SetNextWindowSize(ImVec2(420.0f, 320.0f));
    ImGui::Begin("Editor", nullptr, kFixed);
    const struct {
      const char* name;
      double* value;
    } numbers[] = {{"Mass", &mass_}, {"Ixx", &ixx_}, {"Min Ref Time", &minRefTime_}};
    for (const auto& number : numbers) {
      ImGui::SetNextItemWidth(150.0f);
      inputNumber(number.name, *number.value, "%.3f", ImGuiInputTextFlags_CharsScientific);
      remember(number.name);
    }
    ImGui::Checkbox("Wind Preview", &outcome_.windPreview);
    remember("Wind Preview");
    if (ImGui::Button("Reset")) ++outcome_.resets;
    remember("Reset");
    if (ImGui::Button("Save As New")) saveAsRequested_ = true;
    remember("Save As New");
    ImGui::Dummy(ImVec2(300.0f, 120.0f));
    remember("editor's blank");
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(480.0f, 60.0f));
    ImGui::SetNextWindowSize(ImVec2(360.0f, 200.0f));
    ImGui::Begin("Manager", nullptr, kFixed);
    ImGui::Dummy(ImVec2(300.0f, 40.0f));
    remember("manager's blank");
    ImGui::SetNextItemWidth(200.0f);
    ImGui::InputText("Search", search_.data(), search_.size());
    remember("Search");
    ImGui::End();

    // A list longer than its window, with a vertical scroll bar.
    ImGui::SetNextWindowPos(ImVec2(880.0f, 60.0f));
    ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
    ImGui::Begin("List", nullptr, kFixed);
    for (int row = 0; row < 40; ++row) ImGui::Text("Row %d", row);
    if (ImGui::GetCurrentWindow()->ScrollbarY) {
      const ImRect bar = ImGui::GetWindowScrollbarRect(ImGui::GetCurrentWindow(), ImGuiAxis_Y);
      items_["scroll bar's grab"] = ImVec2(bar.GetCenter().x, bar.Min.y + 4.0f);
      items_["scroll bar's foot"] = ImVec2(bar.GetCenter().x, bar.Max.y - 2.0f);
      items_["scroll bar's middle"] = bar.GetCenter();
    }
    items_["list's rows"] = ImVec2(ImGui::GetWindowPos().x + 60.0f, ImGui::GetWindowPos().y + 100.0f);
    outcome_.scrolledPercent = static_cast<int>(std::lround(100.0f * ImGui::GetScrollY() / ImGui::GetScrollMaxY()));
    const std::string drawn = std::to_string(outcome_.scrolledPercent);
    const std::size_t last = outcome_.scrollPath.rfind(' ');
    if (outcome_.scrollPath.substr(last == std::string::npos ? 0 : last + 1) != drawn) {
      outcome_.scrollPath += " " + drawn;
    }
    ImGui::End();

    // A window that moves when dragged by its background, as the replay bar does.
    const ImVec2 kMoverAt(900.0f, 420.0f);
    ImGui::SetNextWindowPos(kMoverAt, ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(200.0f, 80.0f));
    ImGui::Begin("Mover", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    const ImVec2 mover = ImGui::GetWindowPos();
    items_["the mover's background"] = ImVec2(mover.x + 100.0f, mover.y + 40.0f);
    items_["100 px right of the mover's background"] = ImVec2(mover.x + 200.0f, mover.y + 40.0f);
    outcome_.windowMovedPx = static_cast<int>(std::lround(mover.x - kMoverAt.x));
    ImGui::End();

    // A modal opened outside every window, as the program opens its own.
    if (saveAsRequested_) {
      ImGui::OpenPopup("Save As##modal");
      constexpr ImGuiWindowFlags kModal = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize;
      if (ImGui::BeginPopupModal("Save As##modal", nullptr, kModal)) {
        ImGui::TextUnformatted("Create new mission based on current settings:");
        if (ImGui::Button("Save")) saveAsRequested_ = false;
        remember("Save");
        ImGui::SameLine();
        if (ImGui::Button("Cancel")) saveAsRequested_ = false;
        remember("Cancel");
        if (!saveAsRequested_) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
    }
    outcome_.modalOpen = saveAsRequested_;

    char shown[32];
    const auto show = [&shown](double value) {
      std::snprintf(shown, sizeof shown, "%.3f", value);
      return std::string(shown);
    };
    outcome_.mass = show(mass_);
    outcome_.ixx = show(ixx_);
    outcome_.minRefTime = show(minRefTime_);
    outcome_.search = search_.data();
  }

  testing::ImGuiTestFrame imgui_;
  KeyEventRelay relay_;
  FrameKeyJudge judge_;
  // Where the pointer is now.
  ImVec2 pointer_{700.0f, 600.0f};
  std::map<std::string, ImVec2> items_;
  double mass_ = 1.0;
  double ixx_ = 0.01;
  double minRefTime_ = 0.5;
  std::array<char, 32> search_{};
  bool saveAsRequested_ = false;
  // Events of steps made since the last poll.
  std::vector<std::function<void()>> unpolled_;
  Outcome outcome_;
};

// The script run at a frame rate: each step is made by the time the first frame that begins at or
// after its time begins (the frame reads the pointer where it has gone), once what it points at is
// drawn, and its events are polled as that frame ends; then frames pass until the relay holds
// nothing and ImGui has settled.
Outcome run(const std::vector<Timed>& script, float framesPerSecond) {
  KeyBench bench(framesPerSecond);
  const double periodMs = 1000.0 / framesPerSecond;
  double nowMs = 0.0;
  std::size_t next = 0;
  for (int frames = 0; frames < 10000; ++frames) {
    while (next < script.size() && script[next].atMs <= nowMs && bench.canMake(script[next].words)) {
      bench.make(script[next++].words);
    }
    bench.frame();
    bench.poll();
    nowMs += periodMs;
    if (next == script.size() && bench.idle()) break;
  }
  EXPECT_TRUE(bench.idle()) << "events stay held back at " << framesPerSecond << " frames a second";
  for (int i = 0; i < 5; ++i) bench.frame();
  return bench.outcome();
}

// The same steps with a second between them, at 60 frames a second.
Outcome runWithPauses(const std::vector<Timed>& script) {
  std::vector<Timed> paused = script;
  for (std::size_t i = 0; i < paused.size(); ++i) paused[i].atMs = static_cast<int>(1000 * i);
  return run(paused, 60.0f);
}

// A script, what it shows when its steps come with a pause between them, and the same at 60, 5 and
// 1 frames a second.
struct AsAfterPauses {
  std::string what;
  std::vector<Timed> script;
  Outcome withPauses;
};

void expectAsAfterPauses(const std::vector<AsAfterPauses>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome paused = runWithPauses(c.script);
    EXPECT_EQ(paused, c.withPauses) << "with a pause between the steps";
    for (const float fps : {60.0f, 5.0f, 1.0f}) {
      EXPECT_EQ(run(c.script, fps), paused) << "at " << fps << " frames a second";
    }
  }
}

TEST(KeyBindings, EachKeyDoesWhatItDoesAfterAPauseAtEveryFrameRate) {
  expectAsAfterPauses({
      {"Tab from the editor with no field active, then Right: the keyboard goes to Mass, the speed stays",
       {{0, "@editor's_blank"}, {500, "Tab"}, {580, "Right"}},
       Outcome{.active = "Mass"}},
      {"Tab alone: the keyboard goes to Mass and the camera stays",
       {{0, "@editor's_blank"}, {500, "Tab"}},
       Outcome{.active = "Mass"}},
      {"Tab then 2: typed into Mass, the world axes stay", {{0, "@editor's_blank"}, {500, "Tab"}, {560, "2"}},
       Outcome{.mass = "2.000", .active = "Mass"}},
      {"a click above the manager's search field, Tab, i: typed, no run starts",
       {{0, "@manager's_blank"}, {500, "Tab"}, {590, "i"}},
       Outcome{.search = "i", .active = "Search"}},
      {"Ixx: Ctrl+A 5 Enter, then 2 toggles the world axes",
       {{0, "@Ixx"}, {400, "^a"}, {520, "5"}, {640, "Enter"}, {760, "2"}},
       Outcome{.ixx = "5.000", .acted = "2"}},
      {"Min Ref Time: Ctrl+A 9 Escape, then i starts a run",
       {{0, "@Min_Ref_Time"}, {400, "^a"}, {500, "9"}, {600, "Escape"}, {700, "i"}},
       Outcome{.acted = "I"}},
      {"a click on the check box, then t: the box and waypoint mode toggle",
       {{0, "@Wind_Preview"}, {60, "t"}},
       Outcome{.windPreview = true, .acted = "T"}},
      {"a click on the button, then 1, t and Right: the letters act, the arrow shows the navigation cursor",
       {{0, "@Reset"}, {50, "1"}, {100, "t"}, {150, "Right"}},
       Outcome{.resets = 1, .acted = "1 T", .cursorOn = "Reset"}},
      {"a click on the button, then Right and t: the arrow shows the navigation cursor, which takes the t",
       {{0, "@Reset"}, {50, "Right"}, {100, "t"}},
       Outcome{.resets = 1, .cursorOn = "Reset"}},
      {"Tab from Mass to Ixx, then t, 3 and Left: typed into Ixx or taken by it",
       {{0, "@Mass"}, {300, "Tab"}, {380, "t"}, {460, "3"}, {540, "Left"}},
       Outcome{.ixx = "3.000", .active = "Ixx"}},
      {"Enter in Mass, then Right: the navigation cursor shows on Mass, the speed stays",
       {{0, "@Mass"}, {300, "^a"}, {400, "7"}, {500, "Enter"}, {560, "Right"}},
       Outcome{.mass = "7.000", .cursorOn = "Mass"}},
      {"Escape in the search field, then 3: the camera animates",
       {{0, "@Search"}, {300, "ab"}, {400, "Escape"}, {450, "3"}},
       Outcome{.acted = "3"}},
      {"a click on Mass, then t: typed (not a number), no waypoint mode",
       {{0, "@Mass"}, {40, "t"}},
       Outcome{.active = "Mass"}},
  });
}

// A click lands where it was given, whatever the pointer does next: ImGui acts on a button, a check
// box or a menu entry only when the release lands on it too. A drag still follows the pointer.
TEST(KeyBindings, AClickLandsWhereItWasGivenWhereverThePointerGoesNextAtEveryFrameRate) {
  expectAsAfterPauses({
      {"a click on the button, the pointer moved away at once", {{0, "@Reset"}, {0, ">manager's_blank"}},
       Outcome{.resets = 1}},
      {"a click on the check box, the pointer moved away at once", {{0, "@Wind_Preview"}, {0, ">manager's_blank"}},
       Outcome{.windPreview = true}},
      {"File opened, a click on its first entry, the pointer moved away at once",
       {{0, "@File"}, {500, "@First_entry"}, {500, ">manager's_blank"}},
       Outcome{.chosen = "File > First entry"}},
      {"a press on the scroll bar's grab, a move to its foot and a release: the list scrolls to its end",
       {{0, ">scroll_bar's_grab"}, {100, "Press"}, {200, ">scroll_bar's_foot"}, {300, "Release"}},
       Outcome{.scrolledPercent = 100, .scrollPath = "0 100"}},
  });
}

// Every reader of the pointer in a frame reads one place, where the frame's last pointer event was
// given, never where the pointer has gone since the window last polled its events: a drag ends where
// it was released, and a notch of the wheel lands where it was given, ImGui's or the scene's.
TEST(KeyBindings, APointerEventLandsWhereItWasGivenWhereverThePointerHasGoneAtEveryFrameRate) {
  expectAsAfterPauses({
      {"a press on the grab, a move to the bar's middle, a release and a move away at once: the list ends "
       "where released, drawn nowhere else",
       {{0, ">scroll_bar's_grab"}, {100, "Press"}, {200, ">scroll_bar's_middle"}, {300, "Release >manager's_blank"}},
       Outcome{.scrolledPercent = 67, .scrollPath = "0 67"}},
      {"a notch over the list, the pointer moved away at once: the list scrolls",
       {{0, ">list's_rows"}, {300, "Wheel- >manager's_blank"}},
       Outcome{.scrolledPercent = 13, .scrollPath = "0 13"}},
      {"a notch as the pointer arrives over the list from the scene: the list scrolls, the camera does not zoom",
       {{0, ">the_scene"}, {300, ">list's_rows Wheel-"}},
       Outcome{.scrolledPercent = 13, .scrollPath = "0 13"}},
      {"a notch over the scene, then the pointer onto the list at once: the camera zooms, the list stays",
       {{0, ">the_scene"}, {300, "Wheel- >list's_rows"}},
       Outcome{.zooms = 1}},
      {"a window dragged 100 px by its background, released and the pointer moved on at once: it ends 100 px on",
       {{0, ">the_mover's_background"}, {100, "Press"}, {300, ">100_px_right_of_the_mover's_background"},
        {500, "Release >the_scene"}},
       Outcome{.windowMovedPx = 100}},
  });
}

// An arrow in a menu opened with a click moves ImGui's navigation in or between the menus, and does
// nothing else; a key ImGui leaves acts as it would after a pause.
TEST(KeyBindings, AnArrowInAMenuOpenedWithAClickOnlyMovesTheMenusAtEveryFrameRate) {
  expectAsAfterPauses({
      {"File clicked, then Right: the menu closes, the bar's cursor on View", {{0, "@File"}, {400, "Right"}},
       Outcome{.barCursor = "View"}},
      {"File clicked, then Left: the menu closes, the bar's cursor on File", {{0, "@File"}, {400, "Left"}},
       Outcome{.barCursor = "File"}},
      {"File clicked, then Down: the menu stays open", {{0, "@File"}, {400, "Down"}},
       Outcome{.menuOpen = true, .menu = "File", .cursorOn = "Second entry"}},
      {"Edit clicked, then Right, Right and t: the bar's cursor on Help",
       {{0, "@Edit"}, {400, "Right"}, {500, "Right"}, {600, "t"}},
       Outcome{.barCursor = "Help"}},
      {"File clicked, then t: waypoint mode toggles, the menu stays open", {{0, "@File"}, {400, "t"}},
       Outcome{.acted = "T", .menuOpen = true, .menu = "File"}},
  });
}

// An arrow that ImGui's navigation takes, in the bar, a menu, a modal or the window given the keyboard
// back when a modal closes, does only what ImGui does with it, however quickly it follows the key
// before (ImGui carries an arrow that leaves a menu on to the bar in the next frame, and gives the
// navigation of a menu closed by a click back to a window up to two frames later). An arrow the
// navigation has nothing to do with steps the speed.
TEST(KeyBindings, AnArrowThatImGuisNavigationTakesDoesNothingElseAtEveryPaceAndFrameRate) {
  std::vector<AsAfterPauses> cases;
  const auto append = [&cases](std::vector<AsAfterPauses> more) {
    for (auto& c : more) cases.push_back(std::move(c));
  };
  for (const int apartMs : {30, 60, 100}) {
    const auto at = [apartMs](int step) { return 400 + step * apartMs; };
    const std::string apart = " " + std::to_string(apartMs) + " ms apart";
    append({
        {"Edit clicked, Left and Right" + apart + ": the bar's cursor on Edit",
         {{0, "@Edit"}, {at(0), "Left"}, {at(1), "Right"}},
         Outcome{.barCursor = "Edit"}},
        {"Edit clicked, Left, Right and Right" + apart + ": the bar's cursor on Simulation",
         {{0, "@Edit"}, {at(0), "Left"}, {at(1), "Right"}, {at(2), "Right"}},
         Outcome{.barCursor = "Simulation"}},
        {"Edit clicked, Right and Left" + apart + ": the bar's cursor on Edit",
         {{0, "@Edit"}, {at(0), "Right"}, {at(1), "Left"}},
         Outcome{.barCursor = "Edit"}},
        {"Edit clicked, Left and Down" + apart + ": View opens",
         {{0, "@Edit"}, {at(0), "Left"}, {at(1), "Down"}},
         Outcome{.menuOpen = true, .menu = "View", .cursorOn = "First entry"}},
        {"Edit clicked, Down, Up, Left, Right and Right" + apart + ": the bar's cursor on Simulation",
         {{0, "@Edit"}, {at(0), "Down"}, {at(1), "Up"}, {at(2), "Left"}, {at(3), "Right"}, {at(4), "Right"}},
         Outcome{.barCursor = "Simulation"}},
    });
  }
  append({
      {"Save As New clicked, Cancel in its modal, then Right: the navigation cursor on Save As New",
       {{0, "@Save_As_New"}, {2500, "@Cancel"}, {4500, "Right"}},
       Outcome{.cursorOn = "Save As New"}},
      {"Save As New clicked, then Right in its modal: the navigation cursor on Cancel",
       {{0, "@Save_As_New"}, {2500, "Right"}},
       Outcome{.menuOpen = true, .modalOpen = true, .cursorOn = "Cancel"}},
      {"File > First entry chosen, then Right at once: nothing to navigate, the speed steps",
       {{0, "@File"}, {500, "@First_entry"}, {500, "Right"}},
       Outcome{.acted = "Right", .chosen = "File > First entry"}},
      {"a click on the button, then one on the scene and Right: the speed steps",
       {{0, "@Reset"}, {50, "@the_scene"}, {100, "Right"}},
       Outcome{.resets = 1, .acted = "Right"}},
  });
  expectAsAfterPauses(cases);
}

// Polls given one a frame at a frame rate, each then followed by a frame; then frames pass until the
// relay holds nothing. With pauses: sixty frames after each poll at 60 a second.
Outcome runPolls(const std::vector<const char*>& polls, float framesPerSecond, int framesAfterEach = 1) {
  KeyBench bench(framesPerSecond);
  for (const char* poll : polls) {
    bench.give(poll);
    for (int i = 0; i < framesAfterEach; ++i) bench.frame();
  }
  for (int i = 0; i < 20 && !bench.idle(); ++i) bench.frame();
  EXPECT_TRUE(bench.idle()) << "events stay held back at " << framesPerSecond << " frames a second";
  for (int i = 0; i < 5; ++i) bench.frame();
  return bench.outcome();
}

TEST(KeyBindings, EscapeAsAMenuOfTheBarOpensClosesItAtEveryFrameRate) {
  const struct {
    const char* what;
    std::vector<const char*> polls;
    bool menuOpenAfter;
  } cases[] = {
      {"Edit clicked, the pointer slid onto Simulation, Escape in the next frame",
       {"@Edit", "", ">Simulation", "Escape"}, false},
      {"Edit clicked, slid onto Simulation and Escape in one frame", {"@Edit", "", ">Simulation Escape"}, false},
      {"File to View, Escape in the next frame", {"@File", "", ">View", "Escape"}, false},
      {"View to Edit, Escape in the next frame", {"@View", "", ">Edit", "Escape"}, false},
      {"Help to Simulation, Escape in the next frame", {"@Help", "", ">Simulation", "Escape"}, false},
      {"Simulation to Help, then Escape twice", {"@Simulation", "", ">Help", "Escape", "Escape"}, false},
      {"slid across every menu a frame each, Escape in the last",
       {"@File", ">View", ">Edit", ">Simulation", ">Help Escape"},
       false},
      {"slid across every menu a frame each, Escape a frame later",
       {"@File", ">View", ">Edit", ">Simulation", ">Help", "Escape"},
       false},
      {"Edit, Escape, then a click on Simulation in the next frame", {"@Edit", "", "Escape", "@Simulation"}, true},
      {"Edit, Escape and a click on Simulation in one frame", {"@Edit", "", "Escape @Simulation"}, true},
      // A click on the bar takes the keyboard to the bar's layer, which the first Escape leaves.
      {"Edit, a click on Simulation and Escape in one frame", {"@Edit", "", "@Simulation Escape"}, true},
      {"Edit, a click on Simulation, Escape twice in the next frames", {"@Edit", "", "@Simulation", "Escape", "Escape"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome paused = runPolls(c.polls, 60.0f, 60);
    EXPECT_EQ(paused.menuOpen, c.menuOpenAfter) << "with a pause between the steps";
    for (const float fps : {60.0f, 5.0f, 1.0f}) {
      EXPECT_EQ(runPolls(c.polls, fps), paused) << "at " << fps << " frames a second";
    }
  }
}

}  // namespace
}  // namespace aerovant::gui
