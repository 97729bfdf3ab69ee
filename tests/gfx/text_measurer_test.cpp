/*
 * Tests TextMeasurer, which turns a string at a pixel size into a white RGBA bitmap with coverage
 * in alpha and, under a GL context, into textures cached by text and size. The pixel tests need
 * only the font on disk. The caching test runs under GlTest because it creates textures and reads
 * them back. rasterize returns the bitmap directly, measureText uploads it and caches the texture,
 * and clearCache deletes the cached textures.
 */
#include "gfx/text_measurer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/gl_test_context.hpp"

namespace aerovant::gfx {
namespace {

// The font the program loads for its labels, from the system package the build copies it from.
const std::string kFont = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";

TEST(TextMeasurerKeys, TextThenUnderscoreThenPixelSize) {
  // Each key is the text, "_" and the size in decimal; an empty text gives "_12", and underscores
  // inside the text are kept as they are.
  const std::vector<std::tuple<std::string, unsigned, std::string>> cases{
      {"Gain", 24, "Gain_24"}, {"", 12, "_12"}, {"a_b", 7, "a_b_7"}, {"GPS ON", 100, "GPS ON_100"}};
  for (const auto& [text, size, key] : cases) {
    EXPECT_EQ(textCacheKey(text, size), key);
  }
  // "a_1" at 2 gives "a_1_2" and "a" at 12 gives "a_12", so shifting digits between text and size
  // does not collide here.
  EXPECT_NE(textCacheKey("a_1", 2), textCacheKey("a", 12));
}

TEST(TextMeasurerFont, WithoutAFontEverythingIsZeroAndNothingIsCached) {
  TextMeasurer measurer;
  // A failed load leaves the measurer unloaded; every result after that is empty or zero and adds
  // no cache entry, so no GL context is needed.
  EXPECT_FALSE(measurer.loadFont("/nonexistent/font.ttf", 24));
  EXPECT_FALSE(measurer.isLoaded());
  const TextTexture label = measurer.measureText("Gain", 24);
  EXPECT_EQ(label.texture, 0U);
  EXPECT_EQ(label.width, 0);
  EXPECT_EQ(label.height, 0);
  EXPECT_EQ(label.advance, 0.0F);
  EXPECT_EQ(measurer.cachedCount(), 0U);
  EXPECT_TRUE(measurer.rasterize("Gain", 24).rgba.empty());
}

// Alpha of pixel (x, y), row 0 being the top of the text.
int alphaAt(const TextBitmap& bitmap, int x, int y) {
  // Row-major RGBA with alpha in byte 3: pixel (2, 1) of a bitmap 8 wide is byte (1*8+2)*4+3 = 43.
  return bitmap.rgba[static_cast<std::size_t>((y * bitmap.width + x) * 4 + 3)];
}

// Covered pixels in row y.
int coveredInRow(const TextBitmap& bitmap, int y) {
  int covered = 0;
  for (int x = 0; x < bitmap.width; ++x) {
    // The threshold of 128 counts only pixels more than half covered, ignoring faint antialiased
    // edges.
    covered += alphaAt(bitmap, x, y) > 128 ? 1 : 0;
  }
  return covered;
}

TEST(TextMeasurerPixels, SizeIsTheAdvancePlusAFourPixelBorder) {
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont(kFont, 24));

  // Empty text is only the border: 4 pixels on each side make 8 by 8, all transparent.
  const TextBitmap empty = measurer.rasterize("", 24);
  EXPECT_EQ(empty.width, 8);
  EXPECT_EQ(empty.height, 8);
  EXPECT_EQ(empty.advance, 0.0F);
  EXPECT_EQ(empty.rgba, std::vector<std::uint8_t>(8 * 8 * 4, 0));

  const TextBitmap one = measurer.rasterize("H", 24);
  const TextBitmap two = measurer.rasterize("HH", 24);
  EXPECT_GT(one.advance, 10.0F);
  // Width is the advance truncated to an int plus 8; an advance of 14.6 gives 14 + 8 = 22.
  EXPECT_EQ(one.width, static_cast<int>(one.advance) + 8);
  // Exact equality: the test expects advances to add glyph by glyph with no adjustment between the
  // two letters.
  EXPECT_EQ(two.advance, 2.0F * one.advance);
  EXPECT_EQ(two.width, static_cast<int>(two.advance) + 8);
  // Height does not grow with the number of glyphs.
  EXPECT_EQ(two.height, one.height);
  // A capital at 24 px stands about 17 px tall, plus the border.
  EXPECT_GE(one.height, 8 + 15);
  EXPECT_LE(one.height, 8 + 20);

  // White everywhere, coverage in alpha, nothing inside the four-pixel border.
  int covered = 0;
  for (int y = 0; y < two.height; ++y) {
    for (int x = 0; x < two.width; ++x) {
      const std::uint8_t* p = &two.rgba[static_cast<std::size_t>((y * two.width + x) * 4)];
      if (p[3] == 0) {
        continue;
      }
      ++covered;
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], 255);
      EXPECT_EQ(p[2], 255);
      // Every covered pixel must lie inside the 4-pixel border on all four sides.
      EXPECT_TRUE(x >= 4 && x < two.width - 4 && y >= 4 && y < two.height - 4) << x << "," << y;
    }
  }
  // Makes sure the bitmap is not blank, which would let the border check pass trivially.
  EXPECT_GT(covered, 50);

  // A larger size gives a larger label.
  const TextBitmap big = measurer.rasterize("H", 48);
  EXPECT_GT(big.width, one.width);
  EXPECT_GT(big.height, one.height);
}

TEST(TextMeasurerPixels, FirstRowIsTheTopOfTheText) {
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont(kFont, 24));
  // "T": the bar is at the top, only the stem at the bottom.
  const TextBitmap t = measurer.rasterize("T", 24);
  int top = 0;
  // Scans down from row 0 to the first covered row, then up from the last row to the last covered
  // one.
  while (top < t.height && coveredInRow(t, top) == 0) {
    ++top;
  }
  int bottom = t.height - 1;
  while (bottom > 0 && coveredInRow(t, bottom) == 0) {
    --bottom;
  }
  ASSERT_LT(top, bottom);
  // The glyph starts in row 4, just below the border, so row 0 is the top of the text.
  EXPECT_EQ(top, 4);
  // The bar row has more than three times the covered pixels of the stem row, which holds only if
  // rows are not flipped.
  EXPECT_GT(coveredInRow(t, top), 3 * coveredInRow(t, bottom));
}

TEST(TextMeasurerPixels, BytesAboveAsciiDrawTheMissingGlyph) {
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont(kFont, 24));
  // A single byte with its high bit set; the test expects it to take space and draw something
  // instead of being skipped.
  const TextBitmap missing = measurer.rasterize("\xC3", 24);
  EXPECT_GT(missing.advance, 0.0F);
  int covered = 0;
  for (int y = 0; y < missing.height; ++y) {
    covered += coveredInRow(missing, y);
  }
  EXPECT_GT(covered, 0);
}

TEST(TextMeasurerFont, LoadingASecondFontReplacesTheFirst) {
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont(kFont, 24));
  const TextBitmap before = measurer.rasterize("Gain", 24);
  ASSERT_TRUE(measurer.loadFont(kFont, 24));
  EXPECT_TRUE(measurer.isLoaded());
  // The same font at the same size rasterizes byte for byte the same after reloading.
  EXPECT_EQ(measurer.rasterize("Gain", 24).rgba, before.rgba);
  EXPECT_FALSE(measurer.loadFont("/nonexistent/font.ttf", 24));
  // A failed load after a good one leaves the measurer unloaded; the earlier font is not kept.
  EXPECT_FALSE(measurer.isLoaded());
}

using testing::GlTest;

TEST_F(GlTest, EachTextAndSizeIsRenderedOnce) {
  TextMeasurer measurer;
  ASSERT_TRUE(measurer.loadFont(kFont, 24));
  const TextTexture first = measurer.measureText("Gain", 24);
  const TextTexture again = measurer.measureText("Gain", 24);
  // The same text at another size is a different key and a different texture.
  const TextTexture other = measurer.measureText("Gain", 30);
  ASSERT_NE(first.texture, 0U);
  EXPECT_EQ(again.texture, first.texture);
  EXPECT_EQ(again.width, first.width);
  EXPECT_NE(other.texture, first.texture);
  // Two entries, "Gain_24" and "Gain_30"; the repeated call added none.
  EXPECT_EQ(measurer.cachedCount(), 2U);

  const TextBitmap pixels = measurer.rasterize("Gain", 24);
  EXPECT_EQ(first.width, pixels.width);
  EXPECT_EQ(first.height, pixels.height);
  EXPECT_EQ(first.advance, pixels.advance);
  glBindTexture(GL_TEXTURE_2D, first.texture);
  GLint width = 0;
  GLint height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, first.width);
  EXPECT_EQ(height, first.height);
  std::vector<std::uint8_t> uploaded(pixels.rgba.size());
  // Reads level 0 back and compares it with a fresh rasterize, so the texture holds exactly the
  // bitmap bytes.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
  EXPECT_EQ(uploaded, pixels.rgba);
  glBindTexture(GL_TEXTURE_2D, 0);

  const TextTexture empty = measurer.measureText("", 24);
  // Even empty text gets a real 8 by 8 texture and a cache entry.
  EXPECT_NE(empty.texture, 0U);
  EXPECT_EQ(empty.width, 8);
  EXPECT_EQ(empty.height, 8);
  EXPECT_EQ(measurer.cachedCount(), 3U);

  measurer.clearCache();
  EXPECT_EQ(measurer.cachedCount(), 0U);
  for (const GLuint texture : {first.texture, other.texture, empty.texture}) {
    // clearCache deleted all three textures, not only dropped them from the cache.
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
  }
}

}  // namespace
}  // namespace aerovant::gfx
