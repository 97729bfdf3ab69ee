/*
 * Plain-number rules for picking the window's monitor and its GUI scale.
 */
#include "gfx/content_scale.hpp"

#include <algorithm>

namespace aerovant::gfx {

// Where rectangles overlap, the earlier entry wins.
std::optional<std::size_t> monitorContaining(const std::vector<MonitorArea>& monitors, int x, int y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorArea& m = monitors[i];
    if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height) {
      return i;
    }
  }
  return std::nullopt;
}

float contentScaleFor(bool hasVideoMode, int widthMm, int heightMm, float xScale, float yScale) {
  if (!hasVideoMode || widthMm == 0 || heightMm == 0) {
    return 1.0f;
  }
  return std::max(xScale, yScale);
}

// The larger of the two ratios: 2560 x 1440 gives 1.333, and 3840 x 1080 gives 2.
float resolutionScaleFor(int modeWidth, int modeHeight) {
  return std::max(static_cast<float>(modeHeight) / 1080.0f, static_cast<float>(modeWidth) / 1920.0f);
}

}  // namespace aerovant::gfx
