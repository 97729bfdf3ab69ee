/*
 * Runs DroneRenderer on a real OpenGL context from the renderer fixture: shader sources load from
 * a generated scene folder, the renderer is built, and frames are drawn into an offscreen target.
 * GL state, uniforms, pixels and captured log lines are then read back. The checks cover the
 * scene-reset callback installed at construction, the frame uniforms each activation sets, and the
 * GL state left after render. They also check that missing assets, empty shader folders and broken
 * shader code are logged while a frame still draws.
 */
#include "gfx/drone_renderer.hpp"

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/exceptions.hpp"
#include "core/log_capture.hpp"
#include "gfx/renderer_fixture.hpp"
#include "gfx/shader_files.hpp"
#include "gfx/texture.hpp"

namespace aerovant::gfx {
namespace {

using testing::AssetFolders;
using testing::GlTest;
using testing::GuiToggles;
using testing::LogCapture;
using testing::OffscreenTarget;
using testing::SceneRoot;

// rfind from position 0 matches only at the start of a line, so a prefix such as "error|" selects
// lines by their level tag.
std::vector<std::string> linesStarting(const LogCapture& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : log.lines()) {
    if (line.rfind(prefix, 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

// Starts at -1 so a query that writes nothing cannot pass for 0, meaning no program.
GLint currentProgram() {
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  return program;
}

// Each test gets a fresh, default snapshot, drone parameters, mission and GUI toggles; kSize is
// the side of the square offscreen targets in pixels.
class RendererTest : public GlTest {
 protected:
  static constexpr int kSize = 128;

  session::TelemetrySnapshot snapshot;
  msg::DroneParameters drone;
  MissionParams mission;
  GuiToggles toggles;
};

TEST_F(RendererTest, BuildsFromTheGeneratedAssetsAndInstallsItsSceneReset) {
  SceneRoot root;
  // The old reset closure owns this int, so the weak pointer expires only once the renderer has
  // replaced that closure and it has been destroyed.
  auto previous = std::make_shared<int>(0);
  std::weak_ptr<int> watch = previous;
  toggles.resetScene = [held = std::move(previous)](const msg::DroneParameters&) {};

  LogCapture log;
  const ShaderSources sources = loadShaderSources(root.shaders(), "DroneVisualizer");
  DroneRenderer renderer(root.context(), toggles.link(), drone, sources);
  EXPECT_TRUE(linesStarting(log, "error|").empty()) << ::testing::PrintToString(log.lines());
  EXPECT_TRUE(linesStarting(log, "warning|").empty()) << ::testing::PrintToString(log.lines());
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NE(renderer.texture(i), 0U) << i;
  }
  EXPECT_EQ(renderer.currentProgramType(), ShaderType::None);

  // The previous scene reset is replaced and gone; the new one reaches this renderer.
  EXPECT_TRUE(watch.expired());
  ASSERT_TRUE(toggles.resetScene);
  msg::DroneParameters other;
  // The installed reset makes the renderer hold other by address, which shows the callback reaches
  // this renderer.
  toggles.resetScene(other);
  EXPECT_EQ(&renderer.drone(), &other);
}

TEST_F(RendererTest, SceneResetEmptiesTrajectoriesAndStopsThePropellers) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  OffscreenTarget target(kSize, kSize);
  snapshot.motorSpeeds = {300.0F, 310.0F, 320.0F, 330.0F};
  const glm::mat4 view = testing::lookAt({-2, -2, 2}, {0, 0, 0});
  for (int frame = 0; frame < 2; ++frame) {
    // The 5 ms pause lets time pass between frames, so the spinning motors advance their propeller
    // angles, which must lie strictly between 0 and 2π.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    renderer.render(false, view, testing::sceneProjection(1.0F), {-2, -2, 2}, snapshot, {}, &mission, true, nullptr);
  }
  for (const float angle : renderer.propellerAngles()) {
    EXPECT_GT(angle, 0.0F);
    EXPECT_LT(angle, 2.0F * std::numbers::pi_v<float>);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    // Three records get four points and a mesh upload by hand, with partial and drawCount set, so
    // the reset's effect on each field shows.
    TrajectoryRecord& record = renderer.trajectories()[i];
    record.trail.line.vertices.resize(4);
    record.trail.line.indices = {0, 1, 2, 3};
    record.trail.pointCount = 4;
    record.mesh->update(record.trail.line);
    record.partial = true;
    record.drawCount = 10 + i;
  }

  msg::DroneParameters next;
  next.arm_length = 0.3;
  // The reset clears points, mesh count and partial and zeroes the propellers, but drawCount keeps
  // its value.
  renderer.resetScene(next);
  EXPECT_EQ(&renderer.drone(), &next);
  EXPECT_EQ(renderer.propellerAngles(), (std::array<float, 4>{0, 0, 0, 0}));
  for (std::size_t i = 0; i < 3; ++i) {
    const TrajectoryRecord& record = renderer.trajectories()[i];
    EXPECT_EQ(record.trail.pointCount, 0U);
    EXPECT_EQ(record.mesh->count, 0U);
    EXPECT_FALSE(record.partial);
    EXPECT_EQ(record.drawCount, 10 + i);
  }
}

TEST_F(RendererTest, ActivatingAProgramSetsItsFrameUniforms) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  const glm::mat4 view = testing::lookAt({1, 2, 3}, {0, 0, 0});
  const glm::mat4 projection = testing::sceneProjection(1.5F);
  const glm::vec3 eye{1, 2, 3};
  for (const ShaderType type :
       {ShaderType::Material, ShaderType::Floor, ShaderType::Text, ShaderType::CameraOverlay, ShaderType::SimpleColor,
        ShaderType::SimpleRgba, ShaderType::SimpleAlpha, ShaderType::Simple}) {
    SCOPED_TRACE(static_cast<int>(type));
    renderer.activateShader(type, view, projection, eye);
    const GLuint id = renderer.program(type).getId();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(id));
    EXPECT_EQ(renderer.currentProgramType(), type);
    float values[16] = {};
    if (type != ShaderType::CameraOverlay) {
      glGetUniformfv(id, glGetUniformLocation(id, "projection"), values);
      // Uniforms read back column-major, so element 5 is [1][1] and element 14 is [3][2]. The
      // camera overlay program is not checked for these.
      EXPECT_EQ(values[5], projection[1][1]);
      glGetUniformfv(id, glGetUniformLocation(id, "view"), values);
      EXPECT_EQ(values[14], view[3][2]);
    }
    if (type == ShaderType::Material || type == ShaderType::Floor) {
      // The light direction is (-0.3,-0.5,-1) normalised, the light is white, and viewPos is the
      // eye passed in.
      glGetUniformfv(id, glGetUniformLocation(id, "lightDir"), values);
      EXPECT_NEAR(glm::length(glm::vec3(values[0], values[1], values[2]) -
                              glm::normalize(glm::vec3(-0.3F, -0.5F, -1.0F))),
                  0.0F, 1e-6F);
      glGetUniformfv(id, glGetUniformLocation(id, "lightColor"), values);
      EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), glm::vec3(1.0F));
      glGetUniformfv(id, glGetUniformLocation(id, "viewPos"), values);
      EXPECT_EQ(glm::vec3(values[0], values[1], values[2]), eye);
    }
    if (type == ShaderType::Material) {
      GLint useTexture = 0;
      glGetUniformiv(id, glGetUniformLocation(id, "useTexture"), &useTexture);
      EXPECT_EQ(useTexture, 1);
    }
    if (type == ShaderType::Floor) {
      glGetUniformfv(id, glGetUniformLocation(id, "uvTiling"), values);
      EXPECT_EQ(values[0], 1.0F);
    }
  }
  // A type that names no program: refused before anything is made current.
  try {
    // None is rejected with a ConfigurationException carrying this message, and so is the
    // out-of-range value 9.
    renderer.activateShader(ShaderType::None, view, projection, eye);
    FAIL() << "no exception";
  } catch (const exceptions::ConfigurationException& error) {
    EXPECT_STREQ(error.what(), "Configuration error: [DroneRenderer] Call to activate non implemented shader type");
  }
  EXPECT_THROW(renderer.activateShader(static_cast<ShaderType>(9), view, projection, eye),
               exceptions::ConfigurationException);
  // Simple, the last type activated, is still current after the failed calls, so the type is
  // checked before any GL change. The program is unbound afterwards for later tests.
  EXPECT_EQ(currentProgram(), static_cast<GLint>(renderer.program(ShaderType::Simple).getId()));
  EXPECT_EQ(renderer.currentProgramType(), ShaderType::Simple);
  glUseProgram(0);
}

// Renders once with mission parameters and once with progress on waypoint 1 of 2, with a cursor.
// Each frame must restore no program, culling off, counter-clockwise front faces and line width 1.
TEST_F(RendererTest, RenderLeavesNoProgramCurrentAndCullingOff) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  OffscreenTarget target(kSize, kSize);
  snapshot.motorThrusts = {3.0F, 3.0F, 3.0F, 3.0F};
  snapshot.torque = {0.01F, -0.01F, 0.0F};
  msg::MissionProgress progress;
  progress.waypoints.resize(2);
  progress.activeIndex = 1;
  const glm::vec3 cursor{1, 1, 1};
  for (const SceneMission& scene : {SceneMission{&mission}, SceneMission{&progress}}) {
    renderer.render(false, testing::lookAt({-2, -2, 2}, {0, 0, 0}), testing::sceneProjection(1.0F), {-2, -2, 2},
                    snapshot, {}, scene, false, &cursor);
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_EQ(renderer.currentProgramType(), ShaderType::None);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
    float width = 0.0F;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0F);
  }
  // The render for the camera view must also leave no program current.
  renderer.renderForCamera(testing::lookAt({0, 0, 10}, {1, 1, 0}), testing::sceneProjection(1.0F), {0, 0, 10});
  EXPECT_EQ(currentProgram(), 0);
  EXPECT_EQ(renderer.currentProgramType(), ShaderType::None);
}

// The scene's textures, the ground's among them, take the anisotropy the renderer affords: none on
// the tests' software OpenGL, where a window's frame of the ground seen from a metre above once took
// minutes.
TEST_F(RendererTest, SceneTexturesTakeTheAnisotropyTheRendererAffords) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  const std::string name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // Expects a software renderer; there, each of the six scene textures has maximum anisotropy 1.
  ASSERT_TRUE(softwareRenderer(name)) << name << ": the tests run on Mesa's software OpenGL";
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_NE(renderer.texture(i), 0U) << i;
    glBindTexture(GL_TEXTURE_2D, renderer.texture(i));
    GLfloat anisotropy = 0.0F;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, 1.0F) << "texture " << i;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The estimate's ghost and its ellipsoid, seen alone 3 m away from the drone's true position.
TEST_F(RendererTest, GhostAndEllipsoidOnlyOutsidePreviewAndWhenShown) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  OffscreenTarget target(kSize, kSize);
  // The true drone sits at (100,100,0), out of view, so any change at the centre comes from the
  // estimate at (0,0,3), seen 3 m off from (0,-3,3).
  snapshot.truePosition = {100.0F, 100.0F, 0.0F};
  snapshot.estimatePosition = {0.0F, 0.0F, 3.0F};
  snapshot.ellipsoid.axes = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  snapshot.ellipsoid.radii = {0.8F, 0.8F, 0.8F};
  const glm::vec3 eye{0.0F, -3.0F, 3.0F};
  // Axes and wind are hidden so only the ghost and its ellipsoid can differ from the reference
  // frame.
  toggles.showDroneAxes = toggles.showWorldAxes = toggles.showWind = false;

  auto frame = [&](bool preview, bool estimate, bool covariance) {
    toggles.showEstimate = estimate;
    toggles.showCovariance = covariance;
    testing::clearLikeTheWindow(target);
    renderer.render(preview, testing::lookAt(eye, {0, 0, 3}), testing::sceneProjection(1.0F), eye, snapshot, {},
                    SceneMission{&mission}, true, nullptr);
    return target.pixels();
  };
  // The frame with both estimate and covariance hidden is the reference for every case.
  const auto empty = frame(false, false, false);
  struct Case {
    bool preview, estimate, covariance, ghost, ellipsoid;
  };
  // The ghost shows only outside preview with the estimate shown, and the ellipsoid also needs the
  // covariance shown.
  const std::vector<Case> cases{
      {false, true, true, true, true},    {false, true, false, true, false}, {true, true, true, false, false},
      {false, false, true, false, false}, {true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "preview " << c.preview << " estimate " << c.estimate << " covariance "
                                      << c.covariance);
    const auto image = frame(c.preview, c.estimate, c.covariance);
    // The ghost's body fills the centre; the ellipsoid's wireframe reaches about 28 px out.
    const int centre = testing::differingAroundCentre(image, empty, kSize, kSize, 3, 8);
    // Subtracting the count for 12 from the count for 24 leaves the band outside the ghost's body;
    // more than 20 changed pixels there count as the ellipsoid.
    const int disc = testing::differingAroundCentre(image, empty, kSize, kSize, 24, 8) -
                     testing::differingAroundCentre(image, empty, kSize, kSize, 12, 8);
    EXPECT_EQ(centre > 0, c.ghost) << centre;
    EXPECT_EQ(disc > 20, c.ellipsoid) << disc;
  }
}

TEST_F(RendererTest, CameraOverlayCoversItsCornerOfTheScreen) {
  SceneRoot root;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  OffscreenTarget target(100, 100);
  target.clear(0, 0, 0);
  GLuint texture = 0;
  // Four opaque red RGBA pixels for a 2x2 texture.
  const std::vector<std::uint8_t> red{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
  // Nearest filtering without mipmaps keeps the texture complete, since GL's default minifying
  // filter needs mipmap levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Corner (-1,-0.2) and size (0.4,0.4) are in normalised device coordinates.
  renderer.drawCameraOverlay(texture, {-1.0F, -0.2F}, {0.4F, 0.4F});
  const auto pixels = target.pixels();
  // Reads the red byte of pixel (x, y) from the row-major RGBA buffer, 100 pixels per row.
  auto redAt = [&](int x, int y) { return pixels[static_cast<std::size_t>((y * 100 + x) * 4)]; };
  // x from -1 to -0.6 and y from -0.2 to 0.2: columns 0-19, rows 40-59.
  EXPECT_EQ(redAt(10, 50), 255);
  EXPECT_EQ(redAt(0, 41), 255);
  EXPECT_EQ(redAt(25, 50), 0);
  EXPECT_EQ(redAt(10, 65), 0);
  // The overlay leaves depth testing on and no program type recorded.
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  EXPECT_EQ(renderer.currentProgramType(), ShaderType::None);
  glUseProgram(0);
  glDeleteTextures(1, &texture);
}

TEST_F(RendererTest, MissingModelsAndTexturesAreLoggedAndTheSceneStillRenders) {
  SceneRoot root(AssetFolders{true, false, false});
  LogCapture log;
  DroneRenderer renderer(root.context(), toggles.link(), drone, loadShaderSources(root.shaders(), "DroneVisualizer"));
  // With this folder set, four model loads and six texture loads fail. The texture failures start
  // with the drone body and end with the launch pad's normal map.
  EXPECT_EQ(linesStarting(log, "error|Error loading model: ").size(), 4U) << ::testing::PrintToString(log.lines());
  const auto textures = linesStarting(log, "error|Failed to load texture: ");
  ASSERT_EQ(textures.size(), 6U);
  EXPECT_EQ(textures[0], "error|Failed to load texture: " + (root.path() / "assets/textures/droneBody.jpg").string());
  EXPECT_EQ(textures[5],
            "error|Failed to load texture: " + (root.path() / "assets/textures/launchPadNormalMap.jpg").string());
  for (std::size_t i = 0; i < 6; ++i) {
    // Failed textures stay 0, yet render still runs and unbinds its program.
    EXPECT_EQ(renderer.texture(i), 0U);
  }
  OffscreenTarget target(kSize, kSize);
  renderer.render(false, testing::lookAt({-2, -2, 2}, {0, 0, 0}), testing::sceneProjection(1.0F), {-2, -2, 2},
                  snapshot, {}, &mission, true, nullptr);
  EXPECT_EQ(currentProgram(), 0);
}

// A shaders folder with nothing in it: every program is the built-in one, and the scene still draws.
TEST_F(RendererTest, FallbackProgramsDrawTheScene) {
  SceneRoot root(AssetFolders{false, true, true});
  std::filesystem::create_directories(root.shaders());
  LogCapture log;
  const ShaderSources sources = loadShaderSources(root.shaders(), "DroneVisualizer");
  // An empty shaders folder yields 16 warnings and 16 file-open errors. The log is then cleared so
  // the constructor's log is checked on its own.
  EXPECT_EQ(linesStarting(log, "warning|[DroneVisualizer] Could not load ").size(), 16U);
  EXPECT_EQ(linesStarting(log, "error|Failed to open shader file: ").size(), 16U);
  log.clear();
  DroneRenderer renderer(root.context(), toggles.link(), drone, sources);
  EXPECT_TRUE(linesStarting(log, "error|").empty()) << ::testing::PrintToString(log.lines());
  for (const ShaderType type :
       {ShaderType::Material, ShaderType::Floor, ShaderType::Text, ShaderType::CameraOverlay, ShaderType::SimpleColor,
        ShaderType::SimpleRgba, ShaderType::SimpleAlpha, ShaderType::Simple}) {
    // Each program type still gets a nonzero id from the built-in sources.
    EXPECT_NE(renderer.program(type).getId(), 0U);
  }
  OffscreenTarget target(kSize, kSize);
  testing::clearLikeTheWindow(target);
  const auto before = target.pixels();
  renderer.render(false, testing::lookAt({-2, -2, 2}, {0, 0, 0}), testing::sceneProjection(1.0F), {-2, -2, 2},
                  snapshot, {}, &mission, true, nullptr);
  // More than 1000 changed pixels near the centre show the built-in programs drew the scene.
  EXPECT_GT(testing::differingAroundCentre(target.pixels(), before, kSize, kSize, 60), 1000);
  EXPECT_EQ(currentProgram(), 0);
}

// A program whose file does not compile: logged, drawn as nothing, and the frame goes on.
TEST_F(RendererTest, BrokenShaderFileDegradesToAProgramThatDrawsNothing) {
  SceneRoot root;
  ShaderSources sources = loadShaderSources(root.shaders(), "DroneVisualizer");
  // Only the floor's fragment source is replaced, by text that cannot compile.
  sources.floor.fragment = "#version 330 core\nthis is not GLSL\n";
  LogCapture log;
  DroneRenderer renderer(root.context(), toggles.link(), drone, sources);
  // Exactly two errors are logged: the fragment compile failure and the failed shader load.
  ASSERT_EQ(linesStarting(log, "error|").size(), 2U) << ::testing::PrintToString(log.lines());
  EXPECT_EQ(linesStarting(log, "error|FRAGMENT shader compilation failed: ").size(), 1U);
  EXPECT_EQ(linesStarting(log, "error|Failed to load Shader").size(), 1U);

  OffscreenTarget target(kSize, kSize);
  testing::clearLikeTheWindow(target);
  const auto before = target.pixels();
  // The view aims just above the origin, where the drone stands. More than 20 changed pixels
  // within 6 of the centre show the frame still drew with the floor program failing.
  renderer.render(false, testing::lookAt({-2, -2, 2}, {0, 0, 0.1F}), testing::sceneProjection(1.0F), {-2, -2, 2},
                  snapshot, {}, &mission, true, nullptr);
  // No floor, but the drone in the middle.
  EXPECT_GT(testing::differingAroundCentre(target.pixels(), before, kSize, kSize, 6), 20);
  EXPECT_EQ(currentProgram(), 0);
}

}  // namespace
}  // namespace aerovant::gfx
