#pragma once

#include <imgui.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

struct GLFWwindow;

namespace aerovant {
class Context;
}

namespace aerovant::gfx {

// The visualizer's one desktop window: GLFW window with an OpenGL 3.3 core context, the GL state the
// scene relies on, and Dear ImGui with its GLFW and OpenGL 3 backends and the six GUI fonts. GUI
// thread only. The owner calls shutdown() exactly once; the destructor does nothing.
class Window {
 public:
  static constexpr float kBaseFontPixels = 14.0f;
  static constexpr float kBigFontFactor = 1.3f;
  static constexpr float kSmallFontFactor = 0.9f;
  static constexpr float kScreenFraction = 0.8f;
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 600;

  // Opens the window at 0.8 of the primary monitor's video mode. Failures raise
  // exceptions::InitializationException with a "(Window) ..." text.
  Window(const Context& context, std::string title);

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ImGui backends and context, then the window and GLFW.
  void shutdown();

  void pollEvents();
  void clear();
  // `beforeImGui` runs after the backends have read the input and before ImGui's new frame takes it.
  void beginFrame(const std::function<void()>& beforeImGui = {});
  void render();
  void swapBuffers();
  // Render, then poll events, then swap: callbacks run before the swap.
  void endFrame();

  bool isOpen() const;
  GLFWwindow* getHandle() const { return handle; }
  void setInputMode(int mode, int value);
  bool isFocused() const;
  bool isMinimized() const { return framebufferWidth <= 0 || framebufferHeight <= 0; }
  std::pair<int, int> getWindowSize() const { return {windowWidth, windowHeight}; }
  std::pair<int, int> getFramebufferSize() const { return {framebufferWidth, framebufferHeight}; }
  // Framebuffer size, window size and cursor position, in that order; once per frame.
  void updateMetrics();
  std::pair<double, double> getCursorPosition() const { return {cursorX, cursorY}; }
  bool isKeyPressed(int key) const;
  float getContentScale() const { return contentScale; }

  // After the window moved: a monitor with another content scale rebuilds the fonts at the new size
  // and scales the style by the ratio.
  void rescale();
  // Content scale of the monitor under the window's centre (the primary one when none is).
  float computeContentScale();
  void loadFonts(const std::filesystem::path& root, float base, float big, float small);
  ImFont* loadFontWithIcons(const std::string& path, float size, const ImFontConfig& config,
                            const std::string& iconPath, float iconSize);

  static void framebufferSizeCallback(GLFWwindow* window, int width, int height);

 private:
  GLFWwindow* handle = nullptr;
  const Context& context;
  int framebufferWidth = 0;
  int framebufferHeight = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  double cursorX = 0.0;
  double cursorY = 0.0;
  float contentScale = 1.0f;
  bool backendsReady = false;
  // Where ImGui keeps its layout between starts; ImGui holds a pointer to its text.
  std::string iniPath;

 public:
  // Null stands for ImGui's default font (a font file that could not be read).
  ImFont* smallFont = nullptr;
  ImFont* bigFont = nullptr;
  ImFont* baseFont = nullptr;
  ImFont* boldFont = nullptr;
  ImFont* bigBoldFont = nullptr;
  ImFont* italicFont = nullptr;
};

// GL_VERSION of the current OpenGL context; empty when no context is current or GL is not loaded.
std::string openGlVersionText();

}  // namespace aerovant::gfx
