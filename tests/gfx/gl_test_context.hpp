#pragma once

// A hidden GLFW window with an OpenGL 3.3 core context, shared by every GL test of the program, and an
// offscreen colour+depth target to draw into and read back. A window test (OnScreen*) ends GLFW and
// with it this context: CTest runs each test in a process of its own; run by hand, filter them apart.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <glad/gl.h>
// GLFW after the loader.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace aerovant::testing {

class GlContext {
 public:
  // Creates the window on first use; false when there is no display or no 3.3 context.
  static bool makeCurrent() {
    static GlContext context;
    if (context.window_ == nullptr) {
      return false;
    }
    glfwMakeContextCurrent(context.window_);
    return true;
  }
  static GLFWwindow* window() {
    makeCurrent();
    return glfwGetCurrentContext();
  }

 private:
  GlContext() {
    // Mesa's software rasterizer: two threads are enough for the test images.
    setenv("LP_NUM_THREADS", "2", 0);
    if (glfwInit() == GLFW_FALSE) {
      return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    window_ = glfwCreateWindow(64, 64, "gfx tests", nullptr, nullptr);
    if (window_ == nullptr) {
      return;
    }
    glfwMakeContextCurrent(window_);
    if (gladLoadGL(glfwGetProcAddress) == 0) {
      glfwDestroyWindow(window_);
      window_ = nullptr;
    }
  }
  ~GlContext() {
    if (window_ != nullptr) {
      glfwDestroyWindow(window_);
    }
    glfwTerminate();
  }

  GLFWwindow* window_ = nullptr;
};

// A test with the context current and the fixed state of the program's window (depth test, alpha
// blending, no culling). Every GL test must leave no OpenGL error behind.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GlContext::makeCurrent()) << "no OpenGL 3.3 context: run under xvfb-run";
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
  }
  void TearDown() override {
    if (GlContext::makeCurrent()) {
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
  }
};

// RGBA8 colour and 24-bit depth, bound for drawing while alive.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(2, buffers_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers_[1]);
    glViewport(0, 0, width, height);
  }
  ~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
  void clear(float r, float g, float b) {
    glClearColor(r, g, b, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Rows bottom first, as OpenGL reads them.
  std::vector<std::uint8_t> pixels() const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_ * height_ * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_;
  int height_;
  GLuint framebuffer_ = 0;
  GLuint buffers_[2] = {0, 0};
};

}  // namespace aerovant::testing
