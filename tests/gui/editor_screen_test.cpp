// The configuration editor of the visualizer's own session in the program's real window under the display, photographed for a
// person to look at (build/screenshots/editor-*.png).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <stb_image.h>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gui/drone_visualizer.hpp"

namespace aerovant::gui {
namespace {

namespace fs = std::filesystem;

TEST(OnScreenEditor, EditorWindowInTheProgramsWindowIsPhotographed) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test.sh runs these under Xvfb)";
  testing::TempRoot root{"aerovant-editor-screen"};
  fs::create_directories(root / "assets");
  fs::copy(fs::path(AEROVANT_WORKING_ROOT) / "assets" / "fonts", root / "assets" / "fonts",
           fs::copy_options::recursive);
  Context context(root.path());
  DroneVisualizer visualizer(context);
  // The live session the visualizer builds at its set-up brings its editor with it.
  GUIContext& gui = visualizer.getGUIContext();
  gui.editorOpen = true;

  struct Shot {
    std::uint8_t section;
    const char* name;
  };
  const Shot shots[] = {{0, "editor-general.png"}, {8, "editor-pid.png"}, {12, "editor-wind.png"}};
  std::size_t shot = 0;
  int frames = 0;
  std::vector<std::string> written;
  visualizer.getPanelManager().addPanel(PanelId::Dynamic, [&] {
    ++frames;
    // Every 8th frame the screen shows the section asked for 8 frames ago: photographed from the
    // display, as a person sees it.
    if (frames % 8 == 0) {
      const fs::path folder = fs::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
      fs::create_directories(folder);
      const fs::path path = folder / shots[shot].name;
      fs::remove(path);
      const std::string command = "import -window root '" + path.string() + "'";
      if (std::system(command.c_str()) == 0 && fs::exists(path)) written.push_back(path.string());
      if (++shot == std::size(shots)) {
        gui.exitRequested = true;
        return;
      }
    }
    gui.editorSection = shots[shot].section;
  });
  visualizer.run();

  ASSERT_EQ(written.size(), std::size(shots));
  // The editor's window covers the middle of the program's window, not the scene's clear colour.
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* pixels = stbi_load(written.back().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  const auto [windowWidth, windowHeight] = visualizer.getWindow().getWindowSize();
  int left = 0;
  int top = 0;
  glfwGetWindowPos(visualizer.getWindow().getHandle(), &left, &top);
  const int x = left + windowWidth / 2;
  const int y = top + windowHeight / 2;
  ASSERT_TRUE(x < width && y < height);
  const unsigned char* p = pixels + 3 * (static_cast<std::size_t>(y) * width + x);
  EXPECT_FALSE(p[0] == 26 && p[1] == 38 && p[2] == 51) << "the clear colour shows where the editor should be";
  stbi_image_free(pixels);
}

}  // namespace
}  // namespace aerovant::gui
