/*
 * Times the GUI thread's frame passes. Each lap adds the CPU and wall time since the previous lap,
 * or since the clock was built, to one pass. A process-wide switch makes every lap first wait for
 * OpenGL to finish its work.
 */
#include "gui/frame_passes.hpp"

#include <ctime>

#include <glad/gl.h>

namespace aerovant::gui {

namespace {
bool syncPasses = false;
}  // namespace

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void setFramePassSync(bool sync) { syncPasses = sync; }
bool framePassSync() { return syncPasses; }

FramePassClock::FramePassClock(FramePasses& passes)
    : passes_(passes), cpuMark_(threadCpuSeconds()), wallMark_(std::chrono::steady_clock::now()) {
  // Zeroes every pass, so the first lap measures from construction.
  passes_ = {};
}

void FramePassClock::lap(FramePass FramePasses::*pass) {
  if (syncPasses) {
    // This blocks until all queued GL commands are done, so their cost lands in this pass.
    glFinish();
  }
  const double cpu = threadCpuSeconds();
  const auto wall = std::chrono::steady_clock::now();
  (passes_.*pass).cpuS += cpu - cpuMark_;
  (passes_.*pass).wallS += std::chrono::duration<double>(wall - wallMark_).count();
  // Moving both marks means the next lap starts exactly where this one ended.
  cpuMark_ = cpu;
  wallMark_ = wall;
}

}  // namespace aerovant::gui
