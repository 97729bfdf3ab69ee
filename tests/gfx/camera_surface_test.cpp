#include "gfx/camera_surface.hpp"

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/drone_renderer.hpp"
#include "gfx/renderer_fixture.hpp"
#include "gfx/shader_files.hpp"
#include "sim/camera_pose.hpp"

namespace aerovant::gfx {
namespace {

using testing::GlTest;
using testing::GuiToggles;
using testing::OffscreenTarget;
using testing::SceneRoot;

TEST(CameraCaptureBudget, NextPictureWaitsUntilItsShareOfTheTimeHasPassed) {
  struct Case {
    const char* name;
    std::optional<double> sinceLastStartS;
    double lastCostS;
    double share;
    bool due;
  };
  const Case cases[] = {
      {"first picture", std::nullopt, 0.0, 0.25, true},
      {"first picture, any share", std::nullopt, 5.0, 0.01, true},
      {"slow picture, too soon", 0.39, 0.1, 0.25, false},
      {"slow picture, its four times over", 0.4, 0.1, 0.25, true},
      {"fast picture, next frame", 0.016, 0.002, 0.25, true},
      {"fast picture, same instant", 0.0, 0.002, 0.25, false},
      {"whole thread allowed, right after", 0.1, 0.1, 1.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(captureDue(c.sinceLastStartS, c.lastCostS, CaptureBudget{c.share}), c.due) << c.name;
  }
}

// The drone two metres up at the origin, level, nose north: the sensor sees the ground in the
// lower half of its picture and the sky (the clear colour) in the upper half.
class CameraSurfaceTest : public GlTest {
 protected:
  static constexpr std::size_t pixelAt(int x, int row) {
    return (static_cast<std::size_t>(row) * sim::kCameraImageWidth + static_cast<std::size_t>(x)) * 3;
  }
  void renderLevelView(CameraSensorSurface& surface, std::vector<std::uint8_t>& pixels) {
    const sim::CameraPose pose = sim::cameraPose({0, 0, -2}, Eigen::Quaterniond::Identity());
    glClearColor(0.10F, 0.15F, 0.20F, 1.0F);
    surface.render(sim::cameraViewMatrix(pose), sim::cameraProjectionMatrix(), pose.position, pixels);
  }

  void SetUp() override {
    GlTest::SetUp();
    renderer.emplace(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  }
  void TearDown() override {
    renderer.reset();
    GlTest::TearDown();
  }

  SceneRoot root;
  msg::DroneParameters drone;
  GuiToggles toggles;
  std::optional<DroneRenderer> renderer;
};

TEST_F(CameraSurfaceTest, PictureShowsTheGroundBelowTheSkyAndLeavesTheWindowsStateAsItWas) {
  CameraSensorSurface surface([this] { return &*renderer; }, [] { return std::pair{321, 123}; });
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  std::vector<std::uint8_t> pixels;
  EXPECT_TRUE(surface.ready());
  renderLevelView(surface, pixels);
  ASSERT_EQ(pixels.size(), 921600u);
  EXPECT_EQ(surface.pictures(), 1u);

  // Rows come bottom first: row 40 is ground near the drone, row 440 sky.
  int ground = 0;
  int sky = 0;
  for (int x = 0; x < sim::kCameraImageWidth; x += 16) {
    const std::size_t low = pixelAt(x, 40);
    const std::size_t high = pixelAt(x, 440);
    // The meadow is green above its red and blue; the sky is exactly the clear colour.
    ground += pixels[low + 1] > pixels[low] + 10 && pixels[low + 1] > pixels[low + 2] + 10 ? 1 : 0;
    sky += pixels[high] == 26 && pixels[high + 1] == 38 && pixels[high + 2] == 51 ? 1 : 0;
  }
  EXPECT_EQ(ground, 40);
  EXPECT_EQ(sky, 40);

  // The window's framebuffer and viewport are back; the floor textures are sampled as before.
  GLint binding = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  EXPECT_EQ(binding, 0);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 321);
  EXPECT_EQ(viewport[3], 123);
  for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
    glActiveTexture(unit);
    GLint sampler = -1;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    EXPECT_EQ(sampler, 0);
  }
  glActiveTexture(GL_TEXTURE0);

  // The texture the GUI shows holds the same picture.
  std::vector<std::uint8_t> shown(pixels.size());
  glBindTexture(GL_TEXTURE_2D, surface.texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, shown.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(shown, pixels);
}

TEST_F(CameraSurfaceTest, ShareOfTheGuiThreadHoldsTheNextPictureBack) {
  CameraSensorSurface thrifty([this] { return &*renderer; }, [] { return std::pair{64, 64}; }, CaptureBudget{1e-9});
  CameraSensorSurface generous([this] { return &*renderer; }, [] { return std::pair{64, 64}; }, CaptureBudget{1.0});
  std::vector<std::uint8_t> pixels;
  renderLevelView(thrifty, pixels);
  renderLevelView(generous, pixels);
  // A picture of a few milliseconds at a billionth of the thread waits for weeks; the whole thread
  // allows the next one as soon as the last has ended.
  EXPECT_FALSE(thrifty.ready());
  EXPECT_TRUE(generous.ready());
}

TEST_F(CameraSurfaceTest, OverlayShowsTheLastPictureAtTheLeftEdgeOnceOneWasTaken) {
  CameraSensorSurface surface([this] { return &*renderer; }, [] { return std::pair{100, 100}; });
  // x from −1 to −0.6 and y from −0.78 to −0.38 (below the sensor status window): columns 0-19,
  // rows 11-30 of a 100 × 100 target.
  auto drawnOverlay = [&] {
    OffscreenTarget target(100, 100);
    target.clear(0, 0, 0);
    surface.drawOverlay();
    glUseProgram(0);
    return target.pixels();
  };
  auto at = [](const std::vector<std::uint8_t>& shown, int x, int row) {
    const std::size_t i = static_cast<std::size_t>((row * 100 + x) * 4);
    return std::array<int, 3>{shown[i], shown[i + 1], shown[i + 2]};
  };
  EXPECT_EQ(at(drawnOverlay(), 10, 20), (std::array<int, 3>{0, 0, 0})) << "no picture yet";

  std::vector<std::uint8_t> pixels;
  renderLevelView(surface, pixels);
  const std::vector<std::uint8_t> shown = drawnOverlay();
  // Upright: the ground in the square's lower rows, the sky in its upper rows.
  const std::array<int, 3> ground = at(shown, 10, 13);
  EXPECT_GT(ground[1], ground[0] + 10);
  EXPECT_GT(ground[1], ground[2] + 10);
  const std::array<int, 3> sky = at(shown, 10, 28);
  EXPECT_NEAR(sky[0], 26, 2);
  EXPECT_NEAR(sky[1], 38, 2);
  EXPECT_NEAR(sky[2], 51, 2);
  // Outside its square the overlay draws nothing.
  EXPECT_EQ(at(shown, 30, 13), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(at(shown, 10, 50), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace aerovant::gfx
