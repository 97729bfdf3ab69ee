// The visualizer's 3-D scene: the renderer with its shader sources, the 30 Hz scene update and the
// camera's follow, the drawing, the waypoint cursor and what the mouse points at.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include <imgui.h>

#include "config/context.hpp"
#include "gfx/drone_renderer.hpp"
#include "gfx/picking.hpp"
#include "gfx/scene_rules.hpp"
#include "gfx/shader_files.hpp"
#include "gfx/text_measurer.hpp"
#include "gui/drone_visualizer.hpp"
#include "gui/scene_interaction.hpp"
#include "sim/environment.hpp"
#include "sim/wind_field.hpp"

namespace aerovant::gui {

namespace {

namespace fs = std::filesystem;

// Wind particles and trajectories advance at most 30 times a second.
constexpr float kSceneStepS = 1.0f / 30.0f;  // 0.033333335
constexpr int kLabelFontPixels = 24;

// Frame time gathered towards the next wall-clock scene update, for the whole process.
float sceneUpdateAccumulatorS = 0.0f;

glm::vec3 toGlm(const session::Vec3f& v) { return {v[0], v[1], v[2]}; }

}  // namespace

std::string DroneVisualizer::readShaderFile(const std::string& path) { return gfx::readShaderFile(path); }

std::string DroneVisualizer::loadShaderSource(const fs::path& file, std::string_view fallback, std::string_view kind,
                                              std::string_view tag) const {
  return gfx::loadShaderSource(file, fallback, kind, tag);
}

void DroneVisualizer::createRenderer() {
  const fs::path assets = appContext.rootPath / "assets";
  const gfx::ShaderSources sources = gfx::loadShaderSources(assets / "shaders", name());

  textMeasurer = std::make_unique<gfx::TextMeasurer>();
  // Without the font the labels measure empty; the scene still draws.
  textMeasurer->loadFont((assets / "fonts" / "NotoSans-Regular.ttf").string(), kLabelFontPixels);

  auto next = std::make_unique<gfx::DroneRenderer>(
      appContext,
      gfx::RendererGuiLink{guiContext.showDroneAxes, guiContext.showWorldAxes, guiContext.showEstimate,
                           guiContext.showCovariance, guiContext.showWind, guiContext.resetScene},
      session->getConfig().drone(), sources);
  renderer = std::move(next);
}

void DroneVisualizer::updateScene() {
  const float frameS = ImGui::GetIO().DeltaTime;
  sceneUpdateAccumulatorS += frameS;
  followTime += frameS;
  if (!session) {
    return;
  }

  const session::SessionRunState state = session->getRunState();
  const bool running = state == session::SessionRunState::Paused || state == session::SessionRunState::Running;
  const bool replay = session->isReplay();
  const float t = session->getCurrentTime();
  const sim::WindField& wind = session->getEnvironment().getWindField();
  if (!replay && running) {
    // Once per 1/30 s of simulated time: a paused run does not advance.
    if (session->shouldRefresh() && renderer) {
      renderer->updateWindParticles(wind, camera.getPosition(), t, kSceneStepS);
      glm::vec3 truePosition;
      glm::vec3 estimatePosition;
      glm::vec3 setpointPosition;
      {
        const std::lock_guard lock(session->getDataMutex());
        const session::TelemetrySnapshot& snapshot = session->getSnapshot();
        truePosition = toGlm(snapshot.truePosition);
        estimatePosition = toGlm(snapshot.estimatePosition);
        setpointPosition = toGlm(session->getSetpointSnapshot().position);
      }
      // Outside the lock: a buffer update may wait for the driver, and the simulation must not.
      renderer->appendTrajectoryPoints(truePosition, estimatePosition, setpointPosition);
    }
  } else if (sceneUpdateAccumulatorS >= kSceneStepS) {
    // Reset, not reduced: at most 30 updates per wall-clock second.
    sceneUpdateAccumulatorS = 0.0f;
    if (renderer) {
      // An idle or stopped live session's wind is shown at time 0.
      renderer->updateWindParticles(wind, camera.getPosition(), replay ? t : 0.0f, kSceneStepS);
      if (replay) {
        renderer->setTrajectoryDrawCount(static_cast<std::uint64_t>(t / kSceneStepS));
      }
    }
  }

  const std::lock_guard lock(session->getDataMutex());
  camera.follow(toGlm(session->getSnapshot().truePosition), followTime, guiContext.animateCamera, frameS);
}

void DroneVisualizer::renderScene() {
  if (!session || !renderer) {
    return;
  }
  const auto [width, height] = window.getFramebufferSize();
  // The simulation writes the snapshot and the mission's progress under the data lock; the scene
  // draws from copies, so the lock is never held while the driver renders (a software renderer
  // can take tens of milliseconds, and the simulation thread would wait for it).
  {
    const std::lock_guard lock(session->getDataMutex());
    sceneSnapshot = session->getSnapshot();
    sceneProgress = session->getMissionProgress();
  }
  // Events are added on this thread only.
  const std::vector<session::EventMarker>& events = session->getEvents();
  // An idle live session shows the waypoints being edited; a run shows its mission's progress.
  const bool preview = !session->isReplay() && session->getRunState() == session::SessionRunState::Idle;
  const gfx::SceneMission mission =
      preview ? gfx::SceneMission{&session->getConfig().mission()} : gfx::SceneMission{&sceneProgress};
  const glm::mat4 view = camera.getViewMatrix();
  const glm::mat4 projection = camera.getProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
  renderer->render(preview, view, projection, camera.getPosition(), sceneSnapshot, events, mission,
                   session->getConfig().general().use_real_state,
                   guiContext.waypointMode ? &guiContext.cursorPoint : nullptr);
  // The camera sensor's last picture over the scene (a live session's; a replay has none).
  session->drawCameraOverlays();
}

gfx::Ray DroneVisualizer::cursorRay() const {
  const auto [x, y] = framePointer;
  const auto [width, height] = window.getFramebufferSize();
  const glm::mat4 projection = camera.getProjectionMatrix(static_cast<float>(width) / static_cast<float>(height));
  return gfx::screenPointToRay(x, y, width, height, camera.getViewMatrix(), projection);
}

void DroneVisualizer::updateWaypointCursor() {
  if (!guiContext.waypointMode || guiContext.confirmWaypointOpen || ImGui::GetIO().WantCaptureMouse) {
    return;
  }
  const gfx::Ray ray = cursorRay();
  guiContext.cursorPoint = clampWaypointCursor(ray.origin + kWaypointCursorDistanceM * ray.direction);
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left, false)) {
    // The mouse-event panel opens "Confirm Waypoint" at its next draw; the cursor holds still
    // until the dialog is closed.
    guiContext.confirmWaypointOpen = true;
    guiContext.confirmWaypointPending = true;
  }
}

void DroneVisualizer::pickSceneObjects() {
  if (!session) {
    return;
  }
  session::VisualizerSession& s = *session;
  s.droneHovered = false;
  s.droneRightClicked = false;
  s.waypointHovered = false;
  s.waypointRightClicked = false;
  if (ImGui::GetIO().WantCaptureMouse) {
    return;
  }
  const gfx::Ray ray = cursorRay();
  const bool rightClick = ImGui::IsMouseClicked(ImGuiMouseButton_Right, false);
  if (s.dronePopupOpen) {
    return;
  }

  pickedWaypointPositions.clear();
  for (const msg::Waypoint& waypoint : s.getConfig().mission().waypoints) {
    pickedWaypointPositions.push_back(gfx::scenePosition(waypoint));
  }
  const auto droneRadius = static_cast<float>(appContext.config.drone().arm_length);
  const std::lock_guard lock(s.getDataMutex());
  const ScenePick pick = pickScene(ray, camera.getPosition(), toGlm(s.getSnapshot().truePosition), droneRadius,
                                   pickedWaypointPositions, !s.waypointPopupOpen);
  s.droneHovered = pick.drone;
  s.droneRightClicked = pick.drone && rightClick;
  if (pick.waypoint) {
    s.waypointHovered = true;
    s.waypointRightClicked = rightClick;
    s.pickedWaypointIndex = static_cast<std::int32_t>(*pick.waypoint);
  }
}

}  // namespace aerovant::gui
