#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "gfx/mesh.hpp"
#include "gfx/scene_geometry.hpp"
#include "gfx/scene_rules.hpp"
#include "gfx/shader.hpp"
#include "gfx/trajectory_record.hpp"
#include "msg/mission_progress.hpp"
#include "msg/params/drone_parameters.hpp"
#include "msg/params/mission_params.hpp"
#include "gfx/wind_particles.hpp"
#include "telemetry/event_marker.hpp"
#include "telemetry/telemetry_history.hpp"
#include "telemetry/telemetry_snapshot.hpp"

namespace aerovant {
class Context;
}
namespace aerovant::sim {
class WindField;
}

namespace aerovant::gfx {

// Selects one of the renderer's programs; 8 is none.
enum class ShaderType : std::uint8_t {
  Material = 0,
  Floor = 1,
  Text = 2,
  CameraOverlay = 3,
  SimpleColor = 4,
  SimpleRgba = 5,
  SimpleAlpha = 6,
  Simple = 7,
  None = 8,
};

// What the renderer reads of the GUI's shared state and where it installs its scene reset: references
// to the GUI context's display toggles and its `resetScene` slot (the GUI sits above this area).
struct RendererGuiLink {
  const bool& showDroneAxes;
  const bool& showWorldAxes;
  const bool& showEstimate;
  const bool& showCovariance;
  const bool& showWind;
  std::function<void(const msg::DroneParameters&)>& resetScene;
};

// The mission the waypoint pass draws: the run's progress once it has started, else the configured one.
using SceneMission = std::variant<const msg::MissionProgress*, const MissionParams*>;

// Draws the visualizer's 3-D scene: the drone with its propellers, thrust cones and torque arcs, the
// estimate's ghost, the ground, the launch pad, the mission, the event signs, the trajectories and the
// wind. Owns its programs, meshes and buffers; GUI thread only, with the window's context current.
class DroneRenderer {
 public:
  // Builds the eight programs, loads the models and textures below the context's root (failures are
  // logged and draw nothing), generates the geometry and installs its scene reset in the GUI link.
  DroneRenderer(const Context& context, RendererGuiLink gui, const msg::DroneParameters& drone,
                const ShaderSources& sources);
  ~DroneRenderer();
  DroneRenderer(const DroneRenderer&) = delete;
  DroneRenderer& operator=(const DroneRenderer&) = delete;

  // Empties the trajectories, takes the new drone and stops the propellers.
  void resetScene(const msg::DroneParameters& drone);
  void clearTrajectories();

  // One frame of the scene. `mission` is the run's progress or the configured mission; the waypoint
  // colours judge the true state when `useTrueState`, the estimate otherwise; `cursor` is the waypoint
  // cursor or null. No program is current afterwards.
  void render(bool preview, const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPosition,
              const session::TelemetrySnapshot& snapshot, const std::vector<session::EventMarker>& events,
              SceneMission mission, bool useTrueState, const glm::vec3* cursor);
  // The camera sensor's view: the floor, the world axes and the wind, as their toggles say.
  void renderForCamera(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPosition);
  // The camera sensor's image over the scene, in normalized device coordinates, without depth test.
  void drawCameraOverlay(std::uint32_t texture, const glm::vec2& position, const glm::vec2& size);

  // Adds one point to each trajectory (true, estimated, setpoint; east-north-up) and re-uploads
  // their meshes. The caller holds the session's data mutex around the reads of its arguments.
  void appendTrajectoryPoints(const glm::vec3& truePosition, const glm::vec3& estimatePosition,
                              const glm::vec3& setpointPosition);
  // Replay: the first `count` points of every trajectory in full colour, the rest faded.
  void setTrajectoryDrawCount(std::uint64_t count);
  // Rebuilds the three trajectories from `samples` history samples taken every `samplePeriod`
  // seconds, one point every `step` seconds of the run.
  void loadTrajectoriesFromHistory(const session::TelemetryHistory& history, std::uint64_t samples,
                                   double samplePeriod, double step);
  // Advances every wind particle by `dt` in the field's wind at `time` around `centre` (the camera)
  // and uploads their trails for the wind pass.
  void updateWindParticles(const sim::WindField& windField, const glm::vec3& centre, float time, float dt);

  // Makes the program of `type` current and sets its frame uniforms. Throws
  // exceptions::ConfigurationException for a type that names no program.
  void activateShader(ShaderType type, const glm::mat4& view, const glm::mat4& projection,
                      const glm::vec3& cameraPosition);

  void enableCulling();
  void disableCulling();
  void setFrontFace(bool ccw);

  // State between frames, read by tests and the trail and camera parts of the scene.
  const std::array<float, 4>& propellerAngles() const { return propellerAngles_; }
  const std::array<TrajectoryRecord, 3>& trajectories() const { return trajectories_; }
  const std::vector<WindParticle>& windParticles() const { return windParticles_; }
  const std::array<std::int32_t, kWindParticles>& windCounts() const { return windCounts_; }
  const GpuMesh<AlphaVertex>& windMesh() const { return *windMesh_; }
  std::array<TrajectoryRecord, 3>& trajectories() { return trajectories_; }
  const Shader& program(ShaderType type) const;
  ShaderType currentProgramType() const { return currentProgramType_; }
  const msg::DroneParameters& drone() const { return *drone_; }
  std::uint32_t texture(std::size_t index) const { return textures_[index]; }

 private:
  // The program of a type; throws exceptions::ConfigurationException for None and unknown values.
  template <class Renderer>
  static auto& programFor(Renderer& renderer, ShaderType type);
  glm::mat4 dronePass(const session::TelemetrySnapshot& snapshot, float dt);
  void estimatePass(const session::TelemetrySnapshot& snapshot);
  void thrustConePass(const glm::mat4& body, const session::TelemetrySnapshot& snapshot);
  void waypointPass(const SceneMission& mission, const glm::vec3& droneEnu, double droneYaw);
  void torquePass(const glm::mat4& body, const session::TelemetrySnapshot& snapshot, float dt);
  void floorPass(const glm::vec3& cameraPosition);
  void launchPadPass(const glm::vec3& home);
  void eventMarkerPass(const std::vector<session::EventMarker>& events);
  void trajectoryPass();
  void gridPass(const glm::vec3& cameraPosition);
  void windPass();
  void uploadTrajectories();
  void drawWaypoint(const msg::Waypoint& waypoint, const WaypointStyle& style);

  RendererGuiLink gui_;
  Shader materialProgram_;
  Shader floorProgram_;
  Shader textProgram_;
  Shader cameraOverlayProgram_;
  Shader simpleProgram_;
  Shader simpleColorProgram_;
  Shader simpleRgbaProgram_;
  Shader simpleAlphaProgram_;
  Shader* currentProgram_ = nullptr;

  GpuMesh<ModelVertex> chassis_;
  GpuMesh<ModelVertex> arm_;
  GpuMesh<ModelVertex> propeller_;
  GpuMesh<ModelVertex> propellerBase_;
  GpuMesh<ColorVertex> thrustCone_;
  GpuMesh<ColorVertex> torqueArc_;
  GpuMesh<ColorVertex> droneAxes_;
  GpuMesh<ColorVertex> worldAxes_;
  GpuMesh<ColorVertex> waypointPoint_;
  GpuMesh<PositionVertex> grid_;
  GpuMesh<TexturedVertex> floorMesh_;
  GpuMesh<TexturedVertex> launchPad_;
  GpuMesh<ColorVertex> sphere_;
  GpuMesh<ColorVertex> headingArrow_;
  GpuMesh<TexturedVertex> eventSign_;
  GpuMesh<ScreenVertex> screenQuad_;

  // Drone body, drone arm, floor colour, floor normal map, launch pad, launch pad normal map.
  std::array<std::uint32_t, 6> textures_{};

  // Wind trails: particle i owns vertices [89 i, 89 i + 89) and draws windCounts_[i] of them.
  std::vector<WindParticle> windParticles_;
  MeshData<AlphaVertex> windVertices_;
  std::array<std::int32_t, kWindParticles> windFirsts_{};
  std::array<std::int32_t, kWindParticles> windCounts_{};
  // True, estimated and setpoint trajectories.
  std::array<TrajectoryRecord, 3> trajectories_;
  std::unique_ptr<GpuMesh<AlphaVertex>> windMesh_;

  std::chrono::steady_clock::time_point lastFrameTime_;
  std::array<float, 4> propellerAngles_{};
  std::array<TorqueIndicator, 3> torqueIndicators_{};
  glm::vec3 lightDirection_;
  const msg::DroneParameters* drone_;
  ShaderType currentProgramType_ = ShaderType::None;
};

}  // namespace aerovant::gfx
