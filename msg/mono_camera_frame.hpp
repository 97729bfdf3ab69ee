#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace aerovant::msg {

// One camera image: RGB bytes, rows bottom-up as read back from the framebuffer.
struct MonoCameraFrame {
  std::vector<std::uint8_t> pixels;
  std::array<float, 3> position = {0.0F, 0.0F, 0.0F};           // camera position
  std::array<float, 4> orientation = {0.0F, 0.0F, 0.0F, 1.0F};  // x, y, z, w
  std::int64_t stamp = 0;                                       // µs, capture stamp
};

}  // namespace aerovant::msg
