/*
 * Reads the scene's GLSL files into the ShaderSources that the renderer builds its programs from.
 * loadShaderSources walks a fixed table of eight programs. For each program, loadShaderSource
 * reads the vertex file and then the fragment file through readShaderFile, and puts the built-in
 * fallback text in place of any file that comes back empty. Each file falls back on its own, so a
 * program can pair a file's vertex text with the fallback fragment text.
 */
#include "gfx/shader_files.hpp"

#include <array>
#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

namespace aerovant::gfx {

std::string readShaderFile(const std::string& path) {
  try {
    std::ifstream file(path);
    if (!file.is_open()) {
      spdlog::error("Failed to open shader file: {}", path);
      return {};
    }
    // Reads to the end of the stream. An empty file gives the same empty text as a failed open, so
    // the caller falls back in both cases.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  } catch (const std::exception&) {
    // A file that cannot be read to its end (a folder, a read error) counts as empty.
    return {};
  }
}

std::string loadShaderSource(const std::filesystem::path& file, std::string_view fallback, std::string_view kind,
                             std::string_view logTag) {
  std::string text = readShaderFile(file.string());
  if (text.empty()) {
    spdlog::warn("[{}] Could not load {}, using default {} shader", logTag, file.filename().string(), kind);
    return std::string(fallback);
  }
  return text;
}

ShaderSources loadShaderSources(const std::filesystem::path& shadersFolder, std::string_view logTag) {
  struct Program {
    ShaderSource ShaderSources::*member;
    const char* folder;
    const char* name;
  };
  // Each entry maps a member of ShaderSources to its subfolder and file stem: the floor entry
  // reads <shadersFolder>/material/floor.vert and floor.frag.
  static constexpr std::array<Program, 8> programs{{
      {&ShaderSources::material, "material", "material"},
      {&ShaderSources::floor, "material", "floor"},
      {&ShaderSources::text, "text", "text"},
      {&ShaderSources::cameraOverlay, "text", "camera_overlay"},
      {&ShaderSources::simple, "base", "simple"},
      {&ShaderSources::simpleColor, "base", "simple_color"},
      {&ShaderSources::simpleRgba, "base", "simple_rgba"},
      {&ShaderSources::simpleAlpha, "base", "simple_alpha"},
  }};
  ShaderSources sources;
  for (const Program& program : programs) {
    const std::filesystem::path folder = shadersFolder / program.folder;
    const std::string name = program.name;
    ShaderSource& source = sources.*program.member;
    source.vertex = loadShaderSource(folder / (name + ".vert"), kFallbackVertexShader, "vertex", logTag);
    source.fragment = loadShaderSource(folder / (name + ".frag"), kFallbackFragmentShader, "fragment", logTag);
  }
  return sources;
}

}  // namespace aerovant::gfx
