#include "gui/panels/plots/plots_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/log_capture.hpp"
#include "gui/panel_test_support.hpp"
#include "gui/plot/plot_internal.hpp"
#include "session/live_session.hpp"
#include "session/recorded_run.hpp"
#include "session/replay_loader.hpp"
#include "session/replay_session.hpp"

namespace aerovant::gui {
namespace {

using testing::shown;

struct PlotsFixture {
  testing::PanelWorld world;
  std::unique_ptr<PlotsPanel> panel;

  // A session of the program's own (live or replay) in place of the scripted one; each frame
  // updates it before the panels are drawn, as the frame loop does.
  std::unique_ptr<session::VisualizerSession> real;

  void make() { panel = std::make_unique<PlotsPanel>(&world.context); }
  void frames(int count = 1) {
    world.gui.imgui.frames(count, [this] { draw(); });
  }
  void draw() {
    if (real) real->update();
    panel->render();
  }
  template <typename Session>
  Session& installReal(std::unique_ptr<Session> next) {
    Session& installed = *next;
    world.context.session = next.get();
    for (const auto& listener : world.context.sessionListeners) listener(next.get());
    real = std::move(next);
    return installed;
  }
  session::TelemetryHistory& history() { return world.session->getHistory(); }
  // Opens the plots window tall enough for every plot of a tab to be in view (plots out of view are skipped).
  void showAllPlots() {
    ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 7000.0f);
    world.context.showPlots = true;
    frames(1);
    ImGui::SetWindowPos("Plots", ImVec2(0.0f, 0.0f));
    ImGui::SetWindowSize("Plots", ImVec2(1200.0f, 6000.0f));
    frames(1);
  }
  // Samples at 0.02 s whose values tell their time.
  void push(int count) {
    session::TelemetrySnapshot snapshot;
    session::SetpointSnapshot setpoint;
    for (int i = 0; i < count; ++i) {
      const float t = 0.02f * static_cast<float>(pushed++);
      snapshot.truePosition = {t, -t, 2.0f * t};
      history().push(t, snapshot, setpoint);
    }
    world.session->currentTime = 0.02f * static_cast<float>(pushed - 1);
  }
  int pushed = 0;
};

// Whether a window whose name starts with the prefix drew vertices of the colour at the pixel row (a line
// quad spans about a pixel and a half around it).
bool lineAtRow(const char* prefix, ImU32 colour, float y) {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (!w->Active || std::string(w->Name).rfind(prefix, 0) != 0) continue;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
      if (v.col == colour && std::fabs(v.pos.y - y) <= 2.0f) return true;
    }
  }
  return false;
}

const plot::Item* itemOf(const char* plotTitle, const char* label) {
  const plot::PlotState* plot = plot::findPlot(plotTitle);
  return plot == nullptr ? nullptr : plot->findItem(label);
}

TEST(PlotsPanel, BuildsTheSeriesForEachSessionItIsShown) {
  PlotsFixture f;
  testing::LogCapture log;
  f.make();
  EXPECT_TRUE(f.panel->getSeries().empty());
  EXPECT_TRUE(log.lines().empty());

  f.world.install();
  EXPECT_EQ(log.count("info|[Plots & Results] Initializing plot series"), 1u);
  ASSERT_EQ(f.panel->getSeries().size(), 152u);
  EXPECT_EQ(f.panel->getSeries()[76].channel, &f.history().pid[0][12]);

  f.world.install();  // the first session is destroyed after the listener ran
  ASSERT_EQ(f.panel->getSeries().size(), 152u);
  EXPECT_EQ(f.panel->getHistory(), &f.history());
  EXPECT_EQ(f.panel->getSeries()[123].channel, &f.history().pid[3][14]);
  EXPECT_EQ(log.count("info|[Plots & Results] Initializing plot series"), 2u);

  // Made while a session is already shown: series at once.
  PlotsPanel second(&f.world.context);
  EXPECT_EQ(second.getSeries().size(), 152u);
  EXPECT_EQ(second.getHistory(), &f.history());
}

TEST(PlotsPanel, WindowsAndTheirPlacesOnA1600By900Display) {
  PlotsFixture f;
  f.make();
  f.frames(2);
  EXPECT_FALSE(shown("Plots"));  // no session: nothing
  EXPECT_FALSE(shown("Minimap"));

  f.world.install();
  f.world.context.showPlots = true;
  // Keyboard navigation on, as the program's window has it: the panel's windows leave the keys to the program.
  ImGui::GetIO().KeyMap[ImGuiKey_Space] = 32;
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  f.frames(3);
  EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
  ImGui::FocusWindow(ImGui::FindWindowByName("Plots"));
  f.frames(1);
  EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard);
  const ImGuiWindow* plots = ImGui::FindWindowByName("Plots");
  ASSERT_TRUE(shown("Plots"));
  // From a fifth of the width to two close buttons' steps left of four fifths; from under the run
  // badge to a row of buttons above where the replay bar would start.
  EXPECT_FLOAT_EQ(plots->Pos.x, 320.0f);
  EXPECT_FLOAT_EQ(plots->Pos.y, 68.0f);
  EXPECT_FLOAT_EQ(plots->Size.x, 840.0f);
  EXPECT_FLOAT_EQ(plots->Size.y, 592.0f);
  const ImGuiWindow* minimap = ImGui::FindWindowByName("Minimap");
  ASSERT_TRUE(shown("Minimap"));
  EXPECT_FLOAT_EQ(minimap->Pos.x, 1328.0f);
  EXPECT_FLOAT_EQ(minimap->Pos.y, ImGui::GetFrameHeight());
  EXPECT_FLOAT_EQ(minimap->Size.x, 272.0f);
  EXPECT_NEAR(minimap->Size.y, 0.215f * 900.0f, 1.0f);

  // Moved by the user, the plots window stays where it was put, also after being closed and opened.
  ImGui::SetWindowPos("Plots", ImVec2(40.0f, 60.0f));
  f.world.context.showPlots = false;
  f.frames(2);
  EXPECT_FALSE(shown("Plots"));
  EXPECT_TRUE(shown("Minimap"));  // drawn without the plots
  f.world.context.showPlots = true;
  f.frames(2);
  EXPECT_FLOAT_EQ(ImGui::FindWindowByName("Plots")->Pos.x, 40.0f);

  f.world.context.showMinimap = false;
  f.frames(2);
  EXPECT_FALSE(shown("Minimap"));
  EXPECT_TRUE(shown("Plots"));
}

TEST(PlotsPanel, CloseGlyphHidesThePlotsWindow) {
  PlotsFixture f;
  f.make();
  f.world.install();
  f.world.context.showPlots = true;
  f.frames(3);
  const auto close = testing::findText("Plots", "\uF00D");
  ASSERT_TRUE(close.has_value());
  testing::click(f.world.gui.imgui, close->centre(), [&] { f.panel->render(); });
  EXPECT_FALSE(f.world.context.showPlots);
  f.frames(1);
  EXPECT_FALSE(shown("Plots"));
}

TEST(PlotsPanel, StateHistoryTabDrawsItsRingsInOneOrTwoRuns) {
  PlotsFixture f;
  testing::LogCapture log;
  f.make();
  f.world.install(false, 5);
  f.showAllPlots();

  // No samples: axes, title and labels, no lines and no cursor.
  f.frames(3);
  const plot::PlotState* x = plot::findPlot("X Over Time (ENU)");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->items.Size, 0);
  EXPECT_STREQ(x->textAt(x->axis(plot::Axis::Y1).labelOffset), "X [m]");
  EXPECT_STREQ(x->textAt(x->axis(plot::Axis::Y2).labelOffset), "Error [m]");
  EXPECT_STREQ(x->textAt(x->axis(plot::Axis::X1).labelOffset), "Elapsed Time [s]");
  ASSERT_NE(plot::findPlot("Roll Over Time"), nullptr);

  // Three samples: one run each.
  f.push(3);
  f.frames(1);
  const plot::Item* truth = itemOf("X Over Time (ENU)", "True");
  ASSERT_NE(truth, nullptr);
  EXPECT_EQ(truth->calls, 1);
  EXPECT_EQ(truth->samples, 3);
  EXPECT_EQ(itemOf("X Over Time (ENU)", "Error")->samples, 3);
  EXPECT_TRUE(log.lines().empty() || log.lines().back().find("2nd slice") == std::string::npos);

  // Seven samples in a ring of five (tail 2): 3 from slot 2, then 2 from slot 0, one item.
  f.push(4);
  log.clear();
  f.frames(1);
  truth = itemOf("X Over Time (ENU)", "True");
  EXPECT_EQ(truth->calls, 2);
  EXPECT_EQ(truth->samples, 5);
  EXPECT_EQ(log.count("info|Plotting 2nd slice! label = True 2nd count = 2, 2"), 6u);  // once a plot
  EXPECT_EQ(log.count("info|Plotting 2nd slice! label = Error 2nd count = 2, 2"), 6u);
  // The plot's x axis fits the five times held, 0.04 to 0.12 s (fitted from the frame before),
  // with a twentieth of their span beyond each end.
  f.frames(1);
  x = plot::findPlot("X Over Time (ENU)");
  EXPECT_NEAR(x->axis(plot::Axis::X1).limits.min, 0.036, 1e-6);
  EXPECT_NEAR(x->axis(plot::Axis::X1).limits.max, 0.124, 1e-6);
}

TEST(PlotsPanel, EventMarkersFollowTheDisplayEventsSwitchAndTheCursorStays) {
  PlotsFixture f;
  f.make();
  f.world.install(false, 100);
  f.showAllPlots();
  f.push(20);
  session::EventMarker marker;
  marker.time = 0.1f;
  marker.label = "gps OFF";
  marker.colour = {1, 0, 0, 1};
  f.world.session->events.push_back(marker);
  f.frames(3);
  const plot::Item* lines = itemOf("X Over Time (ENU)", "##vline");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->calls, 2);  // the marker's and the cursor's
  EXPECT_NE(itemOf("X Over Time (ENU)", "##marker"), nullptr);
  const plot::PlotState* x = plot::findPlot("X Over Time (ENU)");
  ASSERT_EQ(x->annotations.Size, 1);
  EXPECT_STREQ(x->textAt(x->annotations[0].textOffset), "gps OFF");

  f.world.context.displayEvents = false;
  f.frames(1);
  EXPECT_EQ(itemOf("X Over Time (ENU)", "##vline")->calls, 1);
  EXPECT_EQ(itemOf("X Over Time (ENU)", "##marker"), nullptr);
  EXPECT_EQ(plot::findPlot("X Over Time (ENU)")->annotations.Size, 0);
}

// Reads the tab's plots by clicking through the tab bars.
void openTab(PlotsFixture& f, const char* label) {
  f.frames(1);
  const auto tab = testing::findText("Plots", label);
  ASSERT_TRUE(tab.has_value()) << label;
  testing::click(f.world.gui.imgui, tab->centre(), [&] { f.draw(); });
  f.frames(1);
}

bool contains(const plot::Range& range, double value) { return range.min <= value && value <= range.max; }

// The newest value of a ring.
float latest(const session::FloatRing& ring) { return ring.at(ring.size - 1); }

// The lowest and highest value a ring holds.
std::pair<float, float> extremes(const session::FloatRing& ring) {
  std::pair<float, float> range{ring.at(0), ring.at(0)};
  for (std::uint64_t i = 1; i < ring.size; ++i) {
    range.first = std::min(range.first, ring.at(i));
    range.second = std::max(range.second, ring.at(i));
  }
  return range;
}

// A line drawn at the value on the plot's left axis lies strictly inside its data area, with
// room from the border at least as wide as the line (about a pixel and a half either side) and
// the border's own pixel; returns its room from the bottom border.
float expectInsideTheFrame(const plot::PlotState& plot, double value, const std::string& what) {
  constexpr float kRoom = 2.5f;
  const float row = plot.axis(plot::Axis::Y1).map.toPixel(value);
  EXPECT_GT(row, plot.area.Min.y + kRoom) << what << " at " << value << " lies on the top of its frame";
  EXPECT_LT(row, plot.area.Max.y - kRoom) << what << " at " << value << " lies on the bottom of its frame";
  return plot.area.Max.y - row;
}

// A real run of the default mission, drawn as the window draws it: the yellow cursor at the run's
// time lies inside the x axis on every frame while the time moves on, and each reference line is
// inside the y axis although the data never comes near it (battery near full, motors cool, ESC
// voltage above its cut-off). The lines and the data's extremes are drawn off the frame's border,
// the State of Charge's emergency line with room below it. Each frame waits for the run's clock to
// pass the time the last one showed: every frame then shows a later time, and the run is watched
// for a count of frames rather than of wall seconds, however long the machine takes to draw one.
TEST(PlotsPanel, ALiveRunShowsItsCursorAndTheReferenceLinesFarFromItsData) {
  PlotsFixture f;
  f.make();
  f.world.host.frameDelta = 1.0f / 60.0f;
  auto& live = f.installReal(
      std::make_unique<session::LiveSession>(f.world.workspace.context, f.world.host, &f.world.workspace.context.config));
  live.setSpeed(1.0f);  // the mission's 26 s then leave each of the frames below most of a second
  f.world.context.displayEvents = false;  // the cursor is then the plot's only vertical line
  ASSERT_EQ(live.getConfig().monitor().battery_failsafe_soc, 20.0);
  ASSERT_EQ(live.getConfig().monitor().battery_emergency_soc, 10.0);
  f.showAllPlots();
  openTab(f, "Battery");
  ASSERT_TRUE(live.start());

  constexpr int kMovingFrames = 30;
  const plot::Item* cursor = nullptr;
  int movingFrames = 0;
  float lastTime = -1.0f;
  while (movingFrames < kMovingFrames || live.getCurrentTime() < 1.5f) {
    ASSERT_TRUE(sessiontest::waitFor([&] { return live.getLatestSimTime() > lastTime; }))
        << "the run's time stayed at " << lastTime << " s";
    f.frames(1);
    const float now = live.getCurrentTime();
    lastTime = now;
    if (live.getHistory().time.size == 0) continue;
    const plot::PlotState* soc = plot::findPlot("State of Charge");
    ASSERT_NE(soc, nullptr);
    SCOPED_TRACE(now);
    ASSERT_TRUE(contains(soc->axis(plot::Axis::X1).limits, now))
        << soc->axis(plot::Axis::X1).limits.min << ".." << soc->axis(plot::Axis::X1).limits.max;
    cursor = soc->findItem("##vline");
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->pointsDrawn, 1);
    ASSERT_TRUE(contains(soc->axis(plot::Axis::Y1).limits, 20.0));
    ASSERT_TRUE(contains(soc->axis(plot::Axis::Y1).limits, 10.0));
    ASSERT_EQ(soc->findItem("Failsafe##hline")->pointsDrawn, 1);
    ASSERT_EQ(soc->findItem("Emergency##hline")->pointsDrawn, 1);
    ++movingFrames;
  }
  EXPECT_GT(latest(live.getHistory().battery[2]), 90.0f);

  live.pause();
  ASSERT_TRUE(sessiontest::waitFor([&] {
    live.update();
    return live.getRunState() == session::SessionRunState::Paused;
  }));
  f.frames(2);
  const plot::PlotState* soc = plot::findPlot("State of Charge");
  ASSERT_NE(soc, nullptr);
  expectInsideTheFrame(*soc, 20.0, "the failsafe line");
  EXPECT_GE(expectInsideTheFrame(*soc, 10.0, "the emergency line"), 8.0f) << "no room below the emergency line";
  const float cursorColumn = soc->axis(plot::Axis::X1).map.toPixel(live.getCurrentTime());
  EXPECT_GT(cursorColumn, soc->area.Min.x + 2.5f);
  EXPECT_LT(cursorColumn, soc->area.Max.x - 2.5f) << "the cursor lies on the right of its frame";
  const struct {
    const char* title;
    std::size_t channel;
  } batteryPlots[] = {{"Voltage", 0}, {"State of Charge", 2}, {"Power Consumption", 4}};
  for (const auto& b : batteryPlots) {
    const plot::PlotState* plot = plot::findPlot(b.title);
    ASSERT_NE(plot, nullptr) << b.title;
    const auto [low, high] = extremes(live.getHistory().battery[b.channel]);
    ASSERT_LT(low, high) << b.title;
    expectInsideTheFrame(*plot, low, std::string(b.title) + "'s lowest value");
    expectInsideTheFrame(*plot, high, std::string(b.title) + "'s highest value");
  }

  openTab(f, "Actuators");
  f.frames(2);
  const plot::PlotState* temperature = plot::findPlot("Motors Temperature");
  const plot::PlotState* voltage = plot::findPlot("Motors ESC Voltage");
  ASSERT_NE(temperature, nullptr);
  ASSERT_NE(voltage, nullptr);
  const auto& drone = live.getConfig().drone().actuator;
  ASSERT_EQ(drone.esc_max_temp, 120.0);
  ASSERT_EQ(drone.esc_low_voltage_cutoff, 9.0);
  EXPECT_LT(latest(live.getHistory().motorTemperature[0]), 60.0f);
  EXPECT_GT(latest(live.getHistory().motorVoltage[0]), 9.5f);
  EXPECT_TRUE(contains(temperature->axis(plot::Axis::Y1).limits, 120.0));
  EXPECT_EQ(temperature->findItem("Esc Shutdown##hline")->pointsDrawn, 1);
  EXPECT_TRUE(contains(voltage->axis(plot::Axis::Y1).limits, 9.0));
  EXPECT_EQ(voltage->findItem("Esc Shutdown##hline")->pointsDrawn, 1);
  EXPECT_TRUE(contains(voltage->axis(plot::Axis::X1).limits, live.getCurrentTime()));
  expectInsideTheFrame(*temperature, 120.0, "the ESC shutdown temperature");
  expectInsideTheFrame(*voltage, 9.0, "the ESC cut-off voltage");

  live.stop(0);
  ASSERT_TRUE(sessiontest::waitFor([&] {
    live.update();
    return live.getRunState() == session::SessionRunState::Stopped;
  }));
  live.join();
}

// A recorded run whose motors never turned, replayed with its sensor switches marked: the
// markers sit at 95 % of the top of each flat plot, and the plots keep their y axes frame after
// frame instead of closing in on the markers.
TEST(PlotsPanel, EventMarkersLeaveTheAxesOfAFlatPlotAlone) {
  PlotsFixture f;
  f.make();
  const RunMetadata run = testing::recordRun(f.world.workspace.context.runsPath, "flat");
  session::ReplayLoader loader(std::chrono::milliseconds(0));
  ASSERT_TRUE(loader.loadReplay(run, 0));
  ASSERT_TRUE(sessiontest::waitFor([&] { return loader.getStatus() != session::ReplayLoadStatus::Loading; }));
  ASSERT_EQ(loader.getStatus(), session::ReplayLoadStatus::Loaded);
  const std::unique_ptr<Config> configuration = loader.takeConfiguration();
  f.world.host.frameDelta = 1.0f / 60.0f;
  auto& replay = f.installReal(std::make_unique<session::ReplaySession>(
      f.world.workspace.context, loader.takeReplayData(), f.world.host, configuration.get()));
  loader.reset();
  ASSERT_EQ(replay.getEvents().size(), 3u);
  ASSERT_TRUE(f.world.context.displayEvents);
  f.showAllPlots();
  openTab(f, "Actuators");
  ASSERT_TRUE(replay.start());

  for (const char* title : {"Motor Speed", "Motor Currents"}) {
    SCOPED_TRACE(title);
    const plot::PlotState* flat = plot::findPlot(title);
    ASSERT_NE(flat, nullptr);
    const plot::Range first = flat->axis(plot::Axis::Y1).limits;
    EXPECT_EQ(first, (plot::Range{-0.5, 0.5}));
    for (int frame = 0; frame < 120; ++frame) {
      f.frames(1);
      ASSERT_EQ(flat->axis(plot::Axis::Y1).limits, first) << "frame " << frame;
    }
    const plot::Item* markers = flat->findItem("##marker");
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->pointsDrawn, 3);
    ASSERT_EQ(flat->annotations.Size, 3);
    EXPECT_NEAR(flat->axis(plot::Axis::Y1).map.toValue(flat->annotations[0].anchor.y), 0.95 * 0.5, 1e-3);
  }
  EXPECT_GT(replay.getCurrentTime(), 1.0f);
}

TEST(PlotsPanel, OnlyTheSelectedTabIsDrawnAndReferenceLinesFollowTheConfiguration) {
  PlotsFixture f;
  f.make();
  f.world.install();
  f.showAllPlots();
  f.push(10);
  f.frames(2);
  openTab(f, "Actuators");
  const plot::PlotState* temperature = plot::findPlot("Motors Temperature");
  ASSERT_NE(temperature, nullptr);
  const int frameNow = temperature->frameDrawn;
  EXPECT_LT(plot::findPlot("X Over Time (ENU)")->frameDrawn, frameNow);  // not drawn any more
  ASSERT_NE(itemOf("Motors Temperature", "Esc Shutdown##hline"), nullptr);
  EXPECT_NE(itemOf("Motors ESC Voltage", "Esc Shutdown##hline"), nullptr);
  EXPECT_NE(itemOf("Motor Speed", "v4"), nullptr);

  // The temperatures are all 0 (axis -0.5..0.5): a limit edited in the configuration moves the red line
  // in the next frame.
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  for (const double limit : {0.25, -0.3}) {
    f.world.session->getConfig().drone().actuator.esc_max_temp = limit;
    f.frames(1);
    const plot::PlotState* plot = plot::findPlot("Motors Temperature");
    EXPECT_TRUE(lineAtRow("Plots/", red, plot->axis(plot::Axis::Y1).map.toPixel(limit))) << limit;
  }


  openTab(f, "Battery");
  EXPECT_NE(itemOf("State of Charge", "Failsafe##hline"), nullptr);
  EXPECT_NE(itemOf("State of Charge", "Emergency##hline"), nullptr);
  EXPECT_EQ(itemOf("Voltage", "Failsafe##hline"), nullptr);
}

TEST(PlotsPanel, NestedTabsShowTheSensorAndLoopPlots) {
  PlotsFixture f;
  f.make();
  f.world.install();
  f.showAllPlots();
  f.push(10);
  f.frames(2);
  openTab(f, "Sensor Data");
  openTab(f, "Magnetometer");
  for (const char* title : {"Magnetometer X (Local NED)", "Magnetometer Y (Local NED)", "Magnetometer Z (Local NED)"}) {
    const plot::PlotState* mag = plot::findPlot(title);
    ASSERT_NE(mag, nullptr) << title;
    ASSERT_EQ(mag->items.Size, 2) << title;  // the cursor and one line
    EXPECT_NE(mag->findItem("MAG"), nullptr);
  }
  openTab(f, "Control Gains");
  openTab(f, "Angular Rate");
  for (const char* title : {"Angular Rate X", "Angular Rate Y", "Angular Rate Z"}) {
    const plot::PlotState* loop = plot::findPlot(title);
    ASSERT_NE(loop, nullptr) << title;
    for (const char* label : {"Error", "P", "I", "D", "Output"}) EXPECT_NE(loop->findItem(label), nullptr) << label;
    EXPECT_STREQ(loop->textAt(loop->axis(plot::Axis::Y1).labelOffset), "[rad/s]");
  }
}

TEST(Minimap, FollowsTheDroneAndDrawsTheMissionAndTracks) {
  PlotsFixture f;
  f.make();
  testing::ScriptedSession& s = f.world.install();
  s.getSnapshot().truePosition = {5.0f, -3.0f, 2.0f};
  msg::Waypoint w;
  w.position = {10.0, 20.0, -5.0};  // north 10, east 20
  s.getConfig().mission().waypoints = {w, w, w};
  f.push(4);
  f.frames(3);
  const plot::PlotState* map = plot::findPlot("Minimap XY [m]");
  ASSERT_NE(map, nullptr);
  EXPECT_DOUBLE_EQ(map->axis(plot::Axis::X1).limits.min, -16.0);
  EXPECT_DOUBLE_EQ(map->axis(plot::Axis::X1).limits.max, 26.0);
  EXPECT_DOUBLE_EQ(map->axis(plot::Axis::Y1).limits.min, -24.0);
  EXPECT_DOUBLE_EQ(map->axis(plot::Axis::Y1).limits.max, 18.0);
  // Before the run: the first waypoint current, the other two plain.
  EXPECT_EQ(map->findItem("Cur.Wp.")->samples, 1);
  EXPECT_EQ(map->findItem("Wp")->samples, 2);
  EXPECT_EQ(map->findItem("Past Wp."), nullptr);
  EXPECT_EQ(map->findItem("True")->samples, 1);
  EXPECT_EQ(map->findItem("Est.")->samples, 1);
  EXPECT_EQ(map->findItem("True Traj.")->samples, 4);
  EXPECT_EQ(map->findItem("Setpt.Traj.")->samples, 4);
  // The waypoint at north 10, east 20 is labelled "0" at x 20, y 10.
  const ImVec2 expected(map->axis(plot::Axis::X1).map.toPixel(20.0) + 5.0f,
                        map->axis(plot::Axis::Y1).map.toPixel(10.0) - 5.0f);
  int labelsThere = 0;
  for (const testing::DrawnText& text : testing::drawnTexts("Minimap")) {
    if (text.text == "0" && std::fabs(text.centre().x - expected.x) < 2.0f &&
        std::fabs(text.centre().y - expected.y) < 2.0f) {
      ++labelsThere;
    }
  }
  EXPECT_EQ(labelsThere, 1);

  // During a run: the mission progress, at waypoint 2 of 5.
  s.setRunState(session::SessionRunState::Running);
  s.progress.waypoints.resize(5);
  s.progress.activeIndex = 2;
  f.frames(1);
  map = plot::findPlot("Minimap XY [m]");
  EXPECT_EQ(map->findItem("Past Wp.")->samples, 2);
  EXPECT_EQ(map->findItem("Cur.Wp.")->samples, 1);
  EXPECT_EQ(map->findItem("Planned Wp.")->samples, 2);
}

TEST(Minimap, AMissionLongerThanTheEditorsCapacityIsDrawnWhole) {
  PlotsFixture f;
  f.make();
  testing::ScriptedSession& s = f.world.install();
  s.setRunState(session::SessionRunState::Running);
  s.progress.waypoints.resize(1500);
  for (std::size_t i = 0; i < 1500; ++i) s.progress.waypoints[i].waypoint.position = {0.01 * i, 0.0, 0.0};
  s.progress.activeIndex = 1200;
  f.frames(2);
  const plot::PlotState* map = plot::findPlot("Minimap XY [m]");
  EXPECT_EQ(map->findItem("Past Wp.")->samples, 1200);
  EXPECT_EQ(map->findItem("Cur.Wp.")->samples, 1);
  EXPECT_EQ(map->findItem("Planned Wp.")->samples, 299);
  EXPECT_TRUE(testing::findText("Minimap", "1499").has_value());
}

}  // namespace
}  // namespace aerovant::gui
