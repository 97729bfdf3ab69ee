#pragma once

// Pictures of what a panel test drew, for a person to look at: the frames of the current ImGui
// context (one without OpenGL, imgui_test_frame.hpp) drawn by ImGui's OpenGL 3 backend into a
// hidden window on the display, read back and saved as PNGs in the build's screenshots folder.
// Without a display nothing is drawn and nothing saved.

#include <string>

struct GLFWwindow;

namespace aerovant::testing {

// A hidden window on the display with an OpenGL 3.3 core context, made current; null where there
// is no display or no such context. Hidden, it covers no window that another test photographs.
GLFWwindow* openGlWindow(int width, int height, const char* title);

class ScreenPicture {
 public:
  // Before the frames to be pictured: the font atlas goes to the display as they are drawn.
  ScreenPicture();
  ~ScreenPicture();
  ScreenPicture(const ScreenPicture&) = delete;
  ScreenPicture& operator=(const ScreenPicture&) = delete;

  // The last frame, over the scene's clear colour, as build/screenshots/<name>.
  void save(const std::string& name) const;

 private:
  GLFWwindow* window_ = nullptr;
  bool ready_ = false;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace aerovant::testing
