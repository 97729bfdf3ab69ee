#pragma once

// A working root for the scene renderer (a temporary folder whose asset folders are links to the
// build's generated ones, as asked), the GUI toggles the renderer reads, and a few pixel helpers.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "config/context.hpp"
#include "core/temp_root.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/gl_test_context.hpp"

namespace aerovant::testing {

inline std::filesystem::path generatedAssets() { return std::filesystem::path(AEROVANT_WORKING_ROOT) / "assets"; }

// Which of the generated asset folders the root links to; a folder left out is missing.
struct AssetFolders {
  bool shaders = true;
  bool models = true;
  bool textures = true;
};

class SceneRoot {
 public:
  explicit SceneRoot(AssetFolders folders = {}) : root_("aerovant-scene") {
    namespace fs = std::filesystem;
    fs::create_directories(root_ / "assets");
    if (folders.shaders) fs::create_directory_symlink(generatedAssets() / "shaders", root_ / "assets" / "shaders");
    if (folders.models) fs::create_directory_symlink(generatedAssets() / "models", root_ / "assets" / "models");
    if (folders.textures) fs::create_directory_symlink(generatedAssets() / "textures", root_ / "assets" / "textures");
    context_ = std::make_unique<Context>(root_.path());
  }
  const Context& context() const { return *context_; }
  const std::filesystem::path& path() const { return root_.path(); }
  std::filesystem::path shaders() const { return root_ / "assets" / "shaders"; }

 private:
  TempRoot root_;
  std::unique_ptr<Context> context_;
};

// The display toggles and the scene-reset slot of the GUI context, all toggles on.
struct GuiToggles {
  bool showDroneAxes = true;
  bool showWorldAxes = true;
  bool showEstimate = true;
  bool showCovariance = true;
  bool showWind = true;
  std::function<void(const msg::DroneParameters&)> resetScene;

  gfx::RendererGuiLink link() {
    return {showDroneAxes, showWorldAxes, showEstimate, showCovariance, showWind, resetScene};
  }
};

// The scene camera's projection: 60° vertical, near 0.1 m, far 500 m.
inline glm::mat4 sceneProjection(float aspect) { return glm::perspective(glm::radians(60.0F), aspect, 0.1F, 500.0F); }
inline glm::mat4 lookAt(const glm::vec3& eye, const glm::vec3& target) {
  return glm::lookAt(eye, target, glm::vec3(0.0F, 0.0F, 1.0F));
}

// The window's clear colour.
inline void clearLikeTheWindow(OffscreenTarget& target) { target.clear(0.10F, 0.15F, 0.20F); }

// Pixels (bottom row first, RGBA) of a square of half-size `half` around the image centre that differ
// by more than `tolerance` in any channel.
inline int differingAroundCentre(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width,
                                 int height, int half, int tolerance = 24) {
  int differing = 0;
  for (int y = height / 2 - half; y < height / 2 + half; ++y) {
    for (int x = width / 2 - half; x < width / 2 + half; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * width + x) * 4);
      for (int c = 0; c < 3; ++c) {
        if (std::abs(a[i + c] - b[i + c]) > tolerance) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

}  // namespace aerovant::testing
