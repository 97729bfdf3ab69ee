#pragma once

#include <cstdint>
#include <filesystem>

struct GLFWwindow;

namespace aerovant::gfx {

// Loads an image file into a new 2-D texture, bottom row first (texture coordinate v = 0 is the
// picture's bottom edge). 1, 3 and 4 channels become GL_RED, GL_RGB and GL_RGBA; anything else, or a
// file that does not decode, is logged and gives 0. Anisotropic filtering at the driver's maximum
// when the driver offers it.
std::uint32_t loadTexture(const char* path, bool clampToEdge, bool mipmaps);

// Whether the driver offers anisotropic texture filtering.
bool anisotropicFilteringAvailable();

// Sets the window's icon from an image file; a file that does not decode leaves the icon as it was.
void setWindowIcon(GLFWwindow* window, const std::filesystem::path& path);

}  // namespace aerovant::gfx
