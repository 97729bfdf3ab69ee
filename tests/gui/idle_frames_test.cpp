// Frames of the real window in which nothing happens allocate nothing: counted with the benchmarks'
// allocation counter (operator new and ImGui's allocator), in the visualizer's own frame loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <imgui_internal.h>

#include "bench/imgui_allocation_counter.hpp"
#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
#include "gui/panels/editor/editor_panel.hpp"
#include "session/visualizer_session.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;
using session::SessionRunState;
using testing::FrameScript;

// Frames let pass before counting (windows take their places and sizes, plots fit their axes), and
// the least frames and seconds counted: whatever an idle frame allocates, each frame or each
// second, is seen.
constexpr int kWarmFrames = 10;
constexpr int kCountedFrames = 20;
constexpr double kCountedS = 1.0;

class OnScreenIdleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets", root / "assets", fs::copy_options::recursive);
    context.emplace(root.path());
  }

  // Steps that let the window settle, then count the allocations of the frames that follow, from
  // one frame's last panel to the same point some frames later, under the name of what the window
  // shows. Settled means also that ImGui has saved the window layout it keeps (a few seconds after
  // a window appeared or moved). A state shown in turns (`turn` gives what each frame shows, by the
  // frame's number) is shown whole while settling and while counting.
  FrameScript::Steps countIdleFrames(const std::string& shown, std::function<void(int)> turn = {}, int turns = 0) {
    auto frame = std::make_shared<int>(0);
    const auto show = [frame, turn] {
      if (turn) turn(*frame);
      ++*frame;
    };
    return {{"settle: " + shown,
             [this, frame, show, turns] {
               show();
               if (*frame < std::max(kWarmFrames, turns) || ImGui::GetCurrentContext()->SettingsDirtyTimer > 0.0f) {
                 return false;
               }
               *frame = 0;
               countStartS_ = ImGui::GetTime();
               before_ = bench::allocations.load();
               return true;
             }},
            {"count: " + shown,
             [this, shown, frame, show, turns] {
               show();
               if (*frame < std::max(kCountedFrames, turns) || ImGui::GetTime() - countStartS_ < kCountedS) {
                 return false;
               }
               counts.emplace_back(shown, bench::allocations.load() - before_);
               return true;
             }}};
  }

  // The count of every state, in the order shown.
  void expectNoAllocations() const {
    for (const auto& [shown, allocations] : counts) {
      EXPECT_EQ(allocations, 0u) << "allocations in the idle frames of " << shown;
    }
  }

  testing::TempRoot root;
  std::optional<Context> context;
  bench::CountedImGuiAllocations countImGui;
  std::vector<std::pair<std::string, std::uint64_t>> counts;

 private:
  double countStartS_ = 0.0;
  std::uint64_t before_ = 0;
};

// Steps that open the manager on a tab as the File menu's entries do.
FrameScript::Steps openManager(GUIContext& gui, std::uint8_t tab) {
  return {{"open the manager", [&gui, tab] {
             gui.showManager = true;
             gui.managerTab = tab;
             return true;
           }}};
}

// ImGui saves the layout it keeps a tenth of a second after a window appeared or moved, instead of
// five: each state settles sooner. What a frame does once the layout is saved stays the same.
FrameScript::Steps saveLayoutsSoon() {
  return {{"save layouts soon", [] {
             ImGui::GetIO().IniSavingRate = 0.1f;
             return true;
           }}};
}

// The window as it opens, with no run; then with every window a person may leave open while
// nothing happens, and the editor on each of its sections; then a live run paused after a second
// of flight, its telemetry, plots and trails drawn every frame; then the run stopped, its results
// shown; the manager beside them on Active Run. Started again over that run, the program shows it
// in Run History, the manager's resting tab after File > Runs Menu, and then its replay.
TEST_F(OnScreenIdleFrames, AnIdleFrameAllocatesNothing) {
  {
    DroneVisualizer visualizer(*context);
    GUIContext& gui = visualizer.getGUIContext();
    FrameScript::Steps steps = saveLayoutsSoon();
    testing::append(steps, countIdleFrames("the window as it opens"));
    testing::append(steps, {{"open the windows", [&] {
                               gui.showPlots = true;
                               gui.showStateHistory = true;
                               gui.showControls = true;
                               gui.showAbout = true;
                               gui.editorOpen = true;
                               return true;
                             }}});
    testing::append(steps, openManager(gui, kManagerTabMissions));
    testing::append(steps, countIdleFrames("the windows open, the manager on Missions"));
    testing::append(steps, openManager(gui, kManagerTabActiveRun));
    // Each section for two frames, the first of them after another section.
    testing::append(steps, countIdleFrames(
                               "the editor on each of its sections in turn, the manager on Active Run",
                               [&gui](int frame) {
                                 gui.editorSection = static_cast<std::uint8_t>((frame / 2) % kEditorSectionCount);
                               },
                               2 * kEditorSectionCount));
    testing::append(
        steps,
        {{"close them and start",
          [&] {
            gui.showControls = gui.showAbout = gui.editorOpen = false;
            gui.startSimulation();
            return true;
          }},
         {"flown a second",
          [&] {
            return gui.session->getRunState() == SessionRunState::Running && gui.session->getCurrentTime() > 1.0f;
          }},
         {"pause",
          [&] {
            gui.pauseSimulation();
            return true;
          }},
         {"paused",
          [&] {
            return gui.session->getRunState() == SessionRunState::Paused && gui.sessionRequest == SessionRequest::None;
          }}});
    testing::append(steps, countIdleFrames("a paused run with its plots and telemetry, on Active Run"));
    testing::append(steps, {{"stop",
                             [&] {
                               gui.stopSimulation();
                               return true;
                             }},
                            {"stopped, its results shown", [&] {
                               return gui.session->getRunState() == SessionRunState::Stopped &&
                                      gui.sessionRequest == SessionRequest::None && gui.showResults;
                             }}});
    testing::append(steps, countIdleFrames("a stopped run's results, on Active Run"));
    FrameScript script(visualizer, std::move(steps));
    visualizer.run();
    ASSERT_TRUE(script.finished());
  }
  // Started again, the program selects the newest run in Run History and shows its details.
  context.emplace(root.path());
  ASSERT_EQ(context->getRuns().size(), 1u);
  {
    DroneVisualizer visualizer(*context);
    GUIContext& gui = visualizer.getGUIContext();
    FrameScript::Steps steps = saveLayoutsSoon();
    testing::append(steps, openManager(gui, kManagerTabRunHistory));
    testing::append(steps, countIdleFrames("a recorded run on the manager's Run History"));
    testing::append(steps, {{"load its replay", [&] { return gui.loadReplay(gui.runs[0], 0).ok(); }},
                            {"replayed, paused at its start", [&] {
                               return gui.session->isReplay() && gui.sessionRequest == SessionRequest::None;
                             }}});
    testing::append(steps, openManager(gui, kManagerTabActiveRun));
    testing::append(steps, {{"open its results, plots and telemetry", [&] {
                               gui.showResults = gui.showPlots = gui.showStateHistory = true;
                               return true;
                             }}});
    testing::append(steps, countIdleFrames("a replay with its bar, results, plots and telemetry, on Active Run"));
    FrameScript script(visualizer, std::move(steps));
    visualizer.run();
    ASSERT_TRUE(script.finished());
  }
  expectNoAllocations();
}

}  // namespace
}  // namespace aerovant::gui
