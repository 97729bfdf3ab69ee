/*
 * Builds and draws the visualizer's scene on the GPU. The constructor compiles the programs, loads
 * the models and textures, generates the fixed geometry and installs resetScene in the GUI's slot.
 * Each render() call activates one program at a time, setting its view, projection and lighting
 * uniforms, and then runs the passes that draw with it. The drone pass returns the body matrix
 * that the thrust and torque passes reuse. Between frames the renderer keeps the frame time that
 * sets dt, the propeller angles, the torque indicators and the wind trails, which
 * updateWindParticles uploads and windPass draws.
 */
#include "gfx/drone_renderer.hpp"

#include <cmath>
#include <optional>
#include <type_traits>

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "config/context.hpp"
#include "core/exceptions.hpp"
#include "gfx/model_loader.hpp"
#include "gfx/texture.hpp"
#include "msg/frames.hpp"

namespace aerovant::gfx {

namespace {

const Material kChassisMaterial{{0.01F, 0.01F, 0.01F}, {0.5F, 0.5F, 0.55F}, {0.4F, 0.4F, 0.4F}, 64.0F};
const Material kArmMaterial{{0.04F, 0.04F, 0.04F}, {0.2F, 0.2F, 0.2F}, {0.3F, 0.3F, 0.3F}, 32.0F};
const Material kPropellerMaterial{{0.05F, 0.05F, 0.05F}, {0.4F, 0.4F, 0.4F}, {0.2F, 0.2F, 0.2F}, 16.0F};
const Material kFloorMaterial{{0.15F, 0.15F, 0.16F}, {0.65F, 0.65F, 0.67F}, {0.4F, 0.4F, 0.4F}, 32.0F};
const Material kLaunchPadMaterial{{0.2F, 0.2F, 0.2F}, {0.6F, 0.6F, 0.6F}, {0.25F, 0.25F, 0.25F}, 32.0F};

const glm::vec4 kGridColour{0.75F, 0.75F, 0.75F, 0.6F};
// Indexed like trajectories_: the true trajectory is green, the estimate cyan and the setpoint
// amber.
const std::array<glm::vec4, 3> kTrajectoryColours{glm::vec4{0.0F, 1.0F, 0.0F, 1.0F}, glm::vec4{0.0F, 1.0F, 1.0F, 1.0F},
                                                  glm::vec4{1.0F, 0.8F, 0.2F, 1.0F}};
const glm::vec3 kWindColour{0.7F, 0.9F, 0.95F};
const glm::vec4 kLabelBackground{1.0F, 1.0F, 1.0F, 0.5F};
// One colour per torque axis, indexed by the axis number k in torquePass.
const std::array<glm::vec3, 3> kTorqueColours{glm::vec3{1, 0, 0}, glm::vec3{0, 1, 0}, glm::vec3{0, 0, 1}};

// Positions in the array that loadSceneTextures returns; it lists the files in this same order.
enum TextureSlot : std::size_t { kDroneBody, kDroneArm, kFloorColour, kFloorNormal, kLaunchPad, kLaunchPadNormal };

GpuMesh<ModelVertex> modelMesh(const Context& context, const char* file) {
  return {loadModel((modelsDirectory(context) / file).string()), kTriangles, false, true};
}

std::array<std::uint32_t, 6> loadSceneTextures(const Context& context) {
  const auto folder = texturesDirectory(context);
  // clampToEdge is off for the two floor textures, which a uvTiling of 100 repeats across the
  // ground, and on for the drone and pad colour textures. Only the pad's normal map is loaded
  // without mipmaps.
  auto load = [&](const char* file, bool clampToEdge, bool mipmaps) {
    return loadTexture((folder / file).string().c_str(), clampToEdge, mipmaps);
  };
  return {load("droneBody.jpg", true, true),       load("droneArm.png", true, true),
          load("floorColor.jpg", false, true),     load("floorNormalMap.jpg", false, true),
          load("launchPad.jpg", true, true),       load("launchPadNormalMap.jpg", false, false)};
}

glm::vec3 vec3Of(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }
// The parameters are doubles, and the GPU side takes floats.
glm::vec3 bodyDimensionsOf(const msg::DroneParameters& drone) {
  return {static_cast<float>(drone.body_dimensions.x()), static_cast<float>(drone.body_dimensions.y()),
          static_cast<float>(drone.body_dimensions.z())};
}
glm::vec4 vec4Of(const std::array<float, 4>& v) { return {v[0], v[1], v[2], v[3]}; }
glm::mat4 translation(const glm::vec3& v) { return glm::translate(glm::mat4(1.0F), v); }
glm::mat4 scaling(const glm::vec3& v) { return glm::scale(glm::mat4(1.0F), v); }

}  // namespace

DroneRenderer::DroneRenderer(const Context& context, RendererGuiLink gui, const msg::DroneParameters& drone,
                             const ShaderSources& sources)
    : gui_(gui),
      materialProgram_(sources.material),
      floorProgram_(sources.floor),
      textProgram_(sources.text),
      cameraOverlayProgram_(sources.cameraOverlay),
      simpleProgram_(sources.simple),
      simpleColorProgram_(sources.simpleColor),
      simpleRgbaProgram_(sources.simpleRgba),
      simpleAlphaProgram_(sources.simpleAlpha),
      chassis_(modelMesh(context, "drone_chassis.glb")),
      arm_(modelMesh(context, "drone_arm.glb")),
      propeller_(modelMesh(context, "propeller.glb")),
      propellerBase_(modelMesh(context, "propeller_base.glb")),
      thrustCone_(makeThrustCone(), kTriangles, false, true),
      torqueArc_(makeTorqueArc(), kLines, false, true),
      droneAxes_(makeDroneAxes(), kLines, false, true),
      worldAxes_(makeWorldAxes(), kLines, false, true),
      waypointPoint_(makeWaypointPoint(), kPoints, false, true),
      grid_(makeGrid(), kLines, false, true),
      floorMesh_(makeFloor(), kTriangles, false, true),
      launchPad_(makeLaunchPad(), kTriangles, false, true),
      sphere_(makeSphere(), kTriangles, false, true),
      headingArrow_(makeHeadingArrow(), kTriangles, false, true),
      eventSign_(makeEventSign(), kTriangles, false, true),
      screenQuad_(makeScreenQuad(), kTriangles, false, true),
      textures_(loadSceneTextures(context)),
      windParticles_(kWindParticles, WindParticle(glm::vec3(0.0F))),
      windFirsts_(windFirsts()),
      lastFrameTime_(std::chrono::steady_clock::now()),
      lightDirection_(glm::normalize(glm::vec3(-0.3F, -0.5F, -1.0F))),
      drone_(&drone) {
  // The vertex array is sized to its full capacity before the mesh is made, so the GPU buffer is
  // large enough for every later glBufferSubData in updateWindParticles.
  windVertices_.vertices.resize(kWindVertices);
  windMesh_ = std::make_unique<GpuMesh<AlphaVertex>>(windVertices_, kLineStrip, true, false);
  // gui_.resetScene refers to the GUI's own slot, so this assignment lets the GUI reset the scene.
  // The lambda captures this.
  gui_.resetScene = [this](const msg::DroneParameters& parameters) { resetScene(parameters); };
}

DroneRenderer::~DroneRenderer() = default;

void DroneRenderer::clearTrajectories() {
  for (TrajectoryRecord& record : trajectories_) {
    record.reset();
  }
}

void DroneRenderer::resetScene(const msg::DroneParameters& drone) {
  clearTrajectories();
  // drone_ points at the caller's parameters and is read every frame, so they must stay alive
  // until the next reset.
  drone_ = &drone;
  propellerAngles_.fill(0.0F);
}

template <class Renderer>
auto& DroneRenderer::programFor(Renderer& renderer, ShaderType type) {
  switch (type) {
    case ShaderType::Material:
      return renderer.materialProgram_;
    case ShaderType::Floor:
      return renderer.floorProgram_;
    case ShaderType::Text:
      return renderer.textProgram_;
    case ShaderType::CameraOverlay:
      return renderer.cameraOverlayProgram_;
    case ShaderType::SimpleColor:
      return renderer.simpleColorProgram_;
    case ShaderType::SimpleRgba:
      return renderer.simpleRgbaProgram_;
    case ShaderType::SimpleAlpha:
      return renderer.simpleAlphaProgram_;
    case ShaderType::Simple:
      return renderer.simpleProgram_;
    case ShaderType::None:
      break;
  }
  throw exceptions::ConfigurationException("[DroneRenderer] Call to activate non implemented shader type");
}

const Shader& DroneRenderer::program(ShaderType type) const { return programFor(*this, type); }

void DroneRenderer::activateShader(ShaderType type, const glm::mat4& view, const glm::mat4& projection,
                                   const glm::vec3& cameraPosition) {
  Shader& shader = programFor(*this, type);
  shader.use();
  // Material and Floor also get the camera position, the fixed light direction and white light.
  // Floor's tiling and offset are reset here to 1 and 0, so a pass that wants other values sets
  // them after activation. CameraOverlay gets no frame uniforms, and every other program gets only
  // view and projection.
  switch (type) {
    case ShaderType::Material:
      shader.setInt("useTexture", 1);
      shader.setMat4("view", view);
      shader.setMat4("projection", projection);
      shader.setVec3("viewPos", cameraPosition);
      shader.setVec3("lightDir", lightDirection_);
      shader.setVec3("lightColor", glm::vec3(1.0F));
      break;
    case ShaderType::Floor:
      shader.setFloat("uvTiling", 1.0F);
      shader.setVec2("uvOffset", glm::vec2(0.0F));
      shader.setMat4("view", view);
      shader.setMat4("projection", projection);
      shader.setVec3("viewPos", cameraPosition);
      shader.setVec3("lightDir", lightDirection_);
      shader.setVec3("lightColor", glm::vec3(1.0F));
      break;
    case ShaderType::CameraOverlay:
      break;
    default:
      shader.setMat4("view", view);
      shader.setMat4("projection", projection);
      break;
  }
  // Recorded so that currentProgramType() reports it; render() clears both at its end.
  currentProgram_ = &shader;
  currentProgramType_ = type;
}

void DroneRenderer::enableCulling() { glEnable(GL_CULL_FACE); }
void DroneRenderer::disableCulling() { glDisable(GL_CULL_FACE); }
void DroneRenderer::setFrontFace(bool ccw) { glFrontFace(ccw ? GL_CCW : GL_CW); }

void DroneRenderer::render(bool preview, const glm::mat4& view, const glm::mat4& projection,
                           const glm::vec3& cameraPosition, const session::TelemetrySnapshot& snapshot,
                           const std::vector<session::EventMarker>& events, SceneMission mission, bool useTrueState,
                           const glm::vec3* cursor) {
  // dt is the wall time since the previous render() call, or since construction on the first call.
  // It drives the propeller spin and the torque indicators.
  const auto now = std::chrono::steady_clock::now();
  const float dt =
      static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastFrameTime_).count()) / 1e9F;
  lastFrameTime_ = now;

  activateShader(ShaderType::Material, view, projection, cameraPosition);
  // Back faces are culled for the drone only. The floor pass turns culling off, and it stays off
  // for the rest of the frame.
  enableCulling();
  setFrontFace(false);
  const glm::mat4 body = dronePass(snapshot, dt);

  activateShader(ShaderType::Floor, view, projection, cameraPosition);
  disableCulling();
  floorPass(cameraPosition);
  // The home position sits under different field names in the two mission kinds, so the visitor
  // picks the member by the pointer's type. A null pointer of either kind yields no launch pad.
  const std::optional<Eigen::Vector3d> home = std::visit(
      [](const auto* source) -> std::optional<Eigen::Vector3d> {
        if (source == nullptr) {
          return std::nullopt;
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(*source)>, msg::MissionProgress>) {
          return source->rtlBehaviour.home_position;
        } else {
          return source->rtl_behaviour.home_position;
        }
      },
      mission);
  if (home) {
    // Home is kept north-east-down and is converted to the scene's east-north-up before placement.
    const Eigen::Vector3f enu = nedToEnuFloat(*home);
    launchPadPass({enu.x(), enu.y(), enu.z()});
  }

  activateShader(ShaderType::Text, view, projection, cameraPosition);
  eventMarkerPass(events);

  activateShader(ShaderType::Simple, view, projection, cameraPosition);
  // The estimate's ghost is skipped in preview and when its toggle is off.
  if (!preview && gui_.showEstimate) {
    estimatePass(snapshot);
  }
  thrustConePass(body, snapshot);
  const auto& position = useTrueState ? snapshot.truePosition : snapshot.estimatePosition;
  // Waypoint acceptance is judged from the true or the estimated pose. The yaw comes from the
  // quaternion's four components in their stored order.
  const auto& q = useTrueState ? snapshot.trueOrientation : snapshot.estimateOrientation;
  waypointPass(mission, vec3Of(position), yawOf(q[0], q[1], q[2], q[3]));
  if (cursor != nullptr) {
    // A small, faintly cyan sphere at 0.05 scale marks the cursor.
    simpleProgram_.setMat4("model", translation(*cursor) * scaling(glm::vec3(0.05F)));
    simpleProgram_.setVec4("unColor", {0.0F, 1.0F, 1.0F, 0.1F});
    sphere_.draw(2.0F);
  }
  torquePass(body, snapshot, dt);
  trajectoryPass();
  gridPass(cameraPosition);

  activateShader(ShaderType::SimpleColor, view, projection, cameraPosition);
  simpleColorProgram_.setFloat("alpha", 1.0F);
  if (gui_.showDroneAxes) {
    simpleColorProgram_.setMat4("model", body);
    droneAxes_.draw(3.0F);
  }
  if (gui_.showWorldAxes) {
    simpleColorProgram_.setMat4("model", glm::mat4(1.0F));
    worldAxes_.draw(5.0F);
  }

  activateShader(ShaderType::SimpleAlpha, view, projection, cameraPosition);
  if (gui_.showWind) {
    windPass();
  }
  // Unbinding the program here is what leaves no program current after the frame.
  glUseProgram(0);
  currentProgram_ = nullptr;
  currentProgramType_ = ShaderType::None;
}

void DroneRenderer::renderForCamera(const glm::mat4& view, const glm::mat4& projection,
                                    const glm::vec3& cameraPosition) {
  activateShader(ShaderType::Floor, view, projection, cameraPosition);
  floorPass(cameraPosition);
  activateShader(ShaderType::SimpleColor, view, projection, cameraPosition);
  simpleColorProgram_.setFloat("alpha", 1.0F);
  if (gui_.showWorldAxes) {
    simpleColorProgram_.setMat4("model", glm::mat4(1.0F));
    worldAxes_.draw(5.0F);
  }
  activateShader(ShaderType::SimpleAlpha, view, projection, cameraPosition);
  if (gui_.showWind) {
    windPass();
  }
  glUseProgram(0);
  currentProgram_ = nullptr;
  currentProgramType_ = ShaderType::None;
}

glm::mat4 DroneRenderer::dronePass(const session::TelemetrySnapshot& snapshot, float dt) {
  Shader& shader = materialProgram_;
  // Dimensions, arm length and propeller diameter are read from drone_ every frame, so resetScene
  // takes effect on the next pass.
  const glm::vec3 dimensions = bodyDimensionsOf(*drone_);
  const auto armLength = static_cast<float>(drone_->arm_length);
  const auto propDiameter = static_cast<float>(drone_->prop_diameter);

  shader.setTexture("u_Texture", textures_[kDroneBody], 0);
  shader.setMaterial("material", kChassisMaterial);
  // The drone is always drawn at its true pose; the estimate has its own pass.
  const glm::mat4 body = bodyMatrix(vec3Of(snapshot.truePosition), vec4Of(snapshot.trueOrientation));
  auto placeModel = [&](const glm::mat4& model) {
    shader.setMat4("model", model);
    shader.setMat3("normalMatrix", normalMatrix(model));
  };
  // The negative z scale mirrors the chassis and so reverses its winding, which the clockwise
  // front face set before this pass matches. The arms and propellers below are drawn with
  // counter-clockwise front faces.
  placeModel(body * scaling({dimensions.x, dimensions.y, -dimensions.z}));
  chassis_.draw();

  // The angles advance once per frame, from each motor's speed and dt, before any propeller is
  // drawn.
  for (std::size_t i = 0; i < 4; ++i) {
    propellerAngles_[i] = advancePropellerAngle(propellerAngles_[i], snapshot.motorSpeeds[i], dt);
  }

  shader.setTexture("u_Texture", textures_[kDroneArm], 0);
  setFrontFace(true);
  for (int i = 0; i < 4; ++i) {
    // Texturing and the arm material are set again on each iteration, because the propeller at the
    // end of the previous iteration turned texturing off and switched the material.
    shader.setInt("useTexture", 1);
    shader.setMaterial("material", kArmMaterial);
    placeModel(body * armTransform(i, dimensions, armLength, 0.75F));
    arm_.draw();
    placeModel(body * translation(motorPosition(i, armLength)));
    propellerBase_.draw();
    shader.setInt("useTexture", 0);
    shader.setMaterial("material", kPropellerMaterial);
    placeModel(body * propellerTransform(i, armLength, propellerAngles_[static_cast<std::size_t>(i)], propDiameter));
    propeller_.draw();
  }
  return body;
}

void DroneRenderer::estimatePass(const session::TelemetrySnapshot& snapshot) {
  Shader& shader = simpleProgram_;
  const glm::vec3 position = vec3Of(snapshot.estimatePosition);
  // The covariance ellipsoid, placed from the ellipsoid's axes and radii, is drawn first as a
  // faint orange shell.
  if (gui_.showCovariance) {
    shader.setMat4("model", covarianceEllipsoidTransform(position, snapshot.ellipsoid.axes,
                                                         {snapshot.ellipsoid.radii[0], snapshot.ellipsoid.radii[1],
                                                          snapshot.ellipsoid.radii[2]}));
    shader.setVec4("unColor", {1.0F, 0.6F, 0.2F, 0.15F});
    sphere_.draw(0.5F, -1.0F, true);
  }
  // The ghost is translucent blue, with its chassis mirrored like the real one and its arms at 0.8
  // instead of 0.75. It has no propellers.
  shader.setVec4("unColor", {0.0F, 0.5F, 1.0F, 0.2F});
  const glm::vec3 dimensions = bodyDimensionsOf(*drone_);
  const glm::mat4 body = bodyMatrix(position, vec4Of(snapshot.estimateOrientation));
  shader.setMat4("model", body * scaling({dimensions.x, dimensions.y, -dimensions.z}));
  chassis_.draw();
  for (int i = 0; i < 4; ++i) {
    shader.setMat4("model", body * armTransform(i, dimensions, static_cast<float>(drone_->arm_length), 0.8F));
    arm_.draw();
  }
}

void DroneRenderer::thrustConePass(const glm::mat4& body, const session::TelemetrySnapshot& snapshot) {
  const std::array<float, 4> thrusts{snapshot.motorThrusts[0], snapshot.motorThrusts[1], snapshot.motorThrusts[2],
                                     snapshot.motorThrusts[3]};
  // Nothing is drawn when no motor has thrust. Otherwise each motor whose thrust magnitude is
  // below 1e-6 is skipped.
  if (!anyThrust(thrusts)) {
    return;
  }
  const auto armLength = static_cast<float>(drone_->arm_length);
  for (int i = 0; i < 4; ++i) {
    const float thrust = thrusts[static_cast<std::size_t>(i)];
    if (std::fabs(thrust) < 1e-6F) {
      continue;
    }
    // The cone's extent comes from the thrust against max_thrust, and the extent also picks the
    // cone's colour.
    const float extent = thrustConeExtent(thrust, drone_->max_thrust);
    simpleProgram_.setMat4("model", body * thrustConeTransform(i, armLength, extent));
    simpleProgram_.setVec4("unColor", thrustConeColour(extent));
    thrustCone_.draw(2.0F);
  }
}

void DroneRenderer::drawWaypoint(const msg::Waypoint& waypoint, const WaypointStyle& style) {
  Shader& shader = simpleProgram_;
  const glm::vec3 p = scenePosition(waypoint);
  // The acceptance sphere, scaled by the waypoint's radius, is drawn at alpha 0.1 before the point
  // and the arrow, which set the colour back to opaque.
  if (style.sphere) {
    const auto r = static_cast<float>(waypoint.acceptance_radius);
    shader.setMat4("model", translation(p) * scaling(glm::vec3(r)));
    shader.setVec4("unColor", glm::vec4(style.colour, 0.1F));
    sphere_.draw(2.0F, -1.0F, true);
  }
  shader.setVec4("unColor", glm::vec4(style.colour, 1.0F));
  shader.setMat4("model", translation(p));
  waypointPoint_.draw(2.0F);
  shader.setMat4("model", headingArrowTransform(waypoint));
  headingArrow_.draw(2.0F);
}

void DroneRenderer::waypointPass(const SceneMission& mission, const glm::vec3& droneEnu, double droneYaw) {
  // A run's progress takes precedence over the configured mission. A null pointer of either kind
  // draws no waypoints.
  if (const auto* progress = std::get_if<const msg::MissionProgress*>(&mission); progress && *progress) {
    const msg::MissionProgress& run = **progress;
    for (std::size_t i = 0; i < run.waypoints.size(); ++i) {
      const msg::Waypoint& waypoint = run.waypoints[i].waypoint;
      // Only the active waypoint is tested against the drone's pose; the others are styled by
      // their index relative to it.
      const bool inside = i == run.activeIndex && insideAcceptance(waypoint, droneEnu, droneYaw);
      drawWaypoint(waypoint, progressWaypointStyle(i, run.activeIndex, inside));
    }
  } else if (const auto* configured = std::get_if<const MissionParams*>(&mission); configured && *configured) {
    const std::vector<msg::Waypoint>& waypoints = (*configured)->waypoints;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
      drawWaypoint(waypoints[i], configuredWaypointStyle(i));
    }
  }
}

void DroneRenderer::torquePass(const glm::mat4& body, const session::TelemetrySnapshot& snapshot, float dt) {
  for (int k = 0; k < 3; ++k) {
    const float torque = snapshot.torque[static_cast<std::size_t>(k)];
    // A hidden axis doesn't step its indicator, so that indicator keeps its state until its torque
    // is shown again.
    if (!torqueShown(torque)) {
      continue;
    }
    const glm::mat4 arc = stepTorqueIndicator(torqueIndicators_[static_cast<std::size_t>(k)], k, torque, dt);
    simpleProgram_.setMat4("model", body * arc);
    simpleProgram_.setVec4("unColor", glm::vec4(kTorqueColours[static_cast<std::size_t>(k)], 1.0F));
    // The line width comes from the torque against max_torque.
    torqueArc_.draw(torqueArcWidth(torque, drone_->max_torque));
  }
}

void DroneRenderer::floorPass(const glm::vec3& cameraPosition) {
  Shader& shader = floorProgram_;
  shader.setMaterial("material", kFloorMaterial);
  shader.setTexture("u_Texture", textures_[kFloorColour], 0);
  shader.setTexture("u_NormalMap", textures_[kFloorNormal], 1);
  shader.setInt("useTexture", 1);
  shader.setInt("useNormalMap", 1);
  // The floor is shifted by an offset taken from the camera position, so it follows the camera.
  // The grid pass uses the same offset to stay aligned with it.
  const glm::vec2 offset = groundOffset(cameraPosition);
  // An identity TBN takes the floor's tangent frame to be the world axes.
  shader.setMat3("TBN", glm::mat3(1.0F));
  shader.setMat4("model", translation({offset, 0.0F}));
  // A tiling of 100 repeats the floor textures across the mesh, which is why they are loaded
  // without edge clamping.
  shader.setFloat("uvTiling", 100.0F);
  floorMesh_.draw();
}

void DroneRenderer::launchPadPass(const glm::vec3& home) {
  Shader& shader = floorProgram_;
  // Every floor uniform is set again because floorPass left its own textures, tiling and material
  // on this program. Tiling goes back to 1 for the pad.
  shader.setMat4("model", translation(home));
  shader.setMat3("TBN", glm::mat3(1.0F));
  shader.setMaterial("material", kLaunchPadMaterial);
  shader.setInt("useTexture", 1);
  shader.setInt("useNormalMap", 1);
  shader.setTexture("u_Texture", textures_[kLaunchPad], 0);
  shader.setTexture("u_NormalMap", textures_[kLaunchPadNormal], 1);
  shader.setFloat("uvTiling", 1.0F);
  launchPad_.draw();
}

void DroneRenderer::eventMarkerPass(const std::vector<session::EventMarker>& events) {
  Shader& shader = textProgram_;
  // Texturing and the half-white background are shared by all signs. Each marker then binds its
  // label texture and colour, with a scale taken from the label's pixel size.
  shader.setInt("useTexture", 1);
  shader.setVec4("backgroundColor", kLabelBackground);
  for (const session::EventMarker& marker : events) {
    shader.setTexture("u_Texture", marker.labelTexture.texture, 0);
    shader.setVec4("textColor", vec4Of(marker.textColour));
    shader.setMat4("model", translation(vec3Of(marker.position)) *
                                scaling(eventSignScale(marker.labelTexture.width, marker.labelTexture.height)));
    eventSign_.draw();
  }
}

void DroneRenderer::trajectoryPass() {
  // The points are already in scene coordinates, so the model matrix is the identity.
  simpleProgram_.setMat4("model", glm::mat4(1.0F));
  for (std::size_t i = 0; i < trajectories_.size(); ++i) {
    // Colour i goes with trajectory i, and each record draws itself with the simple program.
    trajectories_[i].draw(simpleProgram_, kTrajectoryColours[i]);
  }
}

void DroneRenderer::gridPass(const glm::vec3& cameraPosition) {
  simpleProgram_.setVec4("unColor", kGridColour);
  simpleProgram_.setMat4("model", translation({groundOffset(cameraPosition), 0.0F}));
  grid_.draw();
}

void DroneRenderer::updateWindParticles(const sim::WindField& windField, const glm::vec3& centre, float time,
                                        float dt) {
  // Particles move on the CPU, rewriting their slots in windVertices_ and their per-particle
  // counts. The whole vertex array is then copied into the existing GPU buffer, with the VAO bound
  // first and the buffer after it.
  advanceWindParticles(windParticles_, windField, centre, time, dt, windVertices_.vertices, windCounts_,
                       kWindSlotVertices);
  glBindVertexArray(windMesh_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, windMesh_->vbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(windVertices_.vertices.size() * sizeof(AlphaVertex)),
                  windVertices_.vertices.data());
  glBindVertexArray(0);
}

void DroneRenderer::windPass() {
  simpleAlphaProgram_.setVec3("color", kWindColour);
  simpleAlphaProgram_.setMat4("model", glm::mat4(1.0F));
  // The uniforms above are set even when there is nothing to draw.
  if (windMesh_->count == 0) {
    return;
  }
  glBindVertexArray(windMesh_->vao);
  glLineWidth(2.0F);
  // One call draws kWindParticles line strips, taking each strip's start from windFirsts_ and its
  // length from windCounts_.
  glMultiDrawArrays(GL_LINE_STRIP, windFirsts_.data(), windCounts_.data(), kWindParticles);
  glLineWidth(1.0F);
  glBindVertexArray(0);
}

void DroneRenderer::drawCameraOverlay(std::uint32_t texture, const glm::vec2& position, const glm::vec2& size) {
  // Uses the program directly rather than through activateShader, so currentProgramType() is not
  // changed.
  cameraOverlayProgram_.use();
  // Depth testing is off so that the overlay covers the scene, and it is turned on again
  // afterwards.
  glDisable(GL_DEPTH_TEST);
  cameraOverlayProgram_.setVec2("uPos", position);
  cameraOverlayProgram_.setVec2("uSize", size);
  cameraOverlayProgram_.setTexture("cameraTexture", texture, 0);
  screenQuad_.draw();
  glEnable(GL_DEPTH_TEST);
}

}  // namespace aerovant::gfx
