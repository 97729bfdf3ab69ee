#include "gui/panels/sim/sim_panels.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "core/log_capture.hpp"
#include "gui/panel_test_support.hpp"
#include "session/flown_run.hpp"
#include "session/live_session.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_session.hpp"

namespace aerovant::gui {
namespace {

using session::SessionRunState;
using testing::DrawnText;
using testing::expectPlace;
using testing::findText;
using testing::shown;

constexpr const char* kOverview = "Simulation Overview";

struct SimFixture {
  testing::PanelWorld world;
  std::unique_ptr<SimPanels> panel;
  std::vector<std::string> commands;

  explicit SimFixture(bool replay = false) {
    world.install(replay);
    GUIContext& c = world.context;
    c.startSimulation = [this] { commands.push_back("start"); };
    c.pauseSimulation = [this] { commands.push_back("pause"); };
    c.resumeSimulation = [this] { commands.push_back("resume"); };
    c.stopSimulation = [this] { commands.push_back("stop"); };
    c.resetSimulation = [this] { commands.push_back("reset"); };
    panel = std::make_unique<SimPanels>(&c);
    frames(3);
  }
  testing::ScriptedSession& session() { return *world.session; }
  void frames(int count = 1) {
    world.gui.imgui.frames(count, [this] { panel->render(); });
  }
  void clickAt(ImVec2 at) {
    testing::click(world.gui.imgui, at, [this] { panel->render(); });
  }
  // Clicks the first text of the window (child windows included) holding the words.
  void clickText(const std::string& words, const char* window = kOverview) {
    const auto text = textIn(window, words);
    ASSERT_TRUE(text.has_value()) << "no \"" << words << "\" in " << window;
    clickAt(text->centre());
  }
  // Texts of a window and of its child windows; a child is named by its parent and id.
  static std::optional<DrawnText> textIn(const char* window, const std::string& words) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      const std::string name = w->Name;
      if (name.rfind(window, 0) != 0) continue;  // the window and its children ("<parent>/<id>_<hash>")
      if (!w->Active) continue;
      for (const DrawnText& text : testing::drawnTexts(w)) {
        if (text.text.find(words) != std::string::npos) return text;
      }
    }
    return std::nullopt;
  }
  static bool enabledText(const char* window, const std::string& words) {
    const auto text = textIn(window, words);
    EXPECT_TRUE(text.has_value()) << words;
    return text.has_value() && text->alpha() > 0.9f;
  }
};

TEST(SimPanelsOverview, PlaceOnA1600By900DisplayAndCollapsing) {
  SimFixture f;
  expectPlace(kOverview, {1328.0f, 297.0f}, {272.0f, 603.0f});
  EXPECT_TRUE(findText(kOverview, "Overview Panel").has_value());
  f.clickText("\uF101");
  EXPECT_FALSE(f.world.context.showOverview);
  f.frames(2);
  EXPECT_FALSE(shown(kOverview));
  ASSERT_TRUE(shown("ShowPanel"));
  const ImGuiWindow* button = ImGui::FindWindowByName("ShowPanel");
  EXPECT_FLOAT_EQ(button->Pos.x, 1600.0f - 50.0f);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_FLOAT_EQ(button->Pos.y, 900.0f - (2.0f * style.FramePadding.y + ImGui::CalcTextSize("\uF100").y +
                                           2.0f * style.WindowPadding.y));
  f.clickText("\uF100", "ShowPanel");
  EXPECT_TRUE(f.world.context.showOverview);
  f.frames(1);
  EXPECT_TRUE(shown(kOverview));
}

TEST(SimPanelsOverview, RunControlsFollowTheRunStateAndRequests) {
  SimFixture f;
  const struct {
    const char* name;
    SessionRunState state;
    SessionRequest request;
    const char* status;
    const char* first;
    bool firstEnabled, stop, reset, edit, results;
  } cases[] = {
      {"idle", SessionRunState::Idle, SessionRequest::None, "Uninitialized", "Start", true, false, false, true, false},
      {"running", SessionRunState::Running, SessionRequest::None, "Running", "Pause", true, true, true, true, false},
      {"paused", SessionRunState::Paused, SessionRequest::None, "Paused", "Resume", true, true, true, true, false},
      {"stopped", SessionRunState::Stopped, SessionRequest::None, "Terminated", "Resume", false, false, true, true,
       true},
      {"running, stop pending", SessionRunState::Running, SessionRequest::Stop, "Running", "Pause", false, false,
       false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.session().setRunState(c.state);
    f.world.context.sessionRequest = c.request;
    f.frames(1);
    EXPECT_TRUE(f.textIn(kOverview, c.status).has_value());
    EXPECT_EQ(f.enabledText(kOverview, c.first), c.firstEnabled);
    EXPECT_EQ(f.enabledText(kOverview, "Stop"), c.stop);
    EXPECT_EQ(f.enabledText(kOverview, "Reset"), c.reset);
    EXPECT_EQ(f.enabledText(kOverview, "Edit"), c.edit);
    EXPECT_EQ(f.enabledText(kOverview, "Results"), c.results);
    EXPECT_TRUE(f.enabledText(kOverview, "Plots"));
    EXPECT_TRUE(f.enabledText(kOverview, "Telemetry"));
  }
  // Loading a replay: the status line says only that.
  f.world.context.sessionRequest = SessionRequest::LoadReplay;
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Loading Replay").has_value());
  EXPECT_FALSE(f.textIn(kOverview, "Elapsed [s]:").has_value());
}

TEST(SimPanelsOverview, ButtonsCallTheirCommands) {
  SimFixture f;
  f.clickText("Start");
  f.session().setRunState(SessionRunState::Running);
  f.frames(1);
  f.clickText("Pause");
  f.clickText("Stop");
  f.clickText("Reset");
  f.session().setRunState(SessionRunState::Paused);
  f.frames(1);
  f.clickText("Resume");
  EXPECT_EQ(f.commands, (std::vector<std::string>{"start", "pause", "stop", "reset", "resume"}));
  f.clickText("Edit");
  f.clickText("Plots");
  f.clickText("Telemetry");
  EXPECT_TRUE(f.world.context.editorOpen);
  EXPECT_TRUE(f.world.context.showPlots);
  EXPECT_TRUE(f.world.context.showStateHistory);
  // Disabled buttons do nothing.
  f.session().setRunState(SessionRunState::Idle);
  f.frames(1);
  f.clickText("Reset");
  f.clickText("Results");
  EXPECT_EQ(f.commands.size(), 5u);
  EXPECT_FALSE(f.world.context.showResults);
}

TEST(SimPanelsOverview, SpeedRowAsksTheSessionWithinItsLimits) {
  SimFixture f;
  const auto label = f.textIn(kOverview, "Speed: 1.0x");
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(label->colour, ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.8f, 0.2f, 1.0f)));
  f.clickText("Slower");
  EXPECT_EQ(f.session().speedRequests, (std::vector<float>{1.0f - 0.1f}));
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Speed: 0.9x").has_value());
  f.clickText("Faster");
  EXPECT_EQ(f.session().speedRequests.back(), (1.0f - 0.1f) + 0.1f);

  // At the limits the buttons are disabled and ask nothing.
  f.session().speed = 0.1f;
  f.frames(1);
  f.clickText("Slower");
  f.session().speed = 2.0f;
  f.frames(1);
  f.clickText("Faster");
  EXPECT_EQ(f.session().speedRequests.size(), 2u);

  // 0.2 asks for 0.1, which a live session takes.
  f.session().speed = 0.2f;
  f.frames(1);
  f.clickText("Slower");
  EXPECT_EQ(f.session().speed, 0.2f - 0.1f);
  EXPECT_TRUE(f.world.context.notifications.empty());
}

TEST(SimPanelsOverview, RefusedSpeedChangesBecomeNotifications) {
  SimFixture f;
  f.session().refuseSpeed = true;
  f.clickText("Slower");
  f.clickText("Faster");
  EXPECT_EQ(f.session().speed, 1.0f);
  ASSERT_EQ(f.world.context.notifications.size(), 2u);
  EXPECT_EQ(f.world.context.notifications[0].text, "Internal Error: Failed to slow simulation speed.");
  EXPECT_EQ(f.world.context.notifications[0].age, 0.0f);
  EXPECT_EQ(f.world.context.notifications[1].text, "Internal Error: Failed to raise simulation speed.");
}

TEST(SimPanelsOverview, ResetInsideTheDrawReplacesTheSessionTheRestOfTheDrawReads) {
  SimFixture f;
  f.session().setRunState(SessionRunState::Stopped);
  // As the visualizer: a reset builds a new session and destroys the old one at once.
  f.world.context.resetSimulation = [&f] {
    f.commands.push_back("reset");
    testing::ScriptedSession& next = f.world.install();
    next.speed = 0.5f;
  };
  f.frames(1);
  const auto reset = f.textIn(kOverview, "Reset");
  ASSERT_TRUE(reset.has_value());
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = reset->centre();
  f.frames(1);
  io.MouseDown[0] = true;
  f.frames(1);
  io.MouseDown[0] = false;
  f.frames(1);  // the release: the reset runs inside this frame's draw
  EXPECT_EQ(f.commands, (std::vector<std::string>{"reset"}));
  // The speed row of the same frame shows the new session's speed, and the panel holds the new session.
  EXPECT_TRUE(f.textIn(kOverview, "Speed: 0.5x").has_value());
  EXPECT_EQ(f.panel->getSession(), f.world.session.get());
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Uninitialized").has_value());
}

TEST(SimPanelsOverview, StartWithUnsavedChangesAsksFirst) {
  SimFixture f;
  testing::LogCapture log;  // after the working root's Context, which sets up the logging
  f.session().getConfig().monitor().battery_failsafe_soc += 1.0;
  ASSERT_TRUE(f.session().getConfig().updateModified());
  f.frames(1);
  f.clickText("Start");
  EXPECT_TRUE(f.commands.empty());
  EXPECT_TRUE(f.world.context.startConfirmRequested);
  EXPECT_TRUE(log.has("debug|[Sim Panels] Displaying dirty confirmation to start mission."));
  f.frames(2);
  ASSERT_TRUE(shown("Start Mission Dirty Confirm"));
  EXPECT_TRUE(findText("Start Mission Dirty Confirm", "There are unsaved changes to the configuration.").has_value());

  f.clickText("Cancel", "Start Mission Dirty Confirm");
  EXPECT_FALSE(f.world.context.startConfirmRequested);
  f.frames(1);
  EXPECT_FALSE(shown("Start Mission Dirty Confirm"));
  EXPECT_TRUE(f.commands.empty());

  f.world.context.startConfirmRequested = true;
  f.frames(2);
  f.clickText("Open Configuration Menu", "Start Mission Dirty Confirm");
  EXPECT_TRUE(f.world.context.showManager);
  EXPECT_EQ(f.world.context.managerTab, kManagerTabMissions);
  EXPECT_TRUE(f.commands.empty());

  // Cleared from elsewhere (the visualizer, a key): the modal goes and gives the keyboard back.
  f.world.context.startConfirmRequested = true;
  f.frames(2);
  ASSERT_TRUE(shown("Start Mission Dirty Confirm"));
  f.world.context.startConfirmRequested = false;
  f.frames(2);
  EXPECT_FALSE(shown("Start Mission Dirty Confirm"));
  EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
  EXPECT_EQ(ImGui::GetTopMostPopupModal(), nullptr);

  f.world.context.startConfirmRequested = true;
  f.frames(2);
  f.clickText("Start \uF05A", "Start Mission Dirty Confirm");
  EXPECT_EQ(f.commands, (std::vector<std::string>{"start"}));
  EXPECT_TRUE(log.has("info|[Sim Panels] Start confirmed, starting simulation"));
}

TEST(SimPanelsOverview, AReplayShowsItsOwnActions) {
  SimFixture f(true);
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Replay").has_value());
  EXPECT_TRUE(f.textIn(kOverview, "Replay Ba").has_value());  // clipped by its narrow column
  EXPECT_TRUE(f.textIn(kOverview, "End Replay").has_value());
  EXPECT_FALSE(f.textIn(kOverview, "Start").has_value());
  EXPECT_FALSE(f.textIn(kOverview, "Speed:").has_value());
  EXPECT_TRUE(f.textIn(kOverview, "Show Wind").has_value());
  f.clickText("Replay Ba");
  EXPECT_FALSE(f.world.context.showReplayBar);

  // End Replay asks for the live session that ends the replay, and the rest of the panel draws it.
  f.world.context.endReplay = [&f] { return &f.world.install(false); };
  f.clickText("End Replay");
  EXPECT_EQ(f.panel->getSession(), f.world.session.get());
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Start").has_value());
}

TEST(SimPanelsOverview, SceneOptions) {
  SimFixture f;
  EXPECT_TRUE(f.textIn(kOverview, "Wind Preview").has_value());
  f.world.context.showEstimate = false;
  f.world.context.showCovariance = true;
  f.frames(1);
  EXPECT_FALSE(f.enabledText(kOverview, "Cov. Ellips."));
  f.clickText("Cov. Ellips.");
  EXPECT_TRUE(f.world.context.showCovariance);  // kept for when the estimate is drawn again
  f.clickText("Drone Est.");
  EXPECT_TRUE(f.world.context.showEstimate);
  EXPECT_TRUE(f.enabledText(kOverview, "Cov. Ellips."));
  f.clickText("Cov. Ellips.");
  EXPECT_FALSE(f.world.context.showCovariance);
  f.clickText("Minimap");
  EXPECT_FALSE(f.world.context.showMinimap);
  f.session().setRunState(SessionRunState::Running);
  f.frames(1);
  EXPECT_TRUE(f.textIn(kOverview, "Show Wind").has_value());
}

constexpr const char* kSensors = "Sensor Status";

TEST(SensorStatusPanel, AbsentWhileIdlePlacedWhileRunning) {
  SimFixture f;
  EXPECT_FALSE(shown(kSensors));
  f.session().setRunState(SessionRunState::Running);
  f.session().getSnapshot().flightStatus.status = msg::SystemStatus::Degraded;
  f.session().getSnapshot().flightStatus.mode = msg::FlightMode::ReturnToHome;
  f.session().getSnapshot().monitorStatus[msg::Subsystem::Mag].health = msg::Health::Failed;
  // Keyboard navigation on, as the program's window has it.
  ImGui::GetIO().KeyMap[ImGuiKey_Space] = 32;
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  f.frames(2);
  // Its bottom at 0.68 of the height; raised from 0.32 to hold its four cards (351 px).
  expectPlace(kSensors, {0.0f, 261.0f}, {300.0f, 351.0f});
  // Appearing with the run, it takes no keyboard from the run keys.
  EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
  const auto degraded = findText(kSensors, "DEGRADED");
  ASSERT_TRUE(degraded.has_value());
  EXPECT_TRUE(findText(kSensors, "SYSTEM STATUS:").has_value());
  EXPECT_TRUE(findText(kSensors, "RETURN_TO_HOME").has_value());
  // Cards: GPS, MAG, BAR, IMU, with titles and a dot in the health's colour (red for the failed magnetometer).
  for (const char* words : {"GPS Navigation", "Heading Reference", "Level Pressure", "Gyro & Accelerometer"}) {
    EXPECT_TRUE(f.textIn(kSensors, words).has_value()) << words;
  }
  const ImGuiWindow* mag = testing::windowStartingWith(std::string(kSensors) + "/Mag_Item");
  ASSERT_NE(mag, nullptr);
  bool redDot = false;
  for (const DrawnText& text : testing::drawnTexts(mag)) {
    const ImU32 rgb = text.colour & ~IM_COL32_A_MASK;
    redDot = redDot || (text.text == "\u25CF" && rgb == (IM_COL32(255, 0, 0, 0)));
  }
  EXPECT_TRUE(redDot);
}

TEST(SensorStatusPanel, GpsSwitchPublishesTheCommandAndFlipsTheFlag) {
  SimFixture f;
  f.session().setRunState(SessionRunState::Running);
  f.session().currentTime = 12.5f;
  f.frames(2);
  f.clickText("ON", (std::string(kSensors) + "/GPS_Item").c_str());
  ASSERT_EQ(f.session().published.size(), 1u);
  const msg::SimulationCommand& off = f.session().published[0];
  EXPECT_EQ(off.stamp, 12'500'000);
  const auto& toggle = std::get<msg::EnableOrDisableSensor>(std::get<msg::SensorCmd>(off.command));
  EXPECT_EQ(toggle.sensor, msg::SensorID::Gps);
  EXPECT_FALSE(toggle.enabled);
  EXPECT_FALSE(f.session().getConfig().sensorsEnabled().gps);
  f.frames(1);
  EXPECT_TRUE(f.textIn((std::string(kSensors) + "/GPS_Item").c_str(), "OFF").has_value());
  f.clickText("OFF", (std::string(kSensors) + "/GPS_Item").c_str());
  ASSERT_EQ(f.session().published.size(), 2u);
  EXPECT_TRUE(std::get<msg::EnableOrDisableSensor>(std::get<msg::SensorCmd>(f.session().published[1].command)).enabled);

  // The IMU switch never acts; a stopped run greys every switch.
  f.clickText("ON", (std::string(kSensors) + "/IMU_Item").c_str());
  f.session().setRunState(SessionRunState::Stopped);
  f.frames(1);
  EXPECT_FALSE(f.enabledText((std::string(kSensors) + "/Bar_Item").c_str(), "ON"));
  f.clickText("ON", (std::string(kSensors) + "/Bar_Item").c_str());
  EXPECT_EQ(f.session().published.size(), 2u);
  EXPECT_TRUE(f.session().getConfig().sensorsEnabled().barometer);
}

constexpr const char* kSearch = "State Search History";

TEST(StateSearchHistoryPanel, IdleShowsOnlyTheNoteAndTrackingSamplesTheCurrentTime) {
  SimFixture f;
  f.world.context.showStateHistory = true;
  f.frames(2);
  EXPECT_TRUE(f.textIn(kSearch, "State History will be displayed here on an active run").has_value());
  EXPECT_FALSE(f.textIn(kSearch, "Track Simulation Time").has_value());

  session::TelemetrySnapshot snapshot;
  session::SetpointSnapshot setpoint;
  for (int i = 0; i < 700; ++i) {
    const float t = 0.02f * static_cast<float>(i);
    snapshot.truePosition = {t, 1.0f, 2.0f};
    f.session().getHistory().push(t, snapshot, setpoint);
  }
  f.session().setRunState(SessionRunState::Running);
  f.session().currentTime = 12.34f;
  f.session().endTime = 12.34f;
  f.frames(2);
  EXPECT_TRUE(f.textIn(kSearch, "12.34 s").has_value());
  EXPECT_TRUE(f.textIn(kSearch, "Position ENU [m]: 12.34, 1.00, 2.00").has_value());
}

TEST(StateSearchHistoryPanel, AWrappedLiveHistoryShowsTheSampleOfTheSlidersTime) {
  SimFixture f;
  f.world.install(false, 100);  // 100 samples: 2 s of history
  f.world.context.showStateHistory = true;
  session::TelemetrySnapshot snapshot;
  session::SetpointSnapshot setpoint;
  for (int i = 0; i < 250; ++i) {
    const float t = 0.02f * static_cast<float>(i);
    snapshot.truePosition = {t, 0.0f, 0.0f};
    f.session().getHistory().push(t, snapshot, setpoint);
  }
  f.session().setRunState(SessionRunState::Running);
  f.session().currentTime = 4.01f;
  f.session().endTime = 4.98f;
  f.frames(2);
  EXPECT_TRUE(f.textIn(kSearch, "Position ENU [m]: 4.00,").has_value());

  // Dragging the slider to its left end shows the oldest sample held (3.00 s), not one of another moment.
  ImGuiWindow* window = ImGui::FindWindowByName(kSearch);
  ASSERT_NE(window, nullptr);
  const auto slider = f.textIn(kSearch, "4.01 s");
  ASSERT_TRUE(slider.has_value());
  const float width = 0.6f * (window->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x);
  f.clickAt(ImVec2(slider->centre().x - width / 2.0f + 2.0f, slider->centre().y));
  EXPECT_FALSE(f.panel->getStateSearch().trackSimulationTime);
  EXPECT_FLOAT_EQ(f.panel->getStateSearch().searchTime, 3.0f);
  f.frames(1);
  EXPECT_TRUE(f.textIn(kSearch, "Position ENU [m]: 3.00,").has_value());
  // The run goes on; the table stays at the chosen time.
  f.session().currentTime = 4.5f;
  f.frames(1);
  EXPECT_TRUE(f.textIn(kSearch, "Position ENU [m]: 3.00,").has_value());

  // A new session resets the search to 0 with tracking on.
  f.world.install(true, 10);
  EXPECT_EQ(f.panel->getStateSearch().searchTime, 0.0f);
  EXPECT_TRUE(f.panel->getStateSearch().trackSimulationTime);
}

// The text the table shows for a number of the history (its own format, as the table prints it).
std::string searchLine(const char* format, float a, float b, float c) {
  char line[128];
  std::snprintf(line, sizeof line, format, static_cast<double>(a), static_cast<double>(b), static_cast<double>(c));
  return line;
}

// A live run of the default mission, its window opened while it flies, again and again: from the
// first frame it is drawn, the table shows the values the run's history holds at the slider's
// time (the newest sample at or before it: the clock runs ahead of the samples a frame has taken
// in), never the start state of the history's slots not written yet.
TEST(StateSearchHistoryPanel, OpenedDuringALiveRunItShowsTheValuesAtTheSlidersTimeFromItsFirstFrame) {
  SimFixture f;
  f.world.host.frameDelta = 1.0f / 60.0f;
  auto made = std::make_unique<session::LiveSession>(f.world.workspace.context, f.world.host,
                                                     &f.world.workspace.context.config);
  session::LiveSession& live = *made;
  f.world.context.session = made.get();
  for (const auto& listener : f.world.context.sessionListeners) listener(made.get());
  const auto frame = [&] {
    f.world.gui.imgui.frame([&] {
      live.update();
      f.panel->render();
    });
  };
  ASSERT_TRUE(live.start());
  const session::TelemetryHistory& history = live.getHistory();
  for (const float openAt : {1.0f, 1.5f, 2.0f, 2.5f}) {
    while (live.getCurrentTime() < openAt && live.getRunState() != SessionRunState::Stopped) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(live.getRunState(), SessionRunState::Running);
    f.world.context.showStateHistory = true;
    frame();
    SCOPED_TRACE(::testing::Message() << "opened at " << live.getCurrentTime() << " s");
    const float t = f.panel->getStateSearch().searchTime;
    EXPECT_EQ(t, live.getCurrentTime());
    std::uint64_t at = history.time.size;
    while (at > 0 && history.time.at(at - 1) > t) --at;
    ASSERT_GT(at, 0u) << "no sample at or before " << t;
    const std::uint64_t sample = at - 1;
    const auto value = [&](const session::FloatRing& ring) { return ring.at(sample); };
    const std::string position = searchLine("Position ENU [m]: %.2f, %.2f, %.2f", value(history.truePosition[0]),
                                            value(history.truePosition[1]), value(history.truePosition[2]));
    const std::string soc = searchLine("SoC [%%]: (%.2f)", value(history.battery[2]), 0.0f, 0.0f);
    const char* table = "State Search History/Telemetry Table Container";
    EXPECT_TRUE(f.textIn(table, position).has_value()) << "expected " << position << " at " << t << " s";
    EXPECT_TRUE(f.textIn(table, soc).has_value()) << "expected " << soc;
    EXPECT_FALSE(f.textIn(table, "SoC [%]: (0.00)").has_value()) << "the start state shows";
    f.world.context.showStateHistory = false;
    frame();
  }
  live.stop(0);
  ASSERT_TRUE(sessiontest::waitFor([&] {
    live.update();
    return live.getRunState() == SessionRunState::Stopped;
  }));
  live.join();
  f.world.context.session = nullptr;
}

TEST(StateSearchHistoryPanel, ValuesAndColoursOfTheTable) {
  SimFixture f;
  f.world.context.showStateHistory = true;
  f.session().getConfig().drone().actuator.esc_low_voltage_cutoff = 10.5;
  f.session().getConfig().drone().actuator.esc_max_temp = 80.0;
  session::TelemetrySnapshot& s = f.session().getSnapshot();
  s.motorVoltages = {10.5f, 11.0f, 11.1f, 12.0f};
  s.motorTemperatures = {80.0f, 76.0f, 75.9f, 20.0f};
  s.magneticField = {21.0f, -4.5f, 43.25f};
  s.gps.position = {1.0, 2.0, -3.0};  // north-east-down
  s.estimateGyroBias = {0.001f, -0.002f, 0.003f};
  s.estimateAccelBias = {0.04f, -0.05f, 0.06f};
  s.monitorStatus[msg::Subsystem::Battery].health = msg::Health::Degraded;
  f.session().setRunState(SessionRunState::Paused);
  f.frames(1);  // the first content frame copies the snapshot
  ImGui::SetWindowPos(kSearch, ImVec2(0.0f, 0.0f));
  ImGui::SetWindowSize(kSearch, ImVec2(1200.0f, 900.0f));  // every line in view
  f.frames(2);
  const char* middle = "State Search History/Telemetry Table Container";
  // Colour of the text run that starts with the words (runs of one colour on one line are joined).
  const auto colourOf = [&](const std::string& words) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (std::string(w->Name).rfind(middle, 0) != 0) continue;
      for (const DrawnText& text : testing::drawnTexts(w)) {
        if (text.text.rfind(words, 0) == 0) return text.colour & ~IM_COL32_A_MASK;
      }
    }
    ADD_FAILURE() << "no text starting with " << words;
    return 0u;
  };
  const ImU32 red = IM_COL32(255, 0, 0, 0);
  const ImU32 yellow = IM_COL32(255, 255, 0, 0);
  const ImU32 plain = ImGui::GetColorU32(ImGuiCol_Text) & ~IM_COL32_A_MASK;
  EXPECT_EQ(colourOf("10.50"), red);
  EXPECT_EQ(colourOf("11.00"), yellow);
  EXPECT_EQ(colourOf("11.10"), plain);
  EXPECT_EQ(colourOf("80.00"), red);
  EXPECT_EQ(colourOf("76.00"), yellow);
  EXPECT_EQ(colourOf("75.90"), plain);
  EXPECT_TRUE(f.textIn(middle, "Mag. field [uT]: (21.00, -4.50, 43.25)").has_value());
  EXPECT_TRUE(f.textIn(middle, "Position [m]: (2.00, 1.00, 3.00)").has_value());
  EXPECT_TRUE(f.textIn(middle, "ESC Threshold: 10.50 [V], 80.0 [ºC]").has_value());
  // The estimator's biases in their own units: a rate and an acceleration.
  EXPECT_TRUE(f.textIn(middle, "Gyroscope Bias [rad/s]: (0.0010, -0.0020, 0.0030)").has_value());
  EXPECT_TRUE(f.textIn(middle, "Accelerometer Bias [m/s²]: (0.0400, -0.0500, 0.0600)").has_value());
  EXPECT_EQ(colourOf("degraded"), IM_COL32(255, 166, 0, 0));
}

constexpr const char* kResults = "Mission Complete";

TEST(MissionResults, OutcomeBatteryAndActions) {
  SimFixture f;
  f.world.context.showResults = true;
  f.frames(1);
  EXPECT_FALSE(f.world.context.showResults);  // an idle live session closes it
  EXPECT_FALSE(shown(kResults));

  f.session().setRunState(SessionRunState::Stopped);
  f.session().endTime = 61.234f;
  f.session().getSnapshot().monitorStatus.batterySoc = 87.46;
  f.session().progress.status = msg::MissionStatus::Completed;
  f.session().progress.milestones = {msg::FlightMilestone::SystemInitialized, msg::FlightMilestone::WaypointsCompleted};
  f.session().progress.waypoints.resize(5);
  f.session().progress.reachedCount = 3;
  f.session().progress.timeoutCount = 1;
  RunMetadata run;
  run.summary = RunSummary{};
  run.summary->end_status = SimulationEndStatus::UserTerminated;
  f.world.context.runs = {run};
  f.world.context.liveRunIndex = 0;
  f.world.context.showResults = true;
  f.frames(2);
  ASSERT_TRUE(shown(kResults));
  // From a fifth of the width to 60 px left of four fifths, from under the run badge to 8 px above
  // where the replay bar would start.
  expectPlace(kResults, {320.0f, 68.0f}, {900.0f, 644.0f});
  const auto success = findText(kResults, "Mission Status: SUCCESS");
  ASSERT_TRUE(success.has_value());
  EXPECT_EQ(success->colour, IM_COL32(0, 255, 0, 255));
  EXPECT_TRUE(findText(kResults, "Terminated by user").has_value());
  EXPECT_TRUE(findText(kResults, "Time Elapsed: 61.23 s").has_value());
  EXPECT_TRUE(findText(kResults, "Battery Used: 12.5 %").has_value());
  EXPECT_TRUE(findText(kResults, "Waypoints Completed |").has_value());
  EXPECT_TRUE(f.textIn(kResults, "Waypoints Reached | Timeout/Skipped | Not processed: 3 | 1 | 1").has_value());

  f.clickText("Reset & Close", kResults);
  EXPECT_FALSE(f.world.context.showResults);
  EXPECT_EQ(f.commands, (std::vector<std::string>{"reset"}));
}

TEST(MissionResults, RuleEndedRunAndReplay) {
  SimFixture f(true);
  f.session().progress.status = msg::MissionStatus::Failed;
  f.session().progress.statusText = "Waypoint timed out: mission aborted";
  EventRule rule;
  rule.trigger = msg::FlightMilestone::WaypointTimeout;
  f.session().progress.terminatingRule = rule;
  RunMetadata run;
  run.summary = RunSummary{};
  run.summary->end_status = SimulationEndStatus::InternalTerminated;
  f.world.context.runs = {RunMetadata{}, run};
  f.world.context.replayRunIndex = 1;
  f.world.context.showResults = true;
  f.frames(1);
  // The two extra lines push the buttons down: a taller window, on the screen.
  ImGui::SetWindowPos(kResults, ImVec2(0.0f, 0.0f));
  ImGui::SetWindowSize(kResults, ImVec2(960.0f, 800.0f));
  f.frames(2);
  EXPECT_TRUE(findText(kResults, "Mission Status: Failed").has_value());
  EXPECT_TRUE(findText(kResults, "Waypoint timed out: mission aborted").has_value());
  const auto trigger = findText(kResults, "Triggered by event: Waypoint Timeout");
  ASSERT_TRUE(trigger.has_value());
  EXPECT_EQ(trigger->colour, IM_COL32(255, 255, 0, 255));
  // A replay cannot be reset from here.
  EXPECT_FALSE(f.enabledText(kResults, "Reset & Close"));
  f.clickText("Reset & Close", kResults);
  EXPECT_TRUE(f.commands.empty());
  EXPECT_TRUE(f.world.context.showResults);
  // Without a summary the end is unknown.
  f.world.context.runs[1].summary.reset();
  f.frames(1);
  EXPECT_TRUE(findText(kResults, "Unknown simulation end status").has_value());
}

// The results of a replay say what the run's own records say, as the live run's did at its end:
// a one-waypoint mission flown by the real program, opened through the loader into a replay
// session. (Its waypoint.csv stops at the last waypoint change, "in progress".)
TEST(MissionResults, AReplayShowsTheOutcomeItsRunRecorded) {
  testing::FlownRun flown;
  const nlohmann::json report = e2e::readJsonFile(flown.file("summary.json"))["FlightManager"];
  ASSERT_EQ(report["status"], "completed");
  ASSERT_EQ(report["waypoints_reached"], 1);
  session::ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(flown.run, 0));
  while (loader.getStatus() == session::ReplayLoadStatus::Loading) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(loader.getStatus(), session::ReplayLoadStatus::Loaded) << loader.getError().value_or("");
  const auto config = loader.takeConfiguration();

  testing::GuiFrame gui;
  testing::PlotLayerScope plotLayer;
  sessiontest::Workspace workspace;
  sessiontest::FakeHost host;
  sessiontest::FakeMeasurer measurer;
  host.measurer = &measurer;
  GUIContext context{{flown.run}, MissionList{}};
  session::ReplaySession replay(workspace.context, loader.takeReplayData(), host, config.get());
  context.session = &replay;
  context.replayRunIndex = 0;
  SimPanels panel(&context);
  context.showResults = true;
  gui.imgui.frames(3, [&] { panel.render(); });
  ASSERT_TRUE(shown(kResults));
  const std::string texts[] = {"Mission Status: SUCCESS", "Mission completed", "Triggered by event: Home Reached"};
  for (const std::string& text : texts) EXPECT_TRUE(findText(kResults, text).has_value()) << text;
  EXPECT_TRUE(SimFixture::textIn(kResults, "Waypoints Reached | Timeout/Skipped | Not processed: 1 | 0 | 0").has_value());
  // Played to its middle, the end of the run is still what the results say.
  replay.seek(0.5f * replay.getEndTime());
  gui.imgui.frames(1, [&] { panel.render(); });
  EXPECT_TRUE(findText(kResults, "Mission Status: SUCCESS").has_value());
}

TEST(LiveWaypoints, ConfiguredBeforeTheRunAndProgressDuringIt) {
  SimFixture f;
  msg::Waypoint w;
  w.position = {10.0, 20.0, -5.0};
  w.yaw = 1.5707963267948966;
  f.session().getConfig().mission().waypoints = {w, w, w};
  f.frames(1);
  const char* table = "Simulation Overview/TabBarArea";
  EXPECT_TRUE(f.textIn(table, "(20.00, 10.0").has_value());  // east, north, up; clipped by the column
  EXPECT_TRUE(f.textIn(table, "90.0").has_value());
  EXPECT_TRUE(f.textIn(table, "2").has_value());
  EXPECT_FALSE(f.textIn(table, "pending").has_value());

  f.session().setRunState(SessionRunState::Running);
  f.session().currentTime = 10.5f;
  f.session().progress.waypoints.resize(3);
  f.session().progress.waypoints[0].status = msg::WaypointStatus::Reached;
  f.session().progress.waypoints[0].delta_time = 3.25;
  f.session().progress.waypoints[1].status = msg::WaypointStatus::Active;
  f.session().progress.waypoints[1].time_assigned = 4.0;
  f.session().progress.activeIndex = 1;
  f.frames(1);
  const auto active = f.textIn(table, "active");
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->colour, IM_COL32(0, 255, 0, 255));  // the current row is green
  // The elapsed times stand in the last column, which the narrow table scrolls sideways to.
  for (ImGuiWindow* window : GImGui->Windows) {
    const std::string name = window->Name;
    if (name.rfind(table, 0) == 0 && name.find("/Mission Live Status_") != std::string::npos) {
      ImGui::SetScrollX(window, window->ScrollMax.x);
    }
  }
  f.frames(1);
  EXPECT_TRUE(f.textIn(table, "6.5").has_value());  // 10.5 − 4.0
  EXPECT_TRUE(f.textIn(table, "3.2").has_value());  // reached row: its elapsed time
  const auto reached = f.textIn(table, "reached");
  ASSERT_TRUE(reached.has_value());
  EXPECT_NE(reached->colour, IM_COL32(0, 255, 0, 255));
}

}  // namespace
}  // namespace aerovant::gui
