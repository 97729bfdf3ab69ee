#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

// clang-format off
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
// clang-format on

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/window.hpp"

namespace aerovant::gfx {
namespace {

namespace fs = std::filesystem;

// A working root with the build's fonts and default configuration.
void fillRoot(const fs::path& root) {
  fs::create_directories(root / "assets");
  fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts", root / "assets" / "fonts",
           fs::copy_options::recursive);
  fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "resources", root / "resources", fs::copy_options::recursive);
}

// In a child process of its own (GLFW may already be up in this one), without a display. The child
// ends with _exit: the logging library's flusher thread of the parent does not exist there. The
// child runs the test again up to here and made its own root, which no destructor removes.
TEST(WindowStartUp, NoDisplayRaisesTheGlfwFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempRoot root;
  Context context(root.path());
  EXPECT_EXIT(
      {
        glfwTerminate();
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        int code = 2;
        try {
          Window window(context, "Aerovant");
          window.shutdown();
        } catch (const exceptions::InitializationException& e) {
          std::fputs(e.what(), stderr);
          code = std::string(e.what()) == "Initialization error: (Window) Failed to initialize GLFW" ? 0 : 1;
        }
        std::error_code ignored;
        fs::remove_all(root.path(), ignored);
        ::_exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

class OnScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
    fillRoot(root.path());
    context.emplace(root.path());
  }
  testing::TempRoot root;
  std::optional<Context> context;
};

TEST_F(OnScreenWindow, OpensAtEightTenthsOfTheScreenWithItsGlStateAndGui) {
  testing::LogCapture log;
  Window window(*context, "Aerovant");
  const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
  ASSERT_NE(mode, nullptr);
  const int width = static_cast<int>(static_cast<float>(mode->width) * 0.8f);
  const int height = static_cast<int>(static_cast<float>(mode->height) * 0.8f);
  EXPECT_EQ(window.getWindowSize(), std::make_pair(width, height));
  EXPECT_EQ(window.getFramebufferSize(), std::make_pair(width, height));
  if (mode->width == 1920 && mode->height == 1080) {
    EXPECT_EQ(window.getWindowSize(), std::make_pair(1536, 864));
  }
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isOpen());

  // OpenGL 3.3 core or newer, multisampled, in the fixed state.
  GLint major = 0;
  GLint minor = 0;
  GLint profile = 0;
  GLint samples = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_GE(major * 10 + minor, 33);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(samples, 4);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_MULTISAMPLE));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  GLint depthFunc = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  EXPECT_EQ(depthFunc, GL_LESS);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], width);
  EXPECT_EQ(viewport[3], height);
  EXPECT_FALSE(openGlVersionText().empty());

  // The GUI: keyboard navigation, six fonts at 14 px on a scale-1 screen, the theme over the scaling.
  EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
  EXPECT_FLOAT_EQ(window.getContentScale(), 1.0f);
  for (ImFont* font :
       {window.smallFont, window.bigFont, window.baseFont, window.boldFont, window.bigBoldFont, window.italicFont}) {
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0xF00D), nullptr);
  }
  EXPECT_FLOAT_EQ(window.baseFont->FontSize, 14.0f);
  EXPECT_FLOAT_EQ(window.bigFont->FontSize, 18.2f);
  EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 12.0f);
  // 1.3 x 14 in single precision prints as 18.199999.
  EXPECT_TRUE(log.has("debug|[Window] Base font size: 14. Big font size: 18.199999"));
  EXPECT_TRUE(log.has("debug|[Window] Applying view port on init"));

  // Frames draw; the clear colour is (0.1, 0.15, 0.2).
  for (int i = 0; i < 3; ++i) {
    window.clear();
    window.beginFrame();
    window.updateMetrics();
    ImGui::Begin("Probe");
    ImGui::Text("%s", "Camera Mode: Orbit");
    ImGui::End();
    window.endFrame();
  }
  window.clear();
  unsigned char pixel[4] = {};
  glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  EXPECT_EQ(pixel[0], 26);
  EXPECT_EQ(pixel[1], 38);
  EXPECT_EQ(pixel[2], 51);

  // Moving within the same screen changes nothing.
  log.clear();
  ImFont* base = window.baseFont;
  window.rescale();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|ContentScale=1.00, ResolutionScale=1.00, FinalScale=1.00",
                                                   "debug|[Window] new scale: 1"}));
  EXPECT_EQ(window.baseFont, base);

  glfwSetWindowShouldClose(window.getHandle(), GLFW_TRUE);
  EXPECT_FALSE(window.isOpen());
  window.shutdown();
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(OnScreenWindow, MissingFontsAndIconStillOpen) {
  fs::remove(root / "assets" / "fonts" / "NotoSans-Bold.ttf");
  fs::remove(root / "assets" / "fonts" / "fa-solid.otf");
  testing::LogCapture log;
  Window window(*context, "Aerovant");
  EXPECT_EQ(window.boldFont, nullptr);
  EXPECT_EQ(window.bigBoldFont, nullptr);
  ASSERT_NE(window.baseFont, nullptr);
  EXPECT_EQ(window.baseFont->FindGlyphNoFallback(0xF00D), nullptr);
  // Bold is missing twice; the icons are merged into the four text fonts that load.
  std::size_t errors = 0;
  for (const auto& line : log.lines()) errors += line.rfind("error|", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 2u + 4u);
  window.clear();
  window.beginFrame();
  ImGui::PushFont(window.boldFont);
  ImGui::Text("bold falls back");
  ImGui::PopFont();
  window.endFrame();
  window.shutdown();
}

// A damaged (not missing) Regular face at start-up: its three fonts fall back, one line each, and
// Bold and Italic keep their faces and icons.
TEST_F(OnScreenWindow, DamagedRegularFontFallsBackAlone) {
  const fs::path regular = root / "assets" / "fonts" / "NotoSans-Regular.ttf";
  {
    std::fstream file(regular, std::ios::binary | std::ios::in | std::ios::out);
    const std::string noise(64, '\xA5');
    file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
  }
  ASSERT_GT(fs::file_size(regular), 100000u) << "a damaged copy, not a stub";
  testing::LogCapture log;
  Window window(*context, "Aerovant");
  EXPECT_EQ(window.baseFont, nullptr);
  EXPECT_EQ(window.smallFont, nullptr);
  EXPECT_EQ(window.bigFont, nullptr);
  for (ImFont* font : {window.boldFont, window.bigBoldFont, window.italicFont}) {
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(0xF00D), nullptr);
  }
  EXPECT_EQ(log.count("error|Failed to load base font: " + regular.string() + ". Replacing with default font"), 3u);
  std::size_t errors = 0;
  for (const auto& line : log.lines()) errors += line.rfind("error|", 0) == 0 ? 1 : 0;
  EXPECT_EQ(errors, 3u);
  window.clear();
  window.beginFrame();
  ImGui::PushFont(window.baseFont);
  ImGui::Text("regular falls back");
  ImGui::PopFont();
  window.endFrame();
  window.shutdown();
}

}  // namespace
}  // namespace aerovant::gfx
