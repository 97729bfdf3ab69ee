/*
 * Drives the replay bar, the loading overlay and the run-state badge through real ImGui frames.
 * Each test puts a session on the GUI context, runs frames that draw all three, and then either
 * reads back window geometry, drawn text and colours, or clicks text through ImGui's input and
 * checks the session's time, speed and run state. The fixture owns the session and swaps it with
 * replay or live. TestHost hands sessions ImGui's DeltaTime as their frame time, so a test
 * controls playback by setting DeltaTime. The badge rule is also checked on its own without
 * frames.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/gui_context.hpp"
#include "gui/gui_frame.hpp"
#include "gui/icons.hpp"
#include "gui/panels/replay_bar/replay_bar.hpp"
#include "session/live_session.hpp"
#include "session/replay_session.hpp"
#include "session/session_host.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;
using testing::DrawnText;
using testing::findText;

constexpr const char* kBar = "Replay Bar";

// The window as a session sees it, playing by the toolkit's frame time.
class TestHost : public session::SessionHost {
 public:
  // Always returns panel id 2. The other overrides do nothing or return an empty run list and null
  // pointers.
  session::HostPanelId addEditorPanel(session::VisualizerSession&) override { return 2; }
  void removePanel(session::HostPanelId) override {}
  const std::vector<RunMetadata>& runs() const override { return runList; }
  void pushNotification(const std::string&) override {}
  session::LabelMeasurer* labelMeasurer() override { return nullptr; }
  std::unique_ptr<sim::CameraSurface> makeCameraSurface() override { return nullptr; }
  // Sessions that play a replay advance by this value, so setting io.DeltaTime in a test sets how
  // far each frame moves playback.
  float frameSeconds() const override { return ImGui::GetIO().DeltaTime; }

  std::vector<RunMetadata> runList;
};

// A replay whose speed cannot be changed.
class StubbornReplay : public session::ReplaySession {
 public:
  using ReplaySession::ReplaySession;
  // Refusing every speed change exercises the bar's failure path, where a notification is pushed.
  bool setSpeed(float) override { return false; }
};

class OverlayFixture : public ::testing::Test {
 protected:
  // overlayClocks() holds the spinner angle and the badge pulse time across frames and across
  // tests, so each test starts both at 0.
  OverlayFixture() { overlayClocks() = {}; }

  // A recorded run of `durationS` at 10 Hz shown at time t.
  template <typename Session = session::ReplaySession>
  void replay(float durationS, float t = 0.0f) {
    // The GUI context drops its pointer before the old session is destroyed, so no frame draws a
    // freed session.
    guiContext.session = nullptr;
    current.reset();
    // The duration goes in microseconds (60 s gives 60,000,000), and the sample count is duration
    // × 10 + 1 (60 s gives 601).
    auto data = std::make_unique<session::ReplayData>(static_cast<std::int64_t>(std::llround(durationS * 1e6)),
                                                      static_cast<std::uint64_t>(durationS * 10.0f) + 1, true,
                                                      10.0f);
    current = std::make_unique<Session>(context, std::move(data), host, &context.config);
    current->seek(t);
    guiContext.session = current.get();
  }

  void live() {
    guiContext.session = nullptr;
    current.reset();
    current = std::make_unique<session::LiveSession>(context, host, &context.config);
    guiContext.session = current.get();
  }

  void draw() {
    drawLoadingOverlay(guiContext);
    drawReplayBar(guiContext, 70.0f, bar);
    drawRunStateBadge(guiContext);
  }
  void frames(int count) { gui.imgui.frames(count, [this] { draw(); }); }

  void clickText(const char* window, const std::string& words) {
    const auto text = findText(window, words);
    ASSERT_TRUE(text.has_value()) << "no \"" << words << "\" in " << window;
    // Clicks the centre of the text's box, with ImGui's input driven through frames that call
    // draw.
    testing::click(gui.imgui, text->centre(), [this] { draw(); });
  }

  std::string timeText() {
    const auto text = findText(kBar, "Time [s]: ");
    // "(none)" appears in a failed comparison when the bar drew no time row.
    return text ? text->text : std::string("(none)");
  }

  testing::GuiFrame gui;
  aerovant::testing::TempRoot root{"aerovant-replay-bar"};
  Context context{root.path()};
  TestHost host;
  GUIContext guiContext{{}, MissionList{}};
  ReplayBarState bar;
  std::unique_ptr<session::VisualizerSession> current;
};

using ReplayBar = OverlayFixture;

TEST_F(ReplayBar, ShowsTheFillTheTimeAndTheSpeedOfAReplay) {
  replay(60.0f, 3.2f);
  frames(2);
  ASSERT_TRUE(testing::shown(kBar));
  const ImGuiWindow* bar = ImGui::FindWindowByName(kBar);
  // Half the width, centred; a fifth of the height from 0.8 down, grown to hold its rows and kept on screen.
  EXPECT_EQ(bar->Pos.x, 400.0f);
  EXPECT_EQ(bar->Size.x, 800.0f);
  EXPECT_GE(bar->Size.y, 180.0f);
  EXPECT_LE(bar->Pos.y, 720.0f);
  EXPECT_LE(bar->Pos.y + bar->Size.y, 900.0f);
  // 3.2 / 60 is 5.33 %, shown as a whole percent.
  EXPECT_TRUE(findText(kBar, "5%").has_value());  // 3.2 of 60 s
  EXPECT_EQ(timeText(), "Time [s]: 3.20 / 60.00");
  const auto speed = findText(kBar, "1.0x");
  ASSERT_TRUE(speed.has_value());
  EXPECT_EQ(speed->colour, IM_COL32(255, 204, 51, 255));  // amber
  EXPECT_TRUE(findText(kBar, "Slower").has_value());
  EXPECT_TRUE(findText(kBar, "Faster").has_value());

  // The middle button plays a paused or stopped replay and pauses a playing one.
  const std::string play = icons::withIcon(icons::kPlay, " Play");
  const std::string pause = icons::withIcon(icons::kPause, " Pause");
  EXPECT_TRUE(findText(kBar, play).has_value());
  clickText(kBar, play);
  // The state changes within the click's own frame, but that frame's label still read Play.
  EXPECT_EQ(current->getRunState(), SessionRunState::Running);
  frames(1);  // the label was drawn before the button acted
  EXPECT_FALSE(findText(kBar, play).has_value());
  clickText(kBar, pause);
  EXPECT_EQ(current->getRunState(), SessionRunState::Paused);
  current->stop(0);
  frames(1);
  EXPECT_TRUE(findText(kBar, play).has_value());
}

TEST_F(ReplayBar, ShortWindowGrowsTheBarToShowTheTime) {
  // With a 600 px display a fifth is too short for the bar's rows, so the bar grows and its bottom
  // is held at the screen edge: Pos.y + Size.y = 600.
  ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 600.0f);  // a fifth is 120 px
  replay(60.0f, 3.2f);
  frames(3);
  ASSERT_TRUE(testing::shown(kBar));
  const ImGuiWindow* bar = ImGui::FindWindowByName(kBar);
  EXPECT_GT(bar->Size.y, 120.0f);
  EXPECT_EQ(bar->Pos.y + bar->Size.y, 600.0f);
  const auto time = findText(kBar, "Time [s]: 3.20 / 60.00");
  ASSERT_TRUE(time.has_value());
  // The time row's bottom must stay inside the window's lower padding, which shows the grown bar
  // still holds the whole row.
  EXPECT_LE(time->max.y, bar->Pos.y + bar->Size.y - ImGui::GetStyle().WindowPadding.y);
}

TEST_F(ReplayBar, ShownOnlyForAReplayWhileSwitchedOnAndClosedByItsButton) {
  live();
  frames(2);
  EXPECT_FALSE(testing::shown(kBar));
  replay(60.0f);
  // The flag hides the bar even while a replay is loaded; a live session never shows it at all.
  guiContext.showReplayBar = false;
  frames(2);
  EXPECT_FALSE(testing::shown(kBar));
  guiContext.showReplayBar = true;
  frames(2);
  ASSERT_TRUE(testing::shown(kBar));
  clickText(kBar, icons::kClose);
  EXPECT_FALSE(guiContext.showReplayBar);
  frames(1);
  EXPECT_FALSE(testing::shown(kBar));
}

TEST_F(ReplayBar, TransportButtonsSeekWithinTheRun) {
  struct Case {
    float from;
    const char* button;
    float to;
  };
  const Case cases[] = {
      {3.2f, icons::kStepBackward, 2.2f}, {3.2f, icons::kStepForward, 4.2f}, {0.5f, icons::kStepBackward, 0.0f},
      {59.6f, icons::kStepForward, 60.0f}, {30.0f, icons::kBackward, 0.0f}, {30.0f, icons::kForward, 60.0f},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with its start time and button.
    SCOPED_TRACE(::testing::PrintToString(c.from) + " " + c.button);
    replay(60.0f, c.from);
    frames(2);
    clickText(kBar, c.button);
    // The step buttons clamp to 0 and 60, the Backward and Forward buttons jump to the ends, and
    // every case leaves the replay paused.
    EXPECT_NEAR(current->getCurrentTime(), c.to, 1e-5f);
    EXPECT_EQ(timeText(), fmt::format("Time [s]: {:.2f} / 60.00", c.to));
    EXPECT_EQ(current->getRunState(), SessionRunState::Paused);
  }
}

TEST_F(ReplayBar, ClickOnTheBarSeeksToThatShareOfTheRun) {
  replay(60.0f, 3.2f);
  frames(2);
  const ImGuiWindow* bar = ImGui::FindWindowByName(kBar);
  const auto fill = findText(kBar, "5%");
  ASSERT_TRUE(fill.has_value());
  const float left = bar->WorkRect.Min.x;
  const float width = bar->WorkRect.Max.x - left;
  for (const float share : {0.75f, 0.1f}) {
    testing::click(gui.imgui, ImVec2(left + share * width, fill->centre().y), [this] { draw(); });
    // The tolerance is one pixel's worth of run time, 60 s divided by the work-rect width. A click
    // at left + share × width should seek to share × 60 s.
    EXPECT_NEAR(current->getCurrentTime(), share * 60.0f, 60.0f / width);
  }
}

TEST_F(ReplayBar, SpeedButtonsStepATenthWithinTheirRange) {
  struct Case {
    float from;
    const char* button;
    float to;
  };
  const Case cases[] = {
      {1.0f, "Slower", 0.9f}, {0.15f, "Slower", 0.1f}, {0.1f, "Slower", 0.1f},
      {1.0f, "Faster", 1.1f}, {1.95f, "Faster", 2.0f}, {2.0f, "Faster", 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.from) + " " + c.button);
    replay(60.0f);
    current->setSpeed(c.from);
    frames(2);
    clickText(kBar, c.button);
    EXPECT_NEAR(current->getSpeed(), c.to, 1e-6f);
    frames(1);  // the label was formatted before the button acted
    EXPECT_TRUE(findText(kBar, fmt::format("{:.1f}x", c.to)).has_value());
  }
  // Steps that stay in range, including those that clamp, push no notification.
  EXPECT_TRUE(guiContext.notifications.empty());

  // A replay that refuses keeps its speed and the user is told.
  replay<StubbornReplay>(60.0f);
  frames(2);
  clickText(kBar, "Faster");
  // The speed stays at the replay's initial 1.0.
  EXPECT_EQ(current->getSpeed(), 1.0f);
  ASSERT_EQ(guiContext.notifications.size(), 1u);
  EXPECT_EQ(guiContext.notifications[0].text, "Internal error: Failed to alter speed.");
  EXPECT_EQ(guiContext.notifications[0].age, 0.0f);
}

TEST_F(ReplayBar, PlayingFollowsTheToolkitsFrameTime) {
  replay(10.0f);
  current->setSpeed(2.0f);
  frames(2);
  clickText(kBar, "Play");
  // The frame loop updates the session, then the panels draw.
  const auto frame = [this] {
    gui.imgui.frame([this] {
      // Only this frame helper calls update, so the clicks made by clickText leave the time at 0.
      current->update();
      draw();
    });
  };
  ImGui::GetIO().DeltaTime = 0.1f;
  for (int i = 0; i < 3; ++i) frame();
  // Three frames of 0.1 s at twice the speed give 0.6 s.
  EXPECT_NEAR(current->getCurrentTime(), 0.6f, 1e-6f);
  EXPECT_EQ(timeText(), "Time [s]: 0.60 / 10.00");
  current->seek(9.95f);
  current->setSpeed(1.0f);
  for (int i = 0; i < 3; ++i) frame();
  // Starting at 9.95 s, three 0.1 s frames would reach 10.25 s. The time stops at 10 s and the
  // session stays Running.
  EXPECT_EQ(current->getCurrentTime(), 10.0f);
  EXPECT_EQ(current->getRunState(), SessionRunState::Running);
  EXPECT_EQ(timeText(), "Time [s]: 10.00 / 10.00");
  EXPECT_TRUE(findText(kBar, "100%").has_value());
}

using LoadingOverlay = OverlayFixture;

TEST_F(LoadingOverlay, ShownCentredWithATurningSpinnerWhileTheLoaderIsAwaited) {
  replay(60.0f);
  frames(2);
  EXPECT_FALSE(testing::shown("Loading"));
  // The overlay is hidden while no load is requested, and the spinner has not turned.
  EXPECT_EQ(overlayClocks().spinnerAngle, 0.0f);

  guiContext.sessionRequest = SessionRequest::LoadReplay;
  ImGui::GetIO().DeltaTime = 0.25f;
  frames(4);
  ASSERT_TRUE(testing::shown("Loading"));
  const ImGuiWindow* window = ImGui::FindWindowByName("Loading");
  // Centred on the 1600 × 900 display: (1600 − 300) / 2 = 650 and (900 − 100) / 2 = 400.
  EXPECT_EQ(window->Pos.x, 650.0f);
  EXPECT_EQ(window->Pos.y, 400.0f);
  EXPECT_EQ(window->Size.x, 300.0f);
  EXPECT_EQ(window->Size.y, 100.0f);
  const auto text = findText("Loading", "Loading replay data...");
  ASSERT_TRUE(text.has_value());
  EXPECT_NEAR(text->centre().x, 800.0f, 2.0f);
  // The angle advances 6 per second of frame time while the load is pending: 4 frames × 0.25 s × 6
  // = 6.
  EXPECT_FLOAT_EQ(overlayClocks().spinnerAngle, 4 * 6.0f * 0.25f);

  // Gone once the request is settled; the spinner keeps its angle.
  guiContext.sessionRequest = SessionRequest::None;
  frames(2);
  EXPECT_FALSE(testing::shown("Loading"));
  // With no request pending, the two further frames leave the angle at 6.
  EXPECT_FLOAT_EQ(overlayClocks().spinnerAngle, 6.0f);
}

TEST(RunStateBadgeRule, TextAndColourOfEachSession) {
  struct Case {
    bool replay;
    SessionRunState state;
    const char* text;
    ImVec4 colour;
  };
  const ImVec4 teal(0.18f, 0.32f, 0.35f, 1.0f);
  const Case cases[] = {
      {true, SessionRunState::Idle, "Replay Mode", teal},
      {true, SessionRunState::Paused, "Replay Mode", teal},
      {true, SessionRunState::Running, "Replay Mode", teal},
      {true, SessionRunState::Stopped, "Replay Mode", teal},
      {false, SessionRunState::Paused, "Paused", ImVec4(1.0f, 0.8f, 0.2f, 1.0f)},
      {false, SessionRunState::Running, "Running", ImVec4(0.42f, 0.56f, 0.14f, 1.0f)},
      {false, SessionRunState::Stopped, "Concluded", ImVec4(0.5f, 0.0f, 0.0f, 1.0f)},
  };
  for (const Case& c : cases) {
    const auto badge = runStateBadge(c.replay, c.state);
    ASSERT_TRUE(badge.has_value());
    EXPECT_STREQ(badge->text, c.text);
    EXPECT_EQ(badge->colour.x, c.colour.x);
    EXPECT_EQ(badge->colour.y, c.colour.y);
    EXPECT_EQ(badge->colour.z, c.colour.z);
    EXPECT_EQ(badge->colour.w, 1.0f);
  }
  // An idle live session has no badge.
  EXPECT_FALSE(runStateBadge(false, SessionRunState::Idle).has_value());
}

using RunStateBadgeDrawn = OverlayFixture;

// Whether a vertex of the list has that colour.
bool drawsColour(const ImDrawList* list, ImU32 colour) {
  // Compares the packed colour of each vertex exactly, which finds the badge's box by its expected
  // fill colour.
  for (const ImDrawVert& v : list->VtxBuffer) {
    if (v.col == colour) return true;
  }
  return false;
}

TEST_F(RunStateBadgeDrawn, CentredUnderTheMenuBarAndPulsing) {
  live();  // idle: no badge
  frames(1);
  EXPECT_TRUE(testing::drawnTexts(ImGui::GetBackgroundDrawList()).empty());
  // An idle live session draws nothing on the background list, and the pulse clock has not
  // advanced.
  EXPECT_EQ(overlayClocks().badgePulseTime, 0.0f);

  replay(60.0f);
  // The badge text's centre is expected within 3 px of this height.
  const float menuBarBottom = ImGui::GetFrameHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
  struct Pulse {
    float frame;  // s
    ImU32 box;
    ImU32 text;
  };
  // Brightest a quarter period in (l = 1), darkest three quarters in (l = 0.4).
  const Pulse pulses[] = {
      {std::numbers::pi_v<float> / 2.0f, IM_COL32(46, 82, 89, 204), IM_COL32(242, 245, 250, 255)},
      {std::numbers::pi_v<float>, IM_COL32(46, 82, 89, 82), IM_COL32(242, 245, 250, 102)},
  };
  // The pulse clock adds each frame's DeltaTime, so it reads π/2 after the first frame and 3π/2
  // after the second.
  for (const Pulse& p : pulses) {
    ImGui::GetIO().DeltaTime = p.frame;
    frames(1);
    const ImDrawList* background = ImGui::GetBackgroundDrawList();
    const auto texts = testing::drawnTexts(background);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Replay Mode");
    EXPECT_EQ(texts[0].colour, p.text);
    EXPECT_NEAR(texts[0].centre().x, 800.0f, 2.0f);
    EXPECT_NEAR(texts[0].centre().y, menuBarBottom, 3.0f);
    // The box's colour and alpha follow the same pulse as the text.
    EXPECT_TRUE(drawsColour(background, p.box));
  }
}

}  // namespace
}  // namespace aerovant::gui
