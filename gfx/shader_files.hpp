#pragma once

// The scene's shader sources below the working root (assets/shaders/<group>/<program>.vert|.frag),
// each file falling back to one built-in program when it cannot be read or is empty.

#include <filesystem>
#include <string>
#include <string_view>

#include "gfx/shader.hpp"

namespace aerovant::gfx {

// Draws positions (location 0) in the colour of location 2, opaque, through model, view and projection.
inline constexpr std::string_view kFallbackVertexShader =
    "\n#version 330 core\n"
    "layout (location = 0) in vec3 aPos;\n"
    "layout (location = 2) in vec3 aColor;\n"
    "\n"
    "uniform mat4 model;\n"
    "uniform mat4 view;\n"
    "uniform mat4 projection;\n"
    "\n"
    "out vec3 vertexColor;\n"
    "\n"
    "void main() {\n"
    "    gl_Position = projection * view * model * vec4(aPos, 1.0);\n"
    "    vertexColor = aColor;\n"
    "}\n";

inline constexpr std::string_view kFallbackFragmentShader =
    "\n#version 330 core\n"
    "out vec4 FragColor;\n"
    "in vec3 vertexColor;\n"
    "\n"
    "void main() {\n"
    "    FragColor = vec4(vertexColor, 1.0);\n"
    "}\n";

// The whole text of a file; empty, after an error line, when it cannot be opened. Never throws.
std::string readShaderFile(const std::string& path);

// The file's text, or the fallback with a warning naming the file when the text is empty.
std::string loadShaderSource(const std::filesystem::path& file, std::string_view fallback, std::string_view kind,
                             std::string_view logTag);

// The sixteen sources of the renderer's programs, read in program order, vertex before fragment.
ShaderSources loadShaderSources(const std::filesystem::path& shadersFolder, std::string_view logTag);

}  // namespace aerovant::gfx
