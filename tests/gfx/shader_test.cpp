/*
 * Tests the Shader wrapper against a live OpenGL context supplied by GlTest. The generated scene
 * programs are read from the working root's assets, built, and checked for every uniform and
 * attribute location the renderer relies on. Small inline programs then drive the compile and link
 * failure paths and the uniform setters. Log capture checks message text and counts, and glGet
 * queries read the resulting state back from the driver. Tests that bind a program or change the
 * texture unit put back program 0 and unit 0, so later tests start from the default state.
 */
#include "gfx/shader.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/log_capture.hpp"
#include "gfx/gl_test_context.hpp"

namespace aerovant {
namespace {

using testing::GlTest;
using testing::LogCapture;

// Reads the whole file into a string; a missing file gives an empty string, which the empty checks
// in the parameterised test then catch.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts lines that begin with prefix, since rfind from position 0 matches only at the start.
std::size_t countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0;
  }));
}

// What the renderer asks of each program: the uniforms it sets and the attribute locations of the
// vertex type the program draws.
struct ProgramNeeds {
  // Subfolder under assets/shaders and the file stem; the stem also names the test instance.
  const char* folder;
  const char* name;
  std::vector<const char*> uniforms;
  // Each pair is an attribute name and the location the drawn vertex type binds it to.
  std::vector<std::pair<const char*, int>> attributes;
};

// A function-local static is built on first call, so the table exists when
// INSTANTIATE_TEST_SUITE_P reads it during static initialisation.
const std::vector<ProgramNeeds>& programNeeds() {
  static const std::vector<ProgramNeeds> needs{
      {"material", "material",
       {"model", "view", "projection", "normalMatrix", "viewPos", "lightDir", "lightColor", "useTexture", "u_Texture",
        "material.ambient", "material.specular", "material.shininess"},
       {{"aPos", 0}, {"aNormal", 1}, {"aTexCoord", 2}}},
      {"material", "floor",
       {"model", "view", "projection", "uvTiling", "uvOffset", "viewPos", "lightDir", "lightColor", "TBN", "u_Texture",
        "u_NormalMap", "useTexture", "useNormalMap", "material.ambient", "material.specular", "material.shininess"},
       {{"aPos", 0}, {"aTexCoord", 1}}},
      {"text", "text",
       {"model", "view", "projection", "u_Texture", "textColor", "backgroundColor", "useTexture"},
       {{"aPos", 0}, {"aTexCoord", 1}}},
      {"text", "camera_overlay", {"uPos", "uSize", "cameraTexture"}, {{"aPos", 0}, {"aTexCoord", 1}}},
      {"base", "simple", {"model", "view", "projection", "unColor"}, {{"aPos", 0}}},
      {"base", "simple_color", {"model", "view", "projection", "alpha"}, {{"aPos", 0}, {"aColor", 1}}},
      {"base", "simple_rgba", {"model", "view", "projection", "unColor"}, {{"aPos", 0}, {"aColor", 1}}},
      {"base", "simple_alpha", {"model", "view", "projection", "color"}, {{"aPos", 0}, {"aAlpha", 1}}},
  };
  return needs;
}

// GlTest supplies the context, and each ProgramNeeds row becomes one test case.
class GeneratedShaders : public GlTest, public ::testing::WithParamInterface<ProgramNeeds> {};

TEST_P(GeneratedShaders, BuildWithoutErrorsAndOfferWhatTheRendererSets) {
  const ProgramNeeds& needs = GetParam();
  const auto folder = std::filesystem::path(AEROVANT_WORKING_ROOT) / "assets" / "shaders" / needs.folder;
  const gfx::ShaderSource source{readText(folder / (std::string(needs.name) + ".vert")),
                                 readText(folder / (std::string(needs.name) + ".frag"))};
  ASSERT_FALSE(source.vertex.empty());
  ASSERT_FALSE(source.fragment.empty());
  // The version line must open the vertex text, with nothing before it.
  ASSERT_EQ(source.vertex.rfind("#version 330 core", 0), 0U);

  LogCapture log;
  Shader shader(source);
  EXPECT_NE(shader.getId(), 0U);
  // Printing the log on failure shows the driver's message for a compile or link error.
  EXPECT_EQ(countStarting(log.lines(), "error|"), 0U) << ::testing::PrintToString(log.lines());

  for (const char* uniform : needs.uniforms) {
    EXPECT_NE(shader.getUniformLocation(uniform), -1) << uniform;
  }
  // Checked after the lookups because a lookup of a missing or unused uniform logs a warning, as
  // the next test shows.
  EXPECT_EQ(countStarting(log.lines(), "warning|"), 0U) << ::testing::PrintToString(log.lines());
  for (const auto& [attribute, location] : needs.attributes) {
    // Queried straight from OpenGL, so the check does not depend on any Shader method.
    EXPECT_EQ(glGetAttribLocation(shader.getId(), attribute), location) << attribute;
  }
}

// The name generator labels each instance with its program stem, e.g. the floor row runs as
// .../floor.
INSTANTIATE_TEST_SUITE_P(Scene, GeneratedShaders, ::testing::ValuesIn(programNeeds()),
                         [](const auto& info) { return std::string(info.param.name); });

// A minimal valid program with one used uniform per stage: model in the vertex stage and unColor
// in the fragment stage.
const gfx::ShaderSource kColourProgram{
    "#version 330 core\nlayout (location = 0) in vec3 aPos;\nuniform mat4 model;\n"
    "void main() { gl_Position = model * vec4(aPos, 1.0); }\n",
    "#version 330 core\nuniform vec4 unColor;\nout vec4 FragColor;\nvoid main() { FragColor = unColor; }\n"};

TEST_F(GlTest, UnknownUniformIsWarnedAboutOncePerProgram) {
  LogCapture log;
  Shader first(kColourProgram);
  Shader second(kColourProgram);
  EXPECT_NE(first.getId(), 0U);
  // Two builds of the same source are distinct programs, which the per-program warning count below
  // relies on.
  EXPECT_NE(first.getId(), second.getId());

  first.use();
  // Three frames stand for a setter called every frame; each lookup of the missing name keeps
  // returning -1.
  for (int frame = 0; frame < 3; ++frame) {
    first.setFloat("notThere", 1.0F);
    EXPECT_EQ(first.getUniformLocation("notThere"), -1);
  }
  const std::string warning = "warning|[Shader::getUniformLocation] uniform notThere doesn't exist or is not used.";
  // Three setFloat calls and three lookups give a single warning, so a missing name is reported
  // once and then remembered.
  EXPECT_EQ(log.count(warning), 1U);
  second.use();
  second.setFloat("notThere", 1.0F);
  // The second program reports the same name once on its own, bringing the total to two.
  EXPECT_EQ(log.count(warning), 2U);
  // Unbinds the program so later tests start with none current.
  glUseProgram(0);
}

TEST_F(GlTest, StageThatDoesNotCompileIsNamedAndLeavesNoProgram) {
  struct Case {
    gfx::ShaderSource source;
    const char* stage;
  };
  // The vertex case lacks a semicolon before the closing brace, and the fragment case uses an
  // undeclared name. Each is paired with the valid other stage from kColourProgram, so the stage
  // named in the log is the only one that failed.
  const std::vector<Case> cases{
      {{"#version 330 core\nvoid main() { gl_Position = vec4(0.0) }\n", kColourProgram.fragment}, "VERTEX"},
      {{kColourProgram.vertex, "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n"}, "FRAGMENT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    LogCapture log;
    Shader shader(c.source);
    EXPECT_EQ(shader.getId(), 0U);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2U) << ::testing::PrintToString(lines);
    // The first line starts with the stage in capitals, e.g. "error|VERTEX shader compilation
    // failed: ".
    EXPECT_EQ(lines[0].rfind(std::string("error|") + c.stage + " shader compilation failed: ", 0), 0U);
    // The fixed prefix is 34 characters plus the stage name, 40 for VERTEX; the bound of 46
    // requires at least 7 characters of driver log after it.
    EXPECT_GT(lines[0].size(), std::string(c.stage).size() + 40) << "the driver's log is part of the line";
    EXPECT_EQ(lines[1], "error|Failed to load Shader");
    // The program that does not exist draws nothing and its setters leave no OpenGL error.
    shader.use();
    shader.setMat4("model", glm::mat4(1.0F));
    shader.setTexture("tex", 0, 1);
    // Lookups on the failed program return -1.
    EXPECT_EQ(shader.getUniformLocation("model"), -1);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // Resets the active unit in case setTexture changed it, so the next case and test begin on
    // unit 0.
    glActiveTexture(GL_TEXTURE0);
  }
}

TEST_F(GlTest, ProgramThatDoesNotLinkIsReportedAndKeptUntilDestruction) {
  // Both stages compile, but the vertex stage has no main function.
  const gfx::ShaderSource unlinkable{"#version 330 core\nvoid helper() {}\n", kColourProgram.fragment};
  // Declared outside the scope so the name can be checked after the Shader is destroyed.
  GLuint program = 0;
  {
    LogCapture log;
    Shader shader(unlinkable);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2U) << ::testing::PrintToString(lines);
    // A link failure logs under a different prefix from a compile failure, followed by the same
    // closing error.
    EXPECT_EQ(lines[0].rfind("error|[Shader] ERROR::SHADER::PROGRAM::LINKING_FAILED. Log: ", 0), 0U);
    EXPECT_EQ(lines[1], "error|Failed to load Shader");

    program = shader.getId();
    // Unlike a compile failure, the id stays non-zero and names a real program object.
    EXPECT_NE(program, 0U);
    EXPECT_EQ(glIsProgram(program), GL_TRUE);
    // It draws nothing and its setters leave no OpenGL error.
    shader.use();
    shader.setVec4("unColor", glm::vec4(1.0F));
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    // use() left program 0 current, so a program that did not link is never bound.
    EXPECT_EQ(current, 0);
  }
  // Leaving the scope destroyed the Shader, which deleted the program.
  EXPECT_EQ(glIsProgram(program), GL_FALSE);
}

// Every setter lands in the uniform of its name with the value given, matrices column by column.
TEST_F(GlTest, SettersWriteTheirUniforms) {
  // Every uniform feeds the output so the compiler keeps it active and it has a location to read
  // back; only m3[1][2] and m4[3][0] are used, so only those elements need known values.
  const gfx::ShaderSource source{
      "#version 330 core\nlayout (location = 0) in vec3 aPos;\n"
      "uniform int i; uniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;\n"
      "uniform mat3 m3; uniform mat4 m4;\nout vec4 value;\n"
      "void main() { value = vec4(float(i) + f + v2.x + v3.y + v4.z + m3[1][2] + m4[3][0]);\n"
      "  gl_Position = vec4(aPos, 1.0); }\n",
      "#version 330 core\nin vec4 value;\nout vec4 c;\nuniform sampler2D tex;\n"
      "struct Material { vec3 ambient; vec3 diffuse; vec3 specular; float shininess; };\nuniform Material material;\n"
      "void main() { c = value + texture(tex, vec2(0.5)) + vec4(material.ambient + material.diffuse + "
      "material.specular, material.shininess); }\n"};
  Shader shader(source);
  ASSERT_NE(shader.getId(), 0U);
  shader.use();
  const GLuint id = shader.getId();

  glm::mat3 m3(0.0F);
  m3[1][2] = 7.0F;  // column 1, row 2
  glm::mat4 m4(0.0F);
  m4[3][0] = 9.0F;  // column 3, row 0: a translation in x
  shader.setInt("i", 3);
  shader.setFloat("f", 0.5F);
  shader.setVec2("v2", {1.0F, 2.0F});
  shader.setVec3("v3", {3.0F, 4.0F, 5.0F});
  shader.setVec4("v4", {6.0F, 7.0F, 8.0F, 9.0F});
  shader.setMat3("m3", m3);
  shader.setMat4("m4", m4);
  const gfx::Material material{{0.1F, 0.2F, 0.3F}, {0.4F, 0.5F, 0.6F}, {0.7F, 0.8F, 0.9F}, 32.0F};
  shader.setMaterial("material", material);

  GLint i = 0;
  glGetUniformiv(id, glGetUniformLocation(id, "i"), &i);
  EXPECT_EQ(i, 3);
  // Sixteen floats hold the largest value read back, a mat4.
  float values[16] = {};
  glGetUniformfv(id, glGetUniformLocation(id, "f"), values);
  EXPECT_EQ(values[0], 0.5F);
  glGetUniformfv(id, glGetUniformLocation(id, "v2"), values);
  EXPECT_EQ(glm::vec2(values[0], values[1]), glm::vec2(1, 2));
  glGetUniformfv(id, glGetUniformLocation(id, "v3"), values);
  EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), glm::vec3(3, 4, 5));
  glGetUniformfv(id, glGetUniformLocation(id, "v4"), values);
  EXPECT_EQ(glm::vec4(values[0], values[1], values[2], values[3]), glm::vec4(6, 7, 8, 9));
  glGetUniformfv(id, glGetUniformLocation(id, "m3"), values);
  // Matrices read back column-major: column 1, row 2 of a 3x3 is index 1*3+2 = 5.
  EXPECT_EQ(values[1 * 3 + 2], 7.0F);
  glGetUniformfv(id, glGetUniformLocation(id, "m4"), values);
  // Column 3, row 0 of a 4x4 is index 12, where a translation's x sits.
  EXPECT_EQ(values[3 * 4 + 0], 9.0F);

  // The material: ambient, specular and shininess; the diffuse colour is not uploaded.
  glGetUniformfv(id, glGetUniformLocation(id, "material.ambient"), values);
  EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), material.ambient);
  glGetUniformfv(id, glGetUniformLocation(id, "material.specular"), values);
  EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), material.specular);
  glGetUniformfv(id, glGetUniformLocation(id, "material.shininess"), values);
  EXPECT_EQ(values[0], 32.0F);
  glGetUniformfv(id, glGetUniformLocation(id, "material.diffuse"), values);
  // diffuse reads back as zero, its default, showing setMaterial does not write it.
  EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), glm::vec3(0.0F));

  // A texture goes to its unit and the sampler names that unit.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  shader.setTexture("tex", texture, 3);
  GLint bound = 0;
  // setTexture leaves the texture bound to GL_TEXTURE_2D on unit 3 and unit 3 active; both are
  // read here.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), texture);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE0 + 3);
  glGetUniformiv(id, glGetUniformLocation(id, "tex"), &i);
  // The sampler uniform holds the unit number 3, not the texture name.
  EXPECT_EQ(i, 3);

  // Restores the default binding, unit 0 and program 0 so later tests see the default state.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glDeleteTextures(1, &texture);
  glUseProgram(0);
}

}  // namespace
}  // namespace aerovant
