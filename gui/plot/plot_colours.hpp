#pragma once

// Colours of the plot layer: the automatic cycle that gives items their colours, the marker
// for "automatic" in a colour slot, and the text colour readable on a given background.

#include <imgui.h>

namespace aerovant::gui::plot {

// A colour slot holding this is filled in automatically (alpha -1 is never a real colour).
inline const ImVec4 kAutoColour{0.0f, 0.0f, 0.0f, -1.0f};
inline bool isAutoColour(const ImVec4& colour) { return colour.w < 0.0f; }

// Colour number index of the cycle that items without a colour of their own take in turn;
// after the last one the cycle starts again.
ImVec4 cycleColour(int index);
int cycleLength();

// Black or white, whichever reads better on the background.
ImVec4 contrastText(const ImVec4& background);

}  // namespace aerovant::gui::plot
