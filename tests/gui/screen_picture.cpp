// Compiled on its own: it draws with OpenGL's own header, which GLAD's, in other test files, must
// come before.
#include "gui/screen_picture.hpp"

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace aerovant::testing {

// DISPLAY is checked before GLFW is touched, so a machine with no display gets null without GLFW
// being initialised. The hints ask for a 3.3 core context in a hidden window of fixed size. The
// context is made current only when the window exists.
GLFWwindow* openGlWindow(int width, int height, const char* title) {
  if (std::getenv("DISPLAY") == nullptr) return nullptr;
  // Mesa's software rasteriser takes every core otherwise; the machines running tests are shared.
  setenv("LP_NUM_THREADS", "2", 0);
  if (glfwInit() == GLFW_FALSE) return nullptr;
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
  if (window != nullptr) glfwMakeContextCurrent(window);
  return window;
}

// The size comes from the current ImGui context's DisplaySize, truncated to whole pixels, so that
// context must exist with its size set first. Without a window, ready_ stays false and save does
// nothing. The first NewFrame lets the backend build its shaders and font texture now.
ScreenPicture::ScreenPicture() {
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  width_ = static_cast<int>(screen.x);
  height_ = static_cast<int>(screen.y);
  window_ = openGlWindow(width_, height_, "panel picture");
  if (window_ == nullptr) return;
  ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (ready_) ImGui_ImplOpenGL3_NewFrame();
}

// The backend is shut down first, while its window's context is still alive.
ScreenPicture::~ScreenPicture() {
  if (ready_) ImGui_ImplOpenGL3_Shutdown();
  if (window_ != nullptr) glfwDestroyWindow(window_);
  glfwTerminate();
}

void ScreenPicture::save(const std::string& name) const {
  if (!ready_) return;
  glViewport(0, 0, width_, height_);
  glClearColor(0.1f, 0.15f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  // Rows are packed with no padding, to match the width*3 stride given to stb: at a width of 801 a
  // row is 2403 bytes, not rounded up to 2404.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const std::filesystem::path folder = std::filesystem::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  // OpenGL's rows run from the bottom up, so the PNG is flipped on write. The flag is global to
  // stb, so it is reset afterwards.
  stbi_flip_vertically_on_write(1);
  EXPECT_NE(stbi_write_png((folder / name).c_str(), width_, height_, 3, pixels.data(), width_ * 3), 0) << name;
  stbi_flip_vertically_on_write(0);
}

}  // namespace aerovant::testing
