#include "gfx/model_loader.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <assimp/Exporter.hpp>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"

namespace aerovant::gfx {
namespace {

using testing::LogCapture;
using testing::TempRoot;

struct Box {
  glm::vec3 low{1e9F};
  glm::vec3 high{-1e9F};
};

template <class V>
Box boundsOf(const MeshData<V>& data) {
  Box box;
  for (const V& v : data.vertices) {
    box.low = glm::min(box.low, v.position);
    box.high = glm::max(box.high, v.position);
  }
  return box;
}

template <class V>
bool indicesInRange(const MeshData<V>& data) {
  return std::all_of(data.indices.begin(), data.indices.end(),
                     [&](std::uint32_t i) { return i < data.vertices.size(); });
}

bool hasErrorStarting(const LogCapture& log, const std::string& prefix) {
  const auto lines = log.lines();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// The generated drone models, as the build's working root holds them, read through the program's loader.
struct GeneratedModel {
  const char* file;
  std::size_t vertices;
  std::size_t indices;
  glm::vec3 low;
  glm::vec3 high;
};

class GeneratedModels : public ::testing::TestWithParam<GeneratedModel> {};

TEST_P(GeneratedModels, LoadWithTheirCountsAndBounds) {
  const GeneratedModel& model = GetParam();
  const auto path = std::filesystem::path(AEROVANT_WORKING_ROOT) / "assets" / "models" / model.file;
  LogCapture log;
  const MeshData<ModelVertex> data = loadModel(path.string());
  EXPECT_FALSE(hasErrorStarting(log, "error|"));
  EXPECT_EQ(data.vertices.size(), model.vertices);
  EXPECT_EQ(data.indices.size(), model.indices);
  EXPECT_EQ(data.indices.size() % 3, 0U);
  EXPECT_TRUE(indicesInRange(data));
  const Box box = boundsOf(data);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(box.low[axis], model.low[axis], 1e-5) << "axis " << axis;
    EXPECT_NEAR(box.high[axis], model.high[axis], 1e-5) << "axis " << axis;
  }
  // Lighting needs unit normals on every vertex.
  for (const ModelVertex& v : data.vertices) {
    ASSERT_NEAR(glm::length(v.normal), 1.0F, 1e-3F);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drone, GeneratedModels,
    ::testing::Values(
        // Octagonal slab filling the unit cube: the renderer scales it by the body dimensions.
        GeneratedModel{"drone_chassis.glb", 48, 84, {-0.5F, -0.5F, -0.5F}, {0.5F, 0.5F, 0.5F}},
        // One unit along +x: the renderer stretches it to the arm's length.
        GeneratedModel{"drone_arm.glb", 24, 36, {0.0F, -0.012F, -0.01F}, {1.0F, 0.012F, 0.01F}},
        // Motor bell rising from the arm plane towards -z (up in the body frame).
        GeneratedModel{"propeller_base.glb", 68, 192, {-0.022F, -0.022F, -0.025F}, {0.022F, 0.022F, 0.0F}},
        // Two blades over one radius each way.
        GeneratedModel{"propeller.glb", 36, 60, {-1.0F, -0.014F, -0.004F}, {1.0F, 0.014F, 0.0F}}));

// A file of two meshes: a triangle at the root without texture coordinates, and a quad with texture
// coordinates in a child node moved by 10 m, which the loader must not apply.
std::filesystem::path writeTwoMeshFile(const std::filesystem::path& folder) {
  aiScene scene;
  scene.mNumMaterials = 1;
  scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
  scene.mNumMeshes = 2;
  scene.mMeshes = new aiMesh*[2];

  auto* triangle = new aiMesh();
  triangle->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  triangle->mNumVertices = 3;
  triangle->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  triangle->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  triangle->mNumFaces = 1;
  triangle->mFaces = new aiFace[1];
  triangle->mFaces[0].mNumIndices = 3;
  triangle->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
  scene.mMeshes[0] = triangle;

  auto* quad = new aiMesh();
  quad->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  quad->mNumVertices = 4;
  quad->mVertices = new aiVector3D[4]{{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}};
  quad->mNormals = new aiVector3D[4]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  quad->mTextureCoords[0] = new aiVector3D[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad->mNumUVComponents[0] = 2;
  quad->mNumFaces = 2;
  quad->mFaces = new aiFace[2];
  quad->mFaces[0].mNumIndices = 3;
  quad->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
  quad->mFaces[1].mNumIndices = 3;
  quad->mFaces[1].mIndices = new unsigned[3]{0, 2, 3};
  scene.mMeshes[1] = quad;

  scene.mRootNode = new aiNode("root");
  scene.mRootNode->mNumMeshes = 1;
  scene.mRootNode->mMeshes = new unsigned[1]{0};
  auto* child = new aiNode("moved");
  aiMatrix4x4::Translation(aiVector3D(10, 0, 0), child->mTransformation);
  child->mNumMeshes = 1;
  child->mMeshes = new unsigned[1]{1};
  child->mParent = scene.mRootNode;
  scene.mRootNode->mNumChildren = 1;
  scene.mRootNode->mChildren = new aiNode*[1]{child};

  const auto path = folder / "two_meshes.glb";
  Assimp::Exporter exporter;
  EXPECT_EQ(exporter.Export(&scene, "glb2", path.string()), AI_SUCCESS) << exporter.GetErrorString();
  return path;
}

TEST(ModelLoader, ConcatenatesMeshesInTheirOwnCoordinates) {
  TempRoot root;
  const auto path = writeTwoMeshFile(root.path());

  const MeshData<ModelVertex> model = loadModel(path.string());
  ASSERT_EQ(model.vertices.size(), 7U);
  EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6}));
  // Root mesh first, no texture coordinates: (0, 0).
  EXPECT_EQ(model.vertices[1].position, glm::vec3(1, 0, 0));
  EXPECT_EQ(model.vertices[1].texCoord, glm::vec2(0, 0));
  // The child's translation is not applied.
  EXPECT_EQ(model.vertices[3].position, glm::vec3(2, 2, 0));
  EXPECT_EQ(model.vertices[6].position, glm::vec3(2, 3, 0));
  EXPECT_EQ(model.vertices[5].normal, glm::vec3(0, 0, 1));

  const MeshData<TexturedVertex> textured = loadTexturedModel(path.string());
  ASSERT_EQ(textured.vertices.size(), 7U);
  EXPECT_EQ(textured.indices, model.indices);
  // Texture coordinates come out flipped in v: the picture's top row is v = 0 after import.
  EXPECT_EQ(textured.vertices[3].texCoord, glm::vec2(0, 1));
  EXPECT_EQ(textured.vertices[5].texCoord, glm::vec2(1, 0));
}

TEST(ModelLoader, FilesThatDoNotImportGiveEmptyDataAndAnErrorLine) {
  TempRoot root;
  const auto garbage = root / "broken.glb";
  std::ofstream(garbage) << "glTF but not really";
  for (const auto& path : {root / "missing.glb", garbage}) {
    SCOPED_TRACE(path.string());
    LogCapture log;
    const MeshData<ModelVertex> model = loadModel(path.string());
    const MeshData<TexturedVertex> textured = loadTexturedModel(path.string());
    EXPECT_TRUE(model.vertices.empty() && model.indices.empty());
    EXPECT_TRUE(textured.vertices.empty() && textured.indices.empty());
    EXPECT_TRUE(hasErrorStarting(log, "error|Error loading model: ") || hasErrorStarting(log, "error|Assimp exception: "));
  }
}

}  // namespace
}  // namespace aerovant::gfx
