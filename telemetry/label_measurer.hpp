#pragma once

// What the event markers need of the text renderer: a label texture for a text at a pixel
// size. The records stay free of OpenGL; the window's text measurer renders the textures.

#include <cstdint>
#include <string>

namespace aerovant::gfx {

// A rendered text as an OpenGL texture (white, glyph coverage in alpha, row 0 at the top).
struct TextTexture {
  std::uint32_t texture = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  float advance = 0.0F;  // summed glyph advances in pixels; the texture is 8 pixels wider

  bool operator==(const TextTexture&) const = default;
};

}  // namespace aerovant::gfx

namespace aerovant::session {

class LabelMeasurer {
 public:
  virtual ~LabelMeasurer() = default;
  // The texture of the text at that size; all zeros when nothing can be rendered.
  virtual gfx::TextTexture measureText(const std::string& text, unsigned pixelSize) = 0;
};

}  // namespace aerovant::session
