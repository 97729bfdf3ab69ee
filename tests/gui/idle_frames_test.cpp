// Frames of the real window in which nothing happens allocate nothing: counted with the benchmarks'
// allocation counter (operator new and ImGui's allocator), in the visualizer's own frame loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include <imgui_internal.h>

#include "bench/imgui_allocation_counter.hpp"
#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/frame_script.hpp"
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
  // one frame's last panel to the same point some frames later. Settled means also that ImGui has
  // saved the window layout it keeps (a few seconds after a window appeared or moved).
  FrameScript::Steps countIdleFrames(std::uint64_t& counted) {
    return {{"settle",
             [this] {
               if (++frames_ < kWarmFrames || ImGui::GetCurrentContext()->SettingsDirtyTimer > 0.0f) return false;
               frames_ = 0;
               countStartS_ = ImGui::GetTime();
               before_ = bench::allocations.load();
               return true;
             }},
            {"count",
             [this, &counted] {
               if (++frames_ < kCountedFrames || ImGui::GetTime() - countStartS_ < kCountedS) return false;
               counted = bench::allocations.load() - before_;
               frames_ = 0;
               return true;
             }}};
  }

  testing::TempRoot root;
  std::optional<Context> context;
  bench::CountedImGuiAllocations countImGui;

 private:
  int frames_ = 0;
  double countStartS_ = 0.0;
  std::uint64_t before_ = 0;
};

// The window as it opens, with no run; then with every window a person may leave open while
// nothing happens; then a live run paused after a second of flight, its telemetry, plots and
// trails drawn every frame.
TEST_F(OnScreenIdleFrames, AnIdleFrameAllocatesNothing) {
  DroneVisualizer visualizer(*context);
  GUIContext& gui = visualizer.getGUIContext();
  std::uint64_t opened = 0;
  std::uint64_t windowsOpen = 0;
  std::uint64_t paused = 0;
  FrameScript::Steps steps = countIdleFrames(opened);
  testing::append(steps, {{"open the windows", [&] {
                             gui.showPlots = true;
                             gui.showStateHistory = true;
                             gui.showControls = true;
                             gui.showAbout = true;
                             gui.showManager = true;
                             gui.editorOpen = true;
                             return true;
                           }}});
  testing::append(steps, countIdleFrames(windowsOpen));
  testing::append(
      steps,
      {{"close them and start",
        [&] {
          gui.showControls = gui.showAbout = gui.showManager = gui.editorOpen = false;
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
  testing::append(steps, countIdleFrames(paused));
  FrameScript script(visualizer, std::move(steps));
  visualizer.run();
  ASSERT_TRUE(script.finished());
  EXPECT_EQ(opened, 0u) << "allocations in the frames of the window as it opens";
  EXPECT_EQ(windowsOpen, 0u) << "allocations in the frames with the windows open";
  EXPECT_EQ(paused, 0u) << "allocations in the frames of a paused run";
}

}  // namespace
}  // namespace aerovant::gui
