/*
 * Tests the texture loader against a live context: channel counts, the row order of uploaded
 * pixels, wrap and filter flags, the anisotropy chosen, decode failures and the window icon. Each
 * case writes a small PNG into a temporary root with stb_image_write, loads it through
 * loadTexture, binds the returned name and queries its parameters back from OpenGL, deleting the
 * texture before the next case. softwareRenderer and textureAnisotropy are also checked on
 * renderer strings alone, with no context.
 */
#include "gfx/texture.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "gfx/gl_test_context.hpp"

namespace aerovant::gfx {
namespace {

using testing::GlTest;
using testing::LogCapture;
using testing::TempRoot;

// A 3 x 2 picture: rows are 3, 6, 9 or 12 bytes long, so byte-aligned rows are needed for it to come
// through unchanged. Pixel bytes are distinct: value = 10 * (row * 3 + column) + channel + 1.
std::vector<std::uint8_t> picture(int channels) {
  std::vector<std::uint8_t> bytes;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      for (int channel = 0; channel < channels; ++channel) {
        // Row 1, column 2, channel 3 gives 10 * 5 + 3 + 1 = 54.
        bytes.push_back(static_cast<std::uint8_t>(10 * (row * 3 + column) + channel + 1));
      }
    }
  }
  return bytes;
}

std::filesystem::path writePng(const TempRoot& root, int channels) {
  // One file per channel count, so cases sharing one root do not overwrite each other.
  const auto path = root / ("picture" + std::to_string(channels) + ".png");
  stbi_flip_vertically_on_write(0);  // the file's top row first, whatever another test left set
  // A stride of 3 * channels packs rows with no padding; a non-zero return means the write
  // succeeded.
  EXPECT_NE(stbi_write_png(path.string().c_str(), 3, 2, channels, picture(channels).data(), 3 * channels), 0);
  return path;
}

GLint levelParameter(GLenum name) {
  GLint value = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
  return value;
}

GLint parameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}

TEST_F(GlTest, ChannelCountsFollowTheLoadersRules) {
  struct Case {
    int channels;
    GLenum format;  // 0: refused
  };
  // Two channels is the one count the loader refuses.
  const std::vector<Case> cases{{1, GL_RED}, {2, 0}, {3, GL_RGB}, {4, GL_RGBA}};
  TempRoot root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    const auto path = writePng(root, c.channels);
    LogCapture log;
    const std::uint32_t texture = loadTexture(path.string().c_str(), true, false);
    if (c.format == 0) {
      EXPECT_EQ(texture, 0U);
      // A refusal logs one error and leaves no OpenGL error behind.
      EXPECT_EQ(log.lines(), std::vector<std::string>{"error|Unknown number of channels: 2"});
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      continue;
    }
    ASSERT_NE(texture, 0U);
    EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(levelParameter(GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(levelParameter(GL_TEXTURE_HEIGHT), 2);
    const GLint internal = levelParameter(GL_TEXTURE_INTERNAL_FORMAT);
    // The driver may report the unsized format or its 8-bit sized form; either passes, and a
    // failure prints the value in hex.
    EXPECT_TRUE(internal == static_cast<GLint>(c.format) ||
                internal == (c.format == GL_RED ? GL_R8 : c.format == GL_RGB ? GL_RGB8 : GL_RGBA8))
        << std::hex << internal;

    // Read back in the file's own layout: the file's bottom row comes first.
    std::vector<std::uint8_t> read(static_cast<std::size_t>(3 * 2 * c.channels), 0);
    // Alignment 1 lets the 9-byte rows of the 3-channel picture read back without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, c.format, GL_UNSIGNED_BYTE, read.data());
    const std::vector<std::uint8_t> file = picture(c.channels);
    const std::size_t row = static_cast<std::size_t>(3 * c.channels);
    // The first row read is the file's second row and the second is its first, so the loader flips
    // the picture vertically.
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.begin() + row),
              std::vector<std::uint8_t>(file.begin() + row, file.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin() + row, read.end()),
              std::vector<std::uint8_t>(file.begin(), file.begin() + row));
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
  }
  // The caller's unpack alignment is left as it was.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // After all cases the unpack alignment is still the default 4, even though 3-channel rows of 9
  // bytes are not a multiple of 4.
  EXPECT_EQ(alignment, 4);
}

TEST_F(GlTest, WrapAndFilterFollowTheFlags) {
  struct Case {
    bool clampToEdge;
    bool mipmaps;
    GLint wrap;
    GLint minFilter;
  };
  // The two flags act independently: clampToEdge picks the wrap, mipmaps picks the minifying
  // filter, and magnification is linear in every case.
  const std::vector<Case> cases{{true, true, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR},
                                {false, true, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR},
                                {true, false, GL_CLAMP_TO_EDGE, GL_LINEAR},
                                {false, false, GL_REPEAT, GL_LINEAR}};
  TempRoot root;
  const auto path = writePng(root, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clamp " << c.clampToEdge << " mipmaps " << c.mipmaps);
    const std::uint32_t texture = loadTexture(path.string().c_str(), c.clampToEdge, c.mipmaps);
    ASSERT_NE(texture, 0U);
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), c.wrap);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), c.wrap);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLint bound = -1;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    // Unbound before deletion; the query confirms nothing is left bound for the next case.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
  }
}

// A GPU filters with its driver's maximum; a renderer that draws on the CPU with none: its cost has
// no bound at grazing views, where a frame of the ground seen from a metre above took minutes.
TEST(TextureAnisotropy, DriversMaximumExceptOnASoftwareRenderer) {
  struct Case {
    const char* renderer;
    float driverMaximum;
    float anisotropy;
  };
  // The first four names are software renderers and get 1 whatever the driver maximum; the others
  // get the driver maximum unchanged, so an empty name with maximum 2 gives 2.
  const std::vector<Case> cases{
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16.0F, 1.0F},
      {"softpipe", 16.0F, 1.0F},
      {"Software Rasterizer", 4.0F, 1.0F},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", 16.0F, 1.0F},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16.0F, 16.0F},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", 16.0F, 16.0F},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", 8.0F, 8.0F},
      {"", 2.0F, 2.0F},
  };
  for (const Case& c : cases) {
    // softwareRenderer is true exactly for the cases whose expected anisotropy is 1.
    EXPECT_EQ(softwareRenderer(c.renderer), c.anisotropy == 1.0F) << c.renderer;
    EXPECT_EQ(textureAnisotropy(c.renderer, c.driverMaximum), c.anisotropy) << c.renderer;
  }
}

TEST_F(GlTest, AnisotropyAsTheRendererAffordsOnlyWhenOffered) {
  TempRoot root;
  const auto path = writePng(root, 4);
  // The failure message states what the test display is expected to offer.
  ASSERT_TRUE(anisotropicFilteringAvailable()) << "the test display's driver offers it";
  GLfloat maximum = 0.0F;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maximum);
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  GLuint texture = loadTexture(path.string().c_str(), true, true);
  glBindTexture(GL_TEXTURE_2D, texture);
  GLfloat anisotropy = 0.0F;
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
  EXPECT_GT(maximum, 1.0F);
  // The tests' display is Mesa's software OpenGL: no anisotropy there.
  EXPECT_EQ(anisotropy, softwareRenderer(renderer) ? 1.0F : maximum) << renderer;
  // textureAnisotropy with no arguments reports the value loadTexture applied.
  EXPECT_EQ(textureAnisotropy(), anisotropy);
  glDeleteTextures(1, &texture);

  // A driver without the extension: the texture still loads and no error is left for the next draw.
  const int arb = GLAD_GL_ARB_texture_filter_anisotropic;
  const int ext = GLAD_GL_EXT_texture_filter_anisotropic;
  // Clearing both flags makes the loader act as on a driver offering neither extension.
  GLAD_GL_ARB_texture_filter_anisotropic = 0;
  GLAD_GL_EXT_texture_filter_anisotropic = 0;
  texture = loadTexture(path.string().c_str(), true, true);
  GLAD_GL_ARB_texture_filter_anisotropic = arb;
  GLAD_GL_EXT_texture_filter_anisotropic = ext;
  EXPECT_NE(texture, 0U);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
  // Without the extension the texture keeps 1, the default maximum anisotropy.
  EXPECT_EQ(anisotropy, 1.0F);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
}

TEST_F(GlTest, FilesThatDoNotDecodeGiveNameZero) {
  TempRoot root;
  const auto missing = root / "missing.jpg";
  const auto text = root / "not_a_picture.png";
  { std::FILE* file = std::fopen(text.string().c_str(), "w"); std::fputs("hello", file); std::fclose(file); }
  for (const auto& path : {missing, text}) {
    LogCapture log;
    EXPECT_EQ(loadTexture(path.string().c_str(), false, true), 0U);
    // A missing file and an undecodable one both return 0 and log the same single error naming the
    // path.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"error|Failed to load texture: " + path.string()});
  }
}

TEST_F(GlTest, WindowIconFromTheGeneratedPictureOrSilentlyNone) {
  const auto icon = std::filesystem::path(AEROVANT_WORKING_ROOT) / "assets" / "textures" / "droneIcon.jpg";
  LogCapture log;
  // glfwGetError with null clears any pending error, so the checks below see only errors raised by
  // setWindowIcon.
  glfwGetError(nullptr);
  setWindowIcon(testing::GlContext::window(), icon);
  EXPECT_EQ(glfwGetError(nullptr), GLFW_NO_ERROR);
  setWindowIcon(testing::GlContext::window(), icon.parent_path() / "missing.jpg");
  EXPECT_EQ(glfwGetError(nullptr), GLFW_NO_ERROR);
  // Neither the generated picture nor a missing one logs anything.
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace aerovant::gfx
