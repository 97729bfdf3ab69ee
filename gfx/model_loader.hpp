#pragma once

#include <filesystem>
#include <string>

#include "gfx/mesh.hpp"

namespace aerovant {
class Context;
}

namespace aerovant::gfx {

// Every mesh of a model file as one indexed triangle list, each mesh in its own coordinates (node
// transformations are not applied). Never throws: a file that does not import is logged and gives
// empty data.
MeshData<ModelVertex> loadModel(std::string path);
MeshData<TexturedVertex> loadTexturedModel(std::string path);

// <root>/assets/models and <root>/assets/textures.
std::filesystem::path modelsDirectory(const Context& context);
std::filesystem::path texturesDirectory(const Context& context);

}  // namespace aerovant::gfx
