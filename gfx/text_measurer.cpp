/*
 * Turns short texts into label textures with FreeType. loadFont opens a face, and rasterize lays a
 * text out into an RGBA8 buffer in two passes. measureText keys each result by textCacheKey,
 * uploads it once as a texture and returns the cached copy afterwards. The cache owns those
 * textures until clearCache or the destructor deletes them, which needs the creating OpenGL
 * context to be current.
 */
#include "gfx/text_measurer.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glad/gl.h>

namespace aerovant::gfx {

namespace {

// Each byte is taken as a signed character: bytes above 127 name no character and load the font's
// missing-glyph shape.
FT_ULong characterCode(char byte) { return static_cast<FT_ULong>(static_cast<long>(static_cast<signed char>(byte))); }

}  // namespace

std::string textCacheKey(std::string_view text, unsigned pixelSize) { return fmt::format("{}_{}", text, pixelSize); }

TextMeasurer::~TextMeasurer() {
  clearCache();
  releaseFont();
}

void TextMeasurer::releaseFont() {
  if (loaded) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
    loaded = false;
  }
}

bool TextMeasurer::loadFont(const std::string& path, int pixelSize) {
  // A second font replaces the first instead of leaking its FreeType handles.
  releaseFont();
  if (FT_Init_FreeType(&library) != 0) {
    library = nullptr;
    return false;
  }
  // On a bad file the freshly made library is released too, so a failed load leaves both handles
  // null and loaded false.
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(library);
    library = nullptr;
    face = nullptr;
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  loaded = true;
  return true;
}

TextBitmap TextMeasurer::rasterize(std::string_view text, unsigned pixelSize) {
  TextBitmap bitmap;
  if (!loaded) {
    return bitmap;
  }
  // The face keeps one size at a time, so each call sets its own size, overriding the one given to
  // loadFont.
  FT_Set_Pixel_Sizes(face, 0, pixelSize);

  long advance = 0;
  int maxRows = 0;
  int minDrop = 0;
  // The first pass only measures. Advances are in 26.6 fixed point, so >> 6 gives whole pixels.
  for (const char byte : text) {
    if (FT_Load_Char(face, characterCode(byte), FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_GlyphSlot glyph = face->glyph;
    advance += glyph->advance.x >> 6;
    maxRows = std::max(maxRows, static_cast<int>(glyph->bitmap.rows));
    minDrop = std::min(minDrop, static_cast<int>(glyph->bitmap.rows) - glyph->bitmap_top);
  }
  // A 4-pixel margin goes on every side: a total advance of 40, maxRows 18 and minDrop 0 give a 48
  // by 26 bitmap.
  bitmap.width = static_cast<std::int32_t>(advance + 8);
  bitmap.height = maxRows - minDrop + 8;
  bitmap.advance = static_cast<float>(advance);
  bitmap.rgba.assign(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height) * 4, 0);

  long pen = 4;
  // Glyph tops are placed relative to this baseline. In the example, a glyph with bitmap_top 18
  // starts at row 22 - 18 = 4.
  const int baseline = maxRows + 4;
  for (const char byte : text) {
    // Each glyph is loaded again because the face's glyph slot holds only the most recent one.
    if (FT_Load_Char(face, characterCode(byte), FT_LOAD_RENDER) != 0) {
      continue;
    }
    const FT_GlyphSlot glyph = face->glyph;
    const FT_Bitmap& glyphBitmap = glyph->bitmap;
    for (unsigned r = 0; r < glyphBitmap.rows; ++r) {
      for (unsigned c = 0; c < glyphBitmap.width; ++c) {
        const long x = pen + glyph->bitmap_left + static_cast<long>(c);
        const long y = baseline - glyph->bitmap_top + static_cast<long>(r);
        if (x < 0 || x >= bitmap.width || y < 0 || y >= bitmap.height) {
          continue;
        }
        std::uint8_t* pixel = &bitmap.rgba[static_cast<std::size_t>((y * bitmap.width + x) * 4)];
        pixel[0] = 255;
        pixel[1] = 255;
        pixel[2] = 255;
        // Pixels are white with the glyph's coverage in alpha; overlapping glyphs overwrite each
        // other rather than blend.
        pixel[3] = glyphBitmap.buffer[r * glyphBitmap.width + c];
      }
    }
    pen += glyph->advance.x >> 6;
  }
  return bitmap;
}

TextTexture TextMeasurer::measureText(const std::string& text, unsigned pixelSize) {
  std::string key = textCacheKey(text, pixelSize);
  // A hit is returned even while no font is loaded.
  if (const auto hit = cache.find(key); hit != cache.end()) {
    return hit->second;
  }
  if (!loaded) {
    return {};
  }
  const TextBitmap bitmap = rasterize(text, pixelSize);
  TextTexture label;
  glGenTextures(1, &label.texture);
  glBindTexture(GL_TEXTURE_2D, label.texture);
  // Rows are 4 bytes per pixel, so the default unpack alignment of 4 fits without padding.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, bitmap.width, bitmap.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               bitmap.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  label.width = bitmap.width;
  label.height = bitmap.height;
  label.advance = bitmap.advance;
  cache.emplace(std::move(key), label);
  return label;
}

void TextMeasurer::clearCache() {
  for (auto& [key, label] : cache) {
    glDeleteTextures(1, &label.texture);
  }
  cache.clear();
}

}  // namespace aerovant::gfx
