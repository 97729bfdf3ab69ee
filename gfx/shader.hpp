#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace aerovant {
namespace gfx {

// The GLSL texts of one program.
struct ShaderSource {
  std::string vertex;
  std::string fragment;
};

// The texts of the scene renderer's eight programs, in the order it builds them.
struct ShaderSources {
  ShaderSource material;
  ShaderSource floor;
  ShaderSource text;
  ShaderSource cameraOverlay;
  ShaderSource simple;
  ShaderSource simpleColor;
  ShaderSource simpleRgba;
  ShaderSource simpleAlpha;
};

// Surface response of a lit program; the diffuse colour comes from the texture and is not uploaded.
struct Material {
  glm::vec3 ambient{0.0F};
  glm::vec3 diffuse{0.0F};
  glm::vec3 specular{0.0F};
  float shininess = 0.0F;
};

}  // namespace gfx

// One OpenGL program built from a vertex and a fragment text. A program that fails to build is
// logged and stays usable: it draws nothing, and its setters touch no OpenGL state, so they leave no
// error behind. Setters write to the current program (call `use` first).
class Shader {
 public:
  explicit Shader(const gfx::ShaderSource& source);
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Makes the program current; a program that did not build makes none current.
  void use() const;
  std::uint32_t getId() const { return id; }

  // Cached per name, the misses included; a name the program does not use is warned about once.
  std::int32_t getUniformLocation(std::string_view name);

  void setInt(std::string_view name, int value);
  void setFloat(std::string_view name, float value);
  void setVec2(std::string_view name, const glm::vec2& value);
  void setVec3(std::string_view name, const glm::vec3& value);
  void setVec4(std::string_view name, const glm::vec4& value);
  void setMat3(std::string_view name, const glm::mat3& value);
  void setMat4(std::string_view name, const glm::mat4& value);
  // Binds the texture to the unit and points the sampler uniform at that unit.
  void setTexture(std::string_view name, std::uint32_t texture, int unit);
  // Uploads name.ambient, name.specular and name.shininess.
  void setMaterial(std::string_view name, const gfx::Material& material);

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
  };

  bool link(const std::string& vertexText, const std::string& fragmentText);
  std::int32_t memberLocation(std::string_view name, std::string_view member);

  std::uint32_t id = 0;
  bool linked_ = false;
  std::unordered_map<std::string, std::int32_t, NameHash, std::equal_to<>> uniformCache;
  std::string memberName_;  // reused for "<struct>.<member>" names, so setting them does not allocate
};

}  // namespace aerovant
