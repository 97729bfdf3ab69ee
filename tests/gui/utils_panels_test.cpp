/*
 * Renders UtilsPanels in headless Dear ImGui frames over a GUIContext and a SceneCamera, then
 * reads window places, sizes and drawn text back through ImGui internals. Tests flip context flags
 * or push notifications between frames, and they check toast lifetime, stacking, closing and
 * wrapping, as well as the Controls, About, camera-mode and coordinates windows. The fixture
 * renders three frames on construction, so windows exist and toast ages start from zero when a
 * test begins. wrapBetweenWords is also tested on its own, with a byte-count width measure.
 */
#include "gui/panels/utils_panels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/scene_camera.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/panels/toast_wrap.hpp"

namespace aerovant::gui {
namespace {

using testing::expectPlace;
using testing::findText;
using testing::shown;

// One panel and its context, advanced frame by frame; each frame's delta time comes from the
// constructor, so toast ages are exact multiples of it.
struct UtilsFixture {
  explicit UtilsFixture(float deltaTimeS = 1.0f / 60.0f) : gui(deltaTimeS) {
    // Set before the first frames, because the camera-mode and coordinates windows show this
    // camera's state.
    context.camera = &camera;
    frames(3);
  }

  void frames(int count) {
    gui.imgui.frames(count, [this] { panel.render(); });
  }
  void frame() { frames(1); }
  void click(ImVec2 at) {
    // The press and release go through the same render callback, so the panel reacts to the click
    // inside its own frames.
    testing::click(gui.imgui, at, [this] { panel.render(); });
  }

  testing::GuiFrame gui;
  gfx::SceneCamera camera;
  // Declared before panel, so the context is constructed before the panel takes its address.
  GUIContext context{{}, MissionList{}};
  UtilsPanels panel{&context};
};

TEST(UtilityPanels, WindowsAndTheirPlacesOnA1600By900Display) {
  UtilsFixture f;
  f.context.showControls = true;
  f.context.showAbout = true;
  f.context.notifications = {{"Saved", 0.0f}, {"Loaded", 0.0f}};
  f.frames(3);
  // On 1600 x 900, toasts sit at x 1344 and are 240 x 45. The second toast lies 0.06 of the height
  // (54 px) below the first.
  expectPlace("Notification##0", {0.84f * 1600.0f, 0.05f * 900.0f}, {0.15f * 1600.0f, 0.05f * 900.0f});
  expectPlace("Notification##1", {0.84f * 1600.0f, 0.11f * 900.0f}, {0.15f * 1600.0f, 0.05f * 900.0f});
  // Both windows are centred: (1600 - 480) / 2 = 560 and (900 - 450) / 2 = 225 for Controls, and
  // (1600 - 640) / 2 = 480 for About.
  expectPlace("Controls Panel", {560.0f, 225.0f}, {480.0f, 450.0f});
  expectPlace("About##AboutPanel", {480.0f, 225.0f}, {640.0f, 450.0f});
  // Below a menu bar one frame high (14 px font, 6 px frame padding), and in the bottom-left corner.
  expectPlace("Camera Mode Indicator", {0.0f, 14.0f + 2 * 6.0f}, {0.0f, 0.0f});
  expectPlace("Telemetry Info", {0.0f, 900.0f - (14.0f + 2 * 12.0f)}, {0.0f, 0.0f});
  // Only two notifications exist, so no third toast window is drawn.
  EXPECT_FALSE(shown("Notification##2"));
}

TEST(UtilityPanels, ClosedWindowsAreNotDrawn) {
  UtilsFixture f;
  // With their flags left false and no notifications, only the camera-mode and coordinates windows
  // are drawn.
  EXPECT_FALSE(shown("Controls Panel"));
  EXPECT_FALSE(shown("About##AboutPanel"));
  EXPECT_FALSE(shown("Notification##0"));
  EXPECT_TRUE(shown("Camera Mode Indicator"));
  EXPECT_TRUE(shown("Telemetry Info"));
}

TEST(UtilityPanels, ControlsWindowKeepsItsPlaceOnceOpenAndAboutIsPutBack) {
  UtilsFixture f;
  f.context.showControls = true;
  f.context.showAbout = true;
  f.frames(2);
  ImGui::SetWindowPos("Controls Panel", ImVec2(100.0f, 120.0f));
  ImGui::SetWindowPos("About##AboutPanel", ImVec2(100.0f, 120.0f));
  f.frames(2);
  // Controls keeps the place it was moved to, while About is centred again on the following
  // frames.
  expectPlace("Controls Panel", {100.0f, 120.0f}, {480.0f, 450.0f});
  expectPlace("About##AboutPanel", {480.0f, 225.0f}, {640.0f, 450.0f});
}

TEST(UtilityPanels, ToastLivesThreeSecondsOfFrameTime) {
  // With 0.25 s frames, eleven frames age the toast to 2.75 s. The twelfth reaches 3.0 s and
  // removes it before it is drawn.
  UtilsFixture f(0.25f);
  f.context.notifications.push_back({"Run saved", 0.0f});
  // Ages 0.25 s to 2.75 s are shown; at 3 s the toast goes without a last draw.
  for (int frame = 1; frame <= 11; ++frame) {
    f.frame();
    ASSERT_EQ(f.context.notifications.size(), 1u) << frame;
    EXPECT_FLOAT_EQ(f.context.notifications[0].age, 0.25f * frame);
    EXPECT_TRUE(shown("Notification##0")) << frame;
    EXPECT_TRUE(findText("Notification##0", "Run saved").has_value());
  }
  f.frame();
  EXPECT_TRUE(f.context.notifications.empty());
  EXPECT_FALSE(shown("Notification##0"));
}

TEST(UtilityPanels, ToastsStackAndMoveUpWhenTheFirstGoes) {
  UtilsFixture f(0.25f);
  f.context.notifications.push_back({"first", 0.0f});
  // The first toast is 1.0 s old when the second arrives.
  f.frames(4);
  f.context.notifications.push_back({"second", 0.0f});
  f.frame();
  EXPECT_TRUE(findText("Notification##0", "first").has_value());
  EXPECT_TRUE(findText("Notification##1", "second").has_value());
  // 1.25 s plus seven frames of 0.25 s takes the first toast to 3.0 s. The second then takes slot
  // ##0 and the top place.
  f.frames(7);  // the first reaches 3 s
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_TRUE(findText("Notification##0", "second").has_value());
  EXPECT_FALSE(shown("Notification##1"));
  expectPlace("Notification##0", {1344.0f, 45.0f}, {240.0f, 45.0f});
}

TEST(UtilityPanels, CloseButtonErasesTheToastAtOnce) {
  UtilsFixture f;
  f.context.notifications = {{"first", 0.0f}, {"second", 0.0f}};
  f.frames(2);
  const auto close = findText("Notification##0", "Close");
  ASSERT_TRUE(close.has_value());
  // The button is 40 x 22 at scale 1, right of the text.
  const auto first = findText("Notification##0", "first");
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(close->min.x, first->max.x);
  // The click removes that entry from context.notifications, and the remaining toast is renumbered
  // to ##0.
  f.click(close->centre());
  ASSERT_EQ(f.context.notifications.size(), 1u);
  EXPECT_EQ(f.context.notifications[0].text, "second");
  EXPECT_TRUE(findText("Notification##0", "second").has_value());
}

TEST(UtilityPanels, LongToastTextWrapsAndShortTextIsCentred) {
  UtilsFixture f;
  f.context.notifications = {{"ok", 0.0f},
                             {"An error has occurred while saving run configuration. Check the runs folder.", 0.0f}};
  f.frames(2);
  const ImGuiWindow* shortToast = ImGui::FindWindowByName("Notification##0");
  const auto shortText = findText("Notification##0", "ok");
  ASSERT_TRUE(shortText.has_value());
  // The text column is the content width minus the 40 px button and an 8 px gap. The short text's
  // centre must lie within 2 px of that column's centre.
  const float textWidth = shortToast->ContentRegionRect.GetWidth() - 40.0f - 8.0f;
  const float left = shortToast->ContentRegionRect.Min.x;
  EXPECT_NEAR((shortText->min.x + shortText->max.x) / 2.0f, left + textWidth / 2.0f, 2.0f);
  // The long one runs over several lines, all left of the button.
  const auto lines = testing::drawnTexts("Notification##1");
  const auto close = findText("Notification##1", "Close");
  ASSERT_TRUE(close.has_value());
  int textLines = 0;
  for (const auto& line : lines) {
    if (line.text == "Close") continue;
    ++textLines;
    EXPECT_LT(line.max.x, close->min.x) << line.text;
  }
  // Three or more text lines shows the long message really wrapped.
  EXPECT_GE(textLines, 3);
}

// The characters a text shows, without the blanks (wrapping drops the blank at each line break).
std::string withoutBlanks(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// Error toasts end in their reason: at the program's default window size and at the test display's,
// every wrapped line of a long toast lies inside its window, and the toast after it starts below it.
TEST(UtilityPanels, ALongToastShowsItsWholeTextAndTheNextOneMovesBelowIt) {
  // Long error texts with paths and sentences, plus one short text, so that stacking is checked
  // across toasts of different heights.
  const std::vector<std::string> texts{
      "Could not save mission survey_north_field: Failed to open /home/pilot/aerovant/missions/"
      "survey_north_field.json for writing: Permission denied",
      "An error has occurred while loading run number 8: Failed to load csv file from BatteryStatus. "
      "Marking as failed.",
      "Invalid file stream",
      "A recording ends before the run does (1.60 s): state.csv at 0.80 s. The replay holds its last values "
      "from there on.",
  };
  for (const ImVec2 display : {ImVec2(1536.0f, 864.0f), ImVec2(1600.0f, 900.0f)}) {
    SCOPED_TRACE(display.x);
    UtilsFixture f;
    // Set after the fixture's first frames, so the frames below lay the toasts out at this display
    // size.
    ImGui::GetIO().DisplaySize = display;
    for (const std::string& text : texts) pushNotification(f.context, text);
    f.frames(2);
    float previousBottom = 0.0f;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string name = "Notification##" + std::to_string(i);
      SCOPED_TRACE(name);
      ImGuiWindow* toast = ImGui::FindWindowByName(name.c_str());
      ASSERT_NE(toast, nullptr);
      ASSERT_TRUE(toast->Active);
      std::string shownText;
      for (const testing::DrawnText& line : testing::drawnTexts(toast)) {
        if (line.text == "Close") continue;
        shownText += line.text;
        EXPECT_GE(line.min.y, toast->InnerClipRect.Min.y) << line.text;
        EXPECT_LE(line.max.y, toast->InnerClipRect.Max.y) << line.text;
      }
      // Blanks are ignored because wrapping drops the blank at each break; every other character
      // must appear exactly once, across all lines.
      EXPECT_EQ(withoutBlanks(shownText), withoutBlanks(texts[i]));
      // No word runs under the Close button: the pointer at a line's last letter is not on it.
      const ImGuiID closeId = toast->GetID("Close");
      for (const testing::DrawnText& line : testing::drawnTexts(toast)) {
        if (line.text == "Close") continue;
        // The pointer is held at each line's last pixel for one frame. If the Close button then
        // reports as hovered, the text runs under it.
        ImGui::GetIO().MousePos = ImVec2(line.max.x - 1.0f, line.centre().y);
        f.frame();
        EXPECT_NE(ImGui::GetCurrentContext()->HoveredId, closeId) << line.text;
      }
      // The pointer is moved off the display so it hovers nothing in later frames.
      ImGui::GetIO().MousePos = ImVec2(-1.0f, -1.0f);
      // Each toast starts at or below the previous toast's bottom, ends within the display, and is
      // 15% of the display wide.
      EXPECT_GE(toast->Pos.y, previousBottom);
      EXPECT_LE(toast->Pos.y + toast->Size.y, display.y);
      EXPECT_NEAR(toast->Size.x, 0.15f * display.x, 1.0f);
      previousBottom = toast->Pos.y + toast->Size.y;
    }
  }
}

// Line breaks between words: a fixed-width measure (one unit a byte) makes the widths plain.
TEST(ToastWrap, BreaksBetweenWordsAndCutsOnlyAWordWiderThanALine) {
  // Widths equal byte counts. For example, "state.csv at" is 12 bytes, so it exactly fills a
  // 12-unit line.
  const auto bytes = [](std::string_view piece) { return static_cast<float>(piece.size()); };
  const struct {
    const char* text;
    float width;
    const char* lines;
  } cases[] = {
      {"state.csv at 13.54 s. The replay", 12.0f, "state.csv at\n13.54 s. The\nreplay"},
      {"(13.54 s): it", 6.0f, "(13.54\ns): it"},
      {"fits whole", 10.0f, "fits whole"},
      {"two  blanks kept", 20.0f, "two  blanks kept"},
      {"dropped   at a break", 8.0f, "dropped\nat a\nbreak"},
      {"own\nbreak kept", 20.0f, "own\nbreak kept"},
      {"/a/very/long/path.json end", 8.0f, "/a/very/\nlong/pat\nh.json\nend"},
      {"x abcdefghij", 4.0f, "x\nabcd\nefgh\nij"},
      // A character of several bytes is never split: "é" is two bytes, so three fit in 6 units.
      {"\u00e9\u00e9\u00e9\u00e9", 6.0f, "\u00e9\u00e9\u00e9\n\u00e9"},
      // Narrower than one character: one a line all the same.
      {"ab", 0.5f, "a\nb"},
      {"", 5.0f, ""},
  };
  // Starts non-empty to show the call replaces out rather than appending to it; the empty case
  // must leave "".
  std::string out = "left over";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    wrapBetweenWords(c.text, c.width, bytes, out);
    EXPECT_EQ(out, c.lines);
  }
}

// The words of a text, in order: pieces between blanks and line breaks.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The appended blank flushes the final word.
  for (const char c : text + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The cut-recording notice read on screen: at every screen width from 1200 to 1920 pixels, each of
// its words ("13.54", "state.csv") stands whole on one line of the toast.
TEST(UtilityPanels, ToastLinesBreakBetweenWordsAtEveryScreenWidth) {
  const std::string notice =
      "A recording ends before the run does (13.54 s): state.csv at 6.80 s. The replay holds its last values "
      "from there on.";
  UtilsFixture f;
  pushNotification(f.context, notice);
  int brokenWidths = 0;
  // 181 widths in 4 px steps, each with a 16:9 display height.
  for (float width = 1200.0f; width <= 1920.0f; width += 4.0f) {
    ImGui::GetIO().DisplaySize = ImVec2(width, 0.5625f * width);
    // Resetting the age each step keeps the toast alive past 3 s of total frame time.
    f.context.notifications.front().age = 0.0f;
    f.frames(2);
    std::vector<std::string> shownWords;
    for (const testing::DrawnText& line : testing::drawnTexts("Notification##0")) {
      if (line.text == "Close") continue;
      for (std::string& word : wordsOf(line.text)) shownWords.push_back(std::move(word));
    }
    // A word cut across two lines shows up as two pieces and breaks the equality.
    if (shownWords != wordsOf(notice)) {
      ++brokenWidths;
      std::string joined;
      for (const auto& w : shownWords) joined += "[" + w + "]";
      ADD_FAILURE() << "at " << width << " px the toast shows the words " << joined;
    }
  }
  EXPECT_EQ(brokenWidths, 0);
}

TEST(UtilityPanels, ControlsWindowListsTheShortcutsAndCloses) {
  UtilsFixture f;
  f.context.showControls = true;
  f.frames(2);
  EXPECT_TRUE(findText("Controls Panel", "List of Controls & Shortcuts").has_value());
  // Searched by prefix, because Dear ImGui appends an ID suffix to a child window's name.
  const ImGuiWindow* child = testing::windowStartingWith("Controls Panel/PlotsContent");
  ASSERT_NE(child, nullptr);
  std::string all;
  for (const auto& text : testing::drawnTexts(child)) all += text.text + "\n";
  for (const char* line :
       {"Show Drone Axis (NED)", "Show World Axis (ENU)", "Waypoint mode", "Shortcuts:", "[Tab] Toggle Camera mode",
        "[WASD + QE + Shift-Ctrl] Free mode camera movement", "\uF060\uF061 Adjust simulation speed (0.1x - 2.0x)"}) {
    EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
  }
  // The check box changes the flag the keys and the View menu share.
  const auto waypointBox = findText(child->Name, "Waypoint mode");
  ASSERT_TRUE(waypointBox.has_value());
  // 12 px left of the label lands on the check box square.
  f.click(ImVec2(waypointBox->min.x - 12.0f, waypointBox->centre().y));
  EXPECT_TRUE(f.context.waypointMode);

  const auto close = findText("Controls Panel", "\uF00D");
  ASSERT_TRUE(close.has_value());
  f.click(close->centre());
  EXPECT_FALSE(f.context.showControls);
  // The flag is cleared by the click, and the window is gone on the next frame.
  f.frame();
  EXPECT_FALSE(shown("Controls Panel"));
}

TEST(UtilityPanels, AboutWindowTellsWhatThisBuildIsAndCloses) {
  // Runs twice: once closing with the bare icon in the title bar, once with the labelled button
  // inside the content.
  for (const char* closeLabel : {"\uF00D", "\uF00D  Close"}) {
    SCOPED_TRACE(closeLabel);
    UtilsFixture f;
    f.context.showAbout = true;
    f.frames(3);
    EXPECT_TRUE(findText("About##AboutPanel", "\uF502  Aerovant Visualizer").has_value());
    ImGuiWindow* child = testing::windowStartingWith("About##AboutPanel/PlotsContent");
    ASSERT_NE(child, nullptr);
    // The content runs below the window: read it page by page down to the end.
    std::string all;
    // Scrolling half a page at a time means every line is drawn in some frame. The loop stops
    // after the frame drawn at ScrollMax.
    for (float y = 0.0f;; y += child->InnerRect.GetHeight() / 2.0f) {
      ImGui::SetScrollY(child, std::min(y, child->ScrollMax.y));
      f.frame();
      for (const auto& text : testing::drawnTexts(child)) all += text.text + "\n";
      if (y >= child->ScrollMax.y) break;
    }
    for (const std::string& line : std::vector<std::string>{
             "Version 0.2.2", "Linux", IMGUI_VERSION, "Boost.Stacktrace (Boost License)",
             "Own plot layer on Dear ImGui", "3D models generated at build time", "Textures generated at build time",
             "Noto Sans (OFL 1.1)", "Font Awesome (OFL 1.1)", "Real-time 3D drone visualization"}) {
      EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
    }
    // Text that must not appear anywhere in the About content.
    for (const char* absent : {"Windows", "ImPlot", "cpptrace", "Blender", "ambientCG", "1.92"}) {
      EXPECT_EQ(all.find(absent), std::string::npos) << absent;
    }
    // The bare icon is 3 bytes in UTF-8 and lives in the outer window, so any longer label is
    // looked up in the child.
    const auto close = findText(std::string(closeLabel).size() > 3 ? child->Name : "About##AboutPanel", closeLabel);
    ASSERT_TRUE(close.has_value());
    f.click(close->centre());
    EXPECT_FALSE(f.context.showAbout);
    f.frame();
    EXPECT_FALSE(shown("About##AboutPanel"));
  }
}

TEST(UtilityPanels, CameraModeAndCoordinatesFollowTheCamera) {
  UtilsFixture f;
  // The default camera is in orbit mode at (-2, -2, 2).
  EXPECT_EQ(testing::textsOf("Camera Mode Indicator"), std::vector<std::string>{"Camera Mode: Orbit"});
  EXPECT_EQ(testing::textsOf("Telemetry Info"),
            std::vector<std::string>{"Coordinates (XYZ) [m]: (-2.00, -2.00, 2.00)"});
  f.camera.toggleMode();
  gfx::FreeMoveKeys up;
  up.up = true;
  // One call with only up held and a step of 1.0 raises z from 2 to 7, and the next frame shows
  // both the mode and the coordinates.
  f.camera.moveFree(up, 1.0f);
  f.frame();
  EXPECT_EQ(testing::textsOf("Camera Mode Indicator"), std::vector<std::string>{"Camera Mode: Free"});
  EXPECT_EQ(testing::textsOf("Telemetry Info"),
            std::vector<std::string>{"Coordinates (XYZ) [m]: (-2.00, -2.00, 7.00)"});
}

}  // namespace
}  // namespace aerovant::gui
