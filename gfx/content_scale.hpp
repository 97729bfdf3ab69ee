#pragma once

// The rules by which the window picks its monitor and its GUI scale, apart from GLFW.

#include <cstddef>
#include <optional>
#include <vector>

namespace aerovant::gfx {

// A monitor's desktop rectangle: its position and current video mode, in screen coordinates.
struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The first monitor whose rectangle holds the point (left and top edges inside, right and bottom
// outside); none when no rectangle does.
std::optional<std::size_t> monitorContaining(const std::vector<MonitorArea>& monitors, int x, int y);

// The GUI scale on a monitor: 1.0 without a video mode or with an unknown physical size (0 mm),
// otherwise the larger of the window's two content-scale factors.
float contentScaleFor(bool hasVideoMode, int widthMm, int heightMm, float xScale, float yScale);

// How the monitor's resolution compares with 1920 x 1080 (only reported).
float resolutionScaleFor(int modeWidth, int modeHeight);

}  // namespace aerovant::gfx
