// Writes the four drone models of the scene as glTF binaries (Assimp's "glb2" exporter):
//   drone_chassis.glb   an octagonal slab filling the unit cube around the origin (the renderer scales
//                       it by the body dimensions and mirrors z, so +z is the top)
//   drone_arm.glb       a beam from x = 0 to x = 1 (scaled by the arm length), 24 mm wide, 20 mm high
//   propeller_base.glb  a motor bell at the origin, 22 mm in radius, rising to z = -0.025 (body z is down)
//   propeller.glb       two tapered blades in one piece from x = -1 to x = 1 (scaled by the radius), on top of z = 0
// Usage: aerovant_make_models <output folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

namespace {

struct Vec3 {
  float x, y, z;
};
struct Vec2 {
  float u, v;
};

// One flat list of triangles with per-vertex normals and texture coordinates.
struct MeshBuilder {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<unsigned> indices;

  unsigned vertex(Vec3 p, Vec3 n, Vec2 uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<unsigned>(positions.size() - 1);
  }
  void triangle(unsigned a, unsigned b, unsigned c) { indices.insert(indices.end(), {a, b, c}); }

  // Four corners counter-clockwise seen from outside; one flat normal.
  void quad(const std::array<Vec3, 4>& p, Vec3 n, const std::array<Vec2, 4>& uv) {
    const unsigned v = vertex(p[0], n, uv[0]);
    vertex(p[1], n, uv[1]);
    vertex(p[2], n, uv[2]);
    vertex(p[3], n, uv[3]);
    triangle(v, v + 1, v + 2);
    triangle(v, v + 2, v + 3);
  }
};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalized(Vec3 a) {
  const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / length, a.y / length, a.z / length};
}
Vec3 faceNormal(const std::array<Vec3, 4>& p) { return normalized(cross(sub(p[1], p[0]), sub(p[2], p[0]))); }

// A box from its outline (four corners counter-clockwise seen from +z) between z0 and z1: six flat
// faces, 24 vertices, 36 indices; every face maps the whole picture, u along the outline's edges.
void addSlab(MeshBuilder& mesh, const std::array<Vec2, 4>& outline, float z0, float z1) {
  auto low = [&](int i) { return Vec3{outline[i].u, outline[i].v, z0}; };
  auto high = [&](int i) { return Vec3{outline[i].u, outline[i].v, z1}; };
  const std::array<Vec2, 4> whole{Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
  const std::array<Vec3, 4> topFace{high(0), high(1), high(2), high(3)};
  mesh.quad(topFace, faceNormal(topFace), whole);
  const std::array<Vec3, 4> bottomFace{low(3), low(2), low(1), low(0)};
  mesh.quad(bottomFace, faceNormal(bottomFace), whole);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const std::array<Vec3, 4> side{low(i), low(j), high(j), high(i)};
    mesh.quad(side, faceNormal(side), whole);
  }
}

// A prism over a convex outline (counter-clockwise seen from +z) between z0 and z1. Top and bottom map
// the picture over the outline's bounding square (u along x, v along y); the sides take the picture's
// outer band (v in [0, 0.06]), u running once around.
template <std::size_t N>
void addPrism(MeshBuilder& mesh, const std::array<Vec2, N>& outline, float z0, float z1) {
  float low = 1e9F;
  float high = -1e9F;
  for (const Vec2 p : outline) {
    low = std::min({low, p.u, p.v});
    high = std::max({high, p.u, p.v});
  }
  const float span = high - low;
  for (const float z : {z1, z0}) {
    const bool top = z == z1;
    const Vec3 n{0, 0, top ? 1.0F : -1.0F};
    const auto first = static_cast<unsigned>(mesh.positions.size());
    for (const Vec2 p : outline) {
      mesh.vertex({p.u, p.v, z}, n, {(p.u - low) / span, (p.v - low) / span});
    }
    for (unsigned k = 1; k + 1 < N; ++k) {
      if (top) {
        mesh.triangle(first, first + k, first + k + 1);
      } else {
        mesh.triangle(first, first + k + 1, first + k);
      }
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    const Vec2 a = outline[i];
    const Vec2 b = outline[(i + 1) % N];
    const std::array<Vec3, 4> side{Vec3{a.u, a.v, z0}, Vec3{b.u, b.v, z0}, Vec3{b.u, b.v, z1}, Vec3{a.u, a.v, z1}};
    const float u0 = static_cast<float>(i) / static_cast<float>(N);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(N);
    mesh.quad(side, faceNormal(side), {Vec2{u0, 0.0F}, Vec2{u1, 0.0F}, Vec2{u1, 0.06F}, Vec2{u0, 0.06F}});
  }
}

// Octagonal slab: the unit square with its corners cut, z from -0.5 to 0.5.
MeshBuilder chassis() {
  constexpr float h = 0.5F;
  constexpr float c = 0.15F;
  const std::array<Vec2, 8> outline{Vec2{h, -h + c}, Vec2{h, h - c},   Vec2{h - c, h},   Vec2{-h + c, h},
                                    Vec2{-h, h - c}, Vec2{-h, -h + c}, Vec2{-h + c, -h}, Vec2{h - c, -h}};
  MeshBuilder mesh;
  addPrism(mesh, outline, -h, h);
  return mesh;
}

MeshBuilder arm() {
  constexpr float w = 0.012F;
  constexpr float t = 0.01F;
  const std::array<Vec2, 4> outline{Vec2{0, -w}, Vec2{1, -w}, Vec2{1, w}, Vec2{0, w}};
  MeshBuilder mesh;
  addSlab(mesh, outline, -t, t);
  return mesh;
}

// Cylinder around the z axis from z = 0 up to z = -0.025 (up in the body frame), smooth sides.
MeshBuilder propellerBase() {
  constexpr int segments = 16;
  constexpr float radius = 0.022F;
  constexpr float top = -0.025F;
  MeshBuilder mesh;
  for (int s = 0; s <= segments; ++s) {
    const float angle = 2.0F * std::numbers::pi_v<float> * static_cast<float>(s) / segments;
    const Vec3 n{std::cos(angle), std::sin(angle), 0.0F};
    const float u = static_cast<float>(s) / segments;
    mesh.vertex({radius * n.x, radius * n.y, 0.0F}, n, {u, 0.0F});
    mesh.vertex({radius * n.x, radius * n.y, top}, n, {u, 1.0F});
  }
  for (unsigned s = 0; s < segments; ++s) {
    const unsigned a = 2 * s;
    // Outward faces counter-clockwise: the cylinder's axis points towards -z here.
    mesh.triangle(a, a + 1, a + 2);
    mesh.triangle(a + 2, a + 1, a + 3);
  }
  for (const float z : {top, 0.0F}) {
    const Vec3 n{0, 0, z < 0 ? -1.0F : 1.0F};
    const unsigned centre = mesh.vertex({0, 0, z}, n, {0.5F, 0.5F});
    for (int s = 0; s < segments; ++s) {
      const float angle = 2.0F * std::numbers::pi_v<float> * static_cast<float>(s) / segments;
      mesh.vertex({radius * std::cos(angle), radius * std::sin(angle), z}, n,
                  {0.5F + 0.5F * std::cos(angle), 0.5F + 0.5F * std::sin(angle)});
    }
    for (unsigned s = 0; s < segments; ++s) {
      const unsigned a = centre + 1 + s;
      const unsigned b = centre + 1 + (s + 1) % segments;
      if (z < 0) {
        mesh.triangle(centre, b, a);
      } else {
        mesh.triangle(centre, a, b);
      }
    }
  }
  return mesh;
}

// Two blades in one piece, 28 mm wide at the hub tapering to 14 mm at the tips, 4 mm thick above z = 0.
MeshBuilder propeller() {
  constexpr float root = 0.014F;
  constexpr float tip = 0.007F;
  const std::array<Vec2, 6> outline{Vec2{0, -root}, Vec2{1, -tip},  Vec2{1, tip},
                                    Vec2{0, root},  Vec2{-1, tip}, Vec2{-1, -tip}};
  MeshBuilder mesh;
  addPrism(mesh, outline, -0.004F, 0.0F);
  return mesh;
}

aiMesh* toAiMesh(const MeshBuilder& built) {
  auto* mesh = new aiMesh();
  mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
  mesh->mMaterialIndex = 0;
  mesh->mNumVertices = static_cast<unsigned>(built.positions.size());
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  mesh->mNormals = new aiVector3D[mesh->mNumVertices];
  mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
  mesh->mNumUVComponents[0] = 2;
  for (unsigned i = 0; i < mesh->mNumVertices; ++i) {
    mesh->mVertices[i] = aiVector3D(built.positions[i].x, built.positions[i].y, built.positions[i].z);
    mesh->mNormals[i] = aiVector3D(built.normals[i].x, built.normals[i].y, built.normals[i].z);
    mesh->mTextureCoords[0][i] = aiVector3D(built.uvs[i].u, built.uvs[i].v, 0.0F);
  }
  mesh->mNumFaces = static_cast<unsigned>(built.indices.size() / 3);
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    aiFace& face = mesh->mFaces[f];
    face.mNumIndices = 3;
    face.mIndices = new unsigned[3]{built.indices[3 * f], built.indices[3 * f + 1], built.indices[3 * f + 2]};
  }
  return mesh;
}

bool exportModel(const MeshBuilder& built, const std::filesystem::path& file) {
  aiScene scene;
  scene.mRootNode = new aiNode("root");
  scene.mRootNode->mNumMeshes = 1;
  scene.mRootNode->mMeshes = new unsigned[1]{0};
  scene.mNumMeshes = 1;
  scene.mMeshes = new aiMesh*[1]{toAiMesh(built)};
  scene.mNumMaterials = 1;
  scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
  const aiString name("default");
  scene.mMaterials[0]->AddProperty(&name, AI_MATKEY_NAME);

  Assimp::Exporter exporter;
  if (exporter.Export(&scene, "glb2", file.string()) != AI_SUCCESS) {
    std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), exporter.GetErrorString());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const bool written = exportModel(chassis(), folder / "drone_chassis.glb") &&
                       exportModel(arm(), folder / "drone_arm.glb") &&
                       exportModel(propellerBase(), folder / "propeller_base.glb") &&
                       exportModel(propeller(), folder / "propeller.glb");
  return written ? 0 : 1;
}
