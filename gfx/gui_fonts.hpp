#pragma once

// The GUI's fonts: three Noto Sans faces at the sizes the panels use, each with the icon font and
// the symbol faces merged in, built into the current ImGui context's font atlas. No OpenGL involved.

#include <imgui.h>

#include <filesystem>
#include <string>

namespace aerovant::gfx {

// File names below <root>/assets/fonts.
inline constexpr const char* kRegularFontFile = "NotoSans-Regular.ttf";
inline constexpr const char* kBoldFontFile = "NotoSans-Bold.ttf";
inline constexpr const char* kItalicFontFile = "NotoSans-Italic.ttf";
inline constexpr const char* kIconFontFile = "fa-solid.otf";
// Faces that supply what Noto Sans lacks: arrows and the gear (Symbols), the media signs and the
// dot (Symbols2), the square root and the other operators (Math).
inline constexpr const char* kSymbolFontFiles[] = {"NotoSansSymbols-Regular.ttf", "NotoSansSymbols2-Regular.ttf",
                                                   "NotoSansMath-Regular.ttf"};

// The six fonts; null stands for ImGui's default font (PushFont(nullptr) pushes it).
struct GuiFonts {
  ImFont* smallFont = nullptr;
  ImFont* bigFont = nullptr;
  ImFont* baseFont = nullptr;
  ImFont* boldFont = nullptr;
  ImFont* bigBoldFont = nullptr;
  ImFont* italicFont = nullptr;
};

// Code points of the text fonts: Latin-1, Ω, arrows and mathematical operators, and the few
// technical and geometric signs the panels show. Zero-terminated pairs, alive for the process.
const ImWchar* textGlyphRanges();
// The icon font's private-use range U+F000 to U+F8FF.
const ImWchar* iconGlyphRanges();

// The fonts folder of a root as text: <root>/assets/fonts, UTF-8.
std::string fontsFolder(const std::filesystem::path& root);

// Adds one text font with the symbol faces (from the same folder) and the icons merged. A text font
// that is missing or that FreeType cannot open is logged and the IO's default font (null here) is
// returned; such a face or icon font is logged and the text font stays in use without it.
ImFont* loadFontWithIcons(const std::string& path, float size, const ImFontConfig& config, const std::string& iconPath,
                          float iconSize);

// Clears the atlas and adds the six fonts (Regular at base, small and big; Bold at base and big; Italic
// at base), then builds the atlas with FreeType. A damaged file falls back as a missing one does, for
// the fonts built from it only. Should the atlas still not build, it is rebuilt with ImGui's default
// font alone and every pointer is null.
GuiFonts loadGuiFonts(const std::filesystem::path& root, float base, float big, float small);

}  // namespace aerovant::gfx
