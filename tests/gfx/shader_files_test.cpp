/*
 * Tests shader-source loading: the built-in fallback texts, the loader that reads all sixteen
 * program files from one folder, and the single-file loader. Each test captures the log, so the
 * order and exact wording of error and warning lines are checked along with the returned text. A
 * temporary root keeps the files the tests write apart from the real assets.
 */
#include "gfx/shader_files.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"

namespace aerovant::gfx {
namespace {

using testing::LogCapture;

// Collects captured lines that begin with prefix; rfind at position 0 matches only at the start,
// so "warning|x" matches "warning|" but "error|warning|x" does not.
std::vector<std::string> linesStarting(const LogCapture& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : log.lines()) {
    if (line.rfind(prefix, 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

// The sixteen files in program order.
const std::vector<std::string> kShaderFiles{
    "material/material.vert",   "material/material.frag",  "material/floor.vert",   "material/floor.frag",
    "text/text.vert",           "text/text.frag",          "text/camera_overlay.vert", "text/camera_overlay.frag",
    "base/simple.vert",         "base/simple.frag",        "base/simple_color.vert", "base/simple_color.frag",
    "base/simple_rgba.vert",    "base/simple_rgba.frag",   "base/simple_alpha.vert", "base/simple_alpha.frag"};

TEST(ShaderFiles, BuiltInFallbackTexts) {
  // These lengths pin both fallback texts exactly, so any edit to them must update the counts.
  EXPECT_EQ(kFallbackVertexShader.size(), 287U);
  EXPECT_EQ(kFallbackFragmentShader.size(), 117U);
  for (const std::string_view text : {kFallbackVertexShader, kFallbackFragmentShader}) {
    // The first 19 characters are a newline, the 17-character version line and another newline, so
    // the version directive sits on the second line.
    EXPECT_EQ(text.substr(0, 19), "\n#version 330 core\n");
    EXPECT_EQ(text.back(), '\n');
    // Where char is signed, c > 0 rejects NUL and every byte from 0x80 up, keeping the texts plain
    // ASCII.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c > 0; }));
  }
}

TEST(ShaderFiles, EveryMissingFileFallsBackWithAnErrorAndAWarning) {
  testing::TempRoot root;
  const auto folder = root / "assets" / "shaders";
  std::filesystem::create_directories(folder);
  LogCapture log;
  const ShaderSources sources = loadShaderSources(folder, "DroneVisualizer");

  const auto lines = log.lines();
  // Two lines per missing file: sixteen files give 32 lines, in program order.
  ASSERT_EQ(lines.size(), 32U);
  for (std::size_t i = 0; i < kShaderFiles.size(); ++i) {
    const std::filesystem::path file = folder / kShaderFiles[i];
    const std::string kind = file.extension() == ".vert" ? "vertex" : "fragment";
    EXPECT_EQ(lines[2 * i], "error|Failed to open shader file: " + file.string());
    EXPECT_EQ(lines[2 * i + 1], "warning|[DroneVisualizer] Could not load " + file.filename().string() +
                                    ", using default " + kind + " shader");
  }
  // All eight programs fall back, each vertex file to the vertex text and each fragment file to
  // the fragment text.
  for (const ShaderSource* source : {&sources.material, &sources.floor, &sources.text, &sources.cameraOverlay,
                                     &sources.simple, &sources.simpleColor, &sources.simpleRgba, &sources.simpleAlpha}) {
    EXPECT_EQ(source->vertex, kFallbackVertexShader);
    EXPECT_EQ(source->fragment, kFallbackFragmentShader);
  }
}

TEST(ShaderFiles, PresentFilesAreTakenAsTheyAreAndEmptyOnesOnlyWarn) {
  testing::TempRoot root;
  std::filesystem::create_directories(root / "material");
  std::ofstream(root / "material" / "material.vert") << "// vertex text\n";
  std::ofstream(root / "material" / "material.frag");  // empty
  LogCapture log;
  // A readable file comes back unchanged and logs nothing.
  EXPECT_EQ(loadShaderSource(root / "material" / "material.vert", kFallbackVertexShader, "vertex", "DroneVisualizer"),
            "// vertex text\n");
  EXPECT_TRUE(log.lines().empty());
  // An empty file returns the fallback and logs only a warning, with no error line, unlike a
  // missing file.
  EXPECT_EQ(
      loadShaderSource(root / "material" / "material.frag", kFallbackFragmentShader, "fragment", "DroneVisualizer"),
      kFallbackFragmentShader);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "warning|[DroneVisualizer] Could not load material.frag, using default fragment shader"});
  log.clear();
  // A folder in place of a file reads as empty: it warns and never raises.
  EXPECT_EQ(loadShaderSource(root / "material", kFallbackVertexShader, "vertex", "Tag"), kFallbackVertexShader);
  // Counts matching lines instead of comparing the whole log, so other lines logged for the folder
  // do not fail the test.
  EXPECT_EQ(linesStarting(log, "warning|[Tag] Could not load material, using default vertex shader").size(), 1U);
}

}  // namespace
}  // namespace aerovant::gfx
