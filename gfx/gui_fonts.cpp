#include "gfx/gui_fonts.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace aerovant::gfx {

namespace {

// Reads the whole file into memory the atlas can own; null when it cannot be read.
void* readFontFile(const std::string& path, int& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return nullptr;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    return nullptr;
  }
  if (bytes.empty()) {
    return nullptr;
  }
  void* data = IM_ALLOC(bytes.size());
  std::memcpy(data, bytes.data(), bytes.size());
  size = static_cast<int>(bytes.size());
  return data;
}

// Whether FreeType opens the bytes as a face with a Unicode character map: what ImGui's FreeType
// builder asks of every font in the atlas. One it cannot open fails the whole atlas, every other
// font with it.
bool readableFace(const void* data, int size, int faceIndex) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    return false;
  }
  FT_Face face = nullptr;
  const bool readable =
      FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), size, faceIndex, &face) == 0 &&
      FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (face != nullptr) {
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return readable;
}

// AddFontFromFileTTF asserts on a missing file; this reports a missing or damaged file as null
// instead, before it reaches the atlas.
ImFont* addFontFile(const std::string& path, float size, ImFontConfig config, const ImWchar* ranges) {
  int bytes = 0;
  void* data = readFontFile(path, bytes);
  if (data == nullptr) {
    return nullptr;
  }
  if (!readableFace(data, bytes, config.FontNo)) {
    IM_FREE(data);
    return nullptr;
  }
  if (config.Name[0] == '\0') {
    const std::string name = std::filesystem::path(path).filename().string();
    std::snprintf(config.Name, sizeof(config.Name), "%s, %.0fpx", name.c_str(), static_cast<double>(size));
  }
  return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(data, bytes, size, &config, ranges);
}

}  // namespace

const ImWchar* textGlyphRanges() {
  static const ImVector<ImWchar> ranges = [] {
    ImFontGlyphRangesBuilder builder;
    static const ImWchar extra[] = {
        0x0020, 0x00FF,  // ImGui's default range: Basic Latin and Latin-1
        0x03A9, 0x03A9,  // Ω
        0x2190, 0x22FF,  // arrows, mathematical operators
        0x23E9, 0x23EA,  // fast forward and rewind
        0x25CF, 0x25CF,  // black circle
        0x2699, 0x2699,  // gear
        0,
    };
    builder.AddRanges(extra);
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

const ImWchar* iconGlyphRanges() {
  static const ImWchar ranges[] = {0xF000, 0xF8FF, 0};
  return ranges;
}

std::string fontsFolder(const std::filesystem::path& root) {
  const std::u8string utf8 = (root / "assets" / "fonts").u8string();
  return std::string(utf8.begin(), utf8.end());
}

ImFont* loadFontWithIcons(const std::string& path, float size, const ImFontConfig& config, const std::string& iconPath,
                          float iconSize) {
  ImFont* font = addFontFile(path, size, config, textGlyphRanges());
  if (font == nullptr) {
    spdlog::error("Failed to load base font: {}. Replacing with default font", path);
    return ImGui::GetIO().FontDefault;
  }

  ImFontConfig iconConfig;
  iconConfig.MergeMode = true;
  iconConfig.PixelSnapH = true;
  iconConfig.GlyphOffset.y = 1.5f;
  iconConfig.FontBuilderFlags |= ImGuiFreeTypeBuilderFlags_LoadColor;
  if (addFontFile(iconPath, iconSize, iconConfig, iconGlyphRanges()) == nullptr) {
    spdlog::error("Failed to merge icon font: {}", iconPath);
  }

  // Merged glyphs never replace the text font's own: these fill only its gaps.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  for (const char* file : kSymbolFontFiles) {
    ImFontConfig symbolConfig;
    symbolConfig.MergeMode = true;
    symbolConfig.PixelSnapH = true;
    const std::string symbolPath = folder + "/" + file;
    if (addFontFile(symbolPath, size, symbolConfig, textGlyphRanges()) == nullptr) {
      spdlog::error("Failed to merge symbol font: {}", symbolPath);
    }
  }
  return font;
}

GuiFonts loadGuiFonts(const std::filesystem::path& root, float base, float big, float small) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();

  ImFontConfig config;
  config.PixelSnapH = true;
  config.OversampleH = 3;
  config.OversampleV = 1;

  const std::string folder = fontsFolder(root);
  const std::string regular = folder + "/" + kRegularFontFile;
  const std::string bold = folder + "/" + kBoldFontFile;
  const std::string italic = folder + "/" + kItalicFontFile;
  const std::string icons = folder + "/" + kIconFontFile;
  const float iconSize = 0.8f * base;

  GuiFonts fonts;
  fonts.baseFont = loadFontWithIcons(regular, base, config, icons, iconSize);
  fonts.smallFont = loadFontWithIcons(regular, small, config, icons, iconSize);
  fonts.bigFont = loadFontWithIcons(regular, big, config, icons, iconSize);
  fonts.boldFont = loadFontWithIcons(bold, base, config, icons, iconSize);
  fonts.bigBoldFont = loadFontWithIcons(bold, big, config, icons, iconSize);
  fonts.italicFont = loadFontWithIcons(italic, base, config, icons, iconSize);

  if (!atlas->Build()) {
    spdlog::error("[Window] Failed to build the font atlas from {}. Using the default font", folder);
    atlas->Clear();
    atlas->AddFontDefault();
    atlas->Build();
    return GuiFonts{};
  }
  return fonts;
}

}  // namespace aerovant::gfx
