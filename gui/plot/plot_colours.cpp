#include "gui/plot/plot_colours.hpp"

#include <array>

namespace aerovant::gui::plot {

namespace {

// Ten hues that stay apart from each other and from the yellow of the time cursor on the dark
// plot background.
const std::array<ImVec4, 10> kCycle{{
    {0.00f, 0.75f, 1.00f, 1.00f},  // sky blue
    {1.00f, 0.50f, 0.05f, 1.00f},  // orange
    {0.30f, 0.85f, 0.35f, 1.00f},  // green
    {0.95f, 0.30f, 0.35f, 1.00f},  // red
    {0.70f, 0.50f, 0.95f, 1.00f},  // violet
    {0.90f, 0.45f, 0.75f, 1.00f},  // pink
    {0.10f, 0.80f, 0.80f, 1.00f},  // teal
    {0.75f, 0.80f, 0.20f, 1.00f},  // olive
    {0.65f, 0.65f, 0.65f, 1.00f},  // grey
    {0.70f, 0.50f, 0.35f, 1.00f},  // brown
}};

}  // namespace

ImVec4 cycleColour(int index) {
  const int n = static_cast<int>(kCycle.size());
  return kCycle[static_cast<std::size_t>(((index % n) + n) % n)];
}

int cycleLength() { return static_cast<int>(kCycle.size()); }

ImVec4 contrastText(const ImVec4& background) {
  const float luminance = 0.299f * background.x + 0.587f * background.y + 0.114f * background.z;
  return luminance > 0.5f ? ImVec4(0.0f, 0.0f, 0.0f, 1.0f) : ImVec4(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace aerovant::gui::plot
