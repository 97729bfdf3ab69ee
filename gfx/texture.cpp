/*
 * Loads images into OpenGL textures with stb_image and sets the window icon. loadTexture picks a
 * pixel format from the channel count and uploads with byte row alignment through TightUnpack. It
 * then sets wrap and filter modes, builds mipmaps on request and applies the anisotropy that
 * textureAnisotropy chooses from the driver's maximum and the renderer name. The texture is
 * unbound and the decoded pixels freed before it is returned.
 */
#include "gfx/texture.hpp"

#include <algorithm>

#include <glad/gl.h>
// GLFW after the loader, which provides the OpenGL declarations.
#include <GLFW/glfw3.h>
#include <spdlog/spdlog.h>
#include <stb_image.h>

namespace aerovant::gfx {

namespace {

// Image rows of 1 or 3 bytes per pixel are not padded to 4 bytes: upload with byte alignment and put
// the caller's setting back.
class TightUnpack {
 public:
  TightUnpack() {
    // The old value is saved so the destructor can restore the caller's alignment, whatever it
    // was.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  }
  ~TightUnpack() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous_); }
  TightUnpack(const TightUnpack&) = delete;
  TightUnpack& operator=(const TightUnpack&) = delete;

 private:
  GLint previous_ = 4;
};

}  // namespace

bool anisotropicFilteringAvailable() {
  return GLAD_GL_ARB_texture_filter_anisotropic != 0 || GLAD_GL_EXT_texture_filter_anisotropic != 0;
}

bool softwareRenderer(std::string_view renderer) {
  // A substring match, so the name may sit anywhere in the longer GL_RENDERER text.
  for (const std::string_view name : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (renderer.find(name) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

float textureAnisotropy(std::string_view renderer, float driverMaximum) {
  if (softwareRenderer(renderer)) {
    return 1.0F;
  }
  // A driver maximum of 16 gives 16; a reported value below 1 is raised to 1, the no-anisotropy
  // level.
  return std::max(driverMaximum, 1.0F);
}

float textureAnisotropy() {
  // Asking a driver without the extension would leave GL_INVALID_ENUM behind for the next check.
  if (!anisotropicFilteringAvailable()) {
    return 1.0F;
  }
  GLfloat maximum = 1.0F;
  glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maximum);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  return textureAnisotropy(renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "", maximum);
}

std::uint32_t loadTexture(const char* path, bool clampToEdge, bool mipmaps) {
  // This stb_image setting is global, so it is set on every call to make sure each texture is
  // flipped whatever was decoded before.
  stbi_set_flip_vertically_on_load(1);
  int width = 0;
  int height = 0;
  int channels = 0;
  // Zero asks for the file's own channel count, which then selects the format below.
  unsigned char* pixels = stbi_load(path, &width, &height, &channels, 0);
  if (pixels == nullptr) {
    spdlog::error("Failed to load texture: {}", path);
    return 0;
  }
  GLenum format = 0;
  switch (channels) {
    case 1:
      format = GL_RED;
      break;
    case 3:
      format = GL_RGB;
      break;
    case 4:
      format = GL_RGBA;
      break;
    default:
      spdlog::error("Unknown number of channels: {}", channels);
      stbi_image_free(pixels);
      return 0;
  }

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  {
    const TightUnpack unpack;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  }
  const GLint wrap = clampToEdge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  // A mipmapped minification filter is chosen only when the levels are generated below; without
  // them the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  if (anisotropicFilteringAvailable()) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, textureAnisotropy());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  stbi_image_free(pixels);
  return texture;
}

void setWindowIcon(GLFWwindow* window, const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  int width = 0;
  int height = 0;
  int channels = 0;
  unsigned char* pixels =
      stbi_load(reinterpret_cast<const char*>(utf8.c_str()), &width, &height, &channels, STBI_rgb_alpha);
  if (pixels == nullptr) {
    return;
  }
  const GLFWimage image{width, height, pixels};
  glfwSetWindowIcon(window, 1, &image);
  // GLFW copies the image during the call, so the pixels can be freed right after.
  stbi_image_free(pixels);
}

}  // namespace aerovant::gfx
