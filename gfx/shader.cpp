/*
 * Compiles and links an OpenGL program from vertex and fragment source text and sets its uniforms.
 * The constructor builds the program through link, which records success in linked_; use,
 * getUniformLocation and the setters consult that flag, so a program that failed to build draws
 * with no program bound and never queries OpenGL for locations. Uniform locations are fetched once
 * per name and cached, misses included, and memberLocation forms dotted struct member names for
 * setMaterial. Every call needs a current OpenGL context.
 */
#include "gfx/shader.hpp"

#include <array>

#include <glad/gl.h>
#include <glm/gtc/type_ptr.hpp>
#include <spdlog/spdlog.h>

namespace aerovant {

namespace {

// A stage object, or 0 after logging why it did not compile.
GLuint compile(GLenum type, const std::string& text) {
  const GLuint stage = glCreateShader(type);
  const char* source = text.c_str();
  glShaderSource(stage, 1, &source, nullptr);
  glCompileShader(stage);
  GLint compiled = GL_FALSE;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) {
    return stage;
  }
  // The info log is read into 512 bytes, so a longer log is cut short; any stage type other than
  // GL_VERTEX_SHADER is reported as FRAGMENT.
  std::array<char, 512> log{};
  glGetShaderInfoLog(stage, static_cast<GLsizei>(log.size()), nullptr, log.data());
  spdlog::error("{} shader compilation failed: {}", type == GL_VERTEX_SHADER ? "VERTEX" : "FRAGMENT", log.data());
  glDeleteShader(stage);
  return 0;
}

}  // namespace

Shader::Shader(const gfx::ShaderSource& source) {
  // A failure is only logged: the object still exists with linked_ false, and use and the setters
  // fall back accordingly.
  if (!link(source.vertex, source.fragment)) {
    spdlog::error("Failed to load Shader");
  }
}

Shader::~Shader() {
  // id is nonzero also when linking failed, since the program object is created before the link,
  // so a failed program is still deleted here.
  if (id != 0) {
    glDeleteProgram(id);
  }
}

bool Shader::link(const std::string& vertexText, const std::string& fragmentText) {
  // Both stages are compiled before either is checked, so both sets of errors reach the log in one
  // attempt; a stage that did compile is deleted when the other did not.
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) {
      glDeleteShader(vertex);
    }
    if (fragment != 0) {
      glDeleteShader(fragment);
    }
    return false;
  }
  id = glCreateProgram();
  glAttachShader(id, vertex);
  glAttachShader(id, fragment);
  glLinkProgram(id);
  GLint linked = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &linked);
  // Deleting attached stages only flags them; OpenGL frees them once the program holding them is
  // deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  if (linked == GL_TRUE) {
    linked_ = true;
    spdlog::debug("[Shader] Created shader program ID: {}", id);
    return true;
  }
  // On a link failure the program object stays in id and is freed by the destructor.
  std::array<char, 512> log{};
  glGetProgramInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
  spdlog::error("[Shader] ERROR::SHADER::PROGRAM::LINKING_FAILED. Log: {}\n", log.data());
  return false;
}

// A failed program binds 0, leaving no program current rather than one that cannot draw.
void Shader::use() const { glUseProgram(linked_ ? id : 0); }

std::int32_t Shader::getUniformLocation(std::string_view name) {
  // Misses are cached as -1 too, so the warning is logged once per name and an unknown name costs
  // no further OpenGL query.
  if (const auto hit = uniformCache.find(name); hit != uniformCache.end()) {
    return hit->second;
  }
  std::string key(name);
  // A program that did not build has no uniforms; asking OpenGL would raise an error.
  const GLint location = linked_ ? glGetUniformLocation(id, key.c_str()) : -1;
  if (location == -1) {
    spdlog::warn("[Shader::getUniformLocation] uniform {} doesn't exist or is not used.", key);
  }
  uniformCache.emplace(std::move(key), location);
  return location;
}

// Location -1 is skipped here rather than left to OpenGL, which ignores it only while a program is
// current: after a failed program's `use` none is.
void Shader::setInt(std::string_view name, int value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform1i(location, value);
  }
}

void Shader::setFloat(std::string_view name, float value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform1f(location, value);
  }
}

void Shader::setVec2(std::string_view name, const glm::vec2& value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform2fv(location, 1, glm::value_ptr(value));
  }
}

void Shader::setVec3(std::string_view name, const glm::vec3& value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform3fv(location, 1, glm::value_ptr(value));
  }
}

void Shader::setVec4(std::string_view name, const glm::vec4& value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform4fv(location, 1, glm::value_ptr(value));
  }
}

void Shader::setMat3(std::string_view name, const glm::mat3& value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniformMatrix3fv(location, 1, GL_FALSE, glm::value_ptr(value));
  }
}

void Shader::setMat4(std::string_view name, const glm::mat4& value) {
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(value));
  }
}

void Shader::setTexture(std::string_view name, std::uint32_t texture, int unit) {
  // The texture is bound to the unit even when the uniform is missing, and the active unit is left
  // at unit afterwards.
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
  if (const GLint location = getUniformLocation(name); location != -1) {
    glUniform1i(location, unit);
  }
}

std::int32_t Shader::memberLocation(std::string_view name, std::string_view member) {
  // memberName_ is reused as a buffer for names such as material.ambient; getUniformLocation
  // copies it into the cache on a miss, so the next call may overwrite it.
  memberName_.assign(name);
  memberName_.push_back('.');
  memberName_.append(member);
  return getUniformLocation(memberName_);
}

void Shader::setMaterial(std::string_view name, const gfx::Material& material) {
  // Only ambient, specular and shininess are set, and each member is skipped on its own when the
  // program lacks it.
  if (const GLint location = memberLocation(name, "ambient"); location != -1) {
    glUniform3fv(location, 1, glm::value_ptr(material.ambient));
  }
  if (const GLint location = memberLocation(name, "specular"); location != -1) {
    glUniform3fv(location, 1, glm::value_ptr(material.specular));
  }
  if (const GLint location = memberLocation(name, "shininess"); location != -1) {
    glUniform1f(location, material.shininess);
  }
}

}  // namespace aerovant
