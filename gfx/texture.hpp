#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

struct GLFWwindow;

namespace aerovant::gfx {

// Loads an image file into a new 2-D texture, bottom row first (texture coordinate v = 0 is the
// picture's bottom edge). 1, 3 and 4 channels become GL_RED, GL_RGB and GL_RGBA; anything else, or a
// file that does not decode, is logged and gives 0. Anisotropic filtering as `textureAnisotropy`
// says.
std::uint32_t loadTexture(const char* path, bool clampToEdge, bool mipmaps);

// Whether the driver offers anisotropic texture filtering.
bool anisotropicFilteringAvailable();

// Whether a GL_RENDERER text names a renderer that draws on the CPU (Mesa's llvmpipe and softpipe,
// the older software rasterizer).
bool softwareRenderer(std::string_view renderer);

// The anisotropy textures are sampled with: the driver's maximum, but none (1) on a software
// renderer, where its cost grows without bound towards a grazing view (one window frame of the
// ground seen from a metre above it takes minutes). Every texture takes its level from here.
float textureAnisotropy(std::string_view renderer, float driverMaximum);
// The same for the current context; 1 when the driver offers no anisotropic filtering.
float textureAnisotropy();

// Sets the window's icon from an image file; a file that does not decode leaves the icon as it was.
void setWindowIcon(GLFWwindow* window, const std::filesystem::path& path);

}  // namespace aerovant::gfx
