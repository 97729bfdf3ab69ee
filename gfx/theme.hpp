#pragma once

#include <imgui.h>

namespace aerovant::gfx {

// Colours of the plots (frame, plot area, plot border); the plot layer applies them to its style.
struct PlotThemeColours {
  ImVec4 frameBg;
  ImVec4 plotBg;
  ImVec4 plotBorder;
};

inline const PlotThemeColours kPlotTheme{
    ImVec4(0.11f, 0.12f, 0.14f, 1.00f),
    ImVec4(0.18f, 0.20f, 0.24f, 1.00f),
    ImVec4(0.26f, 0.32f, 0.39f, 1.00f),
};

// Sets the window half's paddings, roundings and colours on the current ImGui style; everything else
// keeps the dark style and the start-up scaling. The sizes are absolute, not scaled.
void applyTheme();

}  // namespace aerovant::gfx
