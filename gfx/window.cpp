/*
 * Opens the desktop window and provides its per-frame primitives. The constructor brings up GLFW,
 * then a 3.3 core OpenGL context loaded through GLAD, then the fixed GL state, then Dear ImGui
 * with fonts sized by the monitor's content scale, and finally its backends. That order matters:
 * GLAD needs a current context, and the fonts need the scale. The owner calls clear, beginFrame,
 * render and the swap (or endFrame) each frame, and rescale when the window moves. shutdown undoes
 * the set-up in reverse, and backendsReady tells it and rescale whether the ImGui backends exist.
 */
#include "gfx/window.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

// clang-format off
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
// clang-format on
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "gfx/content_scale.hpp"
#include "gfx/gui_fonts.hpp"
#include "gfx/theme.hpp"
#include "gfx/texture.hpp"

namespace aerovant::gfx {

namespace {

// Every start-up failure leaves through this one exception type, with a text naming the step that
// failed.
[[noreturn]] void failWindowStartUp(const char* text) { throw exceptions::InitializationException(text); }

}  // namespace

Window::Window(const Context& context_, std::string title) : context(context_) {
  if (glfwInit() == GLFW_FALSE) {
    failWindowStartUp("(Window) Failed to initialize GLFW");
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_SAMPLES, 4);
  glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  // Per-monitor DPI awareness is a Windows process setting; GLFW's content scale stands for it here.

  GLFWmonitor* primary = glfwGetPrimaryMonitor();
  if (primary == nullptr) {
    failWindowStartUp("(Window) No primary monitor found");
  }
  const GLFWvidmode* mode = glfwGetVideoMode(primary);
  if (mode == nullptr) {
    failWindowStartUp("(Window) Failed to get video mode");
  }
  // Each side is 0.8 of the primary monitor's mode, truncated toward zero: a 1920 × 1080 mode
  // gives a 1536 × 864 window.
  const int width = static_cast<int>(static_cast<float>(mode->width) * kScreenFraction);
  const int height = static_cast<int>(static_cast<float>(mode->height) * kScreenFraction);
  handle = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (handle == nullptr) {
    glfwTerminate();
    failWindowStartUp("(Window) Failed to create GLFW window");
  }

  setWindowIcon(handle, context.rootPath / "assets" / "textures" / "droneIcon.jpg");

  // GLAD resolves entry points through the current context, so the context is made current before
  // gladLoadGL; no gl call may come before this.
  glfwMakeContextCurrent(handle);
  if (gladLoadGL(glfwGetProcAddress) == 0) {
    failWindowStartUp("(Window) Failed to initialize GLAD");
  }
  if (glfwGetCurrentContext() == nullptr) {
    failWindowStartUp("(Window) Failed to make OpenGL context current");
  }

  glfwSwapInterval(1);
  glfwSetWindowSizeLimits(handle, kMinWidth, kMinHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwSetFramebufferSizeCallback(handle, &Window::framebufferSizeCallback);
  // On scaled displays the framebuffer can be larger than the window in pixels, so the viewport
  // uses the framebuffer size; a zero size (minimized) leaves the viewport unset.
  glfwGetFramebufferSize(handle, &framebufferWidth, &framebufferHeight);
  glfwGetWindowSize(handle, &windowWidth, &windowHeight);
  if (framebufferWidth > 0 && framebufferHeight > 0) {
    spdlog::debug("[Window] Applying view port on init");
    glViewport(0, 0, framebufferWidth, framebufferHeight);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_MULTISAMPLE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glClearColor(0.1f, 0.15f, 0.2f, 1.0f);

  // Buffer swaps do not wait for vertical sync from here on.
  glfwSwapInterval(0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Keyboard navigation does not take the keyboard with the focus: a panel that merely has the focus
  // (clicked, or just appeared) leaves the scene its letter keys; the owner judges each frame's keys.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavNoCaptureKeyboard;
  // The layout goes to the working root, not to whatever folder the program was started from.
  iniPath = (context.rootPath / "imgui.ini").string();
  ImGui::GetIO().IniFilename = iniPath.c_str();

  // The window already exists, so the scale is that of the monitor under it; for example, a scale
  // of 1.5 gives a 21 px base font, 27.3 px big and 18.9 px small, and the style's sizes are
  // multiplied once by 1.5.
  contentScale = computeContentScale();
  const float base = kBaseFontPixels * contentScale;
  spdlog::debug("[Window] Base font size: {}. Big font size: {}", base, kBigFontFactor * base);
  loadFonts(context.rootPath, base, kBigFontFactor * base, kSmallFontFactor * base);
  ImGui::GetStyle().ScaleAllSizes(contentScale);

  // With true, the backend installs its own input callbacks on handle; a later glfwSet*Callback on
  // this window replaces the one for that event.
  ImGui_ImplGlfw_InitForOpenGL(handle, true);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  backendsReady = true;

  // The theme's paddings and roundings are absolute: applied after the start-up scaling.
  applyTheme();
}

// A second call returns here at once, and backends that never started are not shut down.
void Window::shutdown() {
  if (handle == nullptr) {
    return;
  }
  if (backendsReady) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    backendsReady = false;
  }
  if (ImGui::GetCurrentContext() != nullptr) {
    ImGui::DestroyContext();
  }
  glfwDestroyWindow(handle);
  handle = nullptr;
  glfwTerminate();
}

void Window::pollEvents() { glfwPollEvents(); }

void Window::clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

void Window::beginFrame(const std::function<void()>& beforeImGui) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  if (beforeImGui) beforeImGui();
  ImGui::NewFrame();
}

void Window::render() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Window::swapBuffers() { glfwSwapBuffers(handle); }

void Window::endFrame() {
  render();
  glfwPollEvents();
  glfwSwapBuffers(handle);
}

bool Window::isOpen() const { return glfwWindowShouldClose(handle) == GLFW_FALSE; }

void Window::setInputMode(int mode, int value) { glfwSetInputMode(handle, mode, value); }

bool Window::isFocused() const { return glfwGetWindowAttrib(handle, GLFW_FOCUSED) != 0; }

void Window::updateMetrics() {
  glfwGetFramebufferSize(handle, &framebufferWidth, &framebufferHeight);
  glfwGetWindowSize(handle, &windowWidth, &windowHeight);
  glfwGetCursorPos(handle, &cursorX, &cursorY);
}

bool Window::isKeyPressed(int key) const { return glfwGetKey(handle, key) == GLFW_PRESS; }

void Window::rescale() {
  const float previous = contentScale;
  const float next = computeContentScale();
  spdlog::debug("[Window] new scale: {}", next);
  // Nothing is rebuilt while the scale is unchanged within 1e-6, which also keeps the division
  // below away from a repeated scale.
  if (std::fabs(static_cast<double>(next) - static_cast<double>(previous)) < 1e-6) {
    return;
  }
  // Fonts are rebuilt at the absolute size, but ScaleAllSizes multiplies the current style, so it
  // gets the ratio: going from 1.0 to 1.5 multiplies paddings by 1.5, and going back multiplies
  // them by about 0.667.
  const float relative = next / previous;
  contentScale = next;
  const float base = kBaseFontPixels * next;
  spdlog::debug("[Window] Base font size: {}. Big font size: {}", base, kBigFontFactor * base);
  loadFonts(context.rootPath, base, kBigFontFactor * base, kSmallFontFactor * base);
  // The backend holds the old atlas as a texture; NewFrame asserts on a stale one.
  if (backendsReady) {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
  }
  spdlog::debug("[Window] Applying relative scale {}", relative);
  ImGui::GetStyle().ScaleAllSizes(relative);
}

// The monitor is chosen by the window's centre, so a window across two monitors takes the scale of
// the one its middle is on.
float Window::computeContentScale() {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  glfwGetWindowPos(handle, &x, &y);
  glfwGetWindowSize(handle, &w, &h);
  const int centreX = x + w / 2;
  const int centreY = y + h / 2;

  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  std::vector<MonitorArea> areas;
  // A monitor without a video mode still gets an entry with MonitorArea's default size, so index i
  // in areas stays monitor i.
  for (int i = 0; i < count; ++i) {
    MonitorArea area;
    glfwGetMonitorPos(monitors[i], &area.x, &area.y);
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]); mode != nullptr) {
      area.width = mode->width;
      area.height = mode->height;
    }
    areas.push_back(area);
  }
  const auto chosen = monitorContaining(areas, centreX, centreY);
  // When no area holds the centre (the window dragged partly off screen), the primary monitor is
  // used; with no monitor at all the scale is 1.
  GLFWmonitor* monitor = chosen ? monitors[*chosen] : glfwGetPrimaryMonitor();
  if (monitor == nullptr) {
    return 1.0f;
  }
  int widthMm = 0;
  int heightMm = 0;
  glfwGetMonitorPhysicalSize(monitor, &widthMm, &heightMm);
  const GLFWvidmode* mode = glfwGetVideoMode(monitor);
  float xScale = 1.0f;
  float yScale = 1.0f;
  glfwGetWindowContentScale(handle, &xScale, &yScale);
  const float scale = contentScaleFor(mode != nullptr, widthMm, heightMm, xScale, yScale);
  // The debug line needs a video mode and a non-zero physical size; otherwise the scale is
  // returned without it.
  if (mode == nullptr || widthMm == 0 || heightMm == 0) {
    return scale;
  }
  spdlog::debug("ContentScale={:.2f}, ResolutionScale={:.2f}, FinalScale={:.2f}", std::max(xScale, yScale),
                resolutionScaleFor(mode->width, mode->height), scale);
  return scale;
}

void Window::loadFonts(const std::filesystem::path& root, float base, float big, float small) {
  const GuiFonts fonts = loadGuiFonts(root, base, big, small);
  smallFont = fonts.smallFont;
  bigFont = fonts.bigFont;
  baseFont = fonts.baseFont;
  boldFont = fonts.boldFont;
  bigBoldFont = fonts.bigBoldFont;
  italicFont = fonts.italicFont;
}

ImFont* Window::loadFontWithIcons(const std::string& path, float size, const ImFontConfig& config,
                                  const std::string& iconPath, float iconSize) {
  return gfx::loadFontWithIcons(path, size, config, iconPath, iconSize);
}

// A minimized window reports a 0 × 0 framebuffer; the viewport is kept then, and isMinimized sees
// the same zero through updateMetrics.
void Window::framebufferSizeCallback(GLFWwindow* /*window*/, int width, int height) {
  if (width > 0 && height > 0) {
    glViewport(0, 0, width, height);
  }
}

std::string openGlVersionText() {
  // glad_glGetString stays null until gladLoadGL has run, so the loader is checked before
  // glGetString is called.
  if (glad_glGetString == nullptr || glfwGetCurrentContext() == nullptr) {
    return {};
  }
  const GLubyte* text = glGetString(GL_VERSION);
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

}  // namespace aerovant::gfx
