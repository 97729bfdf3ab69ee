#pragma once

// Pixels of a window read straight from the X display: a few milliseconds, where a photograph with
// ImageMagick takes a quarter of a second, for tests that watch a few pixels over and over.

#include <optional>
#include <string>
#include <vector>

#include "screen_driver.hpp"

namespace aerovant::e2e {

// One row of the window's pixels (in its own coordinates) from x on, or nothing where the window
// cannot be read (gone, or not mapped).
std::optional<std::vector<Rgb>> readRow(const std::string& windowId, int x, int y, int width);

}  // namespace aerovant::e2e
