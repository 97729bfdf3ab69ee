#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "telemetry/label_measurer.hpp"

// FreeType's own handle types, so that users of the measurer need not include FreeType.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace aerovant::gfx {

// The same text as RGBA8 pixels in memory, before upload.
struct TextBitmap {
  std::vector<std::uint8_t> rgba;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float advance = 0.0F;
};

// The cache key of a text at a pixel size: "Gain" at 24 px is "Gain_24".
std::string textCacheKey(std::string_view text, unsigned pixelSize);

// Renders short texts with FreeType into label textures (gfx::TextTexture), each distinct text and
// size once. Texts are taken byte by byte and are expected to be ASCII.
class TextMeasurer : public session::LabelMeasurer {
 public:
  TextMeasurer() = default;
  ~TextMeasurer() override;
  TextMeasurer(const TextMeasurer&) = delete;
  TextMeasurer& operator=(const TextMeasurer&) = delete;

  // Opens face 0 of the font file at the pixel size; false when FreeType or the file fails.
  bool loadFont(const std::string& path, int pixelSize);
  // The cached texture of the text, rendered and uploaded on first use; all zeros (and not cached)
  // while no font is loaded.
  TextTexture measureText(const std::string& text, unsigned pixelSize) override;
  // Deletes every cached texture.
  void clearCache();

  // The pixels measureText uploads; no OpenGL involved. Empty while no font is loaded.
  TextBitmap rasterize(std::string_view text, unsigned pixelSize);

  bool isLoaded() const { return loaded; }
  std::size_t cachedCount() const { return cache.size(); }

 private:
  void releaseFont();

  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::unordered_map<std::string, TextTexture> cache;
  bool loaded = false;
};

}  // namespace aerovant::gfx
