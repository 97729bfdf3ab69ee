/*
 * Imports a model file with Assimp and flattens every mesh reachable from the scene's root node
 * into one MeshData of ModelVertex or TexturedVertex. import reads the scene with fixed
 * post-processing and rejects a failed or incomplete one. gather then walks the node tree, and
 * appendVertex converts each vertex. Indices are offset by the vertices already gathered, so they
 * stay valid in the combined buffer. Failures are logged and give empty data.
 */
#include "gfx/model_loader.hpp"

#include <exception>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"

namespace aerovant::gfx {

namespace {

// Triangulation gives every face three indices, so the result is a triangle list. FlipUVs flips
// the vertical texture coordinate, and GenSmoothNormals supplies normals the file lacks.
constexpr unsigned kImportFlags =
    aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals | aiProcess_FlipUVs;
// Ties the flag set to a fixed value, so a change to the flags fails to compile until this value
// is updated too.
static_assert(kImportFlags == 0x80004A);

void appendVertex(MeshData<ModelVertex>& data, const aiMesh& mesh, unsigned i) {
  ModelVertex vertex;
  vertex.position = {mesh.mVertices[i].x, mesh.mVertices[i].y, mesh.mVertices[i].z};
  // A mesh without normals gets (0, 1, 0) for every vertex.
  vertex.normal = mesh.HasNormals() ? glm::vec3(mesh.mNormals[i].x, mesh.mNormals[i].y, mesh.mNormals[i].z)
                                    : glm::vec3(0.0F, 1.0F, 0.0F);
  // Only the first texture coordinate set is read; without one, texCoord stays zero.
  if (mesh.HasTextureCoords(0)) {
    vertex.texCoord = {mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y};
  }
  data.vertices.push_back(vertex);
}

void appendVertex(MeshData<TexturedVertex>& data, const aiMesh& mesh, unsigned i) {
  TexturedVertex vertex;
  vertex.position = {mesh.mVertices[i].x, mesh.mVertices[i].y, mesh.mVertices[i].z};
  if (mesh.HasTextureCoords(0)) {
    vertex.texCoord = {mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y};
  }
  data.vertices.push_back(vertex);
}

// Depth first from the root; a node's children are pushed in order, so the last child comes next.
template <class V>
void gather(const aiScene& scene, MeshData<V>& data) {
  std::vector<const aiNode*> stack{scene.mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      const aiMesh& mesh = *scene.mMeshes[node->mMeshes[m]];
      // If the first mesh added 4 vertices, the second mesh's index 0 becomes 4.
      const auto base = static_cast<std::uint32_t>(data.vertices.size());
      for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        appendVertex(data, mesh, i);
      }
      for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        for (unsigned k = 0; k < face.mNumIndices; ++k) {
          // A mesh referenced by several nodes is appended again for each of them.
          data.indices.push_back(base + face.mIndices[k]);
        }
      }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) {
      stack.push_back(node->mChildren[c]);
    }
  }
}

template <class V>
MeshData<V> import(const std::string& path) {
  MeshData<V> data;
  try {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, kImportFlags);
    // An incomplete scene or one without a root node counts as a failure and gives empty data.
    if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mRootNode == nullptr) {
      spdlog::error("Error loading model: {}", importer.GetErrorString());
      return data;
    }
    gather(*scene, data);
  } catch (const std::exception& exception) {
    spdlog::error("Assimp exception: {}", exception.what());
    // Returns fresh empty data, because gather may have thrown partway and left data partly
    // filled.
    return {};
  }
  spdlog::debug("Loaded model: {} vertices, {} indices", data.vertices.size(), data.indices.size());
  return data;
}

}  // namespace

MeshData<ModelVertex> loadModel(std::string path) { return import<ModelVertex>(path); }

MeshData<TexturedVertex> loadTexturedModel(std::string path) { return import<TexturedVertex>(path); }

std::filesystem::path modelsDirectory(const Context& context) { return context.rootPath / "assets" / "models"; }

std::filesystem::path texturesDirectory(const Context& context) { return context.rootPath / "assets" / "textures"; }

}  // namespace aerovant::gfx
