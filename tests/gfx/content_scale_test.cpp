/*
 * Tests how a point is matched to a monitor and how monitor data becomes one scale factor.
 * monitorContaining returns the index of the first rectangle (x, y, width, height) holding the
 * point, with left and top edges inside and right and bottom edges outside. contentScaleFor and
 * resolutionScaleFor each produce a UI scale.
 */
#include "gfx/content_scale.hpp"

#include <gtest/gtest.h>

namespace aerovant::gfx {
namespace {

TEST(ContentScale, MonitorUnderThePoint) {
  // Two side by side, a third below the first; edges: left and top inside, right and bottom outside.
  const std::vector<MonitorArea> monitors{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {0, 1080, 1920, 1080}};
  struct Case {
    int x;
    int y;
    std::optional<std::size_t> monitor;
  };
  // The second monitor covers x 1920 to 4479 and y 0 to 1439, so (4480,10) and (3000,1500) fall on
  // no monitor.
  const Case cases[] = {
      {960, 540, 0},  {0, 0, 0},      {1919, 1079, 0}, {1920, 0, 1},     {4479, 1439, 1},
      {4480, 10, {}}, {100, 1080, 2}, {-1, 10, {}},    {3000, 1500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(monitorContaining(monitors, c.x, c.y), c.monitor);
  }
  EXPECT_EQ(monitorContaining({}, 0, 0), std::nullopt);
  // Overlapping rectangles: the first in GLFW's order wins.
  EXPECT_EQ(monitorContaining({{0, 0, 100, 100}, {0, 0, 100, 100}}, 5, 5), 0u);
}

// With a video mode and both physical sizes nonzero, the larger of the two factors is the scale; a
// zero size or no mode gives 1.
TEST(ContentScale, ScaleFromTheMonitorAndTheWindow) {
  struct Case {
    const char* name;
    bool mode;
    int widthMm;
    int heightMm;
    float x;
    float y;
    float scale;
  };
  const Case cases[] = {
      {"plain", true, 520, 290, 1.0f, 1.0f, 1.0f},
      {"larger factor wins", true, 520, 290, 1.25f, 1.5f, 1.5f},
      {"unknown physical size", true, 0, 0, 2.0f, 2.0f, 1.0f},
      {"unknown height only", true, 520, 0, 2.0f, 2.0f, 1.0f},
      {"no video mode", false, 520, 290, 2.0f, 2.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(contentScaleFor(c.mode, c.widthMm, c.heightMm, c.x, c.y), c.scale);
  }
  EXPECT_FLOAT_EQ(resolutionScaleFor(1920, 1080), 1.0f);
  EXPECT_FLOAT_EQ(resolutionScaleFor(2560, 1440), 2560.0f / 1920.0f);
  // For 1280x1440 the expected scale follows the height, 1440/1080 ≈ 1.333, not the width's
  // 1280/1920 ≈ 0.667.
  EXPECT_FLOAT_EQ(resolutionScaleFor(1280, 1440), 1440.0f / 1080.0f);
}

}  // namespace
}  // namespace aerovant::gfx
