#pragma once

#include <chrono>

namespace aerovant::gui {

// Time the GUI thread spent in one pass of a frame, in seconds: its CPU time and the wall time.
struct FramePass {
  double cpuS = 0.0;
  double wallS = 0.0;
};

// The passes of one frame (read by the frame-time benchmark; the frame loop only fills them).
struct FramePasses {
  FramePass session;  // the session's per-frame update and its pending request
  FramePass scene;    // pointer and camera input, scene update, picking and the scene's drawing
  FramePass panels;   // the panels' windows
  FramePass present;  // new ImGui frame, ImGui's draw data to OpenGL, events and the buffer swap
};

// CPU time of the calling thread so far, in seconds.
double threadCpuSeconds();

// With sync, each pass ends by waiting until OpenGL has carried out its drawing, so that the work of a
// software renderer's own threads shows in the wall time of the pass that asked for it. It stalls the
// pipeline: for measuring only. Off by default.
void setFramePassSync(bool sync);
bool framePassSync();

// Adds the time since the previous lap to one pass.
class FramePassClock {
 public:
  explicit FramePassClock(FramePasses& passes);
  void lap(FramePass FramePasses::*pass);

 private:
  FramePasses& passes_;
  double cpuMark_;
  std::chrono::steady_clock::time_point wallMark_;
};

}  // namespace aerovant::gui
