/*
 * Names the icon font's glyphs and one symbol-face glyph as string constants for labels. withIcon
 * joins a glyph directly to its text with no space between, so any gap must be at the start of the
 * text. Being inline constexpr, each constant is one entity shared by every translation unit.
 */
#pragma once

#include <string>

// Glyphs of the icon font (merged into every GUI font) and the symbol faces, as UTF-8 text.

namespace aerovant::gui::icons {

inline constexpr const char* kStar = "\uF005";
inline constexpr const char* kFilm = "\uF008";
inline constexpr const char* kClose = "\uF00D";
inline constexpr const char* kCog = "\uF013";
inline constexpr const char* kClock = "\uF017";
inline constexpr const char* kTag = "\uF02B";
inline constexpr const char* kCamera = "\uF030";
inline constexpr const char* kFont = "\uF031";
inline constexpr const char* kStepBackward = "\uF048";
inline constexpr const char* kBackward = "\uF04A";
inline constexpr const char* kPlay = "\uF04B";
inline constexpr const char* kPause = "\uF04C";
inline constexpr const char* kForward = "\uF04E";
inline constexpr const char* kStepForward = "\uF051";
// The constants are not in code-point order, so new entries may go anywhere.
inline constexpr const char* kImage = "\uF03E";
inline constexpr const char* kInfo = "\uF05A";
inline constexpr const char* kArrowLeft = "\uF060";
inline constexpr const char* kArrowRight = "\uF061";
inline constexpr const char* kWarning = "\uF071";
inline constexpr const char* kFolder = "\uF07B";
inline constexpr const char* kBarChart = "\uF080";
inline constexpr const char* kSave = "\uF0C7";
inline constexpr const char* kAnglesLeft = "\uF100";
inline constexpr const char* kAnglesRight = "\uF101";
inline constexpr const char* kDesktop = "\uF108";
inline constexpr const char* kGamepad = "\uF11B";
inline constexpr const char* kPlayCircle = "\uF144";
inline constexpr const char* kCube = "\uF1B2";
inline constexpr const char* kSliders = "\uF1DE";
inline constexpr const char* kChartLine = "\uF201";
inline constexpr const char* kBalanceScale = "\uF24E";
inline constexpr const char* kMap = "\uF279";
inline constexpr const char* kPauseCircle = "\uF28B";
inline constexpr const char* kStopCircle = "\uF28D";
inline constexpr const char* kHashtag = "\uF292";
inline constexpr const char* kMicrochip = "\uF2DB";
inline constexpr const char* kCircleLeft = "\uF359";
inline constexpr const char* kCircleRight = "\uF35A";
inline constexpr const char* kDumbbell = "\uF44B";
inline constexpr const char* kGraduate = "\uF502";
inline constexpr const char* kHammer = "\uF6E3";
// From the symbol faces.
inline constexpr const char* kGear = "\u2699";

// A label that starts with an icon: the glyph followed by the text.
inline std::string withIcon(const char* icon, const char* text) { return std::string(icon) + text; }

}  // namespace aerovant::gui::icons
